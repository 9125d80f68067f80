// The OSP and HEIDENHAIN dialects as their programs are written: NCYL on a block outside a
// cycle, a circle centre kept from an earlier block, M99 and G80, TOOL CALL on a changer that
// waits for M06, dwells, scaling factors, the motion after a cycle, an arc in an OSP G16 block,
// the line of a block that calls a subprogram, and the log line for a word of another dialect.
// The programs are traced (without and with look-ahead where cycles are involved) and compared
// with the moves worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "definitions/machine.h"
#include "nc_support.h"
#include "shell/message_file.h"
#include "support/log_capture.h"

namespace {

const double TWO_PI = 6.283185307179586;

bool use_dialect(const char* product, int pre_read) {
  std::string path = scratch_dir() + "dialects.CTL";
  write_file(path, std::string("PRODUCT ") + product +
                       "\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nRETURN LEVEL INITIAL\nPRE READ " +
                       std::to_string(pre_read) + "\n");
  return load_nc_controller(path);
}

struct Move {
  const char* kind;
  double x, y, z, feed;
};

struct DialectCase {
  const char* name;
  const char* product;
  const char* program;
  std::vector<Move> moves;  // feed < 0: not checked
};

void expect_moves(const DialectCase& c, const TraceResult& r) {
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_EQ(c.moves.size(), r.moves.size()) << r.text;
  for (size_t i = 0; i < c.moves.size(); i++) {
    const Move& want = c.moves[i];
    const TracedMove& got = r.moves[i];
    EXPECT_EQ(want.kind, got.kind) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want.x, got.end[0], 1e-9) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want.y, got.end[1], 1e-9) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want.z, got.end[2], 1e-9) << "move " << i << "\n" << r.text;
    if (want.feed >= 0) {
      EXPECT_NEAR(want.feed, got.feed, 1e-9) << "move " << i << "\n" << r.text;
    }
  }
}

// Cycles in the OSP and HEIDENHAIN dialects, with PRE READ 0 and 10: NCYL skips the hole of its
// own block only; M99 drills one hole where the tool stands and leaves no cycle on; G80 ends it.
TEST(NcDialects, CyclesDrillTheHolesTheProgramAsksFor) {
  const DialectCase cases[] = {
      {"OSP NCYL outside a cycle", "OSP",
       "G00 X0 Y0 Z10\nNCYL X50 Y30\nG81 X10 Y10 Z-5 R2 F100\nX20 Y10\nG80\nG00 Z20\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 50, 30, 10, -1},
        {"RAPID", 10, 10, 10, -1}, {"RAPID", 10, 10, 2, -1}, {"LINE", 10, 10, -5, 100}, {"RAPID", 10, 10, 10, -1},
        {"RAPID", 20, 10, 10, -1}, {"RAPID", 20, 10, 2, -1}, {"LINE", 20, 10, -5, 100}, {"RAPID", 20, 10, 10, -1},
        {"RAPID", 20, 10, 20, -1}}},
      {"OSP NCYL inside a cycle", "OSP",
       "G00 X0 Y0 Z10\nG81 X10 Y10 Z-5 R2 F100\nNCYL X15 Y10\nX20 Y10\nG80\nG00 Z20\n",
       {{"RAPID", 0, 0, 10, -1},
        {"RAPID", 10, 10, 10, -1}, {"RAPID", 10, 10, 2, -1}, {"LINE", 10, 10, -5, 100}, {"RAPID", 10, 10, 10, -1},
        {"RAPID", 15, 10, 10, -1},
        {"RAPID", 20, 10, 10, -1}, {"RAPID", 20, 10, 2, -1}, {"LINE", 20, 10, -5, 100}, {"RAPID", 20, 10, 10, -1},
        {"RAPID", 20, 10, 20, -1}}},
      // Bottom: 10 - 2 - 15 = -7 from the tool's height at M99.
      {"HEIDENHAIN M99 then a positioning block", "HEIDENHAIN",
       "G00 X0 Y0 Z10\nG81 P01 2 P02 -15 P04 200\nG00 X20 Y20\nM99\nX40 Y20\nG00 Z30\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 20, 20, 10, -1}, {"LINE", 20, 20, -7, 200}, {"RAPID", 20, 20, 10, -1},
        {"RAPID", 40, 20, 10, -1}, {"RAPID", 40, 20, 30, -1}}},
      {"HEIDENHAIN M99, G80, then a positioning block", "HEIDENHAIN",
       "G00 X0 Y0 Z10\nG81 P01 2 P02 -15 P04 200\nG00 X20 Y20\nM99\nG80\nX40 Y20\nG00 Z30\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 20, 20, 10, -1}, {"LINE", 20, 20, -7, 200}, {"RAPID", 20, 20, 10, -1},
        {"RAPID", 40, 20, 10, -1}, {"RAPID", 40, 20, 30, -1}}},
      // The definition stays: each M99 drills once more, at the cycle's feed.
      {"HEIDENHAIN two M99 calls", "HEIDENHAIN",
       "G00 X0 Y0 Z10\nG81 P01 2 P02 -15 P04 200\nG00 X20 Y20\nM99\nX40 Y20\nM99\nX60 Y20\nG00 Z30\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 20, 20, 10, -1}, {"LINE", 20, 20, -7, 200}, {"RAPID", 20, 20, 10, -1},
        {"RAPID", 40, 20, 10, -1}, {"LINE", 40, 20, -7, 200}, {"RAPID", 40, 20, 10, -1},
        {"RAPID", 60, 20, 10, -1}, {"RAPID", 60, 20, 30, -1}}},
  };
  for (const DialectCase& c : cases)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(c.name) + ", PRE READ " + std::to_string(pre_read) + "\n" + c.program);
      ASSERT_TRUE(use_dialect(c.product, pre_read));
      expect_moves(c, trace_text(c.program));
    }
}

