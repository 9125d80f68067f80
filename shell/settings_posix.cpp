// settings_posix.cpp - the native build has no windows: no placement can be read.
#include "shell/settings.h"

int app_read_window_placement(void* window, WindowPlacement* out) { return 0; }
