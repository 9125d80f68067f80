// sound_player_posix.cpp - the native build has no sound player: every play is silent.
#include "shell/sounds.h"

SoundPlayerCounts g_sound_player_counts;

void app_os_play_sound(const void*, int) {}
void app_os_play_system_sound(const char*) {}
void app_os_prepare_sound(void) {}
