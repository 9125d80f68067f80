// .DMF loads against damaged files and the tilted load's exactness: a file whose length is not
// what its header needs, a body that cannot be read, and a turn by 0 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/model_commands.h"
#include "support/scratch.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

// A model with heights that differ from cell to cell, written to path.
void write_wavy_model(const std::string& path, int32_t nx, int32_t ny, double pitch, double ox,
                      double oy) {
  work_fresh();
  ASSERT_TRUE(work_make_block(nx, ny, pitch, -3.0, 2.0, ox, oy));
  for (int32_t iy = 0; iy < ny; iy++)
    for (int32_t ix = 0; ix < nx; ix++)
      g_work.heights[(size_t)iy * nx + ix] = (float)(1.0 + 0.5 * std::sin(ix * 0.3) * std::cos(iy * 0.2));
  g_work.state = WORK_MODIFIED;
  g_work.save_level = 1;
  ASSERT_EQ(1, work_write_dmf(path.c_str()));
}

struct TiltCase {
  double pitch, ox, oy;
  int axis;
  double pivot[3];
};

// A turn by 0 degrees changes nothing: the same grid, origin and heights as the plain load, for
// pitches and origins whose turned coordinates round just below a node.
TEST(DmfTiltedZero, ReproducesThePlainLoadCellForCell) {
  const TiltCase cases[] = {
      {0.1, -7.31, 0.0, SWING_X, {0, 0, 0}},       {0.1, -7.31, 0.0, SWING_Y, {0, 0, 0}},
      {0.1, 0.0, -7.31, SWING_X, {0, 0, 0}},       {0.05, 3.17, -0.03, SWING_Y, {0, 0, 0}},
      {0.3, -123.456, 17.1, SWING_X, {0, 0, 0}},   {0.3, -123.456, 17.1, SWING_Y, {0, 0, 0}},
      {0.07, 0.7, 0.9, SWING_Y, {1.3, -2.2, 0.7}}, {0.07, 0.7, 0.9, SWING_X, {1.3, -2.2, 0.7}},
      {0.25, -0.03, 5.55, SWING_Y, {0, 0, 0}},     {0.01, -1.11, 2.22, SWING_X, {0, 0, 0}},
      {0.2, 10.1, -20.3, SWING_X, {50, 50, 5}},    {0.2, 10.1, -20.3, SWING_Y, {50, 50, 5}},
  };
  std::string path = scratch_dir() + "tilt0.dmf";
  for (const TiltCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " origin " << c.ox << ", " << c.oy
                                    << " axis " << c.axis);
    write_wavy_model(path, 101, 37, c.pitch, c.ox, c.oy);
    work_fresh();
    ASSERT_EQ(1, work_load_dmf(path.c_str(), 0));
    const int32_t nx = g_work.nx, ny = g_work.ny;
    const double ox = g_work.origin_x, oy = g_work.origin_y;
    std::vector<float> plain(g_work.heights, g_work.heights + g_work.cell_count);
    work_fresh();
    g_axis_swing.axis = c.axis;
    memcpy(g_axis_swing.pivot, c.pivot, sizeof c.pivot);
    work_set_axis_swing_angle(0.0);
    ASSERT_EQ(1, work_load_dmf(path.c_str(), 1));
    ASSERT_EQ(nx, g_work.nx);
    ASSERT_EQ(ny, g_work.ny);
    EXPECT_NEAR(ox, g_work.origin_x, c.pitch * 1e-6);
    EXPECT_NEAR(oy, g_work.origin_y, c.pitch * 1e-6);
    int wrong = 0;
    for (uint32_t k = 0; k < g_work.cell_count; k++) {
      if (std::fabs(plain[k] - g_work.heights[k]) <= 1e-5) continue;
      if (wrong++ == 0)
        ADD_FAILURE() << "cell " << k % nx << ", " << k / nx << ": " << g_work.heights[k]
                      << " instead of " << plain[k];
    }
    EXPECT_EQ(0, wrong);
  }
  g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
}

