// Full circles whose start and end differ below the controller's resolution, and peck cycles
// whose peck depth is not above 0, in every dialect.
#include <gtest/gtest.h>

#include <cmath>

#include "nc_support.h"

namespace {

const double TWO_PI = 6.283185307179586;

bool use_dialect(const char* product, const char* extra = "") {
  std::string path = scratch_dir() + "dialect.CTL";
  write_file(path, std::string("PRODUCT ") + product +
                       "\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nRETURN LEVEL INITIAL\n" + extra);
  return load_nc_controller(path);
}

struct CircleCase {
  const char* product;
  const char* program;  // two arcs back to a start reached by 0.1 + 0.2 (not 0.3 in binary)
};

// 0.1 + 0.2 ends one unit in the last place beside 0.3: both arcs are full circles, clockwise
// and counter-clockwise alike, in every plane.
TEST(NcFullCircle, StartAndEndEqualAtTheResolution) {
  const CircleCase cases[] = {
      {"NORMAL", "G17 G91 G01 X0.1 Y0.1 F100\nX0.2 Y0.2\nG90 G02 X0.3 Y0.3 I5. J3.\nG03 X0.3 Y0.3 I5. J3.\n"},
      {"NORMAL", "G18 G91 G01 X0.1 Z0.1 F100\nX0.2 Z0.2\nG90 G02 X0.3 Z0.3 I5. K3.\nG03 X0.3 Z0.3 I5. K3.\n"},
      {"NORMAL", "G19 G91 G01 Y0.1 Z0.1 F100\nY0.2 Z0.2\nG90 G02 Y0.3 Z0.3 J5. K3.\nG03 Y0.3 Z0.3 J5. K3.\n"},
      {"OSP", "G17 G91 G01 X0.1 Y0.1 F100\nX0.2 Y0.2\nG90 G02 X0.3 Y0.3 I5. J3.\nG03 X0.3 Y0.3 I5. J3.\n"},
      {"OSP", "G19 G91 G01 Y0.1 Z0.1 F100\nY0.2 Z0.2\nG90 G02 Y0.3 Z0.3 J5. K3.\nG03 Y0.3 Z0.3 J5. K3.\n"},
      // HEIDENHAIN: absolute centre words in the arc's own block.
      {"HEIDENHAIN", "G17 G91 G01 X0.1 Y0.1 F100\nX0.2 Y0.2\nG90 G02 X0.3 Y0.3 I5.3 J3.3\nG03 X0.3 Y0.3 I5.3 J3.3\n"},
      {"HEIDENHAIN", "G18 G91 G01 X0.1 Z0.1 F100\nX0.2 Z0.2\nG90 G02 X0.3 Z0.3 I5.3 K3.3\nG03 X0.3 Z0.3 I5.3 K3.3\n"},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(std::string(c.product) + ": " + c.program);
    ASSERT_TRUE(use_dialect(c.product));
    TraceResult r = trace_text(c.program);
    EXPECT_EQ(0, r.code) << r.text;
    ASSERT_EQ(4u, r.moves.size()) << r.text;
    EXPECT_EQ("CW", r.moves[2].kind);
    EXPECT_EQ("CCW", r.moves[3].kind);
    EXPECT_NEAR(TWO_PI, r.moves[2].sweep, 1e-6);
    EXPECT_NEAR(TWO_PI, r.moves[3].sweep, 1e-6);
  }
}

// A whole increment apart is not the same point: the arc is the short one it describes.
TEST(NcFullCircle, OneIncrementApartIsNotAFullCircle) {
  ASSERT_TRUE(use_dialect("NORMAL"));
  TraceResult r = trace_text("G17 G90 G01 X0 Y0 F100\nG03 X0 Y0.001 I5. J0\n");
  ASSERT_EQ(1u, r.moves.size()) << r.text;  // the first line does not move
  EXPECT_GT(r.moves[0].sweep, 6.2);          // counter-clockwise nearly all round
  EXPECT_LT(r.moves[0].sweep, TWO_PI - 1e-6);
  r = trace_text("G17 G90 G01 X0 Y0 F100\nG02 X0 Y0.001 I5. J0\n");
  ASSERT_EQ(1u, r.moves.size()) << r.text;
  EXPECT_LT(r.moves[0].sweep, 0.001);
  EXPECT_GT(r.moves[0].sweep, 0.0);
}

struct PeckCase {
  const char* product;
  const char* program;
  int code;
};

// G73/G83 with Q0 or a negative Q is refused before any peck moves, in each dialect that has
// a peck depth; a positive Q still drills.
TEST(NcPeckDepth, NotAboveZeroIsAnError) {
  const PeckCase cases[] = {
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G83 X5 Y5 Z-5 R2 Q0 F100\n", NC_ERROR_PECK_DEPTH},
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G83 X5 Y5 Z-5 R2 Q-1 F100\n", NC_ERROR_PECK_DEPTH},
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G73 X5 Y5 Z-5 R2 Q0 F100\n", NC_ERROR_PECK_DEPTH},
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G73 X5 Y5 Z-5 R2 F100\n", NC_ERROR_PECK_DEPTH},  // no Q
      {"OSP", "G90 G00 X0 Y0 Z10\nG83 X5 Y5 Z-5 R2 Q-2 F100\n", NC_ERROR_PECK_DEPTH},
      {"HEIDENHAIN", "G90 G00 X0 Y0 Z52\nG83 P01 2 P02 -20 P03 0 P05 100\nM99\n", NC_ERROR_PECK_DEPTH},
      {"HEIDENHAIN", "G90 G00 X0 Y0 Z52\nG83 P01 2 P02 -20 P03 -5 P05 100\nM99\n", NC_ERROR_PECK_DEPTH},
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G83 X5 Y5 Z-5 R2 Q2 F100\n", 0},
      {"NORMAL", "G90 G00 X0 Y0 Z10\nG98 G81 X5 Y5 Z-5 R2 Q0 F100\n", 0},  // no pecks: Q unused
      {"HEIDENHAIN", "G90 G00 X0 Y0 Z52\nG83 P01 2 P02 -20 P03 5 P05 100\nM99\n", 0},
  };
  for (const PeckCase& c : cases) {
    SCOPED_TRACE(std::string(c.product) + ": " + c.program);
    ASSERT_TRUE(use_dialect(c.product));
    TraceResult r = trace_text(c.program);
    EXPECT_EQ(c.code, r.code) << r.text;
    for (const TracedMove& m : r.moves) {
      EXPECT_GE(m.end[2], -5.0 - 1e-9);
      EXPECT_LE(m.end[2], 52.0 + 1e-9);
    }
    if (c.code) {
      EXPECT_EQ(1u, r.moves.size()) << r.text;  // only the positioning before the cycle
    }
  }
}

// A skip or result run drills each peck cycle to the bottom in one feed; other runs peck.
TEST(NcPecks, ARunThatCutsOnlyTheResultDrillsInOneFeed) {
  ASSERT_TRUE(use_dialect("NORMAL"));
  const char* program = "G90 G00 X0 Y0 Z10\nG98 G83 X5 Y5 Z-6 R2 Q2 F100\n";
  TraceResult pecked = trace_text(program);
  g_nc_run.single_pecks = 1;
  TraceResult single = trace_text(program);
  g_nc_run.single_pecks = 0;
  ASSERT_EQ(0, pecked.code) << pecked.text;
  ASSERT_EQ(0, single.code) << single.text;
  int feeds_pecked = 0, feeds_single = 0;
  for (const TracedMove& m : pecked.moves) feeds_pecked += m.kind == "LINE";
  for (const TracedMove& m : single.moves) feeds_single += m.kind == "LINE";
  EXPECT_EQ(feeds_pecked, 4) << pecked.text;  // 2 - 2 * k down to -6: four feeds
  EXPECT_EQ(feeds_single, 1) << single.text;
  EXPECT_DOUBLE_EQ(single.moves.back().end[2], pecked.moves.back().end[2]);
}

}  // namespace
