// standins.cpp - shell services that start-up and shutdown call before they are built: the
// sound bank stays empty.
#include "shell/sounds.h"

void app_load_sounds(void) {}
void app_free_sounds(void) {}
