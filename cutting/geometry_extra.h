// geometry_extra.h - geometry helpers of the engine beside cutting/geometry.h.
#pragma once

// cut_arc_sweep_box with every output written: the box first covers the whole circle swept by
// the tool (centre +- (radius + tool_r) in X and Y), which the arc box then narrows. Returns 0
// when the start point lies on the centre (the arc box gives nothing then and the whole-circle
// box stands), else 1.
int cut_arc_sweep_box_checked(int direction, const double* start, const double* end,
                              const double* centre, double radius, double sweep, double tool_r,
                              double* min, double* max);
