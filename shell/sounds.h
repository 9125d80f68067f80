// sounds.h - the sound bank and the one play function every play site calls.
//
// Twenty wave files are read whole into memory when sound is switched on (once per run: turning
// sound off keeps the bank, turning it on again does not reload it) and played from memory, so
// that a run never waits for the disk. Callers play only while [Define] SOUND is on.
//
//   bank    app_load_sounds (start-up, the sound command), app_free_sounds (after the message
//           loop: stops every sound first, so no looping sound reads a freed image)
//   play    app_play_sound: a bank sound once, looped, or to its end; the system sound
//           "SystemHand"; or a stop of every playing sound. A slot without data plays nothing.
//   record  the last plays in order (g_sound_log), for the window test bench
#pragma once
#include <cstdint>

enum SoundId {
  SOUND_AIRCUT1 = 0,
  SOUND_CUTTING1 = 1,
  SOUND_GRINDER1 = 2,
  SOUND_GRINDER2 = 3,
  SOUND_GRINDOFF = 4,
  SOUND_HAKE = 5,
  SOUND_HERA1 = 6,
  SOUND_HERA2 = 7,
  SOUND_HERAOKU = 8,
  SOUND_KANOKU = 9,
  SOUND_PAPER = 10,
  SOUND_PAPEROKU = 11,
  SOUND_PI = 12,
  SOUND_POKIN = 13,
  SOUND_TOOLCHG = 14,
  SOUND_PRESS = 15,
  SOUND_TOUCH = 16,
  SOUND_WELDING = 17,
  SOUND_WELDOKU = 18,
  SOUND_WORKSET = 19,
  SOUND_COUNT = 20,
  SOUND_SYSTEM_HAND = 20,  // the system's "SystemHand" sound, not a bank slot
  SOUND_NONE = -1          // with SOUND_STOP: stops every playing sound
};

// How a sound plays: the system player's flags (held in memory 4, asynchronous 1, looped 8).
enum SoundPlay {
  SOUND_STOP = 0,   // stop every playing sound
  SOUND_WAIT = 4,   // to its end: the caller waits
  SOUND_ONCE = 5,   // once, asynchronously
  SOUND_LOOP = 13   // looped, asynchronously, until the next play or stop
};

struct SoundSlot {
  unsigned char* data;  // the whole file image (header and data), or null when empty
  uint32_t size;
};

struct SoundBank {
  SoundSlot slots[SOUND_COUNT];
  int32_t loaded;  // 1 from the first load with sound on until the bank is freed
};

extern SoundBank g_sound_bank;
// The file name of a bank slot ("aircut1.wav" ...), null outside 0..SOUND_COUNT-1.
const char* app_sound_file_name(int id);

// Loads the twenty files unless the bank is loaded already; returns 0 (doing nothing) when
// sound_on is 0, else 1. Each file is looked for by its bare name in the current directory
// first, then in program_dir (which ends with a separator). A file found in neither place
// leaves its slot empty, silently; a damaged or oversized one leaves it empty with a log line.
int app_load_sounds(int sound_on, const char* program_dir);
// 1 when the image is a RIFF wave whose sizes all lie within its size bytes (the bank leaves out
// any other file, with a line in the log, as it does a file over 64 MB).
int app_wave_image_fits(const unsigned char* image, uint32_t size);
// Stops every sound, then frees the bank's images (when it was loaded).
void app_free_sounds(void);

// Plays a sound: id is a SoundId (or SOUND_SYSTEM_HAND), mode a SoundPlay; SOUND_STOP stops
// every sound whatever the id. Every call is recorded.
void app_play_sound(int id, int mode);

enum { SOUND_LOG_SIZE = 256 };
struct SoundPlayRecord {
  int16_t id, mode;
};
extern SoundPlayRecord g_sound_log[SOUND_LOG_SIZE];  // ring: entry n is at n % SOUND_LOG_SIZE
extern int g_sound_log_count;                         // plays since start

// The system player (sound_player_win32.cpp; the native build plays nothing): an image held in
// memory with the given flags, the named system sound to its end, or a stop (image null). On a
// machine without a sound output every call returns at once.
void app_os_play_sound(const void* image, int flags);
void app_os_play_system_sound(const char* name);
// Starts finding out, in the background, whether the machine can play sounds (bank loading).
void app_os_prepare_sound(void);

// What the system player did since start, for the window test bench: the calls that reached the
// system's player, the plays that waited for the device check, and the time spent in the
// player's functions (nanoseconds). Written only by the player.
struct SoundPlayerCounts {
  int32_t system_calls;
  int32_t probe_waits;
  int64_t play_ns;
};
extern SoundPlayerCounts g_sound_player_counts;
