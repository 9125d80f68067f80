// Interpreter behaviours: errors with their columns, word readers, filters, stop tests, rapid
// shapes, reference returns, transforms and the refusals of bad input.
#include <utime.h>

#include <gtest/gtest.h>

#include <cmath>

#include "definitions/machine.h"
#include "nc_support.h"
#include "work/work_model.h"

namespace {

const char kBase[] = "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\n";

bool use_controller(const std::string& extra) {
  std::string path = scratch_dir() + "t.CTL";
  write_file(path, std::string(kBase) + extra);
  return load_nc_controller(path);
}

struct ErrorCase {
  const char* controller;
  const char* program;
  int code;
  int column;  // 0: not checked
  char ch;
};

TEST(NcErrors, RaiseAtTheirBlocksWithColumnAndCharacter) {
  const ErrorCase cases[] = {
      // R shorter than half the chord is an arc error, not a semicircle of another radius.
      {"", "G02 X10 Y0 R3 F10\n", NC_ERROR_ARC, 0, 0},
      {"R-TOLERANCE 0.1\n", "G03 X10 Y0 I4.75 J0 F10\n", NC_ERROR_ARC, 0, 0},
      // A centre on the start point gives no radius: an error, never a division by zero.
      {"", "G02 X0 Y0 I0 J0 F10\nG01 X1\n", NC_ERROR_ARC, 0, 0},
      {"CHECK F0 YES\n", "G01 X10 F0\n", NC_ERROR_ZERO_FEED, 0, 0},
      {"CHECK CHAR \"GXYZ.- \"\n", "G01 X1.0 Y2..0\n", NC_ERROR_DOUBLE_POINT, 13, '.'},
      {"CHECK CHAR \"GXYZ.- \"\n", "G01 X1.0 Q2\n", NC_ERROR_INVALID_CHAR, 10, 'Q'},
      {"EOR = %\n", "G01 X1 F10\n", NC_ERROR_NO_START_CODE, 0, 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_TRUE(use_controller(c.controller));
    TraceResult r = trace_text(c.program);
    EXPECT_EQ(c.code, r.code) << r.text;
    if (c.column) {
      EXPECT_EQ(c.column, g_nc_modal.bad_column);
      EXPECT_EQ(c.ch, g_nc_modal.bad_char);
    }
  }
}

TEST(NcErrors, NoErrorWhereNoneIsDue) {
  const ErrorCase cases[] = {
      {"CHECK F0 YES\n", "G01 F0\nG01 X0\n", 0, 0, 0},  // F0 without movement
      {"", "G02 X10 Y0 R5 F10\nG02 X0 Y0 R-5\n", 0, 0, 0},
      {"CHECK CHAR \"GXYZF.-() \"\n", "G01 X1.0 F10 (Q..)\n", 0, 0, 0},  // comments are not checked
      {"EOR = %\n", "%\nG01 X1 F10\n%\nG01 X5\n", 0, 0, 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_TRUE(use_controller(c.controller));
    EXPECT_EQ(0, trace_text(c.program).code);
  }
}

TEST(NcStartCode, BlocksBeforeItAreIgnoredAndTheSecondEndsTheProgram) {
  ASSERT_TRUE(use_controller("EOR = %\n"));
  TraceResult r = trace_text("G01 X9 F10\n%\nG91 G01 X1 F10\n%\nG01 X5\n");
  ASSERT_EQ(1u, r.moves.size()) << r.text;
  EXPECT_DOUBLE_EQ(1.0, r.moves[0].end[0]);
  EXPECT_EQ(0, g_nc_modal.incremental);  // G90 restored by the end
}

// The line the view's NC search picked belongs to the program as it was cut before: the reset
// at the start of every run and check pass forgets it, whatever it held (a line, a negated
// line, the "no cell" mark).
TEST(NcReset, APickedLineIsForgottenByEveryReset) {
  ASSERT_TRUE(use_controller(""));
  for (int32_t picked : {42, -7, -99999999}) {
    g_picked_nc_line = picked;
    nc_reset_modal_state();
    EXPECT_EQ(0, g_picked_nc_line) << picked;
    g_picked_nc_line = picked;
    ASSERT_EQ(0, trace_text("G01 X1 F10\n").code);
    EXPECT_EQ(0, g_picked_nc_line) << picked;
  }
}

struct ReaderCase {
  int decimal_mode;
  int units;
  const char* text;
  double length, coord, implied;
};

TEST(NcWords, ReadersByDecimalMode) {
  const ReaderCase cases[] = {
      {DECIMAL_POINT_NORMAL, 1000, "10\n", 10.0, 10.0, 0.01},
      {DECIMAL_POINT_YES, 1000, "10\n", 0.01, 0.01, 0.01},
      {DECIMAL_POINT_NO, 10000, "10\n", 0.001, 0.01, 0.01},
      {DECIMAL_POINT_YES, 1000, "10.\n", 10.0, 10.0, 10.0},
      {DECIMAL_POINT_NO, 1000, "-.5\n", -0.5, -0.5, -0.5},
      {DECIMAL_POINT_NORMAL, 1000, " 10 Y\n", 10.0, 10.0, 0.01},
      {DECIMAL_POINT_YES, 1000, "1000\n", 1.0, 1.0, 1.0},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_nc_modal.decimal_mode = c.decimal_mode;
    g_controller.length_units = c.units;
    int pos = 0;
    EXPECT_DOUBLE_EQ(c.length, nc_read_length_value(&pos, c.text));
    pos = 0;
    EXPECT_DOUBLE_EQ(c.coord, nc_read_coord_value(&pos, c.text));
    EXPECT_EQ(0, pos);
    EXPECT_DOUBLE_EQ(c.implied, nc_read_value_implied(&pos, c.text));
  }
  g_controller.length_units = 1000;
  EXPECT_EQ(-1, nc_round_to_resolution(-0.0005));
  EXPECT_EQ(0, nc_round_to_resolution(0.0004));
  int pos = 0;
  const char gx[] = "X10\n";
  EXPECT_EQ(0, nc_read_int_word(&pos, gx));
  EXPECT_EQ(4, pos);  // the rest of the block is not scanned
  pos = 0;
  EXPECT_EQ(1, nc_read_int_word(&pos, "01.2X5\n"));
  EXPECT_EQ(4, pos);
}

TEST(NcWords, OverlongValuesAndHugeNumbersStayFinite) {
  g_nc_modal.decimal_mode = DECIMAL_POINT_NORMAL;
  std::string digits(300, '9');
  std::string text = digits + "." + digits + "\n";
  int pos = 0;
  double v = nc_read_length_value(&pos, text.c_str());
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ((int)text.size() - 1, pos);
  pos = 0;
  EXPECT_EQ(2147483647, nc_read_int_word(&pos, text.c_str()));
}

// A value ends at the next address letter, also on the path that converts long numbers: the
// letter E of the next word is never taken as an exponent.
TEST(NcWords, LongValueEndsBeforeTheNextWord) {
  g_nc_modal.decimal_mode = DECIMAL_POINT_NORMAL;
  g_controller.length_units = 1000;
  struct Case {
    const char* text;
    double value;
    int end;
  } cases[] = {
      {"1.0000000000000000E1\n", 1.0, 18},
      {"-2.50000000000000000000e3 \n", -2.5, 23},
      {"1.5E1\n", 1.5, 3},
      {"12345.678901234567890E2\n", 12345.678901234567890, 21},
  };
  for (const Case& c : cases) {
    int pos = 0;
    EXPECT_DOUBLE_EQ(c.value, nc_read_real(&pos, c.text)) << c.text;
    EXPECT_EQ(c.end, pos) << c.text;
    pos = 0;
    EXPECT_DOUBLE_EQ(c.value, nc_read_length_value(&pos, c.text)) << c.text;
  }
}

TEST(NcFilters, SubstitutionBlockSkipAndCharacterCheck) {
  ASSERT_TRUE(use_controller("REPLACE \"A\" \"B\"\nOPTIONAL BLOCK SKIP 1\n"));
  char text[NC_LINE_SIZE] = "AA";
  int n = 2;
  nc_apply_substitutions(&n, text, NC_LINE_SIZE);
  EXPECT_STREQ("BA", text);
  struct SkipCase {
    const char* line;
    int skipped;
  } skips[] = {{"/X10\n", 1}, {"/1X10\n", 1}, {"/2X10\n", 0}, {" /1X10\n", 1}, {"X10\n", 0}};
  for (const SkipCase& s : skips) {
    snprintf(g_nc_line, sizeof g_nc_line, "%s", s.line);
    EXPECT_EQ(s.skipped, nc_is_block_skipped()) << s.line;
  }
  g_controller.block_skip[1] = 0;
  g_controller.block_skip[0] = 1;
  snprintf(g_nc_line, sizeof g_nc_line, "/1X10\n");
  EXPECT_EQ(1, nc_is_block_skipped());
}

// The splice at a place: a match at the text's end, and one with text after it that must follow
// the replacement, for longer, shorter, empty replacements and an empty match.
TEST(NcFilters, SpliceReplacesTheMatchAndKeepsTheRestAfterIt) {
  struct Case {
    const char* text;
    int place, matched;
    const char* replacement;
    const char* want;
  } cases[] = {
      {"G01X", 3, 1, "Y", "G01Y"},  {"AB", 1, 1, "XYZ", "AXYZ"}, {"AB", 1, 1, "", "A"},
      {"A1B", 1, 1, "22", "A22B"},  {"ABCD", 1, 2, "X", "AXD"},  {"ABC", 1, 1, "", "AC"},
      {"AB", 0, 2, "C", "C"},       {"AB", 1, 0, "X", "AXB"},    {"AB", 0, 1, "ABAB", "ABABB"},
  };
  for (const Case& c : cases) {
    char text[32];
    memset(text, '#', sizeof text);
    snprintf(text, sizeof text, "%s", c.text);
    nc_splice_substitution(text + c.place, c.matched, c.replacement, (int)strlen(c.replacement));
    EXPECT_STREQ(c.want, text) << c.text << " at " << c.place;
  }
}

// Hits are found on the unchanged text, the first table entry that matches wins, case does not
// count, the character after a hit never starts another one, and the later hits land where the
// earlier replacements moved them.
TEST(NcFilters, SubstitutionsOfALine) {
  struct Case {
    const char* table;
    const char* line;
    const char* want;
  } cases[] = {
      {"REPLACE \"X\" \"XYZ\"\n", "X1X2\n", "XYZ1XYZ2\n"},
      {"REPLACE \"AB\" \"C\"\n", "ABAB\n", "CAB\n"},
      {"REPLACE \"AB\" \"C\"\n", "abXab", "CXC"},
      {"REPLACE \"A\" \"1\"\nREPLACE \"AB\" \"2\"\n", "AB AB\n", "1B 1B\n"},
      {"REPLACE \"AB\" \"2\"\nREPLACE \"A\" \"1\"\n", "AB A\n", "2 1\n"},
      {"REPLACE \"G1\" \"\"\n", "G1X5G1\n", "X5\n"},
      {"REPLACE \"1\" \"11\"\n", "111\n", "11111\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(use_controller(c.table));
    char text[NC_LINE_SIZE];
    snprintf(text, sizeof text, "%s", c.line);
    int n = (int)strlen(text);
    nc_apply_substitutions(&n, text, NC_LINE_SIZE);
    EXPECT_STREQ(c.want, text);
    EXPECT_EQ((int)strlen(c.want), n);
  }
}

TEST(NcFilters, SubstitutionThatWouldOverflowTheLineIsCut) {
  ASSERT_TRUE(use_controller("REPLACE \"X\" \"XXXXXXXXXX\"\n"));
  char text[NC_LINE_SIZE];
  std::string line(200, 'X');
  line += "\n";
  snprintf(text, sizeof text, "%s", line.c_str());
  int n = (int)line.size();
  nc_apply_substitutions(&n, text, NC_LINE_SIZE);
  EXPECT_LE(n, NC_LINE_CHARS + 1);
  EXPECT_EQ('\n', text[n - 1]);
  EXPECT_EQ(n, (int)strlen(text));
}

TEST(NcStops, StopConditionsByMode) {
  ASSERT_TRUE(use_controller("STOP CHARACTER = HALT\n"));
  struct StopCase {
    int mode;
    const char* text;
    int stop;
  } cases[] = {{STOP_M00, "M03 M00\n", 1}, {STOP_M00, "M00 M03\n", 0},
               {STOP_M00, "M01\n", 0},      {STOP_M00_M01, "M01\n", 1},
               {STOP_M00, "(M00) M03\n", 0}, {STOP_SINGLE_BLOCK, "G01 X1\n", 1},
               {STOP_DEFINED, "X1 HALT\n", 1}, {STOP_DEFINED, "X1\n", 0}, {STOP_NONE, "M00\n", 0}};
  for (const StopCase& c : cases) {
    g_controller.stop_mode = c.mode;
    EXPECT_EQ(c.stop, nc_match_stop_condition(c.text)) << c.text;
  }
  g_controller.stop_mode = STOP_NONE;
  snprintf(g_nc_line, sizeof g_nc_line, "G01\n");
  EXPECT_EQ(1, nc_should_stop_here(1));  // a pause request stops whatever the mode
  EXPECT_EQ(0, nc_should_stop_here(0));
}

std::vector<std::vector<double>> ends(const TraceResult& r) {
  std::vector<std::vector<double>> out;
  for (const TracedMove& m : r.moves) out.push_back({m.end[0], m.end[1], m.end[2]});
  return out;
}

TEST(NcRapid, ShapesByG00Mode) {
  using P = std::vector<std::vector<double>>;
  struct RapidCase {
    const char* mode;
    const char* program;
    P want;
  } cases[] = {
      {"ASYNC1", "G00 X10 Y5 Z2\n", {{2, 2, 2}, {5, 5, 2}, {10, 5, 2}}},
      {"ASYNC1", "G00 X-4 Y4 Z10\n", {{-4, 4, 4}, {-4, 4, 10}}},
      {"ASYNC1", "G00 X7\n", {{7, 0, 0}}},
      {"ASYNC1", "G00 X3 Y3\n", {{3, 3, 0}}},
      // Falling: the tool axis first, then both L-shaped paths at the end height.
      {"UNKNOWN", "G00 Z50\nG00 X100 Y50 Z5\n",
       {{0, 0, 50}, {0, 0, 5}, {0, 50, 5}, {100, 50, 5}, {0, 0, 5}, {100, 0, 5}, {100, 50, 5}}},
      // Rising: the plane paths at the lower start height, the tool axis last.
      {"UNKNOWN", "G00 X10 Y10 Z20\n",
       {{0, 10, 0}, {10, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 20}}},
      {"LINE", "G00 X10 Y5 Z2\n", {{10, 5, 2}}},
  };
  for (const RapidCase& c : cases) {
    SCOPED_TRACE(c.program);
    ASSERT_TRUE(use_controller(std::string("G00MODE ") + c.mode + "\n"));
    EXPECT_EQ(c.want, ends(trace_text(c.program)));
  }
}

TEST(NcRapid, TimedPathEndsExactlyAtTheEnd) {
  ASSERT_TRUE(use_controller("G00MODE ASYNC2\n"));
  def_init_machine(&g_machine);
  for (int k = 0; k < 3; k++) g_machine.rapid_rate[k] = 6000.0f * (k + 1), g_machine.rapid_acceleration[k] = 0.1f;
  g_work.move_pitch = 1.0;
  TraceResult r = trace_text("G00 X10.3 Y7.1 Z2\n");
  ASSERT_GT(r.moves.size(), 2u);
  EXPECT_EQ(11u, r.moves.size());  // ceil(10.3 / 1.0) samples along the slowest axis
  EXPECT_EQ(10.3, r.moves.back().end[0]);
  EXPECT_EQ(7.1, r.moves.back().end[1]);
  for (size_t i = 1; i < r.moves.size(); i++) EXPECT_GE(r.moves[i].end[0], r.moves[i - 1].end[0]);
  g_work.move_pitch = 0.0;  // no pitch: the rapid stays straight, no division by zero
  EXPECT_EQ(1u, trace_text("G00 X10.3 Y7.1 Z2\n").moves.size());
}

TEST(NcReference, G28LegsWithAndWithoutAReferencePoint) {
  ASSERT_TRUE(use_controller("MEMORY REF-PT1= 1.000000,2.000000,3.000000\n"));
  TraceResult r = trace_text("G01 X10 Y10 Z10 F10\nG28 X5 Y5\nG01 X0\n");
  ASSERT_EQ(4u, r.moves.size()) << r.text;
  EXPECT_EQ((std::vector<double>{5, 5, 10}), ends(r)[1]);  // intermediate point
  EXPECT_EQ((std::vector<double>{1, 2, 10}), ends(r)[2]);  // the reference point, given axes only
  ASSERT_TRUE(use_controller(""));
  r = trace_text("G01 X10 Y10 Z10 F10\nG28 X5 Y5\n");
  ASSERT_EQ(3u, r.moves.size()) << r.text;
  EXPECT_EQ((std::vector<double>{0, 0, 10}), ends(r)[2]);  // undefined: the run's start point
}

TEST(NcTransforms, MirrorStaysOnWhileAnAxisIsMirroredAndFlipsArcsOnce) {
  ASSERT_TRUE(use_controller(""));
  TraceResult r = trace_text("G51.1 X50 Y50\nG50.1 X0\nG01 X10 Y10 F10\nG02 X20 Y10 R5\nG02 X30 Y10 R5\n");
  // The set-up blocks themselves move the executed point: (0, 0) mirrored to (100, 100), then
  // X released to (0, 100).
  ASSERT_EQ(5u, r.moves.size()) << r.text;
  EXPECT_EQ((std::vector<double>{0, 100, 0}), ends(r)[1]);
  EXPECT_EQ((std::vector<double>{10, 90, 0}), ends(r)[2]);  // Y still mirrored about 50
  EXPECT_EQ("CCW", r.moves[3].kind);
  EXPECT_EQ("CCW", r.moves[4].kind);  // the modal arc keeps the flipped direction
  EXPECT_NEAR(90.0, r.moves[3].centre[1], 1e-9);
}

TEST(NcTransforms, RotationDefaultsOnlyWithoutAnRWord) {
  ASSERT_TRUE(use_controller("ROTATION ANGLE 90\n"));
  TraceResult r = trace_text("G68 X0 Y0\nG01 X10 F10\nG69\nG68 X0 Y0 R0\nG01 X20\n");
  ASSERT_GE(r.moves.size(), 2u) << r.text;
  EXPECT_NEAR(0.0, r.moves.front().end[0], 1e-9);
  EXPECT_NEAR(10.0, r.moves.front().end[1], 1e-9);
  EXPECT_NEAR(20.0, r.moves.back().end[0], 1e-9);  // R0 is an explicit angle of 0
  EXPECT_NEAR(10.0, r.moves.back().end[1], 1e-9);
}

TEST(NcTransforms, G69WithLengthOffsetKeepsTheToolAxis) {
  ASSERT_TRUE(use_controller("MEMORY H01= 100.000000,0.000000\n"));
  TraceResult r = trace_text("G43 H1 Z10\nG68 X0 Y0 R90.\nG01 X10 F10\nG69\nG01 X20\n");
  ASSERT_GE(r.moves.size(), 3u) << r.text;
  EXPECT_NEAR(110.0, r.moves.back().end[2], 1e-9);
  EXPECT_NEAR(10.0, g_nc_move.end[2], 1e-9);
}

TEST(NcWorkCoords, G92MoveModeAndG10Tables) {
  ASSERT_TRUE(use_controller("G92MODE MOVE\n"));
  trace_text("G01 X10 Y20 F10\nG92 X0 Y0\n");
  EXPECT_DOUBLE_EQ(0.0, g_nc_modal.work_offset[0]);  // the first G92 declares, shifts nothing
  trace_text("G01 X10 Y20 F10\nG92 X0 Y0\nG01 X5\nG92 X0\n");
  EXPECT_DOUBLE_EQ(5.0, g_nc_modal.work_offset[0]);  // the second one shifts
  ASSERT_TRUE(use_controller("TOOL OFFSET MEMORY C\n"));
  trace_text("G10 L11 P3 R0.05\nG10 L2 P1 X100.\nG10 L20 P1 X5.\n");
  EXPECT_FLOAT_EQ(0.05f, g_controller.h_wear[3]);
  EXPECT_FLOAT_EQ(0.0f, g_controller.d_offsets[3] + g_controller.d_wear[3]);
  EXPECT_DOUBLE_EQ(100.0, g_controller.work_coords[1].x);
  EXPECT_DOUBLE_EQ(100.0, g_nc_modal.work_offset[0]);
  EXPECT_DOUBLE_EQ(5.0, g_controller.work_coords[7].x);
}

// NC text is outside input: out-of-range numbers are refused, long names and huge repeat counts
// end cleanly, and no coordinate becomes NaN or infinite.
TEST(NcBadInput, RefusedOrBoundedWithoutHarm) {
  ASSERT_TRUE(use_controller("RUN TYPE MEMORY\nFEEDRATE INDIRECT\n"));
  std::string long_name(400, 'A');
  const char* programs[] = {
      "D-5 H-7 D5000 H99999 G41 X1 G40 X0\n",
      "G30 P0 X1\nG30 P99 X1\n",
      "G54.1 P999 X1\nG54 P-3 X2\nG10 L2 P500 X1\nG10 L11 P5000 R1\n",
      "G54 P2147483647 X1\nG10 L20 P2147483647 X1\n",
      "G01 F123456 X1\nF-3 X2\n",
      "G91 G81 X1 Z-1 R-1 K5000 F10\n",
      "G91 G83 X1 Z-1000000 R-1 Q0.0001 F10\n",
      "G51 X0 Y0 P0\nG01 X1 Y1 F10\nG02 X2 Y1 R0\n",
      "M98 P1\nM30\nO1\nG01 X1 F10\nM98 P1\nM99\n",
      "M98 P7\nM30\nO7\nG01 X1 F10\n",  // a subprogram without its return ends at the text's end
  };
  for (const char* p : programs) {
    SCOPED_TRACE(p);
    TraceResult r = trace_text(p);
    EXPECT_GE(r.code, 0);
    for (const TracedMove& m : r.moves)
      for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(m.end[k]) && std::isfinite(m.centre[k]));
  }
  std::string named = "M98 <" + long_name + ">\nCALL O" + long_name + "\nG01 X1 F10\n";
  TraceResult r = trace_text(named);
  EXPECT_EQ(1u, r.moves.size());
  EXPECT_EQ(0, g_nc_levels.level);
}

TEST(NcBadInput, OverlongCommentIsPassedOverAndTheWordAfterItRuns) {
  ASSERT_TRUE(use_controller(""));
  std::string line = "(" + std::string(300, ' ') + ")X50\nG01 Y1 F10\n";
  TraceResult r = trace_text(line);
  ASSERT_EQ(2u, r.moves.size()) << r.text;
  EXPECT_EQ(50.0, r.moves[0].end[0]);
  EXPECT_EQ(1, r.moves[0].line);  // one line of the file is one line number
  EXPECT_EQ(2, r.moves[1].line);
}

// M30 and M02 end the program in every run type: the text after them (subprograms kept there
// without the memory run) is never cut as main-program text.
TEST(NcProgramEnd, M30AndM02EndTheProgramWithAndWithoutTheMemoryRun) {
  for (const char* run_type : {"", "RUN TYPE MEMORY\n"})
    for (const char* end : {"M30", "M02"}) {
      SCOPED_TRACE(std::string(run_type) + end);
      ASSERT_TRUE(use_controller(run_type));
      TraceResult r = trace_text(std::string("G01 X1 F10\n") + end + "\nG01 X5\nO1\nG01 Y7\nM99\n");
      EXPECT_EQ("END", r.last) << r.text;
      ASSERT_EQ(1u, r.moves.size()) << r.text;
      EXPECT_EQ(1.0, r.moves[0].end[0]);
    }
}

TEST(NcPrescan, IndexAfterM2AndReturnsOnlyAtLineStart) {
  ASSERT_TRUE(use_controller("RUN TYPE MEMORY\n"));
  std::string dir = scratch_dir();
  write_file(dir + "p.nc", "G00 X0\nM2\nO1000\nG01 X1\nN50 M99\nO2000\nG00 Z50 M99\nG01 Y1\nM99\n");
  snprintf(g_nc_path, sizeof g_nc_path, "%s", (dir + "p.nc").c_str());
  nc_clear_prescan_time();
  nc_prescan_program();
  ASSERT_EQ(2, g_nc_subprograms.count);
  EXPECT_EQ(1000, g_nc_subprograms.number[0]);
  EXPECT_EQ(2000, g_nc_subprograms.number[1]);
  EXPECT_EQ(2, g_nc_subprograms.start_line[0]);
  EXPECT_EQ(0, nc_find_subprogram(1000));
  EXPECT_EQ(-1, nc_find_subprogram(3000));
}

// The index of one file is kept between runs while its write time stays; another file of the
// same write time gets its own index.
TEST(NcPrescan, AnotherFileOfTheSameWriteTimeIsScannedAnew) {
  ASSERT_TRUE(use_controller("RUN TYPE MEMORY\n"));
  std::string dir = scratch_dir();
  const std::string first = dir + "first.nc", second = dir + "second.nc";
  write_file(first, "M98 P10\nM30\nO10\nG01 X1 F10\nM99\n");
  write_file(second, "M98 P20\nM30\nO20\nG01 Y1 F10\nM99\nO30\nG01 Z-1 F10\nM99\n");
  struct utimbuf same = {1700000000, 1700000000};
  ASSERT_EQ(0, utime(first.c_str(), &same));
  ASSERT_EQ(0, utime(second.c_str(), &same));
  nc_clear_prescan_time();
  snprintf(g_nc_path, sizeof g_nc_path, "%s", first.c_str());
  nc_prescan_program();
  ASSERT_EQ(1, g_nc_subprograms.count);
  EXPECT_EQ(0, nc_find_subprogram(10));
  snprintf(g_nc_path, sizeof g_nc_path, "%s", second.c_str());
  nc_prescan_program();
  ASSERT_EQ(2, g_nc_subprograms.count);
  EXPECT_EQ(-1, nc_find_subprogram(10));
  EXPECT_EQ(0, nc_find_subprogram(20));
  EXPECT_EQ(1, nc_find_subprogram(30));
  // The same file again, unchanged: its index stays (the text is not read again).
  const char* kept = g_nc_subprograms.text;
  nc_prescan_program();
  EXPECT_EQ(kept, g_nc_subprograms.text);
}

}  // namespace
