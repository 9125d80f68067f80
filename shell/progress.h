// progress.h - the one progress display of long operations.
//
// Callers open it with a total (or a file whose size is the total), count their work into it,
// let it refresh and close it. Interactively it is a small modeless dialog with a bar and a
// percentage; in batch mode nothing is drawn and the progress goes into the caption of the
// caller's window, rewritten about every 700 ms whatever the rate of updates.
//
// The display itself is window side (progress_gui.cpp). What it decides is here, free of any
// window, so that it can be tested on its own: the total of each source, the per-mille value, and
// when the bar or the caption changes (app_progress_*).
#pragma once
#include <cstdint>

// Where app_open_progress takes its total from (any other value: the size of the file at path).
enum ProgressSource { PROGRESS_FILE_SIZE = 0, PROGRESS_COUNT = 1, PROGRESS_READER = 2,
                      PROGRESS_PRESCAN = 1000 };

enum { PROGRESS_TEXT_SIZE = 28, PROGRESS_TITLE_SIZE = 20, PROGRESS_CAPTION_MS = 700,
       PROGRESS_JUMP = 200, PROGRESS_FULL = 1000 };

struct ProgressState {
  void* window;          // the dialog; in batch mode the caller's window whose caption shows it
  uint32_t counter;      // work done, in the unit of the total
  uint32_t total;        // work to do, at least 1
  double scale;          // 1000 / total
  int32_t last_per_mille;
  int32_t shown_once;
  char text[PROGRESS_TEXT_SIZE];        // the text last written
  char title[PROGRESS_TITLE_SIZE + 1];  // batch mode: the caption title
  int32_t step_count, step_limit;       // batch mode: updates since the last caption write
  uint32_t clock_stamp;                 // batch mode: ms of the last caption write
  int32_t open;
};

// What the display needs of the NC reader plug-in and the pre-scan (filled by their owners; a
// null entry: none).
struct ProgressSources {
  int (*reader_active)(void);                              // a reader plug-in reads the NC program
  int (*reader_total)(const char* path, uint32_t* total);  // its block total; 0 when it has none
  uint32_t (*prescan_bytes)(void);                         // bytes of the pre-scanned program
  int (*prescanned)(void);                                 // pre-scanned with a subprogram
  int composition_enabled;  // desktop composition on: the dialog sits half a frame further in
};

extern ProgressState g_progress;
extern ProgressSources g_progress_sources;

// Start-up tells whether desktop composition is on (where the dialog is placed).
void app_progress_set_composition(int on);

// ---- the display (window side) ----
void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title);
void app_add_progress(uint32_t n);
void app_update_progress(void);
void app_close_progress(void);
// The counter from any thread (the offset bands count from theirs), and its value.
void app_step_progress(void);
uint32_t app_get_progress(void);
// Moves the dialog to the view area's top-left corner of owner and shows it (after a resize).
void app_place_progress(void* owner);
// A pass over an NC file: the reader plug-in's block total, the pre-scanned program's bytes or the
// file's size; a reader without a block total shows nothing (outside batch mode), and then the
// run's ticks and close do nothing.
void app_open_nc_progress(void* owner, const char* path, const char* japanese_title, const char* english_title);
void app_tick_run_progress(uint32_t n);
void app_close_run_progress(void);

// ---- what it decides ----
// The total of a source: at least 1; a file that cannot be opened gives the largest total.
uint32_t app_progress_total(int source, uint32_t count, const char* path);
// Starts counting towards total (counter 0, nothing shown yet).
void app_progress_begin(ProgressState* s, uint32_t total);
// trunc(counter * 1000 / total + 0.5), counter taken as unsigned; never above 1000 (a counter
// past its total, a main program read again through a jump, stays at 100 %).
int app_progress_per_mille(const ProgressState* s);
// The bar: 1 and the new position and text when it moves (the first 0 %, then only upwards).
int app_progress_bar_due(ProgressState* s, int* position);
// The caption: 1 and s->text to write when it is due at now (ms); the caller writes it, lets it
// appear and calls app_progress_caption_written with the clock then.
int app_progress_caption_due(ProgressState* s);
void app_progress_caption_written(ProgressState* s, uint32_t now);
// Batch mode: the caption title (PROGRESS NAME when set, else the title of the language, cut to
// 20 characters) and the first caption state.
void app_progress_caption_begin(ProgressState* s, const char* name, const char* title, uint32_t now);
