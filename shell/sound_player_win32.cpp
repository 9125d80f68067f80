// sound_player_win32.cpp - the system sound player: PlaySound from memory or by alias.
//
// Whether the machine can play at all is asked once, on a thread of its own started when the
// bank is loaded: the first call into the system's wave output loads its driver, which takes a
// noticeable time, and start-up need not wait for it. Without an output device every play and
// stop returns at once (PlaySound would otherwise spend milliseconds failing, even to-its-end).
#include <windows.h>
#include <mmsystem.h>

#include "shell/sounds.h"

namespace {

volatile LONG s_devices = -1;  // wave output devices, -1 until the probe has answered
HANDLE s_probe;

DWORD WINAPI probe_devices(void*) {
  InterlockedExchange(&s_devices, (LONG)waveOutGetNumDevs());
  return 0;
}

// 1 when sounds can play; waits for a probe still running (a few hundred milliseconds at most).
int can_play(void) {
  if (s_devices < 0 && !s_probe) app_os_prepare_sound();
  if (s_devices < 0 && s_probe) WaitForSingleObject(s_probe, 5000);
  return s_devices > 0;
}

}  // namespace

void app_os_prepare_sound(void) {
  if (s_probe || s_devices >= 0) return;
  s_probe = CreateThread(nullptr, 0, probe_devices, nullptr, 0, nullptr);
  if (!s_probe) probe_devices(nullptr);
}

void app_os_play_sound(const void* image, int flags) {
  if (!image) {
    // Nothing plays before the probe was started; afterwards a stop needs a device.
    if (!s_probe && s_devices < 0) return;
    if (can_play()) PlaySoundA(nullptr, nullptr, 0);
    return;
  }
  if (can_play()) PlaySoundA((LPCSTR)image, nullptr, (DWORD)flags | SND_NODEFAULT);
}

void app_os_play_system_sound(const char* name) {
  if (can_play()) PlaySoundA(name, nullptr, SND_ALIAS | SND_SYNC);
}