// What the controls do with a dwell, scaling factors, the motion after a cycle and an arc in an
// OSP G16 block: never a silent wrong move.
TEST(NcDialects, DwellScalingAndTheMotionAfterACycle) {
  const DialectCase cases[] = {
      // G04 X5 is a dwell of 5, never a move to X5; so are G04 F and G04 P.
      {"HEIDENHAIN G04 X", "HEIDENHAIN", "G00 X0 Y0 Z10\nG04 X5\nG04 F2\nG04 P3\nG01 X20 F100\n",
       {{"RAPID", 0, 0, 10, -1}, {"LINE", 20, 0, 10, 100}}},
      // Factors per axis (OSP I, J) and the common factor (HEIDENHAIN and OSP P), about the
      // position where G51 was read.
      {"OSP G51 I J", "OSP", "G00 X0 Y0 Z10\nG51 I2 J3\nG01 X10 Y10 F100\nG50\nX5 Y5\n",
       {{"RAPID", 0, 0, 10, -1}, {"LINE", 20, 30, 10, 100}, {"LINE", 5, 5, 10, 100}}},
      {"OSP G51 P", "OSP", "G00 X0 Y0 Z10\nG51 P2\nG01 X10 Y10 F100\nG50\nX5 Y5\n",
       {{"RAPID", 0, 0, 10, -1}, {"LINE", 20, 20, 10, 100}, {"LINE", 5, 5, 10, 100}}},
      {"HEIDENHAIN G51 P", "HEIDENHAIN", "G00 X0 Y0 Z10\nG51 P2\nG01 X10 Y10 F100\nG50\nX5 Y5\n",
       {{"RAPID", 0, 0, 10, -1}, {"LINE", 20, 20, 10, 100}, {"LINE", 5, 5, 10, 100}}},
      // After a cycle whose last point is a feed (G85 with G99) and G80, Z50 is the rapid it was
      // programmed in; after a cycle called in G01 the next block feeds.
      {"NORMAL G99 G85", "NORMAL", "G00 X0 Y0 Z10\nG99 G85 X10 Y10 Z-5 R2 F100\nG80\nZ50\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 10, 10, 10, -1}, {"RAPID", 10, 10, 2, -1}, {"LINE", 10, 10, -5, 100},
        {"LINE", 10, 10, 2, 100}, {"RAPID", 10, 10, 50, -1}}},
      {"OSP G99 G85", "OSP", "G00 X0 Y0 Z10\nG99 G85 X10 Y10 Z-5 R2 F100\nG80\nZ50\n",
       {{"RAPID", 0, 0, 10, -1}, {"RAPID", 10, 10, 10, -1}, {"RAPID", 10, 10, 2, -1}, {"LINE", 10, 10, -5, 100},
        {"LINE", 10, 10, 2, 100}, {"RAPID", 10, 10, 50, -1}}},
      {"HEIDENHAIN G99 G85", "HEIDENHAIN", "G00 X10 Y10 Z10\nG85 P01 2 P02 -15 P04 100\nG99 M99\nZ50\n",
       {{"RAPID", 10, 10, 10, -1}, {"LINE", 10, 10, -7, 100}, {"LINE", 10, 10, 10, 100}, {"RAPID", 10, 10, 50, -1}}},
      {"NORMAL G81 called in G01", "NORMAL", "G01 X0 Y0 Z10 F100\nG98 G81 X10 Y10 Z-5 R2\nG80\nX20\n",
       {{"LINE", 0, 0, 10, 100}, {"RAPID", 10, 10, 10, -1}, {"RAPID", 10, 10, 2, -1}, {"LINE", 10, 10, -5, 100},
        {"RAPID", 10, 10, 10, -1}, {"LINE", 20, 10, 10, 100}}},
  };
  for (const DialectCase& c : cases)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(c.name) + ", PRE READ " + std::to_string(pre_read) + "\n" + c.program);
      ASSERT_TRUE(use_dialect(c.product, pre_read));
      expect_moves(c, trace_text(c.program));
    }
}

