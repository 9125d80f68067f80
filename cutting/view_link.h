// view_link.h - what the engine needs of the view to keep the picture in step with the cuts.
//
// The view owns the projection and the display decimation; the engine only re-projects the grid
// nodes it lowers and grows the changed rectangle (in g_cut_result) around their screen points.
// The view fills this record when it exists; while project is null no node is re-projected. The
// projector is called from the worker threads and must only read the view state.
#pragma once
#include <cstdint>

// Model point (x, y work-relative, z absolute) to window pixels.
typedef void (*CutProjectPoint)(double x, double y, double z, int16_t* sx, int16_t* sy);

struct CutViewLink {
  CutProjectPoint project;
  int32_t decimation_step;  // display decimation step, at least 1
};

extern CutViewLink g_cut_view;
