// sound_player_win32.cpp - the system sound player: PlaySound from memory or by alias.
#include <windows.h>
#include <mmsystem.h>

#include "shell/sounds.h"

void app_os_play_sound(const void* image, int flags) {
  if (!image) {
    PlaySoundA(nullptr, nullptr, 0);
    return;
  }
  PlaySoundA((LPCSTR)image, nullptr, (DWORD)flags | SND_NODEFAULT);
}

void app_os_play_system_sound(const char* name) { PlaySoundA(name, nullptr, SND_ALIAS | SND_SYNC); }