// OSP G16 switches the work system after the block's words: an arc of the block keeps its
// centre with its start and end, so both radii stay those programmed (20).
TEST(NcDialects, AnArcInAnOspG16BlockKeepsItsShape) {
  std::string path = scratch_dir() + "g16.CTL";
  write_file(path, "PRODUCT OSP\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nMEMORY G54= (100.000000,0.000000,0.000000)\n");
  ASSERT_TRUE(load_nc_controller(path));
  TraceResult r = trace_text("G90 G00 X10 Y0 Z0\nG02 G16 H1 X30 Y20 I0 J20 F100\nG01 X-50\n");
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_EQ(3u, r.moves.size()) << r.text;
  const TracedMove& arc = r.moves[1];
  EXPECT_EQ("CW", arc.kind);
  EXPECT_NEAR(100, arc.offset[0], 1e-9) << r.text;  // the new system
  EXPECT_NEAR(-70, arc.end[0], 1e-9) << r.text;    // (30,20) in it
  EXPECT_NEAR(20, arc.end[1], 1e-9);
  EXPECT_NEAR(-90, arc.centre[0], 1e-9) << r.text;  // (10,20) in it
  EXPECT_NEAR(20, arc.centre[1], 1e-9);
  // start (10,0) becomes (-90,0): 20 from the centre, as the end is
  EXPECT_NEAR(20, std::hypot(arc.end[0] - arc.centre[0], arc.end[1] - arc.centre[1]), 1e-9);
  EXPECT_NEAR(20, std::hypot(-90 - arc.centre[0], 0 - arc.centre[1]), 1e-9);
  EXPECT_NEAR(4.71238898038469, arc.sweep, 1e-6);  // three quarters, clockwise from the bottom
}

// HEIDENHAIN: a centre given in an earlier block makes a block whose end is its start a full
// circle, as I and J in the arc's own block do.
TEST(NcDialects, AKeptCircleCentreMakesAFullCircle) {
  const char* const programs[] = {
      "G00 X30 Y20 Z10\nG01 Z-2 F200\nI20 J20\nG02 X30 Y20\nG00 Z10\n",
      "G00 X30 Y20 Z10\nG01 Z-2 F200\nG02 X30 Y20 I20 J20\nG00 Z10\n",
      // A second circle on the centre of the first one.
      "G00 X30 Y20 Z10\nG01 Z-2 F200\nG02 X30 Y20 I20 J20\nG03 X30 Y20\nG00 Z10\n",
      // Blocks without plane words under the modal arc do not move.
      "G00 X30 Y20 Z10\nG01 Z-2 F200\nI20 J20\nG02 X30 Y20\nM08\nG81 P01 2 P02 -5 P04 100\nG00 Z10\n",
  };
  for (const char* program : programs)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(program) + "PRE READ " + std::to_string(pre_read));
      ASSERT_TRUE(use_dialect("HEIDENHAIN", pre_read));
      TraceResult r = trace_text(program);
      ASSERT_EQ("END", r.last) << r.text;
      int circles = 0;
      for (const TracedMove& m : r.moves) {
        if (m.kind != "CW" && m.kind != "CCW") continue;
        circles++;
        EXPECT_NEAR(20, m.centre[0], 1e-9) << r.text;
        EXPECT_NEAR(20, m.centre[1], 1e-9) << r.text;
        EXPECT_NEAR(30, m.end[0], 1e-9) << r.text;
        EXPECT_NEAR(20, m.end[1], 1e-9) << r.text;
        EXPECT_NEAR(-2, m.end[2], 1e-9) << r.text;
        EXPECT_NEAR(TWO_PI, m.sweep, 1e-6) << r.text;
        EXPECT_NEAR(200, m.feed, 1e-9) << r.text;
      }
      EXPECT_EQ(std::string(program).find("G03") != std::string::npos ? 2 : 1, circles) << r.text;
    }
}

