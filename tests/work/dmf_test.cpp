// Tests of the .DMF writer and loaders: layout, levels, rounding, matching, refusals, safe save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/model_commands.h"
#include "shell/os.h"
#include "support/scratch.h"
#include "work/axis_swing.h"
#include "work/backup.h"
#include "work/dmf.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

// The value is put together byte by byte, lowest byte first, so the result does not depend on the
// byte order or alignment of the host. The offset is not checked against the length: callers that
// count back from b.size() need a string at least that long.
uint32_t u32_at(const std::string& b, size_t off) {
  uint32_t v = 0;
  // The cast through uint8_t keeps a signed char from extending its sign: byte 0xFE would
  // otherwise become 0xFFFFFFFE and set all the higher bits of v.
  for (int i = 0; i < 4; i++) v |= (uint32_t)(uint8_t)b[off + i] << (8 * i);
  return v;
}
double f64_at(const std::string& b, size_t off) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= (uint64_t)(uint8_t)b[off + i] << (8 * i);
  double d;
  // memcpy carries the bit pattern over unchanged; a cast would convert the number, and a pointer
  // cast would break the aliasing rules.
  memcpy(&d, &v, 8);
  return d;
}
float f32_at(const std::string& b, size_t off) {
  uint32_t v = u32_at(b, off);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

// A 3 x 2 model with distinct heights, attributes and line numbers.
void make_modified_model(int32_t nx = 3, int32_t ny = 2) {
  // An ASSERT that fails in this helper leaves only the helper, so the calling test still runs on
  // with whatever model is there.
  work_fresh();
  ASSERT_TRUE(work_make_block(nx, ny, 0.5, -2.0, 5.0, 10.0, 20.0));
  for (uint32_t i = 0; i < g_work.cell_count; i++) {
    // Steps of 0.25 are exact in a float (5.0, 4.75, 4.5 and so on), which lets the tests compare
    // heights with EXPECT_EQ instead of a tolerance.
    g_work.heights[i] = 5.0f - 0.25f * (float)i;
    g_work.attrs[i] = (uint8_t)(i % 2 ? CUT_DIR_UP : CELL_PAINTED);
    g_work.line_numbers[i] = (int32_t)(100 + i);
  }
  // A block straight from work_make_block is saved in the uniform form, one value for each layer.
  // With this state the writer stores every cell, so the edits above reach the file.
  g_work.state = WORK_MODIFIED;
}

// The sizes are a 156-byte header, one 4-byte height, one attribute byte from level 2, one 4-byte
// line number at level 3, and a 12-byte trailer: 156 + 4 + 1 + 4 + 12 = 177. Level 3 without kept
// line numbers falls back to code 1 and 173 bytes.
TEST(DmfWrite, UniformModelSizesBySaveLevel) {
  const struct {
    int level, keep_lines;
    int32_t code;
    size_t size;
  } cases[] = {{1, 1, 0, 172}, {2, 1, 1, 173}, {3, 1, 5, 177}, {3, 0, 1, 173}};
  std::string dir = scratch_dir();
  for (auto c : cases) {
    work_fresh();
    g_work.keep_line_numbers = c.keep_lines;
    ASSERT_TRUE(work_make_block(4, 4, 1.0, -1.0, 3.0));
    g_work.save_level = c.level;
    std::string path = dir + "u.dmf";
    ASSERT_EQ(work_write_dmf(path.c_str()), 1);
    std::string b = read_file(path);
    ASSERT_EQ(b.size(), c.size) << c.level;
    EXPECT_EQ(b.substr(0, 16), "PALDEX          ");
    EXPECT_EQ(u32_at(b, 148), (uint32_t)c.code);
    EXPECT_EQ(u32_at(b, 152), 1u);
    EXPECT_EQ(f32_at(b, 156), 3.0f);
    // The trailer is read from the end because its offset moves with the layers: the words 0 and
    // 1, then the bottom height.
    EXPECT_EQ(u32_at(b, b.size() - 12), 0u);
    EXPECT_EQ(u32_at(b, b.size() - 8), 1u);
    EXPECT_EQ(f32_at(b, b.size() - 4), -1.0f);
  }
}

TEST(DmfWrite, FullLayersLayout) {
  make_modified_model();
  g_work.save_level = 3;
  std::string path = scratch_dir() + "m.dmf";
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  std::string b = read_file(path);
  // Header and trailer take 156 + 12 = 168 bytes, and each of the 6 cells takes 9: a 4-byte
  // height, an attribute byte and a 4-byte line number.
  ASSERT_EQ(b.size(), 168u + 6 * 9);
  // The first nine numbers are the identity rotation, and the model's origin (10, 20) follows in
  // elements 9 and 10.
  const double placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10.0, 20.0, 0.0};
  for (int i = 0; i < 12; i++) EXPECT_EQ(f64_at(b, 16 + 8 * i), placement[i]) << i;
  EXPECT_EQ(u32_at(b, 112), 3u);
  EXPECT_EQ(u32_at(b, 116), 2u);
  EXPECT_EQ(u32_at(b, 120), 2u);
  EXPECT_EQ(f64_at(b, 124), 0.5);
  EXPECT_EQ(f64_at(b, 132), 0.5);
  // A Z unit of 0 marks heights stored as floats; a positive unit marks integers that count that
  // unit.
  EXPECT_EQ(f64_at(b, 140), 0.0);
  EXPECT_EQ(u32_at(b, 152), 0u);
  // The layers follow each other whole, not cell by cell: 6 heights from 156 (24 bytes), 6
  // attributes from 180, then the line numbers from 186, which no longer lie on a 4-byte boundary.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(f32_at(b, 156 + 4 * i), 5.0f - 0.25f * i);
    EXPECT_EQ((uint8_t)b[156 + 24 + i], g_work.attrs[i]);
    EXPECT_EQ(u32_at(b, 156 + 30 + 4 * i), 100u + i);
  }
}

