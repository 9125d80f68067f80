// offset.cpp - ball, disc and Z offsets of the work surface, on a pool of row bands.
#include "work/offset.h"

#include <xmmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "shell/os.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "work/edit_result.h"
#include "work/work_model.h"

// Raises or lowers the heights of g_work by a signed amount. The whole-work path runs from
// work_offset_all through work_ball_offset, which builds one kernel, shares one OffsetJob among
// the row bands and lets each cell gather the extreme of its neighbours. The painted path works
// the other way round: each painted cell pushes its kernel onto the cells around it, on the
// calling thread. Z shifts need no kernel. Both kernel paths read unchanged heights while they
// write the current layer, so a filled other side or a scratch copy has to stand behind them.
OffsetSettings g_offset = {OFFSET_NORMAL, 5.0f, 0, 0};
WorkOffsetLink g_work_offset_link;

enum {
  OFFSET_POLL_MS = 100,
  OFFSET_THREAD_STACK = 256 * 1024,  // a band needs only a few locals (sanitizers need more)
  OFFSET_MAX_BANDS = 64
};

// The struct is cleared before the first allocation, so the failure path can hand all three
// pointers to work_free_offset_kernel whichever of them was obtained.
int work_build_offset_kernel(double r, double pitch, OffsetKernel* k) {
  memset(k, 0, sizeof *k);
  double ca = pitch * pitch, r2 = r * r;
  int32_t n = (int32_t)std::trunc(std::fabs(r) / pitch);
  k->n = n;
  size_t rows = (size_t)n + 1;
  k->hi = (int32_t*)work_alloc_scratch(4 * (uint64_t)rows);
  k->heights = (float*)work_alloc_scratch(4 * (uint64_t)rows * rows);
  k->rows = (float*)work_alloc_scratch(4 * (uint64_t)rows * (2 * (uint64_t)n + 1));
  if (!k->hi || !k->heights || !k->rows) {
    work_free_offset_kernel(k);
    return 0;
  }
  // With r 5 and pitch 2, n is 2 and cells is trunc(25 / 4) = 6. Rows 0, 1 and 2 then take the
  // truncated roots of 6, 5 and 2, so hi is 2, 2 and 1.
  double cells = std::trunc(r2 / ca);
  for (int32_t row = 0; row <= n; row++) {
    // r^2 / cell_area can fall just below n^2 (pitch 0.1, r 0.5): then the row is empty rather
    // than the root of a negative number.
    double q = cells - (double)row * row;
    int32_t hi = q < 0.0 ? -1 : (int32_t)std::trunc(std::sqrt(q));
    // n and hi come from different roundings of r / pitch. Without the clamp a hi of n + 1 would
    // read past the end of a kernel row.
    if (hi > n) hi = n;
    k->hi[row] = hi;
    float* kr = k->heights + (size_t)row * rows;
    for (int32_t j = 0; j <= n; j++) {
      double d2 = ((double)row * row + (double)j * j) * ca;
      // The ball's height over its centre: r at distance 0, and for r 5 at distance 3 it is 5 *
      // sqrt(1 - 9 / 25) = 4. A negative r makes the values negative, so the same sum w + K lowers
      // the surface.
      kr[j] = d2 > r2 ? 0.0f : (float)(r * std::sqrt(1.0 - d2 / r2));
    }
    // whole points at the middle column, so index -j mirrors index j. With both halves stored, a
    // footprint row can be read as one run from left to right.
    float* whole = k->rows + (size_t)row * (2 * (size_t)n + 1) + n;
    for (int32_t j = 0; j <= n; j++) whole[j] = whole[-j] = kr[j];
  }
  return 1;
}

void work_free_offset_kernel(OffsetKernel* k) {
  work_free_scratch(k->hi);
  work_free_scratch(k->heights);
  work_free_scratch(k->rows);
  k->hi = nullptr;
  k->heights = nullptr;
  k->rows = nullptr;
}

// ---- bands ----

struct OffsetJob {
  float* destination;
  const float* source;
  int32_t nx, ny;
  float r;
  int ball;                        // OFFSET_NORMAL: the ball kernel, else the disc
  const OffsetKernel* kernel;
  // Only threaded bands add to this, a whole row at a time. A band on the calling thread reports
  // its cells to the progress display itself, so no cell is counted twice.
  std::atomic<uint32_t> done;      // cells finished, read by the polling thread
  std::atomic<int> stop;           // raised by Esc: bands stop before their next row
};

