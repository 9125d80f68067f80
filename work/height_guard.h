// height_guard.h - the model kept while a plug-in writes its layers, and given back when the
// heights it hands back are not all numbers.
//
// A NaN or infinite height is what the file readers refuse as damaged data: the engine, the
// view and the writers must never see one. A plug-in (simulator, modifier) gets the layers
// themselves, so the model as it was is kept before the call: the backup copy when the work
// keeps one (the caller has just saved it), else a copy of the guard's own.
//
//   work_guard_heights        before the plug-in gets the layers
//   work_grid_finite          every one of n heights is a finite number
//   work_heights_finite       every height of the current layer is a finite number
//   work_check_guarded_heights after the plug-in: keeps its heights, or gives the model back
#pragma once
#include <cstdint>

#include "work/work_model.h"

struct WorkHeightGuard {
  int32_t nx, ny;       // the grid as it was
  double pitch, top_z;
  int from_backup;      // 1: the backup copy holds the model as it was
  float* heights;       // else the guard's own copy (null when none could be taken)
  CellAttr* attrs;
};

// Notes the grid and keeps the model as it is. 0 when no copy could be kept (the backup copy
// is off and the memory for one is not there): a refusal then leaves no model.
int work_guard_heights(WorkHeightGuard* g);
int work_grid_finite(const float* heights, uint64_t n);
int work_heights_finite(void);
// 1: every height is finite and stays. 0: the model as it was is back (the grid, the heights
// and the attribute bytes), or, when nothing was kept, the grid is freed. The guard's copy is
// released either way.
int work_check_guarded_heights(WorkHeightGuard* g);