// Each height is divided by the unit and rounded to the nearest integer: 0.2504 is 250.4 units and
// gives 250, -0.0006 is -0.6 units and gives -1. A height beyond the integer range, such as 1e12,
// stops at INT32_MAX.
TEST(DmfWrite, IntegerHeightsRoundHalfAwayFromZero) {
  const struct {
    double h;
    int32_t n;
  } cases[] = {{0.2504, 250}, {-0.0004, 0}, {-0.0006, -1}, {1.5, 1500}, {-2.5, -2500}, {1e12, INT32_MAX}};
  for (auto c : cases) EXPECT_EQ(work_dmf_int_height(c.h, 0.001f), c.n) << c.h;
  // Converting a NaN to an integer is undefined in C++, so it needs a result of its own, which is
  // 0.
  EXPECT_EQ(work_dmf_int_height(std::nan(""), 0.001f), 0);
}

TEST(DmfWrite, IntegerHeightsWithTwoColumnsAndReadBack) {
  // Two columns: the 12-byte size group must not go through the 8-byte row buffer.
  make_modified_model(2, 3);
  g_work.heights[0] = 0.2504f;
  g_work.heights[1] = -0.0006f;
  g_work.write_int_heights = 1;
  g_work.save_level = 3;
  std::string path = scratch_dir() + "i.dmf";
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  std::string b = read_file(path);
  EXPECT_EQ(u32_at(b, 112), 2u);
  EXPECT_EQ(u32_at(b, 116), 3u);
  // The unit is the float 0.001f widened to a double, so the file holds 0.0010000000474974513 and
  // a comparison with the double 0.001 would fail.
  EXPECT_EQ(f64_at(b, 140), (double)0.001f);
  EXPECT_EQ(f64_at(b, 140), 0.0010000000474974513);
  EXPECT_EQ((int32_t)u32_at(b, 156), 250);
  EXPECT_EQ((int32_t)u32_at(b, 160), -1);
  // The bottom in the trailer follows the heights into integer form: -2.0 is stored as -2000.
  EXPECT_EQ((int32_t)u32_at(b, b.size() - 4), -2000);
  work_fresh();
  ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1);
  // The rounding loses the rest of 0.2504, so the height comes back as 250 units. The expected
  // value repeats the float multiplication, because a literal 0.25 need not have the same last
  // bit.
  EXPECT_EQ(g_work.heights[0], (float)250 * 0.001f);
  EXPECT_EQ(g_work.heights[1], (float)-1 * 0.001f);
  EXPECT_EQ(g_work.read_int_heights, 1);
  EXPECT_EQ(g_work.bottom_z, (double)((float)-2000 * 0.001f));
  EXPECT_EQ(g_work.line_numbers[5], 105);
}

