// cut_internal.h - what the engine's own files share: the partial results of one slice, the
// scratch rows, and the tool surface by zone.
//
// A slice never writes a shared total. It fills its CutSlicePartial, and the caller merges the
// partials in slice order (which is row order) once every slice is done:
//
//   volume, torque      per-row sums in g_cut_scratch.row_volume/row_torque, added row by row
//   flags, stop, check  or-ed;  contact: the last slice's non-zero state (last write wins)
//   direction           the summary rule applied to each slice's summary in turn
//   rectangle           minimum and maximum;  contact record: strict < and > in slice order
//   blade length, tip   maxima (each slice starts from the active tool's value)
//   neighbour marks     marks on a row of another slice are kept in byte rows and applied after
//                       the join: onto the row below always; onto the row above only where the
//                       owner of that row did not cut the cell in this step (its cut rewrites the
//                       whole byte, as it would have after the mark with one thread); a swept
//                       move cut in chunks of columns keeps them by column in the same way
#pragma once
#include <cmath>
#include <cstdint>

#include "cutting/cut.h"
#include "definitions/tools.h"

enum CutZone {
  CUT_ZONE_NONE = 0,  // no surface here: the cell is passed over
  CUT_ZONE_BOTTOM = 1,
  CUT_ZONE_CORNER = 2,
  CUT_ZONE_FLANK = 3,
  CUT_ZONE_NECK = 4,
  CUT_ZONE_HOLDER = 5,
  CUT_ZONE_ATTACHMENT = 6
};

// Byte rows of one slice: marks for the row below and above it, cut columns of its first row.
struct CutMarkRow {
  uint8_t* cells;  // nx bytes
  int32_t lo, hi;  // touched columns (lo > hi: none)
};

struct alignas(64) CutSlicePartial {
  int32_t first, last;  // rows this slice owns for direct attribute writes
  int32_t pooled;       // 1: marks outside [first, last] go to the byte rows
  int32_t by_columns;   // 1: first and last are columns (a sweep's column chunk), marks by row
  int32_t hit_arbor, hit_taper, over_length, over_chip, hit_attachment, cut, contact;
  int32_t direction, last_direction;
  int32_t max_x, max_y, min_x, min_y;
  int32_t stop_hit, check_state;
  int32_t contact_seen;
  double min_distance, min_height, max_distance, max_height;
  double required_blade_length, required_tip_width;
  double volume_sum, torque_sum;  // row sums added in row order
  CutMarkRow below, above, first_cut;
};

struct CutScratch {
  double* row_volume;   // ny entries
  double* row_torque;
  int32_t rows;         // entries of the two arrays
  uint8_t* mark_bytes;  // 3 * nx bytes per slice
  int32_t mark_nx;      // nx the mark rows were made for
  int32_t mark_slices;
};

extern CutSlicePartial g_cut_partials[CUT_MAX_SLICES + 1];  // last entry: g_cut_single_slice
extern CutScratch g_cut_scratch;

// ---- step internals (cut_step.cpp) ----
void cut_reset_partial(CutSlicePartial* p, int32_t first, int32_t last, int32_t pooled);
int cut_prepare_step(const CutStepRequest* rq, int32_t sweep_axis);
// Tool tip in grid terms: work-relative position plus work offset, tool axis lowered by SHIFT.
void cut_step_tip(const CutStepRequest* rq, double* tip);
// The per-step switches of g_cut_kernel_step that come from the request and the settings.
void cut_set_step_rules(const CutStepRequest* rq);
int32_t cut_step_first_row(void);  // rows of the prepared step
int32_t cut_step_last_row(void);
// Chunks of the last pooled step and their rows.
int32_t cut_step_chunk_count(void);
int32_t cut_step_chunk_first_row(int32_t k);
int32_t cut_step_chunk_last_row(int32_t k);
int cut_ensure_scratch(int32_t slices);
// Chunks for `lines` rows (or columns) on a pool of `slices` slices: at most
// CUT_CHUNKS_PER_SLICE for each slice.
enum { CUT_CHUNKS_PER_SLICE = 2 };
int32_t cut_chunk_count(int32_t slices, int32_t lines);
void cut_merge_partials(CutSlicePartial* const* parts, int32_t count);
// The same without the removed volume and torque, which the sweep kernel never gathers.
void cut_merge_partial_records(CutSlicePartial* const* parts, int32_t count);
// The step's direction summary after one more cell (or slice summary) code; inline because every
// lowered cell takes it.
inline int32_t cut_summary_direction(int32_t summary, int32_t code) {
  if (code < 0) return summary;
  if (summary < 0) return code;
  if (summary == CUT_DIRECTION_UP && (code == CUT_DIRECTION_DOWN || code == CUT_DIRECTION_MIXED))
    return CUT_DIRECTION_MIXED;
  if (summary == CUT_DIRECTION_DOWN && (code == CUT_DIRECTION_UP || code == CUT_DIRECTION_MIXED))
    return CUT_DIRECTION_MIXED;
  return summary;
}

// ---- kernel internals (cut_kernel.cpp) ----
struct CutRow {
  int32_t iy;
  double dy;
  double across_y;    // motion X times dy, for the cut direction of the row's cells
  double weight;      // cell area, halved on the first and last row
  int32_t displayed;  // a row of the displayed grid
  double volume, torque;
};
void cut_rows_radius_mill(int32_t first, int32_t last, CutSlicePartial* p);
void cut_rows(int32_t first, int32_t last, CutSlicePartial* p);
void cut_slice_mark_neighbours(CutSlicePartial* p, int32_t column, int32_t row);
void cut_slice_record_contact(CutSlicePartial* p, double r2, double surface_z, double tip_z);
void cut_slice_reproject(CutSlicePartial* p, int32_t column, int32_t row, size_t cell, float z,
                         int32_t displayed_row);
// The grid-axis slots (grid X, grid Y, tool axis) of the controller, or the identity when they
// are not a permutation of 0..2.
void cut_grid_axis_slots(int32_t* out);
void cut_grow_rect(int32_t* rect4, int32_t x, int32_t y);  // max_x, max_y, min_x, min_y

// ---- surfaces (cut_kernel.cpp) ----
// LENGTH3 and LENGTH3A: a first neck section up to neck_r, then the taper to the shank (the
// others have one taper from the blade top).
inline int cut_neck_has_two_sections(const ActiveTool& t) {
  return t.length.mode == LENGTH_STEP3 || t.length.mode == LENGTH_STEP3_AUTO;
}
inline double cut_radicand(double v) { return v > 0.0 ? v : 0.0; }
// Zones 1 to 3 (q within the cutting radius).
float cut_cutting_surface(double tip_z, double corner_z, double r, double q);
// Zone 4 as the kernels take it, and as the height queries take it (widened radii).
float cut_neck_surface(double tip_z, double r, double q);
float cut_neck_surface_query(double tip_z, double r, double q);
float cut_holder_surface(double tip_z, double r, double q);
// Zone 6: 0 when the point lies outside every attachment square.
int cut_attachment_surface(double tip_z, double adx, double ady, float* z);
// The zone of q beyond the cutting radius: neck, holder, attachment, or none.
int cut_outer_zone(double q);
