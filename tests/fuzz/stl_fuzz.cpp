// Fuzz target: the STL import (ASCII and binary) as the workpiece, without and with the swing.
#include "fuzz/fuzz_support.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"

namespace {
void load(const std::string& path, int swing) {
  FuzzModelSnapshot before = fuzz_snapshot_model();
  int rc = work_load_stl(nullptr, path.c_str(), swing);
  if (rc == DMF_LOAD_DONE) {
    fuzz_require_consistent_model();
    return;
  }
  fuzz_require(rc == DMF_LOAD_CANNOT_OPEN || rc == DMF_LOAD_BAD_DATA || rc == DMF_LOAD_NO_MEMORY ||
                   rc == DMF_LOAD_BAD_SWING,
               "the STL import returns no result code");
  if (!g_work.allocated) return;  // dropped whole (the allocation failed), never half loaded
  fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "a failed import changed the model");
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
