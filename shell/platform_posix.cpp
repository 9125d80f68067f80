// platform_posix.cpp - the native build has no thread hint, composition or themes.
#include "shell/startup.h"

int app_set_ideal_processor(int processor) { return 0; }
int app_dwm_composition_enabled(void) { return 0; }
int app_load_theme_api(void) { return 0; }
void app_unload_theme_api(void) {}
void app_apply_dialog_theme(void* dialog) {}
