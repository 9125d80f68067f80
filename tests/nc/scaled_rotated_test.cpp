// Scaling and rotation against the moves worked out by hand: the incremental word after a cycle
// under G51 (the base is the programmed, unscaled coordinate), arcs given by R under G51 (the
// same arcs as given by I/J; unequal axis factors refused at the line), and the move of a G69
// block (made from where the rotated path left the tool, in the unrotated system). Each program
// is traced without and with look-ahead.
#include <gtest/gtest.h>

#include <cmath>

#include "nc_support.h"
#include "support/log_capture.h"

namespace {

const double HALF_PI = 1.5707963267948966;

bool use_dialect(const char* product, int pre_read, const char* extra = "") {
  return load_nc_controller_text(std::string("PRODUCT ") + product +
                                     "\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nRETURN LEVEL INITIAL\nG00MODE LINE\n"
                                     "PRE READ " +
                                     std::to_string(pre_read) + "\n" + extra,
                                 "scaled.CTL");
}

struct Move {
  const char* kind;
  double x, y, z;
};

struct Case {
  const char* name;
  const char* product;
  const char* program;
  std::vector<Move> moves;
};

void expect_moves(const Case& c, const TraceResult& r) {
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_EQ(c.moves.size(), r.moves.size()) << r.text;
  for (size_t i = 0; i < c.moves.size(); i++) {
    EXPECT_EQ(c.moves[i].kind, r.moves[i].kind) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(c.moves[i].x, r.moves[i].end[0], 1e-9) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(c.moves[i].y, r.moves[i].end[1], 1e-9) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(c.moves[i].z, r.moves[i].end[2], 1e-9) << "move " << i << "\n" << r.text;
  }
}

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(c.name) + ", PRE READ " + std::to_string(pre_read) + "\n" + c.program);
      ASSERT_TRUE(use_dialect(c.product, pre_read));
      expect_moves(c, trace_text(c.program));
    }
}

