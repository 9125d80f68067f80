// NC lines longer than one block in the machining run: the run of a program with a long line
// cuts the grid the same program with that line split by hand cuts (long_lines_table.h, the
// table the nc tests read), cell for cell, and reports the file's line numbers: in the cells'
// line stamps, in the block panes and in the limit log.
#include <algorithm>
#include <sstream>

#include "nc/long_lines_table.h"
#include "runs/run_fixture.h"

namespace {

using long_lines::file_line;
using long_lines::LongLine;
using long_lines::Program;

// What a run leaves and reports, its line numbers as lines of the file it ran.
struct RunRecord {
  std::vector<float> heights;
  std::vector<uint8_t> attrs;
  std::vector<int32_t> cell_lines;
  std::vector<int> pane_lines;        // the block panes' line of every block the run fetched
  std::vector<std::string> limit_log;  // its records, the line number taken out
  std::vector<int> limit_lines;
  double end[3];
  int error_code;
};

class RunLongLines : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Every step above a small removal area goes into the limit log with its line.
    g_tool_table.load_limits[1].mode = LOAD_LIMITP;
    for (float& l : g_tool_table.load_limits[1].limits) l = 3.0f;
  }

  void use_memory_subprograms(bool on) {
    std::string ctl = dir + "long.CTL";
    ASSERT_TRUE(write_file(ctl, std::string(RUN_CONTROLLER) + (on ? "RUN TYPE MEMORY\n" : "")));
    ASSERT_TRUE(load_nc_controller(ctl));
  }

  // A skip run (it shows every block) of the text on a fresh block 170 x 80, from (50,50,20).
  // The lines of a run of the hand split are taken back to the lines of p's file.
  RunRecord run_text(const std::string& text, const std::string& name, const Program& p, bool hand) {
    auto map = [&](int line) { return hand ? file_line(p, line) : line; };
    make_block(341, 161, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    program(text, name);
    nc_clear_prescan_time();  // a new file, perhaps of the same time stamp as the one before
    g_gui_double.calls.clear();
    run(RUN_COMMAND_SKIP);
    RunRecord r;
    const WorkModel& w = g_work;
    r.heights.assign(w.heights, w.heights + w.cell_count);
    r.attrs.assign(w.attrs, w.attrs + w.cell_count);
    for (uint32_t k = 0; k < w.cell_count; k++) r.cell_lines.push_back(map(w.line_numbers[k]));
    for (const std::string& c : g_gui_double.calls)
      if (c.rfind("block_panes ", 0) == 0) r.pane_lines.push_back(map(atoi(c.c_str() + 12)));
    std::istringstream limit_log(read_file("limitp.txt"));
    for (std::string l; std::getline(limit_log, l);) {
      size_t colon = l.find(':');
      if (colon == std::string::npos) {
        r.limit_log.push_back(l);  // a tool line
        continue;
      }
      r.limit_lines.push_back(map(atoi(l.c_str())));
      r.limit_log.push_back(l.substr(colon));
    }
    memcpy(r.end, g_nc_modal.current_position, sizeof r.end);
    r.error_code = g_run.error_code;
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    return r;
  }

  void expect_same_run(const Program& p) {
    RunRecord whole = run_text(p.whole, "whole.nc", p, false);
    RunRecord split = run_text(p.split, "split.nc", p, true);
    EXPECT_EQ(0, whole.error_code) << box_captions();
    EXPECT_EQ(split.error_code, whole.error_code);
    ASSERT_EQ(split.heights.size(), whole.heights.size());
    size_t differ = 0, cut = 0, first = whole.heights.size();
    for (size_t k = 0; k < whole.heights.size(); k++) {
      cut += whole.heights[k] < 0.0f;
      if (whole.heights[k] == split.heights[k] && whole.attrs[k] == split.attrs[k] &&
          whole.cell_lines[k] == split.cell_lines[k])
        continue;
      if (!differ++) first = k;
    }
    EXPECT_EQ(0u, differ) << "first at cell " << first << " of " << whole.heights.size();
    EXPECT_GT(cut, 0u);  // the program cut
    int long_cells = 0;  // cells last cut by a block of the long line
    for (int32_t l : whole.cell_lines) long_cells += l == p.long_line;
    EXPECT_GT(long_cells, 0);
    EXPECT_EQ(split.pane_lines, whole.pane_lines);
    // Each block of the long line is shown with the line's number.
    EXPECT_EQ(p.pieces, (int)std::count(whole.pane_lines.begin(), whole.pane_lines.end(), p.long_line));
    EXPECT_EQ(split.limit_lines, whole.limit_lines);
    EXPECT_EQ(split.limit_log, whole.limit_log);
    EXPECT_FALSE(whole.limit_log.empty());
    EXPECT_EQ(0, memcmp(split.end, whole.end, sizeof whole.end));
  }
};

}  // namespace

TEST_F(RunLongLines, TheRunCutsAndReportsWhatTheHandSplitProgramDoes) {
  use_memory_subprograms(false);
  for (const LongLine& l : long_lines::cases()) {
    SCOPED_TRACE(l.name);
    expect_same_run(long_lines::program({"G90 G00 X0 Y0 Z5.", "G01 Z-1. F300."}, l, {"G01 Y5.", "G00 Z20.", "M30"}));
  }
}

// The long line in a subprogram that the run reads from the pre-scanned text.
TEST_F(RunLongLines, ASubprogramInMemoryKeepsItsLongLines) {
  use_memory_subprograms(true);
  for (const LongLine& l : long_lines::cases()) {
    SCOPED_TRACE(l.name);
    Program p = long_lines::program({"G90 G00 X0 Y0 Z5.", "G01 Z-1. F300.", "M98 P1", "G00 Z20.", "M30", "O1"},
                                    l, {"G90 G01 Y5.", "M99"});
    expect_same_run(p);
    EXPECT_EQ(1, g_nc_subprograms.count);
  }
}