// Whether a block's tool request changes the tool now or only prepares it: TOOL CALL changes it
// on every changer (HEIDENHAIN programs have no M06); a T word waits for M06 unless the changer
// is DIRECT.
TEST(NcDialects, ToolCallChangesTheToolOnEveryChanger) {
  struct Case {
    const char* product;
    int atc;
    const char* block;
    int tool, now;
  } cases[] = {
      {"HEIDENHAIN", ATC_WAIT, "TOOL CALL 3 Z S3000\n", 3, 1},
      {"HEIDENHAIN", ATC_WAIT2, "TOOL CALL 3 Z S3000\n", 3, 1},
      {"HEIDENHAIN", ATC_DIRECT, "TOOL CALL 3 Z S3000\n", 3, 1},
      {"HEIDENHAIN", ATC_WAIT, "T3\n", 3, 0},
      {"NORMAL", ATC_WAIT, "T3\n", 3, 0},
      {"NORMAL", ATC_WAIT, "T3 M06\n", 3, 1},
      {"NORMAL", ATC_DIRECT, "T3\n", 3, 1},
  };
  int saved = g_machine.atc_type;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.atc) + " " + c.block);
    ASSERT_TRUE(use_dialect(c.product, 0));
    g_machine.atc_type = c.atc;
    nc_reset_modal_state();
    nc_interpret_block(c.block);
    EXPECT_EQ(c.tool, g_nc_modal.tool_request);
    EXPECT_EQ(c.now, nc_tool_changes_now());
  }
  // A T word after a TOOL CALL waits for its M06 again.
  ASSERT_TRUE(use_dialect("HEIDENHAIN", 0));
  g_machine.atc_type = ATC_WAIT;
  nc_reset_modal_state();
  nc_interpret_block("TOOL CALL 3\n");
  nc_interpret_block("T4\n");
  EXPECT_EQ(4, g_nc_modal.tool_request);
  EXPECT_EQ(0, nc_tool_changes_now());
  g_machine.atc_type = saved;
}