struct OffsetBandWork {
  OffsetBand band;
  OffsetJob* job;
};

// Batch mode and a missing escape_held both count as Esc not held.
static int work_offset_escape(void) {
  const WorkOffsetLink* l = &g_work_offset_link;
  return !l->batch && l->escape_held && l->escape_held();
}

// The extreme of s[i] + k[i] (k null: of s[i]) over i = 0..count-1 and best: the maximum when
// up, else the minimum. Ties keep the earlier value, lane by lane as in a plain loop.
static float work_row_extreme(const float* s, const float* k, int32_t count, float best, int up) {
  int32_t i = 0;
  if (count >= 8) {
    __m128 b = _mm_set1_ps(best);
    for (; i + 4 <= count; i += 4) {
      __m128 c = _mm_loadu_ps(s + i);
      if (k) c = _mm_add_ps(c, _mm_loadu_ps(k + i));
      // The operand order matters: for equal values or a NaN these instructions return the second
      // operand, here b. That matches the plain loop below, where such a comparison is false and
      // best stays.
      b = up ? _mm_max_ps(c, b) : _mm_min_ps(c, b);
    }
    float lanes[4];
    _mm_storeu_ps(lanes, b);
    for (float v : lanes)
      if (up ? v > best : v < best) best = v;
  }
  for (; i < count; i++) {
    float c = k ? s[i] + k[i] : s[i];
    if (up ? c > best : c < best) best = c;
  }
  return best;
}

// One node: v + r (the ball) or v (the disc), raised (r > 0) or lowered to the extreme over the
// kernel footprint. Every candidate is a float sum w + K, so the order of visits does not
// change the result.
static float work_offset_cell(const OffsetJob* j, int32_t x, int32_t y, float v) {
  const OffsetKernel* k = j->kernel;
  int32_t n = k->n;
  size_t width = 2 * (size_t)n + 1;
  int32_t y0 = y - n < 0 ? 0 : y - n, y1 = y + n > j->ny - 1 ? j->ny - 1 : y + n;
  int up = j->r > 0.0f;
  // The node's own candidate: the kernel value at distance 0 is r for the ball, and the disc adds
  // nothing.
  float best = j->ball ? v + j->r : v;
  for (int32_t yy = y0; yy <= y1; yy++) {
    int32_t kr = yy > y ? yy - y : y - yy, hi = k->hi[kr];
    if (hi < 0) continue;
    int32_t x0 = x - hi < 0 ? 0 : x - hi, x1 = x + hi > j->nx - 1 ? j->nx - 1 : x + hi;
    const float* src = j->source + (size_t)yy * (size_t)j->nx + x0;
    // The run starts at column offset x0 - x. With x 1, hi 2 and n 2, x0 is cut to 0 and the
    // offset is -1, so reading starts at index 1 of the five in the row.
    const float* kh = j->ball ? k->rows + (size_t)kr * width + n + (x0 - x) : nullptr;
    best = work_row_extreme(src, kh, x1 - x0 + 1, best, up);
  }
  return best;
}

// The rows of one band. On the calling thread it also keeps the window alive and reads Esc,
// which leaves the rest of the current row.
static unsigned work_offset_band_run(OffsetBandWork* bw) {
  OffsetJob* j = bw->job;
  const OffsetBand* b = &bw->band;
  int on_caller = !b->threaded, progress = g_work_offset_link.progress_bar;
  for (int32_t y = b->first_row; y < b->end_row; y++) {
    if (j->stop.load(std::memory_order_relaxed)) break;
    const float* src = j->source + (size_t)y * (size_t)j->nx;
    float* dst = j->destination + (size_t)y * (size_t)j->nx;
    for (int32_t x = 0; x < j->nx; x++) {
      float v = src[x];
      // A cell at or below NO_HEIGHT is not written, so the destination must already hold what is
      // to remain there.
      if (v > (float)NO_HEIGHT) dst[x] = work_offset_cell(j, x, y, v);
      if (!on_caller) continue;
      if (progress) {
        app_add_progress(1);
        app_update_progress();
      }
      app_pump_messages();
      if (work_offset_escape()) break;
    }
    if (!on_caller) j->done.fetch_add((uint32_t)j->nx, std::memory_order_relaxed);
  }
  return 1;
}

