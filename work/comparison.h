// comparison.h - the work compared with the base model (base_heights of g_work).
//
//   marking    work_mark_cell, work_unmark_cell, work_mark_base_differences
//   widening   work_paint_near_mask, work_paint_near_marked
//   measuring  work_measure_base_distance (from base_heights),
//              work_measure_base_distance_at_pick (base_heights, else the base-model file)
//
// Marks are the paint mark or a pen (g_difference.use_pen). Setting a pen replaces only the pen
// field (CELL_PEN_MASK), so the cut direction and the paint mark stay, and pens 8 to 15 are
// never turned into other pens. Every function runs on the user-interface thread.
#pragma once
#include <cstdint>

#include "work/edit_result.h"
#include "work/work_model.h"

struct DifferenceSettings {
  int32_t area;       // 1 mark where the work lies above the base, -1 below
  double margin;      // tolerance of the comparison
  int along_normal;   // 0 compare heights, 1 compare with the base offset along its normal
  int use_pen;        // 0 paint mark, 1 pen
  int pen;            // 1 to 7
  int unmark_same;    // 1 cells that no longer differ lose the mark
  double spread;      // cells within this 3-D distance of a difference are marked too
};
extern DifferenceSettings g_difference;

enum { PAINT_PEN = 99 };  // the pen argument that means the paint mark

// Results of the measuring functions. A base file that does not match the grid gives its
// DmfMatch code plus MEASURE_FILE_MISMATCH, so that no code means two things.
enum [[nodiscard]] MeasureResult {
  MEASURE_DONE = 0,
  MEASURE_NO_CELL = 1,        // the picked cell lies outside the grid
  MEASURE_NO_BASE_DATA = 2,   // the base holds no height at the picked cell
  MEASURE_FILE_MISMATCH = 10  // + DMF_CANNOT_OPEN .. DMF_PITCH_DIFFERS
};

extern uint8_t g_mark_pen_bits;
extern int32_t g_mark_pen_code;
// The pen of work_mark_cell and work_unmark_cell in pen mode.
void work_set_mark_pen(int pen);
void work_mark_cell(CellAttr* attr);
void work_unmark_cell(CellAttr* attr);

// Marks by g_difference; mask (cell_count ints) := 1 where a cell was marked. 0, or
// WORK_EDIT_NO_MEMORY / WORK_EDIT_NO_MODEL with nothing changed.
WorkEditResult work_mark_base_differences(int32_t* mask);
// Cells within d (3-D) of a source cell get the paint mark (pen PAINT_PEN) or pen's bits.
// Sources: mask != 0, or (work_paint_near_marked) the cells marked at the start. 0, or
// WORK_EDIT_NO_MEMORY with nothing changed.
WorkEditResult work_paint_near_mask(int pen, double d, const int32_t* mask);
WorkEditResult work_paint_near_marked(int pen, double d);

// The picked cell of the view (set before measuring).
extern int32_t g_pick_ix, g_pick_iy;
// dz: work minus base height at the picked cell; dist: signed distance to the base surface;
// base_point, nearest: three doubles (X, Y relative to the grid origin, Z absolute).
MeasureResult work_measure_base_distance(double* dz, double* dist, double* base_point, double* nearest);
MeasureResult work_measure_base_distance_at_pick(const char* base_file, double* dz, double* dist,
                                       double* base_point, double* nearest);
