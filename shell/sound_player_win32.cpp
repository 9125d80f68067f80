// sound_player_win32.cpp - the system sound player: PlaySound from memory or by alias.
//
// Whether the machine can play at all is asked once, on a thread of its own started when the
// bank is loaded: the first call into the system's wave output loads its driver, which takes a
// noticeable time (50 to 60 ms under Wine), and start-up need not wait for it. Without an output
// device every play and stop returns at once (PlaySound would otherwise spend milliseconds
// failing, even to-its-end).
//
// A to-its-end play asked for while the check still runs (the start-up sound of the first
// paint) does not wait for the driver: it is handed to the checking thread, which plays it to
// its end when a device exists. Any later play or stop takes it back first, so a hand-over never
// plays after a newer sound:
//
//   UI thread: deferred := image; then, when the check has answered meanwhile, takes it back
//              and plays it itself.
//   checker:   devices := count; takes deferred and plays it (to its end) when devices > 0.
//
// Whoever takes the image out of `s_deferred` (an atomic exchange) plays it; nobody else does.
#include <windows.h>
#include <mmsystem.h>

#include "shell/sounds.h"

SoundPlayerCounts g_sound_player_counts;

namespace {

volatile LONG s_devices = -1;          // wave output devices, -1 until the check has answered
HANDLE s_probe;                         // the checking thread
void* volatile s_deferred;              // a to-its-end image handed to the checker, or null

// Adds the time since start (a performance counter value) to the player's total.
void count_time(const LARGE_INTEGER& start) {
  LARGE_INTEGER end, frequency;
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  if (frequency.QuadPart > 0)
    g_sound_player_counts.play_ns += (end.QuadPart - start.QuadPart) * 1000000000 / frequency.QuadPart;
}

void system_play(const void* image, DWORD flags) {
  InterlockedIncrement((volatile LONG*)&g_sound_player_counts.system_calls);
  PlaySoundA((LPCSTR)image, nullptr, flags);
}

DWORD WINAPI probe_devices(void*) {
  LONG devices = (LONG)waveOutGetNumDevs();
  InterlockedExchange(&s_devices, devices);
  void* image = InterlockedExchangePointer(&s_deferred, nullptr);
  if (image && devices > 0) system_play(image, SND_MEMORY | SND_SYNC | SND_NODEFAULT);
  return 0;
}

// 1 when sounds can play; waits for a check still running (a few hundred milliseconds at most).
int can_play(void) {
  if (s_devices < 0 && !s_probe) app_os_prepare_sound();
  if (s_devices < 0 && s_probe) {
    g_sound_player_counts.probe_waits++;
    WaitForSingleObject(s_probe, 5000);
  }
  return s_devices > 0;
}

// Hands a to-its-end play to the checker while the check runs; 1 when it took it.
int defer_to_checker(const void* image) {
  if (!s_probe || s_devices >= 0) return 0;
  InterlockedExchangePointer(&s_deferred, (void*)image);
  if (s_devices < 0) return 1;
  // The check answered in between: whoever gets the image back plays it.
  return InterlockedExchangePointer(&s_deferred, nullptr) == nullptr;
}

}  // namespace

void app_os_prepare_sound(void) {
  if (s_probe || s_devices >= 0) return;
  s_probe = CreateThread(nullptr, 0, probe_devices, nullptr, 0, nullptr);
  if (!s_probe) probe_devices(nullptr);
}

void app_os_play_sound(const void* image, int flags) {
  // Nothing plays before the check was started; afterwards a stop needs a device too.
  if (!image && !s_probe && s_devices < 0) return;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  InterlockedExchangePointer(&s_deferred, nullptr);  // a newer sound replaces a handed-over one
  if (image && flags == SOUND_WAIT && defer_to_checker(image)) {
    count_time(start);
    return;
  }
  if (can_play()) {
    system_play(image, image ? (DWORD)flags | SND_NODEFAULT : 0);
    // A stop also ends a handed-over sound the checker plays: its image may be freed next.
    if (!image && s_probe) WaitForSingleObject(s_probe, 5000);
  }
  count_time(start);
}

void app_os_play_system_sound(const char* name) {
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  InterlockedExchangePointer(&s_deferred, nullptr);
  if (can_play()) system_play(name, SND_ALIAS | SND_SYNC);
  count_time(start);
}
