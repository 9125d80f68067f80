// offset.h - the work surface grown or shrunk by a signed amount.
//
//   whole work   work_offset_all: along the normal (rolled with a ball) or horizontally (a flat
//                disc: neighbourhood maximum or minimum), on a pool of row bands
//   painted part work_offset_painted_up (painted cells only), work_offset_painted_down (any
//                cell within reach of a painted one: the boundary blends in)
//   Z shift      work_shift_z, work_shift_z_painted
//   pieces       work_ball_offset (destination from source), work_offset_copy (in place)
//
// The offsets read the unchanged heights from the other side of the backup copy, which the
// command fills first; without a backup copy they read a temporary copy of the heights. Cost:
// every cell visits the kernel footprint, about pi n^2 cells with n = trunc(|r| / pitch), four
// neighbours at a time (SSE): a plain maximum of w + K over each kernel row is faster than
// testing every neighbour for whether it can improve the result (measured by the offset
// benchmark), and gives the same value.
//
// Bands: band i of N covers rows ny*i/N up to ny*(i+1)/N. Each band writes only its own rows
// of the destination and reads the source, which nobody writes while they run, so the result
// is the same, bit for bit, for every band count. Esc (outside batch mode) raises a stop flag
// that the bands read before each row: rows not yet begun keep their earlier values, so the
// grid is consistent after a stop. A band whose thread cannot be made runs on the calling
// thread instead.
#pragma once
#include <cstdint>

#include "work/edit_result.h"

enum OffsetDirection { OFFSET_NORMAL = 1, OFFSET_Z_AXIS = 2, OFFSET_HORIZONTAL = 3 };

struct OffsetSettings {
  int direction;       // OffsetDirection
  float amount;        // signed, mm
  int painted_only;    // 0/1
  int blend_boundary;  // 0/1: the painted offset may change cells beyond the painted ones
};
extern OffsetSettings g_offset;

// What the offsets need of the settings and the window side (filled by the application).
struct WorkOffsetLink {
  int bands;             // [Define] threadno: 0 on the calling thread, else the band count
  int progress_bar;      // the progress display is on
  int batch;             // batch mode: Esc is not read
  int (*escape_held)(void);  // 1 while Esc is held down; null: never
};
extern WorkOffsetLink g_work_offset_link;

// The kernel for a signed radius r at the work's pitch.
struct OffsetKernel {
  int32_t n;        // rows 0..n
  int32_t* hi;      // last column of row k; -1 for an empty row
  float* heights;   // K[k][j] at k * (n + 1) + j, signed like r
  float* rows;      // row k whole: K[k][|d|] at k * (2n + 1) + n + d, d = -n..n
};
// 1, or 0 when it could not be allocated. The caller releases it with work_free_offset_kernel.
int work_build_offset_kernel(double r, double pitch, OffsetKernel* k);
void work_free_offset_kernel(OffsetKernel* k);

// Results: 0 done, WORK_EDIT_NO_MODEL, WORK_EDIT_NO_MEMORY (nothing changed). stopped (may be
// null) := 1 when Esc stopped it.
WorkEditResult work_ball_offset(float* destination, const float* source, double r, int* stopped);
WorkEditResult work_offset_copy(float* grid, double r);
WorkEditResult work_offset_all(double r);
// The painted-part offsets, by amount of g_offset on the calling thread; Esc stops them.
int work_offset_painted_up(void);
int work_offset_painted_down(void);
// The same two under the names of the offset itself: painted cells only, and spread beyond.
inline int work_offset_painted(void) { return work_offset_painted_up(); }
inline int work_offset_painted_spread(void) { return work_offset_painted_down(); }
int work_shift_z(void);
int work_shift_z_painted(void);
