// crop.h - cut, crop and thin the work model (g_work), and raise it to its bottom.
//
//   work_z_band_changes   whether the Z band of g_xyz_cut would change the model at all
//   work_cut_z            limits every height to the Z band of g_xyz_cut
//   work_crop_xy          keeps the cells inside a rectangle, then applies the Z band
//   work_thin_grid        keeps every factor-th cell (g_thin) and multiplies the pitch
//   work_raise_to_bottom  every height := max(height, bottom_z)
//
// Each edit returns a WorkEditResult and changes nothing unless it returns WORK_EDIT_OK. The
// cut, the crop and the thinning save the backup copy first (when it is kept), so an undo gives
// the model before the edit. The crop and the thinning leave the grid complete (counts, extents,
// coordinate table, pitch figures, top and state); moving the view, refreshing its decimation and
// re-activating the tool for a new pitch are the calling command's part.
#pragma once
#include <cstdint>

#include "work/edit_result.h"

struct XyzCutSettings {
  float cut_z;            // "Z-Cut VALUE": heights above it are cut down
  float min_z;            // "Z-Min VALUE": heights below it are raised; the new bottom
  int cut_to_bottom;      // "Cut-Part to Bottom": cells at or above cut_z drop to the bottom
  int bottom_to_min;      // "Bottom-Part to Minimum": cells at the old bottom go to min_z
  double crop_min[2];     // X, Y of the crop rectangle
  double crop_max[2];
};

struct ThinSettings {
  int32_t factor;         // 2 or more
  int add_x_edge;         // keep the last column when the factor does not divide the width
  int add_y_edge;
};

extern XyzCutSettings g_xyz_cut;
extern ThinSettings g_thin;  // factor 5, both edges at start

// 0 when the Z band leaves the model as it is: the cut level at or above the top (and not at it
// while cut parts drop to the bottom) and the minimum at the bottom. The XYZ-cut command then
// does nothing, and the crop stops after the copy.
int work_z_band_changes(void);
WorkEditResult work_cut_z(void);
WorkEditResult work_crop_xy(double x0, double y0, double x1, double y1);
WorkEditResult work_thin_grid(void);
WorkEditResult work_raise_to_bottom(void);