TEST(DmfLoad, RoundTripEveryLevel) {
  for (int level = 1; level <= 3; level++) {
    make_modified_model(4, 3);
    g_work.save_level = level;
    std::string path = scratch_dir() + "r.dmf";
    ASSERT_EQ(work_write_dmf(path.c_str()), 1);
    // The layers are copied out first because work_fresh and the load replace the arrays in g_work
    // that they come from.
    std::vector<float> h(g_work.heights, g_work.heights + 12);
    std::vector<uint8_t> a(g_work.attrs, g_work.attrs + 12);
    work_fresh();
    ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1);
    EXPECT_EQ(g_work.nx, 4);
    EXPECT_EQ(g_work.ny, 3);
    EXPECT_EQ(g_work.pitch, 0.5);
    EXPECT_EQ(g_work.requested_pitch, 0.5);
    EXPECT_EQ(g_work.cell_area, 0.25);
    EXPECT_EQ(g_work.origin_x, 10.0);
    EXPECT_EQ(g_work.origin_y, 20.0);
    // The far edge is the last node, nx - 1 pitches from the origin: 10 + 3 * 0.5 = 11.5 in X, and
    // 20 + 2 * 0.5 = 21 in Y.
    EXPECT_EQ(g_work.max_x, 11.5);
    EXPECT_EQ(g_work.max_y, 21.0);
    EXPECT_EQ(g_work.bottom_z, -2.0);
    EXPECT_EQ(g_work.file_bottom_z, -2.0);
    EXPECT_EQ(g_work.top_z, 5.0);
    EXPECT_EQ(g_work.block_max[2], 5.0);
    EXPECT_EQ(g_work.state, WORK_MODIFIED);
    EXPECT_EQ(g_work.coord_table[3], 1.5);
    for (int i = 0; i < 12; i++) {
      EXPECT_EQ(g_work.heights[i], h[i]);
      // A layer the save level leaves out comes back filled with zeros, not with what the model
      // held before: attributes need level 2, line numbers level 3.
      EXPECT_EQ(g_work.attrs[i], level >= 2 ? a[i] : 0);
      EXPECT_EQ(g_work.line_numbers[i], level >= 3 ? 100 + i : 0);
    }
  }
}

TEST(DmfLoad, SecondPitchCopyAndLineLayerSkipped) {
  RawDmf f;
  // The two pitch copies differ on purpose, 0.5 and then 1.0, to show which one the loader takes.
  // Layer code 5 puts both attributes and line numbers in the file.
  f.header(2, 2, 0.5, 1.0, 0.0, 5, 0);
  for (int i = 0; i < 4; i++) f.f32(1.0f + i);
  for (int i = 0; i < 4; i++) f.bytes.push_back((char)CELL_PAINTED);
  for (int i = 0; i < 4; i++) f.u32(7);
  f.trailer_float(-4.5f);
  std::string path = scratch_dir() + "p.dmf";
  ASSERT_TRUE(write_file(path, f.bytes));
  work_fresh();
  // With line numbers switched off, the loader must still step over their 16 bytes; otherwise it
  // would take a 7 from that layer for part of the trailer.
  g_work.keep_line_numbers = 0;
  ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1);
  EXPECT_EQ(g_work.pitch, 1.0);
  EXPECT_EQ(g_work.bottom_z, -4.5);  // the trailer after the skipped line numbers
  EXPECT_EQ(g_work.top_z, 4.0);
  EXPECT_EQ(g_work.attrs[3], CELL_PAINTED);
  EXPECT_EQ(g_work.line_numbers, nullptr);
}