// The move of a block that also calls a subprogram belongs to that block's line, in every
// dialect and for calls from memory and of files: the line shown and the line the cut cells
// keep (counted_line), stepped as a run steps.
TEST(NcDialects, TheMoveOfACallingBlockCarriesItsLine) {
  struct Case {
    const char* product;
    const char* run_type;
    const char* program;
    std::vector<int> lines;  // per move with motion
  } cases[] = {
      {"NORMAL", "MEMORY", "G90 G00 X0 Y0 Z0\nG00 X3 M98 P100\nG01 Y5 F100\nM2\nO100\nG01 Z-1 F50\nM99\n", {2, 6, 3}},
      {"NORMAL", "MEMORY", "G90 G00 X0 Y0 Z0\nG01 X3 F100 M98 P100\nG01 Y5\nM2\nO100\nG01 Z-1\nM99\n", {2, 6, 3}},
      {"NORMAL", "MEMORY", "G90 G00 X0 Y0 Z0\nG00 X3 M98 <OSUBA>\nG01 Y5 F100\nM02\n", {2, 1, 3}},
      // M99 calls a cycle in this dialect: a called file ends where its text ends.
      {"HEIDENHAIN", "TAPE", "G90 G00 X0 Y0 Z0\nG00 X3 M198 P100\nG01 Y5 F100\nM02\n", {2, 1, 3}},
      {"OSP", "TAPE", "G90 G00 X0 Y0 Z0\nG00 X3 CALL OSUBA\nG01 Y5 F100\nM02\n", {2, 1, 3}},
      {"OSP", "MEMORY", "G90 G00 X0 Y0 Z0\nG00 X3 CALL O100\nG01 Y5 F100\nM02\nO100\nG01 Z-1 F50\nRTS\n", {2, 6, 3}},
  };
  const std::string dir = scratch_dir();  // one folder: each call empties it
  write_file(dir + "OSUBA", "G01 Z-1 F50\nRTS\nM99\n");
  write_file(dir + "O100", "G01 Z-1 F50\n");
  for (const Case& c : cases)
    for (int pre_read : {0, 10}) {
      SCOPED_TRACE(std::string(c.product) + ", PRE READ " + std::to_string(pre_read) + "\n" + c.program);
      std::string path = dir + "calls.CTL", nc = dir + "calls.nc";
      write_file(path, std::string("PRODUCT ") + c.product +
                           "\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nRUN TYPE " + c.run_type + "\nPRE READ " +
                           std::to_string(pre_read) + "\n");
      ASSERT_TRUE(load_nc_controller(path));
      write_file(nc, c.program);
      TraceResult r = trace_program_file(nc);
      ASSERT_EQ("END", r.last) << r.text;
      ASSERT_EQ(c.lines.size(), r.moves.size()) << r.text;
      for (size_t i = 0; i < c.lines.size(); i++) EXPECT_EQ(c.lines[i], r.moves[i].line) << i << "\n" << r.text;
      // The line the cutting engine keeps in the cells.
      memcpy(g_nc_path, nc.c_str(), nc.size() + 1);
      g_nc_file = fopen(nc.c_str(), "rb");
      ASSERT_NE(nullptr, g_nc_file);
      nc_set_nc_dir(nc.c_str());
      nc_prescan_program();
      static const double origin[3] = {0, 0, 0};
      memcpy(g_nc_modal.current_position, origin, sizeof origin);
      nc_reset_modal_state();
      std::vector<int> kept;
      for (int guard = 0; guard < 100 && g_nc_modal.end_state < NC_ENDED && !g_nc_modal.error; guard++)
        if (nc_trace_step()) kept.push_back(g_nc_modal.counted_line);
      nc_reset_levels();
      fclose(g_nc_file);
      g_nc_file = nullptr;
      EXPECT_EQ(c.lines.front(), kept.empty() ? -1 : kept.front());
    }
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

// A program written for another dialect: the pass logs each code and word that this dialect
// passes over and another one reads or uses, once apiece, with its first line; words the dialect
// reads, and words in comments, are not logged.
TEST(NcDialects, EveryWordOfAnotherDialectIsLoggedOnceWithItsFirstLine) {
  struct Case {
    const char* product;
    const char* program;
    std::vector<std::string> told;  // the lines, in order; empty: nothing logged
  } cases[] = {
      {"OSP", "G90 G54 G00 X0 Y0 Z10\nG43 H1 Z5\nG01 X10 F100\n",
       {"NC line 1: G54 is a word of another dialect; the OSP controller ignores it\n",
        "NC line 2: G43 is a word of another dialect; the OSP controller ignores it\n"}},
      {"HEIDENHAIN", "G00 X0 Y0 Z10\nG01 X5 F100\nG43 H1 Z5\nG55\n",
       {"NC line 3: G43 is a word of another dialect; the HEIDENHAIN controller ignores it\n",
        "NC line 4: G55 is a word of another dialect; the HEIDENHAIN controller ignores it\n"}},
      {"NORMAL", "G00 X0 Y0 Z10\nTOOL CALL 3\n; X99\n",
       {"NC line 2: TOOL CALL is a word of another dialect; the NORMAL controller ignores it\n",
        "NC line 3: ; is a word of another dialect; the NORMAL controller ignores it\n"}},
      {"NORMAL", "G00 X0 Y0 Z10 ; X99\nTOOL CALL 3\n",
       {"NC line 1: ; is a word of another dialect; the NORMAL controller ignores it\n",
        "NC line 2: TOOL CALL is a word of another dialect; the NORMAL controller ignores it\n"}},
      {"NORMAL", "G00 X0 Y0 Z10\nG00 X3 CALL OSUBA\n",
       {"NC line 2: CALL is a word of another dialect; the NORMAL controller ignores it\n"}},
      {"HEIDENHAIN", "G00 X0 Y0 Z10\nX3\nRTS\n",
       {"NC line 3: RTS is a word of another dialect; the HEIDENHAIN controller ignores it\n"}},
      // The transforms and polar words of the other dialects.
      {"OSP", "G00 X0 Y0 Z10\nG68 X0 Y0 R45.\nG01 X10 F100\nG69\n",
       {"NC line 2: G68 is a word of another dialect; the OSP controller ignores it\n",
        "NC line 4: G69 is a word of another dialect; the OSP controller ignores it\n"}},
      {"HEIDENHAIN", "G00 X0 Y0 Z10\nG68 X0 Y0 R45.\n",
       {"NC line 2: G68 is a word of another dialect; the HEIDENHAIN controller ignores it\n"}},
      {"NORMAL", "G00 X0 Y0 Z10\nG17 G16\nG01 X20 Y45 F100\n",
       {"NC line 2: G16 is a word of another dialect; the NORMAL controller ignores it\n"}},
      {"NORMAL", "G00 X0 Y0 Z10\nG01 F100\nG11 R+10 H+45\n",
       {"NC line 3: G11 is a word of another dialect; the NORMAL controller ignores it\n"}},
      {"OSP", "G00 X0 Y0 Z10\nG01 F100\nG11 R+10 H+45\n",
       {"NC line 3: G11 is a word of another dialect; the OSP controller ignores it\n"}},
      {"HEIDENHAIN", "G00 X0 Y0 Z10\nG01 F100\nG11 R+10 H+45\n",
       {"NC line 3: G11 is not read by the HEIDENHAIN controller: passed over\n"}},
      {"OSP", "G00 X0 Y0 Z10\nG10 L2 P1 X20\nG51.1 X0\n",
       {"NC line 2: G10 is a word of another dialect; the OSP controller ignores it\n",
        "NC line 3: G51.1 is a word of another dialect; the OSP controller ignores it\n"}},
      // A code met again is not told again; each code is told apiece.
      {"OSP", "G43 H1 Z5\nG44 H2 Z6\nG43 H1 Z7\nG54 X1\nG54 X2\n",
       {"NC line 1: G43 is a word of another dialect; the OSP controller ignores it\n",
        "NC line 2: G44 is a word of another dialect; the OSP controller ignores it\n",
        "NC line 4: G54 is a word of another dialect; the OSP controller ignores it\n"}},
      {"NORMAL", "G54 G43 H1 G00 X0 Y0 Z10 (TOOL CALL 3; CALL G16)\nG49\nG21 G94 G68 X0 Y0 R0.\nG69\n", {}},
      {"OSP", "G56 H1 G00 X0 Y0 Z10 (G43 G54)\nG53\nG15 H1\nG16 H1\nG21\n", {}},
      {"HEIDENHAIN", "TOOL CALL 1\nG00 X0 Y0 Z10 ; G43 G54 CALL\n", {}},
  };
  int english = g_english_ui;
  g_english_ui = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + "\n" + c.program);
    ASSERT_TRUE(use_dialect(c.product, 0));
    for (int pass = 0; pass < 2; pass++) {  // each pass tells them
      log_capture_begin();
      TraceResult r = trace_text(c.program);
      std::string logged = log_capture_end();
      EXPECT_EQ("END", r.last) << r.text;
      EXPECT_EQ(c.told.size(), count_of(logged, "another dialect") + count_of(logged, "is not read by the"))
          << logged;
      size_t at = 0;
      for (const std::string& line : c.told) {
        EXPECT_EQ(1u, count_of(logged, line)) << logged;
        size_t found = logged.find(line, at);
        EXPECT_NE(std::string::npos, found) << "in order: " << line << logged;
        if (found != std::string::npos) at = found;
      }
    }
  }
  g_english_ui = english;
}

}  // namespace