// Factor 2 about (0, 0): the hole programmed at X4 is drilled at X8, and the incremental X1
// after it goes to (4 + 1) x 2 = 10, never to 8 + 1 x 2 (the scaled hole taken as the base).
TEST(NcScaling, TheIncrementalWordAfterACycleIsScaledOnce) {
  const std::vector<Move> hole_then_rapid = {{"RAPID", 0, 0, 20}, {"RAPID", 8, 0, 20}, {"RAPID", 8, 0, 2},
                                             {"LINE", 8, 0, -5},  {"RAPID", 8, 0, 20}, {"RAPID", 10, 0, 20}};
  run_cases({
      {"OSP G51 P2", "OSP", "G00 X0 Y0 Z20\nG51 P2\nG81 X4 Y0 Z-5 R2 F100\nG80\nG91 G00 X1\n", hole_then_rapid},
      {"NORMAL G51 P2000", "NORMAL", "G00 X0 Y0 Z20\nG51 X0 Y0 P2000\nG81 X4 Y0 Z-5 R2 F100\nG80\nG91 G00 X1\n",
       hole_then_rapid},
      // A second hole inside the cycle, given incrementally: at (4 + 1) x 2.
      {"NORMAL second hole", "NORMAL", "G00 X0 Y0 Z20\nG51 X0 Y0 P2000\nG81 X4 Y0 Z-5 R2 F100\nG91 X1\nG80\n",
       {{"RAPID", 0, 0, 20}, {"RAPID", 8, 0, 20}, {"RAPID", 8, 0, 2}, {"LINE", 8, 0, -5}, {"RAPID", 8, 0, 20},
        {"RAPID", 10, 0, 20}, {"RAPID", 10, 0, 2}, {"LINE", 10, 0, -5}, {"RAPID", 10, 0, 20}}},
      // G99 leaves the tool at R2, the programmed Z 20 + (2 - 20) / 2 = 11 under the factor 2
      // about Z20: G91 Z1 goes to 20 + (12 - 20) x 2 = 4, not into the part at 2 + 1 scaled.
      {"NORMAL G99 then G91 Z1", "NORMAL", "G00 X0 Y0 Z20\nG51 X0 Y0 P2000\nG99 G81 X4 Y0 Z-5 R2 F100\nG80\nG91 G00 Z1\n",
       {{"RAPID", 0, 0, 20}, {"RAPID", 8, 0, 20}, {"RAPID", 8, 0, 2}, {"LINE", 8, 0, -5}, {"RAPID", 8, 0, 2},
        {"RAPID", 8, 0, 4}}},
      // Repeated holes: the next incremental word counts from the last hole, as the controls do.
      {"NORMAL G91 K3 unscaled", "NORMAL", "G00 X0 Y0 Z20\nG91 G81 X2 Y0 Z-7 R-18 K3 F100\nG80\nX1\n",
       {{"RAPID", 0, 0, 20},
        {"RAPID", 2, 0, 20}, {"RAPID", 2, 0, 2}, {"LINE", 2, 0, -5}, {"RAPID", 2, 0, 20},
        {"RAPID", 4, 0, 20}, {"RAPID", 4, 0, 2}, {"LINE", 4, 0, -5}, {"RAPID", 4, 0, 20},
        {"RAPID", 6, 0, 20}, {"RAPID", 6, 0, 2}, {"LINE", 6, 0, -5}, {"RAPID", 6, 0, 20},
        {"RAPID", 7, 0, 20}}},
      // Under scaling the base is the last hole's programmed point, 3 x 2 = 6; X1 then gives
      // (6 + 1) x 2 = 14.
      {"NORMAL G91 K3", "NORMAL", "G00 X0 Y0 Z20\nG51 X0 Y0 P2000\nG91 G81 X2 Y0 Z-7 R-18 K3 F100\nG80\nX1\n",
       {{"RAPID", 0, 0, 20},
        {"RAPID", 4, 0, 20}, {"RAPID", 4, 0, 2}, {"LINE", 4, 0, -5}, {"RAPID", 4, 0, 20},
        {"RAPID", 8, 0, 20}, {"RAPID", 8, 0, 2}, {"LINE", 8, 0, -5}, {"RAPID", 8, 0, 20},
        {"RAPID", 12, 0, 20}, {"RAPID", 12, 0, 2}, {"LINE", 12, 0, -5}, {"RAPID", 12, 0, 20},
        {"RAPID", 14, 0, 20}}},
  });
}

struct Arc {
  const char* kind;
  double end[2], centre[2], sweep;
};

// An arc given by R keeps its shape under G51: it is the arc the same program gives with I/J.
TEST(NcScaling, AnArcGivenByRIsScaledAsTheSameArcByIJ) {
  struct ArcCase {
    const char* product;
    const char* scaling;  // the G51 block
    Arc arc;              // the second move, worked out by hand
  } cases[] = {
      {"NORMAL", "G51 X0 Y0 P2000", {"CCW", {80, 20}, {60, 20}, HALF_PI}},
      {"NORMAL", "G51 X0 Y0 P500", {"CCW", {20, 5}, {15, 5}, HALF_PI}},
      {"NORMAL", "G51 X0 Y0 I2000 J2000", {"CCW", {80, 20}, {60, 20}, HALF_PI}},
      {"OSP", "G51 P2", {"CCW", {80, 20}, {60, 20}, HALF_PI}},
      {"HEIDENHAIN", "G51 P2", {"CCW", {80, 20}, {60, 20}, HALF_PI}},
  };
  for (const ArcCase& c : cases)
    for (int pre_read : {0, 10})
      for (const char* arc : {"G03 X40 Y10 R10", "G03 X40 Y10 I0 J10"}) {
        std::string program = std::string("G00 X0 Y0 Z0\n") + c.scaling + "\nG01 X30 Y0 F100\n" + arc + "\n";
        SCOPED_TRACE(std::string(c.product) + ", PRE READ " + std::to_string(pre_read) + "\n" + program);
        if (std::string(c.product) == "HEIDENHAIN" && strchr(arc, 'I')) continue;  // I/J: a circle centre there
        ASSERT_TRUE(use_dialect(c.product, pre_read));
        TraceResult r = trace_text(program);
        ASSERT_EQ("END", r.last) << r.text;
        ASSERT_EQ(2u, r.moves.size()) << r.text;
        const TracedMove& m = r.moves[1];
        EXPECT_EQ(c.arc.kind, m.kind) << r.text;
        EXPECT_NEAR(c.arc.end[0], m.end[0], 1e-9) << r.text;
        EXPECT_NEAR(c.arc.end[1], m.end[1], 1e-9) << r.text;
        EXPECT_NEAR(c.arc.centre[0], m.centre[0], 1e-9) << r.text;
        EXPECT_NEAR(c.arc.centre[1], m.centre[1], 1e-9) << r.text;
        EXPECT_NEAR(c.arc.sweep, m.sweep, 1e-6) << r.text;
      }
}

