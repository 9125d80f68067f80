// Fuzz target: the STL import (ASCII and binary) as the workpiece, without and with the swing.
#include "fuzz/fuzz_support.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"

namespace {
// An extent of any size gets a grid at the largest pitch of the automatic table, up to what the
// 32-bit product's memory holds; filling gigabytes is the machine's cost, not the reader's care
// (a failed allocation is tested in the ordinary tests). Larger grids are not loaded here.
constexpr uint32_t CELL_LIMIT = uint32_t{1} << 20;

bool grid_too_large(const std::string& path, int swing) {
  StlKind kind = work_detect_stl_kind(path.c_str());
  if (kind == STL_NONE) return false;
  WorkModel saved = g_work;
  int rc = work_scan_stl_extents(nullptr, kind, path.c_str(), swing);
  bool large = rc == 1 && g_work.cell_count > CELL_LIMIT;
  g_work = saved;
  return large;
}

void load(const std::string& path, int swing) {
  if (grid_too_large(path, swing)) return;
  FuzzModelSnapshot before = fuzz_snapshot_model();
  fuzz_require_model_load(work_load_stl(nullptr, path.c_str(), swing), before);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_init_model();  // the model's settings at their defaults, as before a settings file
    // The automatic pitch keeps a grid to its cell limit; at a fixed pitch a model of any
    // extent takes the time its grid needs, which is no fault of the reader.
    g_work.auto_pitch = 1;
    ready = 1;
  }
  std::string path = fuzz_write("model.stl", data, size);
  load(path, 0);
  g_axis_swing.axis = SWING_X;
  g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
  g_axis_swing.angle = 30.0;
  work_set_axis_swing_angle(30.0);
  load(path, 1);
  return 0;
}
