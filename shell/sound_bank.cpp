// sound_bank.cpp - loading, playing and freeing the twenty wave images of the sound bank.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/log.h"
#include "shell/os.h"
#include "shell/sounds.h"

SoundBank g_sound_bank;
SoundPlayRecord g_sound_log[SOUND_LOG_SIZE];
int g_sound_log_count;

static const char* const k_sound_files[SOUND_COUNT] = {
    "aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav",
    "hake.wav",    "hera1.wav",    "hera2.wav",    "heraoku.wav",  "kanoku.wav",
    "paper.wav",   "paperoku.wav", "pi.wav",       "pokin.wav",    "toolchg.wav",
    "press.wav",   "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav"};

// Wave files of the bank are short; anything larger is not one of them and is left out.
static const long k_max_sound_bytes = 64L * 1024 * 1024;

const char* app_sound_file_name(int id) {
  return id >= 0 && id < SOUND_COUNT ? k_sound_files[id] : nullptr;
}

static uint32_t le32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// A wave image the system player can read without running off its end:
//   "RIFF" <size> "WAVE" { <id> <size> <data, padded to even> } ...
// The RIFF size and every chunk's size lie within the file (a last pad byte may be missing),
// and a "fmt " chunk of 16 bytes or more and a "data" chunk are there.
int app_wave_image_fits(const unsigned char* image, uint32_t size) {
  if (size < 12 || memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0) return 0;
  uint32_t riff = le32(image + 4);
  if (riff < 4 || riff > size - 8) return 0;
  uint64_t end = (uint64_t)riff + 8, at = 12;
  int fmt = 0, data = 0;
  while (at + 8 <= end) {
    uint32_t n = le32(image + at + 4);
    if ((uint64_t)n > end - at - 8) return 0;
    if (memcmp(image + at, "fmt ", 4) == 0) fmt = n >= 16;
    if (memcmp(image + at, "data", 4) == 0) data = 1;
    at += 8 + (uint64_t)n + (n & 1);
  }
  return fmt && data;
}

static void leave_out(const char* name, const char* why) {
  char line[1200];
  snprintf(line, sizeof line, "%s - %s; the sound is left out.\n", name, why);
  app_log_once(line);
}

// Reads the whole file into a zero-filled block; an empty slot when it cannot be read whole, or
// when it is no wave image the player can take (the log names it).
static void load_slot(SoundSlot* slot, FILE* f, const char* name) {
  if (fseek(f, 0, SEEK_END) != 0) return;
  long size = ftell(f);
  if (size < 0 || size > k_max_sound_bytes) {  // ftell fails for a size no long holds
    leave_out(name, "the wave file is larger than 64 MB");
    return;
  }
  if (size <= 0 || fseek(f, 0, SEEK_SET) != 0) return;
  unsigned char* data = (unsigned char*)calloc(1, (size_t)size);
  if (!data) return;
  if (fread(data, 1, (size_t)size, f) != (size_t)size) {
    free(data);
    return;
  }
  if (!app_wave_image_fits(data, (uint32_t)size)) {
    free(data);
    leave_out(name, "the wave file is damaged (its chunk sizes do not fit the file)");
    return;
  }
  slot->data = data;
  slot->size = (uint32_t)size;
}

// Opens the file by its bare name, else in the program folder; path receives the name used.
static FILE* open_sound_file(const char* name, const char* program_dir, char* path, size_t path_size) {
  snprintf(path, path_size, "%s", name);
  FILE* f = app_os_fopen(name, "rb");
  if (f || !program_dir) return f;
  size_t n = strlen(program_dir);
  if (n + strlen(name) + 1 > path_size) return nullptr;
  memcpy(path, program_dir, n);
  strcpy(path + n, name);
  return app_os_fopen(path, "rb");
}

int app_load_sounds(int sound_on, const char* program_dir) {
  if (!sound_on) return 0;
  if (g_sound_bank.loaded) return 1;
  g_sound_bank.loaded = 1;
  app_os_prepare_sound();
  for (int id = 0; id < SOUND_COUNT; id++) {
    char path[1024];
    FILE* f = open_sound_file(k_sound_files[id], program_dir, path, sizeof path);
    if (!f) continue;
    load_slot(&g_sound_bank.slots[id], f, path);
    fclose(f);
  }
  return 1;
}

void app_free_sounds(void) {
  // A looping sound plays from its image until stopped: stop it before the image goes.
  app_play_sound(SOUND_NONE, SOUND_STOP);
  if (!g_sound_bank.loaded) return;
  for (SoundSlot& s : g_sound_bank.slots) {
    free(s.data);
    s = SoundSlot{};
  }
  g_sound_bank.loaded = 0;
}

static void record(int id, int mode) {
  g_sound_log[g_sound_log_count % SOUND_LOG_SIZE] = SoundPlayRecord{(int16_t)id, (int16_t)mode};
  g_sound_log_count++;
}

void app_play_sound(int id, int mode) {
  record(mode == SOUND_STOP ? SOUND_NONE : id, mode);
  if (mode == SOUND_STOP) {
    app_os_play_sound(nullptr, 0);
    return;
  }
  if (mode != SOUND_WAIT && mode != SOUND_ONCE && mode != SOUND_LOOP) return;
  if (id == SOUND_SYSTEM_HAND) {
    app_os_play_system_sound("SystemHand");
    return;
  }
  if (id < 0 || id >= SOUND_COUNT || !g_sound_bank.slots[id].data) return;  // a silent slot
  app_os_play_sound(g_sound_bank.slots[id].data, mode);
}