// With different factors on the plane's axes an arc cannot stay an arc: it is refused at its
// line, given by R or by I/J.
TEST(NcScaling, AnArcByRUnderUnequalFactorsIsRefusedAtItsLine) {
  const char* const programs[] = {
      "G00 X0 Y0 Z0\nG51 X0 Y0 I2000 J1000\nG01 X30 Y0 F100\nG03 X40 Y10 R10\nG01 X0\n",
      "G00 X0 Y0 Z0\nG51 X0 Y0 I2000 J1000\nG01 X30 Y0 F100\nG03 X40 Y10 I0 J10\nG01 X0\n",
  };
  for (const char* program : programs)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(program) + "PRE READ " + std::to_string(pre_read));
      ASSERT_TRUE(use_dialect("NORMAL", pre_read));
      TraceResult r = trace_text(program);
      EXPECT_EQ(1, r.code) << r.text;
      EXPECT_EQ("ERROR 1 line=4", r.last) << r.text;
      for (const TracedMove& m : r.moves) EXPECT_LT(m.line, 5) << r.text;  // the run stops at the arc
    }
}

// The move of a G69 block is made after the cancel: from where the rotated path left the tool
// to the block's end in the unrotated system; axes the block does not give stay where the tool
// is, incremental words count from there, and G69 acts wherever it stands in its block.
TEST(NcRotation, TheMoveOfAG69BlockIsMadeAfterTheCancel) {
  run_cases({
      {"G69 G01 X20 Y0", "NORMAL", "G00 X0 Y0 Z0\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69 G01 X20 Y0\nX30\n",
       {{"LINE", 0, 10, 0}, {"LINE", 20, 0, 0}, {"LINE", 30, 0, 0}}},
      {"G69 G00 X0 Y0", "NORMAL", "G00 X0 Y0 Z0\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69 G00 X0 Y0\n",
       {{"LINE", 0, 10, 0}, {"RAPID", 0, 0, 0}}},
      {"X20 Y0 G69", "NORMAL", "G00 X0 Y0 Z0\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nX20 Y0 G69\n",
       {{"LINE", 0, 10, 0}, {"LINE", 20, 0, 0}}},
      // Y not given: it stays where the tool is (Y20, turned about (10, 10)).
      {"about (10, 10), G69 Y0", "NORMAL", "G00 X0 Y0 Z0\nG68 X10 Y10 R90.\nG01 X20 Y10 F100\nG69 X5\n",
       {{"LINE", 10, 20, 0}, {"LINE", 5, 20, 0}}},
      {"G69 G91 X5", "NORMAL", "G00 X0 Y0 Z0\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69 G91 X5\n",
       {{"LINE", 0, 10, 0}, {"LINE", 5, 10, 0}}},
      // Without axis words the tool stays, and later blocks go on from there.
      {"G69 alone", "NORMAL", "G00 X0 Y0 Z0\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69\nG91 X5\n",
       {{"LINE", 0, 10, 0}, {"LINE", 5, 10, 0}}},
      // Under scaling the base is the programmed point: the tool at (0, 20) is programmed Y10,
      // so G91 Y1 goes to (1 + 10) x 2 = 22.
      {"G69 under G51", "NORMAL",
       "G00 X0 Y0 Z0\nG51 X0 Y0 P2000\nG68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69\nG91 Y1\n",
       {{"LINE", 0, 20, 0}, {"LINE", 0, 22, 0}}},
  });
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

// An angle and a scale factor without a decimal point are counted in UNIT(DEG) and UNIT(SCALE)
// also under DECIMAL POINT=NORMAL (R45 turns 0.045 degrees): the first of each is told with its
// line, once per pass; values with a point, OSP factors (taken as written) and zeros are not.
TEST(NcIncrements, AnAngleAndAFactorWithoutAPointAreTold) {
  struct Case {
    const char* product;
    const char* program;
    std::vector<std::string> told;
  } cases[] = {
      {"NORMAL", "G68 X0 Y0 R45\nG01 X10 F100\nG69\nG68 X0 Y0 R30\nG69\nG51 X0 Y0 P2\nG50\nG51 X0 Y0 I3 J3\nG50\n",
       {"NC line 1: R45 has no decimal point and is read in increments of 1/1000 degree: 0.045 degrees (angles "
        "are read so under every DECIMAL POINT setting)\n",
        "NC line 6: P2 has no decimal point and is read in increments of 1/1000: a scale factor of 0.002 (scale "
        "factors are read so under every DECIMAL POINT setting)\n"}},
      {"NORMAL", "G51 X0 Y0 I2000 J2000\nG50\nG68 X0 Y0 R0\nG69\n",
       {"NC line 1: I2000 has no decimal point and is read in increments of 1/1000: a scale factor of 2 (scale "
        "factors are read so under every DECIMAL POINT setting)\n"}},
      {"NORMAL", "G68 X0 Y0 R45.\nG69\nG51 X0 Y0 P2.\nG50\n", {}},
      {"OSP", "G51 P2\nG50\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + "\n" + c.program);
    ASSERT_TRUE(use_dialect(c.product, 0));
    for (int pass = 0; pass < 2; pass++) {
      log_capture_begin();
      TraceResult r = trace_text(c.program);
      std::string logged = log_capture_end();
      EXPECT_EQ("END", r.last) << r.text;
      EXPECT_EQ(c.told.size(), count_of(logged, "has no decimal point")) << logged;
      for (const std::string& line : c.told) EXPECT_EQ(1u, count_of(logged, line)) << logged;
    }
  }
  // The reading stays: R45 turns the X10 move by 0.045 degrees.
  ASSERT_TRUE(use_dialect("NORMAL", 0));
  TraceResult r = trace_text("G68 X0 Y0 R45\nG01 X10 F100\n");
  ASSERT_EQ(1u, r.moves.size()) << r.text;
  const double turn = 0.045 * 0.0174532925199433;
  EXPECT_NEAR(10 * cos(turn), r.moves[0].end[0], 1e-6);  // the trace writes 6 decimals
  EXPECT_NEAR(10 * sin(turn), r.moves[0].end[1], 1e-6);
}

#ifdef PALDEX_NC_TRACE
// The nc_trace program gives the same moves: the rapid after a scaled hole at (4 + 1) x 2, then
// the G69 block's own move from the rotated position to (20, 0).
TEST(NcScaling, TheNcTraceProgramMakesTheSameMoves) {
  std::string path = scratch_dir() + "scaled_rotated.nc";
  write_file(path,
             "G00 X0 Y0 Z20\nG51 X0 Y0 P2000\nG81 X4 Y0 Z-5 R2 F100\nG80\nG91 G00 X1\nG50\nG90 G00 X0 Y0 Z0\n"
             "G68 X0 Y0 R90.\nG01 X10 Y0 F100\nG69 G01 X20 Y0\n");
  int status = -1;
  TraceResult r = run_nc_trace({"-c", test_data("nc/normal.CTL"), "-p", "0,0,20", path}, &status);
  EXPECT_EQ(0, status) << r.text;
  ASSERT_EQ("END", r.last) << r.text;
  const std::vector<Move> want = {{"RAPID", 8, 0, 20}, {"RAPID", 8, 0, 2}, {"LINE", 8, 0, -5}, {"RAPID", 8, 0, 20},
                                  {"RAPID", 10, 0, 20}, {"RAPID", 0, 0, 0}, {"LINE", 0, 10, 0}, {"LINE", 20, 0, 0}};
  expect_moves({"nc_trace", "NORMAL", "", want}, r);
}
#endif

}  // namespace