TEST(DmfLoad, UniformFileFillsEveryCell) {
  RawDmf f;
  f.header(3, 3, 2.0, 2.0, 0.01, 5, 1, 1.0, 2.0, 0.0);
  f.u32(150);  // 1.5 in units of 0.01
  f.bytes.push_back((char)0x12);
  f.u32(33);
  // The trailer is written by hand because the Z unit is not 0: the bottom must be the integer
  // -50, meaning -0.5, where trailer_float would store a float.
  f.u32(0), f.u32(1), f.u32((uint32_t)-50);
  std::string path = scratch_dir() + "uni.dmf";
  ASSERT_TRUE(write_file(path, f.bytes));
  work_fresh();
  ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(g_work.heights[i], (float)150 * 0.01f);
    EXPECT_EQ(g_work.attrs[i], 0x12);
    EXPECT_EQ(g_work.line_numbers[i], 33);
  }
  EXPECT_EQ(g_work.bottom_z, (double)((float)-50 * 0.01f));
  EXPECT_EQ(g_work.z_unit, 0.01f);
}

TEST(DmfLoad, NonIdentityPlacementTakesTranslationColumn) {
  RawDmf f;
  f.bytes += "PALDEX          ";
  // Read as three rows of four, this matrix has its translation (7, 8, 0) in elements 3, 7 and 11.
  // Elements 9 and 10 hold 0 and 1, so a loader that took the origin from there, as it does for an
  // identity rotation, would be caught.
  const double e[12] = {0, 1, 0, 7.0, 1, 0, 0, 8.0, 0, 0, 1, 0.0};
  for (double d : e) f.f64(d);
  f.u32(2), f.u32(2), f.u32(2), f.f64(1.0), f.f64(1.0), f.f64(0.0), f.u32(0), f.u32(1);
  f.f32(3.0f);
  f.trailer_float(0.0f);
  std::string dir = scratch_dir();
  ASSERT_TRUE(write_file(dir + "n.dmf", f.bytes));
  work_fresh();
  ASSERT_EQ(work_load_dmf((dir + "n.dmf").c_str(), 0), 1);
  EXPECT_EQ(g_work.origin_x, 7.0);
  EXPECT_EQ(g_work.origin_y, 8.0);
  g_work.origin_x = 3.0;  // moved: the writer keeps e0..e8 and puts the origin in e9, e10
  ASSERT_EQ(work_write_dmf((dir + "o.dmf").c_str()), 1);
  std::string b = read_file(dir + "o.dmf");
  for (int i = 0; i < 9; i++) EXPECT_EQ(f64_at(b, 16 + 8 * i), e[i]) << i;
  EXPECT_EQ(f64_at(b, 16 + 72), 3.0);
  EXPECT_EQ(f64_at(b, 16 + 80), 8.0);
  EXPECT_EQ(f64_at(b, 16 + 88), 0.0);
}

// Each case changes one property and puts the earlier one back, so that a result has a single
// cause. The origin tolerance lies between 0.001, which matches, and 0.0011 (10.0021 against
// 10.001), which does not.
TEST(DmfMatchTest, CompatibilityResults) {
  std::string dir = scratch_dir();
  RawDmf f;
  f.header(3, 2, 0.5, 0.5, 0.0, 0, 1, 10.001, 20.0);
  f.f32(1.0f);
  f.trailer_float(0.0f);
  ASSERT_TRUE(write_file(dir + "a.dmf", f.bytes));
  make_modified_model();  // 3 x 2, pitch 0.5, origin (10, 20)
  EXPECT_EQ(work_check_dmf_compatible((dir + "a.dmf").c_str()), DMF_MATCHES);  // 0.001 apart
  EXPECT_EQ(work_check_dmf_compatible((dir + "none.dmf").c_str()), DMF_CANNOT_OPEN);
  g_work.origin_x = 10.0021;
  EXPECT_EQ(work_check_dmf_compatible((dir + "a.dmf").c_str()), DMF_ORIGIN_DIFFERS);
  g_work.origin_x = 10.0;
  g_work.ny = 3;
  EXPECT_EQ(work_check_dmf_compatible((dir + "a.dmf").c_str()), DMF_SIZE_DIFFERS);
  g_work.ny = 2;
  g_work.pitch = 0.25;
  EXPECT_EQ(work_check_dmf_compatible((dir + "a.dmf").c_str()), DMF_PITCH_DIFFERS);
  EXPECT_EQ(g_work.model_file, nullptr);
}

