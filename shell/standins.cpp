// standins.cpp - shell services that start-up and shutdown call before they are built:
// no plug-in is loaded and the sound bank stays empty.
#include "shell/plugins.h"
#include "shell/sounds.h"

void app_load_plugins(void) {}
void app_init_plugins(void* main_window) {}
void app_release_plugins(void) {}
void app_unload_plugins(void) {}

void app_load_sounds(void) {}
void app_free_sounds(void) {}