unsigned work_offset_band(void* arg) { return work_offset_band_run((OffsetBandWork*)arg); }

// Hands the cells the threads finished since the last call to the progress display.
static void work_offset_progress(OffsetJob* j, uint32_t* shown) {
  uint32_t now = j->done.load(std::memory_order_relaxed);
  if (g_work_offset_link.progress_bar && now > *shown) {
    app_add_progress(now - *shown);
    app_update_progress();
  }
  *shown = now;
}

static void work_offset_pool(OffsetJob* j, int bands) {
  static OffsetBandWork work[OFFSET_MAX_BANDS];
  AppThread threads[OFFSET_MAX_BANDS];
  int started[OFFSET_MAX_BANDS];
  for (int i = 0; i < bands; i++) {
    work[i].job = j;
    // Each end is computed like the next band's start, so the bands meet without gap or overlap:
    // 10 rows in 3 bands give 0-3, 3-6 and 6-10, ends excluded. The 64-bit product keeps ny * i
    // from overflowing.
    work[i].band.first_row = (int32_t)((int64_t)j->ny * i / bands);
    work[i].band.end_row = (int32_t)((int64_t)j->ny * (i + 1) / bands);
    work[i].band.threaded = 1;
    memset(&threads[i], 0, sizeof threads[i]);
    started[i] = app_os_thread_start(&threads[i], work_offset_band, &work[i], OFFSET_THREAD_STACK);
  }
  // A band without a thread is computed here, like the single-band case.
  for (int i = 0; i < bands; i++) {
    // These bands wait until every thread start has been tried, so the started ones run meanwhile.
    // Clearing threaded makes the band pump messages and report progress itself.
    if (started[i]) continue;
    work[i].band.threaded = 0;
    work_offset_band_run(&work[i]);
  }
  uint32_t shown = 0;
  for (int i = 0; i < bands; i++) {
    if (!started[i]) continue;
    // The wait times out every OFFSET_POLL_MS so that messages, progress and Esc are served. The
    // job lives on the stack of work_ball_offset, so every started thread must have ended before
    // this function returns.
    while (!app_os_thread_wait(&threads[i], OFFSET_POLL_MS)) {
      work_offset_progress(j, &shown);
      app_pump_messages();
      if (work_offset_escape()) j->stop.store(1, std::memory_order_relaxed);
    }
    app_os_thread_close(&threads[i]);
  }
  // Reports the rows finished between the last poll and the end of the threads.
  work_offset_progress(j, &shown);
}

WorkEditResult work_ball_offset(float* destination, const float* source, double r, int* stopped) {
  WorkModel* w = &g_work;
  if (stopped) *stopped = 0;
  if (!destination || !source || w->nx < 1 || w->ny < 1) return WORK_EDIT_NO_MODEL;
  OffsetKernel k;
  if (!work_build_offset_kernel(r, w->pitch, &k)) return WORK_EDIT_NO_MEMORY;
  OffsetJob j;
  j.destination = destination;
  j.source = source;
  j.nx = w->nx;
  j.ny = w->ny;
  j.r = (float)r;
  // Any direction other than OFFSET_NORMAL gets the flat disc.
  j.ball = g_offset.direction == OFFSET_NORMAL;
  j.kernel = &k;
  j.done.store(0);
  j.stop.store(0);
  int bands = g_work_offset_link.bands;
  if (bands > OFFSET_MAX_BANDS) bands = OFFSET_MAX_BANDS;
  // Leaves each band at least one row: 8 bands asked for on 3 rows become 3.
  if (bands > w->ny) bands = w->ny;
  if (bands <= 0) {
    OffsetBandWork one;
    one.job = &j;
    one.band.first_row = 0;
    one.band.end_row = w->ny;
    one.band.threaded = 0;
    work_offset_band_run(&one);
  } else {
    work_offset_pool(&j, bands);
  }
  if (stopped) *stopped = j.stop.load();
  work_free_offset_kernel(&k);
  return WORK_EDIT_OK;
}

