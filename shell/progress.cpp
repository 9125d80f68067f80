// progress.cpp - what the progress display decides: totals, the per-mille value, and when the
// bar or the batch caption changes.
#include "shell/progress.h"

#include <stdio.h>
#include <string.h>

#include "shell/files.h"
#include "shell/os.h"

// Turns a work counter and its total into a per-mille value and decides when the bar or the
// caption shows a new one, without touching a window. app_progress_begin comes first, as it sets
// the scale and clears shown_once; captions then need app_progress_caption_begin, and
// app_progress_caption_written after each write. Both deciders compare with last_per_mille, so
// after the first 0 % only a growing value gives new text.
ProgressState g_progress;
ProgressSources g_progress_sources;

void app_progress_set_composition(int on) { g_progress_sources.composition_enabled = on; }

static uint32_t at_least_one(uint32_t n) { return n <= 1 ? 1 : n; }

uint32_t app_progress_total(int source, uint32_t count, const char* path) {
  const ProgressSources* p = &g_progress_sources;
  if (source == PROGRESS_COUNT) return at_least_one(count);
  if (source == PROGRESS_READER) {
    uint32_t total = 0;
    // A failed call may have left a value in total; 0 becomes 1 on return, so the scale never
    // divides by zero.
    if (p->reader_total && !p->reader_total(path, &total)) total = 0;
    return at_least_one(total);
  }
  if (source == PROGRESS_PRESCAN) return at_least_one(p->prescan_bytes ? p->prescan_bytes() : 0);
  FILE* f = path ? app_os_fopen(path, "rb") : nullptr;
  if (!f) return UINT32_MAX;  // the display stays at 0
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  fclose(f);
  if (size < 0) return UINT32_MAX;
  return at_least_one((uint64_t)size > UINT32_MAX ? UINT32_MAX : (uint32_t)size);
}

void app_progress_begin(ProgressState* s, uint32_t total) {
  s->total = at_least_one(total);
  s->scale = 1000.0 / s->total;
  s->counter = 0;
  s->shown_once = 0;
  s->last_per_mille = 0;
  s->text[0] = 0;
}

// Rounds to the nearest step: 2 of 3 gives 666.67 + 0.5, cut to 667.
int app_progress_per_mille(const ProgressState* s) {
  double pm = (double)s->counter * s->scale + 0.5;
  // The negated test also catches a NaN, whose conversion to int would be undefined.
  if (!(pm >= 0.0)) return 0;
  if (pm >= PROGRESS_FULL) return PROGRESS_FULL;
  return (int)pm;
}

static void percent_text(char* out, size_t size, const char* title, int pm) {
  // The longest title of 20 bytes, the colon, "100.0" and the percent sign make 27 bytes, which
  // with the terminator exactly fill ProgressState.text.
  if (title) snprintf(out, size, "%s:%5.1f%c", title, pm * 0.1, '%');
  else snprintf(out, size, "%5.1f%c", pm * 0.1, '%');
}

int app_progress_bar_due(ProgressState* s, int* position) {
  int pm = app_progress_per_mille(s);
  if (pm == 0 && !s->shown_once) {
    s->shown_once = 1;
    percent_text(s->text, sizeof s->text, nullptr, 0);
    *position = 0;
    return 1;
  }
  if (pm <= s->last_per_mille) return 0;
  s->last_per_mille = pm;
  s->shown_once = 1;  // also when the first value shown is above 0
  percent_text(s->text, sizeof s->text, nullptr, pm);
  *position = pm;
  return 1;
}

void app_progress_caption_begin(ProgressState* s, const char* name, const char* title, uint32_t now) {
  const char* t = name && name[0] ? name : (title ? title : "");
  app_copy_text(s->title, sizeof s->title, t);  // 20 characters, never half a double-byte one
  // A limit of 1 makes the first growth due at once, which gives app_progress_caption_written a
  // first interval to measure.
  s->step_limit = 1;
  s->step_count = 0;
  s->last_per_mille = 0;
  s->clock_stamp = now;
}

int app_progress_caption_due(ProgressState* s) {
  int pm = app_progress_per_mille(s);
  if (pm == 0 && !s->shown_once) {
    percent_text(s->text, sizeof s->text, s->title, 0);
    s->shown_once = 1;
    return 1;
  }
  if (pm <= s->last_per_mille) return 0;
  s->step_count++;
  int due = s->step_count >= s->step_limit || pm - s->last_per_mille > PROGRESS_JUMP || pm >= PROGRESS_FULL;
  if (due) {
    percent_text(s->text, sizeof s->text, s->title, pm);
    s->shown_once = 1;
  }
  // Stored even when nothing is due, so the jump test measures growth since the previous update,
  // not since the last caption: 100 to 301 is written at once, three steps of 70 are not.
  s->last_per_mille = pm;
  return due;
}

void app_progress_caption_written(ProgressState* s, uint32_t now) {
  s->step_count = 0;
  // Unsigned subtraction stays right when the millisecond clock wraps to 0.
  uint32_t elapsed = now - s->clock_stamp;
  s->clock_stamp = now;
  // About one caption write every 700 ms: the limit follows the rate the updates came at.
  long long limit = (long long)s->step_limit * PROGRESS_CAPTION_MS / (elapsed > 0 ? elapsed : 1);
  // A limit of 10 reached in 100 ms becomes 70, in 1400 ms 5; below 1 it would stick at 0.
  if (limit < 1) limit = 1;
  if (limit > 0x7fffffff) limit = 0x7fffffff;
  s->step_limit = (int32_t)limit;
}
