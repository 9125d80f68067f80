// sweep_internal.h - what the sweep kernel's files share: the move in grid terms, the index
// range rule and the cell update.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "cutting/cut_internal.h"
#include "cutting/sweep.h"

// One call of the kernel. S and E are the tool-tip start and end in grid terms (X, Y, tip Z).
struct CutSweep {
  CutSweepMove* move;
  double S[3], E[3];
  double C[3];            // arc centre in grid terms, placed like the tip
  double cS, cE;          // corner-centre heights at the start and the end
  double rho, rho2;       // sweep radius of the level cases and the XY arcs
  double pitch;
  int32_t nx, ny;
  float* heights;
  int32_t displayed_step; // display decimation of the re-projected rows
  int32_t straight;       // straight move: the rapid-move marking applies
  int32_t holder_test;    // level lines and XY arcs: cells beyond the cutting radius are checked
  // No stop cell, screen points or neighbour marks, and no holder test that stops: a lowered cell
  // gets its height, the pen code (painted beyond paint_r2 from the axis) and the line number,
  // and nothing else (cut_sweep_lower).
  int32_t plain;
  CellAttr pen_code;
  double paint_r2;        // the cutting radius squared under the holder test, else infinite
  int32_t* lines;         // line numbers, or null
  int32_t line_value;
  int32_t evaluated;      // cells whose surface these lines evaluated (their work)
  CutSlicePartial* part;  // flags, rectangle, contact and stop of these lines
};

// Columns (or rows) of the interval [a, b]: first = the smallest index not below a / pitch,
// last = b / pitch truncated toward zero, both then kept inside 0..n - 1. 0 when the interval
// misses the grid (also for values that are not numbers).
int cut_sweep_range(double a, double b, double pitch, int32_t n, int32_t* first, int32_t* last);
// v / pitch truncated toward zero, or rounded up, as an index bounded to the int range.
int32_t cut_sweep_trunc(double v);
int32_t cut_sweep_up(double v);

// Lowers cell (i, j) to z when z is below its height, with everything a cut cell gets. r2 is the
// cell's squared distance from the tool axis for the holder test.
void cut_sweep_update(CutSweep* w, int32_t i, int32_t j, float z, double r2);
// The same, inline for a plain move (the usual one of a batch run).
inline void cut_sweep_lower(CutSweep* w, int32_t i, int32_t j, float z, double r2) {
  if (!w->plain) {
    cut_sweep_update(w, i, j, z, r2);
    return;
  }
  size_t n = (size_t)j * (size_t)w->nx + (size_t)i;
  w->evaluated++;
  if (!(z < w->heights[n])) return;
  w->heights[n] = z;
  g_cut_target.attributes[n] = r2 > w->paint_r2 ? (CellAttr)(w->pen_code | CELL_PAINTED) : w->pen_code;
  if (w->lines) w->lines[n] = w->line_value;
  w->part->cut = 1;
}

// The lines of a case: each case scans its rectangle line by line (rows, or columns when
// by_columns), every line from where the surface is lowest with its own running bound, and a
// line reads and lowers only its own cells. cut(ctx, w, a, b) cuts lines a..b into w->part.
// With a pool the lines go out in chunks of consecutive lines, each cut with a copy of *w whose
// part is the chunk's own, and the chunks' records are merged in line order: every line is
// scanned exactly as one thread scans it, so the result is the same for every slice count.
typedef void (*CutSweepLinesFunction)(const void* ctx, CutSweep* w, int32_t first, int32_t last);
void cut_sweep_run_lines(CutSweep* w, int by_columns, int32_t first, int32_t last,
                         CutSweepLinesFunction cut, const void* ctx);
// The same for a callable f(w, first, last); f runs on several threads at once and must not
// change what it captures.
template <class F>
void cut_sweep_lines(CutSweep* w, int by_columns, int32_t first, int32_t last, const F& f) {
  cut_sweep_run_lines(w, by_columns, first, last,
                      [](const void* c, CutSweep* cw, int32_t a, int32_t b) {
                        (*static_cast<const F*>(c))(cw, a, b);
                      },
                      &f);
}

// The closed-form column interval, widened by two cells and kept inside first..last, in which
// row y meets the area within radius of the segment S-E: outside it every cell of the row lies
// farther than radius from the segment. 0 when the row misses it.
int cut_sweep_stadium_columns(const CutSweep* w, double y, double radius, int32_t first,
                              int32_t last, int32_t* c0, int32_t* c1);

// What a cell of an oblique move's row is to its scan: passed over (the row goes on), outside
// the swept region (the row ends once it has been entered), or inside it (lowered to its z).
enum CutSweepCell { CUT_SWEEP_PASS = 0, CUT_SWEEP_OUTSIDE = 1, CUT_SWEEP_INSIDE = 2 };

