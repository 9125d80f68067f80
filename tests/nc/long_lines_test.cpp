// NC lines longer than one block: every word of the line is interpreted once, whole, with the
// line number of the file. The oracle is the same program with the long line split by hand
// into lines of at most 255 characters between its words (long_lines_table.h): the trace, the
// pre-scan's memory subprograms, the check pass and the nc_trace program must give the same
// moves from both (the run: tests/runs/run_long_lines_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "long_lines_table.h"
#include "nc/check_pass.h"
#include "nc_support.h"

namespace {

using namespace long_lines;

const std::string kBase = "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\n";

bool use_controller(const std::string& extra) { return load_nc_controller_text(kBase + extra); }

void expect_same_moves(const TraceResult& whole, const TraceResult& split, const Program& p) {
  EXPECT_EQ(split.last, whole.last);
  ASSERT_EQ(split.moves.size(), whole.moves.size()) << "whole:\n" << whole.text << "split:\n" << split.text;
  for (size_t i = 0; i < split.moves.size(); i++) {
    const TracedMove &w = whole.moves[i], &s = split.moves[i];
    SCOPED_TRACE("move " + std::to_string(i + 1));
    EXPECT_EQ(s.kind, w.kind);
    EXPECT_EQ(file_line(p, s.line), w.line);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(s.end[k], w.end[k]);
      EXPECT_EQ(s.centre[k], w.centre[k]);
    }
    EXPECT_EQ(s.feed, w.feed);
  }
}

TEST(NcLongLines, EveryWordIsReadOnceWithTheFileLineNumber) {
  ASSERT_TRUE(use_controller(""));
  for (const LongLine& l : cases()) {
    SCOPED_TRACE(l.name);
    ASSERT_LE(joined(l).size(), 20000u);
    for (const std::string& h : l.hand) ASSERT_LE(h.size(), 255u);
    Program p = program({"G90 G01 F100"}, l, {"G01 Y5.", "M30"});
    TraceResult whole = trace_text(p.whole, nullptr, "whole.nc");
    TraceResult split = trace_text(p.split, nullptr, "split.nc");
    ASSERT_GE(whole.code, 0);
    expect_same_moves(whole, split, p);
    EXPECT_GE(whole.moves.size(), 2u);
  }
  // The line of the reported fault: the slot goes on to X20 after the blanks.
  TraceResult r = trace_text("G90 G01 F100\n" + pad("X10.", 255) + "X20.\nM30\n");
  ASSERT_EQ(2u, r.moves.size()) << r.text;
  EXPECT_EQ(20.0, r.moves[1].end[0]);
  EXPECT_EQ(2, r.moves[1].line);
}

TEST(NcLongLines, PrescannedSubprogramsKeepWholeLines) {
  ASSERT_TRUE(use_controller("RUN TYPE MEMORY\n"));
  for (const LongLine& l : cases()) {
    SCOPED_TRACE(l.name);
    // The long line in the main program and in a subprogram read from the pre-scanned text.
    Program main = program({"G90 G01 F100"}, l, {"M98 P1", "M30", "O1", "G91", joined(l), "G90 G01 X0 Y0", "M99"});
    Program split = program({"G90 G01 F100"}, l, {"M98 P1", "M30", "O1", "G91"});
    split.split += lines_text(l.hand) + "G90 G01 X0 Y0\nM99\n";
    TraceResult whole = trace_text(main.whole, nullptr, "whole.nc");
    ASSERT_EQ(1, g_nc_subprograms.count) << "the long lines hold no subprogram start";
    EXPECT_EQ(4, g_nc_subprograms.start_line[0]);  // the line before O1: lines of the file
    TraceResult hand = trace_text(split.split, nullptr, "split.nc");
    ASSERT_EQ(1, g_nc_subprograms.count);
    ASSERT_EQ(hand.moves.size(), whole.moves.size()) << "whole:\n" << whole.text << "split:\n" << hand.text;
    EXPECT_EQ(hand.last, whole.last);
    for (size_t i = 0; i < hand.moves.size(); i++) {
      SCOPED_TRACE("move " + std::to_string(i + 1));
      for (int k = 0; k < 3; k++) EXPECT_EQ(hand.moves[i].end[k], whole.moves[i].end[k]);
    }
    // In the subprogram, every block of its long line has the line's number (7 in the file).
    int sub_long = 0;
    for (const TracedMove& m : whole.moves)
      if (m.line == 7) sub_long++;
    EXPECT_GE(sub_long, 1);
  }
}

TEST(NcLongLines, CheckPassCountsTheSameMovesAndTheFileLines) {
  ASSERT_TRUE(use_controller(""));
  g_nc_check_link = NcCheckLink{999999999.0, 0};
  for (const LongLine& l : cases()) {
    SCOPED_TRACE(l.name);
    Program p = program({"G90 G00 X0 Y0 Z0", "G01 F100"}, l, {"G01 Y5.", "M30"});
    auto check = [](const std::string& text) {
      EXPECT_EQ(0, check_program_text(text));
      EXPECT_EQ(0, g_nc_modal.error);
      return g_check_stats;
    };
    CheckStatistics whole = check(p.whole), split = check(p.split);
    EXPECT_DOUBLE_EQ(split.feed_length, whole.feed_length);
    EXPECT_DOUBLE_EQ(split.rapid_length, whole.rapid_length);
    EXPECT_DOUBLE_EQ(split.feed_time, whole.feed_time);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(split.max_all[k], whole.max_all[k]);
      EXPECT_EQ(split.min_all[k], whole.min_all[k]);
    }
    EXPECT_EQ(5, whole.line_count);  // the file's lines
    EXPECT_EQ(4 + p.pieces, split.line_count);
  }
}

TEST(NcLongLines, NcSearchReadsTheLineOfTheFile) {
  std::string path = scratch_dir() + "search.nc";
  write_file(path, "G01 X1\n" + pad("X2.", 600) + "Y3.\r\n\nY4.");
  char text[300];
  ASSERT_EQ(1, nc_read_numbered_line(path.c_str(), 2, text, sizeof text));
  EXPECT_EQ(pad("X2.", 299), text);  // the start of the long line, cut to the buffer
  ASSERT_EQ(1, nc_read_numbered_line(path.c_str(), 3, text, sizeof text));
  EXPECT_STREQ("", text);
  ASSERT_EQ(1, nc_read_numbered_line(path.c_str(), 4, text, sizeof text));
  EXPECT_STREQ("Y4.", text);
  EXPECT_EQ(0, nc_read_numbered_line(path.c_str(), 5, text, sizeof text));
  EXPECT_EQ(0, nc_read_numbered_line(path.c_str(), 0, text, sizeof text));
}

#ifndef _WIN32
TEST(NcLongLines, NcTraceProgramGivesTheSameMoves) {
  std::string dir = scratch_dir();
  write_file(dir + "long.CTL", kBase);
  for (const LongLine& l : cases()) {
    SCOPED_TRACE(l.name);
    Program p = program({"G90 G01 F100"}, l, {"G01 Y5.", "M30"});
    write_file(dir + "whole.nc", p.whole);
    write_file(dir + "split.nc", p.split);
    TraceResult whole = run_nc_trace({"-c", dir + "long.CTL", dir + "whole.nc"});
    TraceResult split = run_nc_trace({"-c", dir + "long.CTL", dir + "split.nc"});
    ASSERT_EQ("END", split.last) << split.text;
    expect_same_moves(whole, split, p);
  }
}
#endif

}  // namespace
