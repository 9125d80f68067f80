// Fuzz target: the .DMF work model file (and the .DMFZ that the same loader expands), loaded as
// the workpiece plainly, then tilted by one of three swings (picked by the input's size). A load
// either fails with the model as it was or gives a consistent model.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/work_model.h"

namespace {
// A uniform file of a few bytes may describe a grid of up to 2^32 cells; filling one costs the
// machine's time and memory, not the reader's care (a failed allocation is tested in the
// ordinary tests). Larger grids than a full 64 KiB input holds are not loaded here.
constexpr uint64_t CELL_LIMIT = uint64_t{1} << 16;

uint64_t header_cells(const uint8_t* data, size_t size) {
  // The readers take any signature; a first byte 0x0A makes the file a .DMFZ.
  if (size < DMF_HEADER_SIZE || data[0] == DMFZ_FIRST_BYTE) return 0;
  int32_t nx, ny;
  memcpy(&nx, data + 112, 4);
  memcpy(&ny, data + 116, 4);
  return nx > 0 && ny > 0 ? uint64_t(nx) * uint64_t(ny) : 0;
}

// The turned grid of a tilted load is known only after a pass over the file; the same holds
// for it.
bool tilted_grid_too_large(const std::string& path) {
  WorkModel saved = g_work;
  bool large = false;
  if (work_open_dmf(path.c_str()) == 1) {
    large = work_read_dmf_tilted_extents() == 1 && g_work.cell_count > CELL_LIMIT;
    work_close_dmf();
  }
  g_work = saved;
  return large;
}

void load(const std::string& path, int tilted) {
  if (tilted && tilted_grid_too_large(path)) return;
  FuzzModelSnapshot before = fuzz_snapshot_model();
  fuzz_require_model_load(work_load_dmf(path.c_str(), tilted), before);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_init_model();  // the model's settings at their defaults, as before a settings file
    ready = 1;
  }
  if (header_cells(data, size) > CELL_LIMIT) return 0;
  std::string path = fuzz_write("work.DMF", data, size);
  load(path, 0);
  static const struct {
    int axis;
    double angle, pivot[3];
  } swings[] = {{SWING_X, 30.0, {0, 0, 0}}, {SWING_Y, -45.0, {5, 5, 0}}, {SWING_X, 90.0, {1, 2, 3}}};
  const auto& s = swings[size % 3];
  g_axis_swing.axis = s.axis;
  for (int i = 0; i < 3; i++) g_axis_swing.pivot[i] = s.pivot[i];
  g_axis_swing.angle = s.angle;
  work_set_axis_swing_angle(s.angle);
  load(path, 1);
  return 0;
}
