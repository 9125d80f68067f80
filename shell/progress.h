// progress.h - the one progress display of long operations.
//
// Callers open it with a total (or a file whose size is the total), count their work into it,
// let it refresh and close it. Interactively it is a small modeless dialog; in batch mode the
// progress goes into the caption of the caller's window.
#pragma once
#include <cstdint>

// Where app_open_progress takes its total from (any other value: the size of the file at path).
enum ProgressSource { PROGRESS_FILE_SIZE = 0, PROGRESS_COUNT = 1, PROGRESS_READER = 2,
                      PROGRESS_PRESCAN = 1000 };

void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title);
void app_add_progress(uint32_t n);
void app_update_progress(void);
void app_close_progress(void);
