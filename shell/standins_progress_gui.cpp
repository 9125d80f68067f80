// progress_standin_gui.cpp - stand-in for the progress display until its dialog is built:
// nothing is shown. Remove this file when the real one lands.
#include "shell/progress.h"

void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title) {}
void app_add_progress(uint32_t n) {}
void app_update_progress(void) {}
void app_close_progress(void) {}