// The rows of an oblique move: the rectangle [xa, xb] x [ya, yb] by the index range rules
// (columns first; 0 when it misses the grid, else 1), and in each row, from the first column to
// the last, the cells of the band within radius of S-E (cut_sweep_stadium_columns). cell(w, i,
// j, x, y, &z, &r2) tells what cell (i, j) at (x, y) is, with its surface z and squared distance
// r2 from the tool axis when it is inside.
template <class Cell>
int cut_sweep_band_rows(CutSweep* w, double xa, double xb, double ya, double yb, double radius,
                        const Cell& cell) {
  const double p = w->pitch;
  int32_t c0, c1, r0, r1;
  if (!cut_sweep_range(xa, xb, p, w->nx, &c0, &c1)) return 0;
  if (!cut_sweep_range(ya, yb, p, w->ny, &r0, &r1)) return 0;
  cut_sweep_lines(w, 0, r0, r1, [=, &cell](CutSweep* w, int32_t first, int32_t last) {
    for (int32_t j = first; j <= last; j++) {
      double y = (double)j * p;
      int32_t a, b;
      if (!cut_sweep_stadium_columns(w, y, radius, c0, c1, &a, &b)) continue;
      int entered = 0;
      for (int32_t i = a; i <= b; i++) {
        float z = 0.0f;
        double r2 = 0.0;
        int c = cell(w, i, j, (double)i * p, y, &z, &r2);
        if (c == CUT_SWEEP_PASS) continue;
        if (c == CUT_SWEEP_OUTSIDE) {
          if (entered) break;
          continue;
        }
        cut_sweep_lower(w, i, j, z, r2);
        entered = 1;
      }
    }
  });
  return 1;
}

// The cases. Each returns 0 when it ended before cutting (off the grid), 1 otherwise; the arcs
// return CUT_SWEEP_STEP_IT for a vertical arc they cannot take.
int cut_sweep_along_axis(CutSweep* w, int axis);  // level line along X (axis 0) or Y (axis 1)
int cut_sweep_oblique(CutSweep* w);
int cut_sweep_ramp_along_axis(CutSweep* w, int axis);
int cut_sweep_ramp_oblique(CutSweep* w);
int cut_sweep_arc(CutSweep* w, const CutStepRequest* rq);

inline float cut_sweep_at(const CutSweep* w, int32_t i, int32_t j) {
  return w->heights[(size_t)j * (size_t)w->nx + (size_t)i];
}

// The scans' skip: the first k from `from` in steps of dir (+1 or -1), not past `to`, whose cell
// line[k * stride] stands above bound; to + dir when there is none. Exactly the cells a scan
// passes over one by one, taken sixteen and then four at a time where the cells of a row lie side
// by side (most cells a scan reads lie below its bound).
inline int32_t cut_sweep_next_above(const float* line, ptrdiff_t stride, int32_t from, int32_t to,
                                    int32_t dir, float bound) {
  int32_t k = from;
  // Inside the swept region the next cell usually stands above the bound.
  if ((dir > 0 ? k <= to : k >= to) && line[(ptrdiff_t)k * stride] > bound) return k;
  if (stride == 1) {
#ifdef __SSE2__
    const __m128 b = _mm_set1_ps(bound);
    auto above4 = [&](const float* v) { return _mm_cmpgt_ps(_mm_loadu_ps(v), b); };
    auto above16 = [&](const float* v) {
      __m128 m = _mm_or_ps(_mm_or_ps(above4(v), above4(v + 4)), _mm_or_ps(above4(v + 8), above4(v + 12)));
      return _mm_movemask_ps(m) != 0;
    };
    if (dir > 0) {
      while (k + 15 <= to && !above16(line + k)) k += 16;
      while (k + 3 <= to && _mm_movemask_ps(above4(line + k)) == 0) k += 4;
    } else {
      while (k - 15 >= to && !above16(line + k - 15)) k -= 16;
      while (k - 3 >= to && _mm_movemask_ps(above4(line + k - 3)) == 0) k -= 4;
    }
#else
    auto any_above = [bound](const float* v) {
      int any = 0;
      for (int q = 0; q < 8; q++) any |= v[q] > bound;
      return any;
    };
    if (dir > 0) {
      while (k + 7 <= to && !any_above(line + k)) k += 8;
    } else {
      while (k - 7 >= to && !any_above(line + k - 7)) k -= 8;
    }
#endif
  }
  for (; dir > 0 ? k <= to : k >= to; k += dir)
    if (line[(ptrdiff_t)k * stride] > bound) return k;
  return k;
}
