// block_distance_mode_test.cpp - G90 and G91 govern every word of their block, wherever they
// stand, as on the controls: the axis words before them and a cycle word before them (the
// cycle's R level and bottom follow the mode its block selects). Traced with and without
// look-ahead against moves worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "nc/nc_support.h"

namespace {

struct Case {
  const char* name;
  const char* program;
  const char* moves;  // kind and end of every move, as moves_text writes them
};

// From (0, 0, 10), the normal.CTL controller (numbers as written, G98 initial return).
const Case kCases[] = {
    {"G90 after the axis words", "G91 G00 X10. Y5.\nX10. G90 Y2.\n",
     "RAPID 10.000000,5.000000,10.000000\n"
     "RAPID 10.000000,2.000000,10.000000\n"},
    {"G91 after the axis words", "G90 G01 X5. F100.\nX5. G91 Y3.\n",
     "LINE 5.000000,0.000000,10.000000\n"
     "LINE 10.000000,3.000000,10.000000\n"},
    {"the last of two wins", "G90 G00 X5.\nX1. G91 Y1. G90\nX1. G90 Y1. G91\n",
     "RAPID 5.000000,0.000000,10.000000\n"
     "RAPID 1.000000,1.000000,10.000000\n"
     "RAPID 2.000000,2.000000,10.000000\n"},
    {"a comment selects nothing", "G90 G00 X5.\nX6. (G91)\n",
     "RAPID 5.000000,0.000000,10.000000\n"
     "RAPID 6.000000,0.000000,10.000000\n"},
    // A cycle given in G90 at (30, 40), repeated by a block whose G91 stands after its words:
    // three more holes 10 apart to the right, at the cycle's own R2 and Z-3.
    {"G91 after the words of a repeat",
     "G90 G98 G00 X30. Y40.\nG81 X30. Y40. Z-3. R2. F200.\nX10. Y0. R2. G91 L3\nG80\n",
     "RAPID 30.000000,40.000000,10.000000\n"
     "RAPID 30.000000,40.000000,2.000000\nLINE 30.000000,40.000000,-3.000000\nRAPID 30.000000,40.000000,10.000000\n"
     "RAPID 40.000000,40.000000,10.000000\n"
     "RAPID 40.000000,40.000000,2.000000\nLINE 40.000000,40.000000,-3.000000\nRAPID 40.000000,40.000000,10.000000\n"
     "RAPID 50.000000,40.000000,10.000000\n"
     "RAPID 50.000000,40.000000,2.000000\nLINE 50.000000,40.000000,-3.000000\nRAPID 50.000000,40.000000,10.000000\n"
     "RAPID 60.000000,40.000000,10.000000\n"
     "RAPID 60.000000,40.000000,2.000000\nLINE 60.000000,40.000000,-3.000000\nRAPID 60.000000,40.000000,10.000000\n"},
    // After a G91 block, "G82 G90": R2 and Z-3 are absolute levels.
    {"G90 after a cycle word",
     "G90 G00 X20. Y20.\nG91 G00 X5.\nG98 G82 G90 X40. Y50. R2. Z-3. P0.5 F200.\nG80\n",
     "RAPID 20.000000,20.000000,10.000000\nRAPID 25.000000,20.000000,10.000000\n"
     "RAPID 40.000000,50.000000,10.000000\n"
     "RAPID 40.000000,50.000000,2.000000\nLINE 40.000000,50.000000,-3.000000\nRAPID 40.000000,50.000000,10.000000\n"},
    // In G90, "G81 G91": R-8 below the start at 10 and Z-5 below R.
    {"G91 after a cycle word", "G90 G00 X0.\nG98 G81 G91 X10. R-8. Z-5. F200.\nG80\n",
     "RAPID 10.000000,0.000000,10.000000\n"
     "RAPID 10.000000,0.000000,2.000000\nLINE 10.000000,0.000000,-3.000000\nRAPID 10.000000,0.000000,10.000000\n"},
};

TEST(NcBlockDistanceMode, GovernsEveryWordOfItsBlockWithAndWithoutLookAhead) {
  std::string controller = read_file(test_data("nc/normal.CTL"));
  ASSERT_FALSE(controller.empty());
  const double start[3] = {0, 0, 10};
  for (const char* pre_read : {"", "PRE READ 10\n"}) {
    SCOPED_TRACE(*pre_read ? "PRE READ 10" : "PRE READ 0");
    ASSERT_TRUE(load_nc_controller_text(controller + pre_read));
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      TraceResult r = trace_text(c.program, start);
      EXPECT_EQ("END", r.last) << r.text;
      EXPECT_EQ(c.moves, moves_text(r)) << r.text;
    }
  }
}

// Texts that are not words select nothing: a HEIDENHAIN comment after ";" and an OSP call's
// program name.
TEST(NcBlockDistanceMode, CommentsAndNamesSelectNothing) {
  const double start[3] = {0, 0, 10};
  ASSERT_TRUE(load_nc_controller_text("PRODUCT HEIDENHAIN\nDECIMAL POINT=NORMAL\n"));
  TraceResult h = trace_text("G90 G00 X5.\nX6. ; G91\n", start);
  EXPECT_EQ("RAPID 5.000000,0.000000,10.000000\nRAPID 6.000000,0.000000,10.000000\n", moves_text(h)) << h.text;
  ASSERT_TRUE(load_nc_controller_text("PRODUCT OSP\nDECIMAL POINT=NORMAL\n"));
  std::string dir = scratch_dir();
  write_file(dir + "OG91", "X2.\nRTS\n");
  write_file(dir + "osp.nc", "G90 G00 X5.\nX6. CALL OG91\nX7.\n");
  TraceResult o = trace_program_file(dir + "osp.nc", start);
  EXPECT_EQ("RAPID 5.000000,0.000000,10.000000\nRAPID 6.000000,0.000000,10.000000\n"
            "RAPID 2.000000,0.000000,10.000000\nRAPID 7.000000,0.000000,10.000000\n",
            moves_text(o))
      << o.text;
}

#ifndef _WIN32
// The nc_trace program reads the cycle blocks the same way.
TEST(NcBlockDistanceMode, NcTraceDrillsWhereTheBlocksModePutsTheHoles) {
  for (const Case& c : kCases) {
    if (!strstr(c.program, "G8")) continue;
    SCOPED_TRACE(c.name);
    std::string path = scratch_dir() + "cycle.nc";
    write_file(path, c.program);
    int status = -1;
    TraceResult r = run_nc_trace({"-c", test_data("nc/normal.CTL"), "-p", "0,0,10", path}, &status);
    EXPECT_EQ(0, status) << r.text;
    EXPECT_EQ("END", r.last) << r.text;
    EXPECT_EQ(c.moves, moves_text(r)) << r.text;
  }
}
#endif

}  // namespace