// Reading from grid itself would let later cells see neighbours already offset and spread the
// change beyond r. grid must hold cell_count heights of the current model.
WorkEditResult work_offset_copy(float* grid, double r) {
  const WorkModel* w = &g_work;
  float* copy = (float*)work_alloc_scratch(4 * (uint64_t)w->cell_count);
  if (!copy) return WORK_EDIT_NO_MEMORY;
  memcpy(copy, grid, 4 * (size_t)w->cell_count);
  WorkEditResult rc = work_ball_offset(grid, copy, r, nullptr);
  work_free_scratch(copy);
  return rc;
}

// ---- whole-work edits ----

static int work_offset_model_present(void) {
  const WorkModel* w = &g_work;
  return w->allocated && w->heights && w->attrs && w->cell_count > 0;
}

// The unchanged heights and attribute bytes: the other side, else a temporary copy that the
// caller releases (*owned 1).
static int work_offset_sources(const float** h, const CellAttr** a, int* owned) {
  WorkModel* w = &g_work;
  *owned = 0;
  float* oh = work_other_heights();
  CellAttr* oa = work_other_attrs();
  if (oh && oa) {
    *h = oh;
    *a = oa;
    return 1;
  }
  uint64_t c = w->cell_count;
  // One block holds both layers, 4 bytes of height and 1 of attributes per cell, with the floats
  // first for their alignment. Releasing the heights pointer therefore releases the attributes
  // too.
  float* ch = (float*)work_alloc_scratch(5 * c);
  if (!ch) return 0;
  memcpy(ch, w->heights, 4 * (size_t)c);
  CellAttr* ca = (CellAttr*)(ch + c);
  memcpy(ca, w->attrs, (size_t)c);
  *h = ch;
  *a = ca;
  *owned = 1;
  return 1;
}

// Moves the bottom down, never up. file_bottom_z is the value compared and bottom_z is set with
// it, so after a lowering both equal the lowest height found.
static void work_lower_bottom_to_lowest(void) {
  WorkModel* w = &g_work;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    double h = w->heights[i];
    if (h < w->file_bottom_z) {
      w->file_bottom_z = h;
      w->bottom_z = h;
    }
  }
}

WorkEditResult work_offset_all(double r) {
  WorkModel* w = &g_work;
  if (!work_offset_model_present()) return WORK_EDIT_NO_MODEL;
  const float* src;
  const CellAttr* src_attrs;
  int owned;
  if (!work_offset_sources(&src, &src_attrs, &owned)) return WORK_EDIT_NO_MEMORY;
  WorkEditResult rc = work_ball_offset(w->heights, src, r, nullptr);
  if (owned) work_free_scratch((void*)src);
  if (rc != WORK_EDIT_OK) return rc;
  w->top_z = work_highest_height(-99999999.9);
  w->paint_state = PAINT_NONE;
  // Raising cannot bring a height under the bottom, so only a negative r needs this.
  if (r < 0.0) work_lower_bottom_to_lowest();
  memset(w->attrs, 0, w->cell_count);
  if (w->keep_line_numbers && w->line_numbers) memset(w->line_numbers, 0, 4 * (size_t)w->cell_count);
  return WORK_EDIT_OK;
}

// Writes the current layers only. The painted run reads its marks from the source attributes, so
// clearing one here does not change which cells it still treats as painted.
static void work_offset_take_cell(uint32_t i, float t) {
  WorkModel* w = &g_work;
  w->heights[i] = t;
  w->attrs[i] = 0;
  if (w->keep_line_numbers && w->line_numbers) w->line_numbers[i] = 0;
}

