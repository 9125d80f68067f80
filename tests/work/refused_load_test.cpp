// Refused loads keep the loaded model. Damage that only shows after the header (a Z unit that is
// no float unit, a NaN height, a NaN bottom; each in a 2 x 2 file of 184 bytes), loaded plainly,
// tilted, as a base model and as a merge model: the load is refused with "Data Destroyed!" and
// every cell of both sides, the attribute and line-number layers, the pitch, placement, Z unit,
// state and extents of the model, and the base model loaded before, stay as they were. The same
// files undamaged load, so it is the damage that is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/model_commands.h"
#include "support/scratch.h"
#include "work/axis_swing.h"
#include "work/base_model.h"
#include "work/dmf.h"
#include "work/work_model.h"
#include "model_image.h"
#include "work_fixture.h"

namespace {

// The model on screen: a 7 x 5 block at pitch 0.5 with cuts not yet saved (the backup side holds
// the block before them), painted and pen-marked cells, line numbers, a base model, integer
// heights of unit 0.01 read last and a placement of its own.
void make_loaded_model(void) {
  ASSERT_TRUE(work_make_loaded_model(7, 5, 0.5, -3.0, 2.0, 1.5, -2.0, 0.125f, 9));
  WorkModel* w = &g_work;
  w->move_pitch = 0.25;
  w->z_unit = 0.01f;
  w->read_int_heights = 1;
}

// A file of nx x ny heights on the model's origin and pitch: the header, the four height words
// (repeated over the cells) and the trailer. 2 x 2: 184 bytes, resampled as a base or merge
// model; 7 x 5: the model's own grid, copied cell for cell.
std::string small_file(int32_t nx, int32_t ny, double z_unit, const uint32_t words[4], uint32_t bottom_word) {
  RawDmf d;
  d.header(nx, ny, 0.5, 0.5, z_unit, DMF_LAYERS_HEIGHTS, 0, 1.5, -2.0, -3.0);
  for (int32_t i = 0; i < nx * ny; i++) d.u32(words[i % 4]);
  d.u32(0);
  d.u32(1);
  d.u32(bottom_word);
  return d.bytes;
}

uint32_t bits(float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  return v;
}

struct Damage {
  const char* what;
  std::string damaged, sound;  // the file, and the same file undamaged
};

std::vector<Damage> damages(int32_t nx, int32_t ny) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t ints[4] = {100, 150, 200, 250};
  const uint32_t negative[4] = {100, 0xFFFFFFFFu, 200, 250};  // -1: a NaN when read as a float
  const uint32_t with_nan[4] = {bits(1.0f), bits(nan), bits(1.5f), bits(0.5f)};
  const uint32_t floats[4] = {bits(1.0f), bits(1.25f), bits(1.5f), bits(0.5f)};
  return {
      {"Z unit 1e39 (an infinite float)", small_file(nx, ny, 1e39, ints, 0), small_file(nx, ny, 0.01, ints, 0)},
      {"Z unit -0 on integer heights", small_file(nx, ny, -0.0, negative, 0), small_file(nx, ny, 0.01, negative, 0)},
      {"one NaN height", small_file(nx, ny, 0.0, with_nan, bits(-3.0f)), small_file(nx, ny, 0.0, floats, bits(-3.0f))},
      {"NaN bottom", small_file(nx, ny, 0.0, floats, bits(nan)), small_file(nx, ny, 0.0, floats, bits(-3.0f))},
  };
}

enum LoadKind { LOAD_PLAIN, LOAD_TILTED, LOAD_BASE, LOAD_MERGE };
const char* const k_kind_names[] = {"plain", "tilted", "base model", "merge model"};

// Loads path as kind; 1 when it was loaded.
int load(int kind, const std::string& path) {
  if (kind == LOAD_PLAIN || kind == LOAD_TILTED) {
    g_axis_swing.axis = SWING_Y;
    g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
    work_set_axis_swing_angle(30.0);
    int rc = work_load_dmf(path.c_str(), kind == LOAD_TILTED);
    work_set_axis_swing_angle(0.0);
    if (rc != DMF_LOAD_DONE) app_report_dmf_load(rc, path.c_str());
    return rc == DMF_LOAD_DONE;
  }
  float* grid = nullptr;
  int rc = work_load_base_model(nullptr, path.c_str(), kind == LOAD_MERGE, kind == LOAD_MERGE ? &grid : nullptr);
  if (kind == LOAD_MERGE) {
    EXPECT_EQ(grid != nullptr, rc == 1);
    work_free_scratch(grid);
  }
  return rc;
}

TEST(RefusedLoad, KeepsTheLoadedModelCellForCell) {
  std::string path = scratch_dir() + "damaged.dmf";
  std::vector<Damage> all = damages(2, 2), same_grid = damages(7, 5);
  ASSERT_EQ(all[0].damaged.size(), 184u);
  all.insert(all.end(), same_grid.begin(), same_grid.end());
  for (const Damage& d : all) {
    for (int kind = LOAD_PLAIN; kind <= LOAD_MERGE; kind++) {
      SCOPED_TRACE(testing::Message() << d.what << ", " << d.damaged.size() << " bytes, " << k_kind_names[kind]);
      make_loaded_model();
      ModelImage before = model_image();
      ASSERT_TRUE(write_file(path, d.damaged));
      gui_double_reset();
      EXPECT_EQ(load(kind, path), 0);
      expect_same_model(before, model_image());
      ASSERT_EQ(g_gui_double.boxes.size(), 1u);
      EXPECT_EQ(g_gui_double.boxes[0].text, "Data Destroyed!");
      // Undamaged, the same file loads; as a base model it takes the place of the one before.
      ASSERT_TRUE(write_file(path, d.sound));
      EXPECT_EQ(load(kind, path), 1);
      if (kind == LOAD_BASE) {
        ASSERT_EQ(g_work.base_cell_count, g_work.cell_count);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < g_work.base_cell_count; i++) kept += g_work.base_heights[i] == -1.0f - (float)i;
        EXPECT_EQ(kept, 0u) << "cells of the base model before";
      }
    }
  }
  work_fresh();
}

// A read that fails in the body (in the first pass of a workpiece load, the one pass of a base or
// merge model) is refused with everything as it was.
TEST(RefusedLoad, AReadErrorBeforeTheModelChangesKeepsIt) {
  std::string path = scratch_dir() + "body.dmf";
  make_loaded_model();
  g_work.save_level = SAVE_SHAPE;
  ASSERT_EQ(work_write_dmf(path.c_str()), DMF_WRITE_DONE);
  for (int kind = LOAD_PLAIN; kind <= LOAD_MERGE; kind++) {
    SCOPED_TRACE(k_kind_names[kind]);
    make_loaded_model();
    ModelImage before = model_image();
    g_work_fail_read_after = 3;  // the header, a row, the next row
    gui_double_reset();
    EXPECT_EQ(load(kind, path), 0);
    g_work_fail_read_after = 0;
    expect_same_model(before, model_image());
  }
  work_fresh();
}

}  // namespace
