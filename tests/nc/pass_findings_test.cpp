// What a pass reads otherwise than the program means: the characters the block scan passes over
// unread (counted by hand per program), the first line with one, and the first length read in
// the controller's increments, each told once in paldex.log.
#include <gtest/gtest.h>

#include "nc_support.h"
#include "shell/log.h"
#include "shell/settings.h"

namespace {

bool use_controller(const char* decimal_point) {
  return load_nc_controller_text(std::string("PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=") + decimal_point + "\n");
}

struct UnreadCase {
  const char* program;
  int count;       // characters not read, counted by hand
  int line;        // the line of the first (0: none)
  const char* text;
};

TEST(NcPassFindings, TheScanCountsWhatItDoesNotRead) {
  const UnreadCase cases[] = {
      {"g0 x10 y10\n", 3, 1, "g0 x10 y10"},
      {"N10 G0 X1\nN20 g1 X2 F10\n", 1, 2, "N20 g1 X2 F10"},
      {"G0 X10 A90. B5\n", 2, 1, "G0 X10 A90. B5"},            // letters the dialect does not read
      {"G0 X#1 Y5\n", 1, 1, "G0 X#1 Y5"},                        // in an advancing reader's value
      {"G0 X[2*5] Y10\n", 3, 1, "G0 X[2*5] Y10"},
      {"S[#1*2] M3\n", 4, 1, "S[#1*2] M3"},                      // in an integer word's value
      {"G0 X1\nG1 Y2 F10 ; to y\nG0 Z5\n", 3, 2, "G1 Y2 F10 ; to y"},  // ";" itself is a mark
      {"#<depth> = -2.\nG1 Z#<depth> F10\n", 13, 1, "#<depth> = -2."},
      // Nothing unread: signs, points, blanks, block skip, the tape marks, a dwell's digits
      // (passed over after a reader that does not advance), comments in any case, G01.2's ".2".
      {"%\nG01 X-1.5 Y+2. F10\n/G0 X3\nG04 P1000\nG1 X2 (lower case comment)\nG01.2 X1\n%\n", 0, 0, ""},
  };
  ASSERT_TRUE(use_controller("NORMAL"));
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.program);
    trace_text(c.program);
    EXPECT_EQ(c.count, g_nc_modal.unread_count);
    EXPECT_EQ(c.line, g_nc_modal.unread_line);
    EXPECT_STREQ(c.text, g_nc_modal.unread_text);
    EXPECT_EQ(0, g_nc_modal.block_scanning);
    // The check pass counts the same; a second pass starts from nothing.
    check_program_text(c.program);
    EXPECT_EQ(c.count, g_nc_modal.unread_count);
  }
}

// The stop test reads the M words of the line the scan reads next: nothing is counted twice.
TEST(NcPassFindings, TheStopTestCountsNothing) {
  ASSERT_TRUE(use_controller("NORMAL"));
  g_controller.stop_mode = STOP_M00;
  g_nc_modal.unread_count = 0;
  g_nc_modal.block_scanning = 0;
  EXPECT_EQ(1, nc_match_stop_condition("M0#\n"));
  EXPECT_EQ(0, g_nc_modal.unread_count);
  trace_text("G0 X1 M0#\n");
  EXPECT_EQ(1, g_nc_modal.unread_count);
}

struct LogFolder {
  std::string dir = scratch_dir(), saved = g_paths.log_dir;
  LogFolder() {
    app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
    remove((dir + "paldex.log").c_str());
  }
  ~LogFolder() { app_set_log_dir(saved.c_str()); }
  std::string text() const { return lf_text(read_file(dir + "paldex.log")); }
  // The check pass over the program, written beside the log (scratch_dir would empty the folder).
  void check(const std::string& program) const {
    std::string path = dir + "check.nc";
    write_file(path, program);
    snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
    memset(g_nc_modal.current_position, 0, sizeof g_nc_modal.current_position);
    nc_check_program(nullptr);
  }
};

// The first non-zero axis, centre or radius value without a point is told once, with its line and
// value; zero values, feeds, dwells and pecks are not lengths of the kind; NORMAL reads as written.
TEST(NcPassFindings, TheFirstLengthReadInIncrementsIsTold) {
  const char program[] = "G0 X0 Y0.\nG4 P1000\nG1 X5. F100\nG83 X1. Y1. Z-1. R1. Q2 F10\nG80\nG1 Y2\nG2 X3. I-2\n";
  {
    LogFolder log;
    ASSERT_TRUE(use_controller("YES"));
    log.check(program);
    std::string text = log.text();
    EXPECT_EQ(1u, count_of(text, "NC line 6: Y2 has no decimal point and is read in increments of 1/1000 mm: 0.002 mm "
                                 "(DECIMAL POINT NORMAL reads lengths as written)\n"))
        << text;
    EXPECT_EQ(1u, count_of(text, "increments")) << text;
  }
  {
    LogFolder log;
    ASSERT_TRUE(use_controller("NORMAL"));
    log.check(program);
    EXPECT_EQ(0u, count_of(log.text(), "increments")) << log.text();
  }
}

// The end of a pass tells the count and the first line once.
TEST(NcPassFindings, TheCountIsToldAtTheEndOfThePass) {
  LogFolder log;
  ASSERT_TRUE(use_controller("NORMAL"));
  log.check("G0 X1\ng1 x2 f10\ny3\n");
  std::string text = log.text();
  EXPECT_EQ(1u, count_of(text, "NC: 4 characters not read (lower case, unknown letters or signs); the first in line 2: "
                               "g1 x2 f10\n"))
      << text;
  log.check("G0 X1\nG1 X2 F10\n");
  EXPECT_EQ(1u, count_of(log.text(), "not read")) << log.text();
}

}  // namespace