TEST(DmfLoad, ReadIntoGridForSecondModels) {
  RawDmf f;
  f.header(2, 2, 0.5, 2.0, 0.0, 1, 0);
  for (int i = 0; i < 4; i++) f.f32(0.5f * i);
  f.bytes += std::string(4, '\0');
  f.trailer_float(0.0f);
  std::string path = scratch_dir() + "g.dmf";
  ASSERT_TRUE(write_file(path, f.bytes));
  work_fresh();
  // The calls share the open file and read it in sequence: open, header, heights, close. The
  // header has to come first, as it gives the nx and ny with which the heights are read into the
  // caller's array.
  ASSERT_TRUE(work_open_dmf(path.c_str()));
  double ox, oy, oz, pitch = 0;
  int32_t nx, ny;
  ASSERT_EQ(work_read_dmf_header(&ox, &oy, &oz, &nx, &ny), 1);
  float grid[4];
  EXPECT_EQ(work_read_dmf_into_grid(nx, ny, &pitch, grid), 1);
  work_close_dmf();
  EXPECT_EQ(pitch, 2.0);
  EXPECT_EQ(grid[3], 1.5f);
}

// Hand-made bad files: each is refused with its message and the loaded model stays.
TEST(DmfLoad, BadInputIsRefusedAndModelKept) {
  struct Bad {
    const char* what;
    std::string bytes;
    int result;
    const char* text;
  };
  // Builds a file with heights and a trailer but no attribute or line layers, whatever the code
  // says, and then drops cut bytes from its end.
  auto file = [](int32_t nx, int32_t ny, double pitch, double unit, int32_t code, int32_t uniform,
                 size_t cut) {
    RawDmf f;
    f.header(nx, ny, pitch, pitch, unit, code, uniform);
    // Sizes that are zero, negative or 100 and more get a single height, so the helper neither
    // overflows nx * ny nor builds a huge string; only the header carries the bad size.
    size_t cells = uniform ? 1 : (size_t)(nx > 0 && ny > 0 && nx < 100 && ny < 100 ? nx * ny : 1);
    for (size_t i = 0; i < cells; i++) f.f32(1.0f);
    f.trailer_float(0.0f);
    f.bytes.resize(f.bytes.size() - cut);
    return f.bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 70000 * 70000 is 4.9e9 cells, more than 32 bits can count, and is bad data. 65535 * 65535 is
  // 4294836225, which still fits, so that file gets as far as the memory check and has another
  // message. The NaN rows matter because every ordered comparison with a NaN is false, so a plain
  // test for pitch <= 0 would let one through.
  std::vector<Bad> bads = {
      {"short read", file(4, 4, 1.0, 0.0, 0, 0, 5), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"header only", file(4, 4, 1.0, 0.0, 0, 0, 0).substr(0, 100), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"nx 0", file(0, 4, 1.0, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"ny 1", file(4, 1, 1.0, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"negative nx", file(-5, 4, 1.0, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"over 32 bits", file(70000, 70000, 1.0, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"pitch 0", file(4, 4, 0.0, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"pitch NaN", file(4, 4, nan, 0.0, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"unit NaN", file(4, 4, 1.0, nan, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"unit negative", file(4, 4, 1.0, -0.001, 0, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"layer code 3", file(4, 4, 1.0, 0.0, 3, 1, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"uniform 2", file(4, 4, 1.0, 0.0, 0, 2, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"full layers promised", file(4, 4, 1.0, 0.0, 5, 0, 0), DMF_LOAD_BAD_DATA, "Data Destroyed!"},
      {"beyond memory", file(65535, 65535, 1.0, 0.0, 0, 1, 0), DMF_LOAD_NO_MEMORY, "Memory over! Try again!"},
  };
  std::string dir = scratch_dir();
  for (const Bad& bad : bads) {
    for (int tilted = 0; tilted <= 1; tilted++) {
      make_modified_model(5, 4);
      work_save_backup();
      // A valid axis is needed here: axis 2 would make the tilted load return DMF_LOAD_BAD_SWING,
      // whatever the file holds.
      g_axis_swing.axis = 1;
      std::string before = work_fingerprint();
      DmfPlacement placement = g_work.placement;
      std::string path = dir + "bad.dmf";
      ASSERT_TRUE(write_file(path, bad.bytes));
      int rc = work_load_dmf(path.c_str(), tilted);
      EXPECT_EQ(rc, bad.result) << bad.what << " tilted " << tilted;
      EXPECT_TRUE(work_fingerprint() == before) << bad.what;
      EXPECT_EQ(memcmp(&placement, &g_work.placement, sizeof placement), 0);
      EXPECT_EQ(g_work.model_file, nullptr);
      // The recorded boxes are cleared so that the count of one below belongs to this report
      // alone.
      gui_double_reset();
      app_report_dmf_load(rc, path.c_str());
      ASSERT_EQ(g_gui_double.boxes.size(), 1u);
      EXPECT_EQ(g_gui_double.boxes[0].text, bad.text) << bad.what;
    }
  }
  work_fresh();
}

TEST(DmfLoad, MissingFileShowsItsMessage) {
  work_fresh();
  std::string path = scratch_dir() + "missing.dmf";
  EXPECT_EQ(work_load_dmf(path.c_str(), 0), DMF_LOAD_CANNOT_OPEN);
  gui_double_reset();
  app_report_dmf_load(DMF_LOAD_CANNOT_OPEN, path.c_str());
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_EQ(g_gui_double.boxes[0].caption, path);
}

TEST(DmfSave, FailureKeepsThePreviousFile) {
  std::string dir = scratch_dir();
  std::string path = dir + "keep.dmf";
  make_modified_model(30, 20);
  g_work.save_level = 3;
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  std::string good = read_file(path);
  for (int step = 1; step <= 5; step++) {  // header, heights, attributes, lines, trailer
    // The heights differ from those in the saved file, so if any part of the failed save reached
    // it, the comparison with good would show it.
    for (uint32_t i = 0; i < g_work.cell_count; i++) g_work.heights[i] = -7.0f;
    g_work_fail_write_after = step;
    EXPECT_EQ(work_write_dmf(path.c_str()), DMF_WRITE_FAILED) << step;
    g_work_fail_write_after = 0;
    EXPECT_TRUE(read_file(path) == good) << step;
    // A failed save must also clear away its temporary file, at whichever step it stopped.
    EXPECT_FALSE(app_os_file_exists((path + ".tmp").c_str())) << step;
  }
  EXPECT_EQ(work_write_dmf((dir + "no/such/folder/x.dmf").c_str()), DMF_WRITE_FAILED);
  gui_double_reset();
  app_report_dmf_write(DMF_WRITE_FAILED);
  app_report_dmf_write(DMF_WRITE_NO_RESOURCES);
  ASSERT_EQ(g_gui_double.boxes.size(), 2u);
  EXPECT_EQ(g_gui_double.boxes[0].caption, "Write Error");
  EXPECT_EQ(g_gui_double.boxes[0].text, "Disk Over?");
  EXPECT_EQ(g_gui_double.boxes[1].caption, "Resource Over!");
  // No model: nothing is written from absent layers.
  work_free_grid();
  EXPECT_EQ(work_write_dmf(path.c_str()), DMF_WRITE_FAILED);
  EXPECT_TRUE(read_file(path) == good);
}

TEST(DmfWrite, ChunkedRetryWritesEverything) {
  std::string path = scratch_dir() + "chunk.bin";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<int32_t> v(1000);
  for (int i = 0; i < 1000; i++) v[i] = i;
  g_work_fail_write_after = 1;  // the first whole write fails; the 100-item chunks go through
  g_work_fail_write_limit = 1;
  EXPECT_EQ(work_write_int32s(v.data(), v.size(), f), 1);
  g_work_fail_write_after = 0;
  g_work_fail_write_limit = 0;
  fclose(f);
  // The length shows that the retry starts again from the first item without repeating or losing
  // any: 1000 items of 4 bytes, the last one at offset 3996.
  std::string b = read_file(path);
  ASSERT_EQ(b.size(), 4000u);
  EXPECT_EQ(u32_at(b, 3996), 999u);
}

TEST(DmfTilted, UniformBlockAboutYByNinetyDegrees) {
  work_fresh();
  ASSERT_TRUE(work_make_block(11, 5, 1.0, 0.0, 2.0));  // X 0..10, Y 0..4, Z 0..2
  std::string path = scratch_dir() + "t.dmf";
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  g_axis_swing.axis = 1;
  g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
  work_set_axis_swing_angle(90.0);
  ASSERT_EQ(work_load_dmf(path.c_str(), 1), 1);
  // x' = z, z' = -x: the block now stands 10 high over X 0..2.
  EXPECT_NEAR(g_work.block_min[0], 0.0, 1e-9);
  EXPECT_NEAR(g_work.block_min[2], -10.0, 1e-9);
  EXPECT_NEAR(g_work.block_max[0], 2.0, 1e-9);
  EXPECT_NEAR(g_work.block_max[1], 4.0, 1e-9);
  EXPECT_NEAR(g_work.top_z, 0.0, 1e-9);
  // The turned block is 2 wide in X, so at pitch 1 it has nodes at 0, 1 and 2. The 5 rows along
  // the Y axis are unchanged.
  EXPECT_EQ(g_work.nx, 3);
  EXPECT_EQ(g_work.ny, 5);
  EXPECT_NEAR(g_work.bottom_z, -10.0, 1e-9);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  // The new top is the old side at X 0, which turns to Z 0. The tolerance is needed because the
  // cosine of 90 degrees does not come out as exactly 0 in floating point.
  for (uint32_t i = 0; i < g_work.cell_count; i++) EXPECT_NEAR(g_work.heights[i], 0.0f, 1e-5) << i;
  // The swing settings are global, so a leftover angle would tilt a later test's load.
  work_set_axis_swing_angle(0.0);
}

TEST(DmfTilted, StepAboutXKeepsColumnsAndTakesUpperEnvelope) {
  // A 2 x 3 step: rows at Y 0, 1, 2 with heights 1, 1, 3; turned by 0 degrees about X the
  // profile pass must give the source back.
  work_fresh();
  ASSERT_TRUE(work_make_block(2, 3, 1.0, 0.0, 1.0));
  // With two columns, cells 4 and 5 are the whole of the third row, at Y 2.
  g_work.heights[4] = g_work.heights[5] = 3.0f;
  g_work.state = WORK_MODIFIED;
  std::string path = scratch_dir() + "x.dmf";
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  g_axis_swing.axis = 0;
  work_set_axis_swing_angle(0.0);
  ASSERT_EQ(work_load_dmf(path.c_str(), 1), 1);
  ASSERT_EQ(g_work.nx, 2);
  ASSERT_EQ(g_work.ny, 3);
  const float expect[6] = {1, 1, 1, 1, 3, 3};
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(g_work.heights[i], expect[i]) << i;
  // Only axes 0 and 1 can be swung about here; axis 2 is refused with its own code, although the
  // file itself is good.
  g_axis_swing.axis = 2;
  EXPECT_EQ(work_load_dmf(path.c_str(), 1), DMF_LOAD_BAD_SWING);
  g_axis_swing.axis = 0;
}

}  // namespace