// The header, the layers and the trailer fix the length: a damaged nx (37 read as 36 or 38) or
// a few bytes more or less is "Data Destroyed!", and the loaded model stays.
TEST(DmfLength, OtherLengthThanTheHeaderNeedsIsRefused) {
  const std::string dir = scratch_dir();  // a fresh folder at each call
  std::string good_path = dir + "len_good.dmf";
  write_wavy_model(good_path, 37, 5, 0.5, 0.0, 0.0);
  std::string good = read_file(good_path);
  ASSERT_EQ((size_t)DMF_HEADER_SIZE + 37 * 5 * 4 + DMF_TRAILER_SIZE, good.size());
  auto with_nx = [&](uint32_t nx) {
    std::string b = good;
    for (int i = 0; i < 4; i++) b[112 + i] = (char)(nx >> (8 * i));
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
  } bads[] = {
      {"nx 36", with_nx(36)},
      {"nx 38", with_nx(38)},
      {"one byte more", good + std::string(1, '\0')},
      {"a trailer more", good + good.substr(good.size() - DMF_TRAILER_SIZE)},
      {"one byte less", good.substr(0, good.size() - 1)},
  };
  std::string path = dir + "len_bad.dmf";
  for (const auto& bad : bads) {
    for (int tilted = 0; tilted <= 1; tilted++) {
      SCOPED_TRACE(testing::Message() << bad.what << " tilted " << tilted);
      write_wavy_model(dir + "len_keep.dmf", 6, 4, 1.0, 2.0, 3.0);
      std::string before = work_fingerprint();
      ASSERT_TRUE(write_file(path, bad.bytes));
      g_axis_swing.axis = SWING_Y;
      work_set_axis_swing_angle(0.0);
      int rc = work_load_dmf(path.c_str(), tilted);
      EXPECT_EQ(DMF_LOAD_BAD_DATA, rc);
      EXPECT_TRUE(work_fingerprint() == before);
      gui_double_reset();
      app_report_dmf_load(rc, path.c_str());
      ASSERT_EQ(1u, g_gui_double.boxes.size());
      EXPECT_EQ("Data Destroyed!", g_gui_double.boxes[0].text);
    }
  }
  ASSERT_TRUE(write_file(path, good));
  EXPECT_EQ(1, work_load_dmf(path.c_str(), 0));  // the undamaged file still loads
  work_fresh();
}

// A body that cannot be read (a read error after the header) leaves the model's pitch and
// placement as they were.
TEST(DmfLoad, FailedBodyReadKeepsPitchAndPlacement) {
  const std::string dir = scratch_dir();  // a fresh folder at each call
  std::string path = dir + "body.dmf";
  write_wavy_model(path, 20, 10, 0.25, 4.0, 5.0);
  for (int tilted = 0; tilted <= 1; tilted++) {
    SCOPED_TRACE(tilted);
    write_wavy_model(dir + "body_keep.dmf", 6, 4, 1.0, 2.0, 3.0);
    g_work.placement.e[3] = 0.0;  // a placement the file does not have
    g_work.placement.e[9] = 2.0;
    DmfPlacement placement = g_work.placement;
    const double pitch = g_work.pitch, area = g_work.cell_area;
    g_axis_swing.axis = SWING_Y;
    work_set_axis_swing_angle(0.0);
    // One read for the header; the first pass of either load reads the 10 rows as one block
    // and then two for the trailer: fail a row of that pass (plain), or of the tilted load's
    // second pass, which reads row by row.
    g_work_fail_read_after = tilted ? 1 + 1 + 2 + 5 : 3;
    EXPECT_EQ(DMF_LOAD_BAD_DATA, work_load_dmf(path.c_str(), tilted));
    g_work_fail_read_after = 0;
    EXPECT_EQ(pitch, g_work.pitch);
    EXPECT_EQ(area, g_work.cell_area);
    EXPECT_EQ(0, memcmp(&placement, &g_work.placement, sizeof placement));
  }
  EXPECT_EQ(1, work_load_dmf(path.c_str(), 0));
  EXPECT_EQ(0.25, g_work.pitch);
  work_fresh();
}

}  // namespace

// A height that is not a finite float (a NaN word, an integer height beyond the float range in
// its Z unit, a turn that lifts a node of a huge grid beyond it) or a grid whose far corner is
// beyond the double range marks the file as damaged, plainly and tilted: the engine never sees
// the value.
TEST(DmfLoad, NonFiniteHeightsAreDamage) {
  const struct {
    const char* name;
    int first;  // 1: damaged only for the tilted load
  } files[] = {{"work/nan_height.DMF", 0}, {"work/int_height_overflow.DMF", 0},
               {"work/tilt_overflow.DMF", 1}, {"work/huge_pitch.DMF", 0}};
  for (const auto& file : files) {
    const char* name = file.name;
    for (int tilted = file.first; tilted <= 1; tilted++) {
      SCOPED_TRACE(testing::Message() << name << " tilted " << tilted);
      work_fresh();
      g_axis_swing.axis = SWING_X;
      g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
      work_set_axis_swing_angle(30.0);
      EXPECT_EQ(DMF_LOAD_BAD_DATA, work_load_dmf(test_data(name).c_str(), tilted));
      EXPECT_FALSE(g_work.allocated);
    }
  }
  work_set_axis_swing_angle(0.0);
  EXPECT_EQ(1, work_load_dmf(test_data("work/int_heights.DMF").c_str(), 0));  // undamaged
  work_fresh();
}