static WorkEditResult work_offset_painted_run(int spread) {
  WorkModel* w = &g_work;
  if (!work_offset_model_present()) return WORK_EDIT_NO_MODEL;
  double r = g_offset.amount, ca = w->cell_area, r2 = r * r;
  int32_t n = (int32_t)std::trunc(std::fabs(r) / w->pitch);
  size_t rows = (size_t)n + 1;
  float* kernel = (float*)work_alloc_scratch(4 * (uint64_t)rows * rows);
  if (!kernel) return WORK_EDIT_NO_MEMORY;
  const float* src;
  const CellAttr* src_attrs;
  int owned;
  if (!work_offset_sources(&src, &src_attrs, &owned)) {
    work_free_scratch(kernel);
    return WORK_EDIT_NO_MEMORY;
  }
  for (int32_t k = 0; k <= n; k++)
    for (int32_t j = 0; j <= n; j++) {
      double d2 = ((double)k * k + (double)j * j) * ca;
      kernel[(size_t)k * rows + j] =
          g_offset.direction == OFFSET_NORMAL && d2 <= r2 ? (float)(r * std::sqrt(1.0 - d2 / r2)) : 0.0f;
    }
  w->paint_state = PAINT_NONE;
  int progress = g_work_offset_link.progress_bar;
  float rf = (float)r;
  for (int32_t y = 0; y < w->ny; y++) {
    for (int32_t x = 0; x < w->nx; x++) {
      uint32_t si = (uint32_t)y * (uint32_t)w->nx + (uint32_t)x;
      // Tested on the source attributes: a painted cell already changed by a neighbour has lost
      // its mark in the current layer but must still push its own kernel.
      if (src_attrs[si] & CELL_PAINTED) {
        float s = src[si], c = s + rf;
        for (int32_t yy = y - n < 0 ? 0 : y - n; yy <= y + n && yy < w->ny; yy++) {
          int32_t dy = yy > y ? yy - y : y - yy;
          for (int32_t xx = x - n < 0 ? 0 : x - n; xx <= x + n && xx < w->nx; xx++) {
            int32_t dx = xx > x ? xx - x : x - xx;
            if (((double)dx * dx + (double)dy * dy) * ca > r2) continue;
            uint32_t i = (uint32_t)yy * (uint32_t)w->nx + (uint32_t)xx;
            // Without spread, only cells that were painted at the start may change.
            if (!spread && !(src_attrs[i] & CELL_PAINTED)) continue;
            // With r 5, pitch 1 and s 10, a cell 3 columns away gets t = 10 + 4 = 14 from the
            // ball: a current height of 12 becomes 14, one of 15 stays. cur is read from the
            // current layer, so overlapping footprints keep the highest result, or the lowest when
            // r is negative.
            float cur = w->heights[i], t = s + kernel[(size_t)dy * rows + dx];
            if (r <= 0.0) {
              if (cur >= c && t < cur) work_offset_take_cell(i, t);
            } else if (cur <= c && cur < t) {
              work_offset_take_cell(i, t);
              if (t > w->top_z) w->top_z = t;
            }
          }
        }
      }
      if (progress) {
        app_add_progress(1);
        app_update_progress();
      }
      app_pump_messages();
      if (work_offset_escape()) break;
    }
  }
  if (owned) work_free_scratch((void*)src);
  work_free_scratch(kernel);
  if (r < 0.0) work_lower_bottom_to_lowest();
  return WORK_EDIT_OK;
}

// Up and down do not give the direction here: the sign of g_offset.amount does. The two differ
// only in whether unpainted cells may change.
int work_offset_painted_up(void) { return work_offset_painted_run(0); }
int work_offset_painted_down(void) { return work_offset_painted_run(1); }

static WorkEditResult work_shift_z_run(int painted_only) {
  WorkModel* w = &g_work;
  if (!work_offset_model_present()) return WORK_EDIT_NO_MODEL;
  // The amount is added to the other side's heights when they exist, not to the current ones.
  // Shifting in place also works, since each cell depends on itself alone.
  const float* src = work_other_heights();
  if (!src) src = w->heights;
  float amount = g_offset.amount;
  w->paint_state = PAINT_NONE;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    // The mark can be read from the current layer because each cell is visited once, before its
    // own mark is cleared.
    if (painted_only && !(w->attrs[i] & CELL_PAINTED)) continue;
    float h = src[i] + amount;
    work_offset_take_cell(i, h);
    if (h > w->top_z) w->top_z = h;
  }
  // The loop can only raise top_z, so after a downward shift it has to be searched again.
  if (amount < 0.0f) {
    w->top_z = work_highest_height(-99999999.9);
    work_lower_bottom_to_lowest();
  }
  // A full shift moves every cell alike and leaves the state as it is; a partial one makes a
  // uniform work uneven.
  if (w->state == WORK_UNIFORM && painted_only) w->state = WORK_MODIFIED;
  return WORK_EDIT_OK;
}

int work_shift_z(void) { return work_shift_z_run(0); }
int work_shift_z_painted(void) { return work_shift_z_run(1); }
