// Interference checks, load limits, required values and the run's messages.
#include "runs/run_fixture.h"
#include "nc/report_display.h"
#include "runs/opt_output.h"
#include "runs/run_messages.h"
#include "nc/nurbs.h"

namespace {

// Sets the five modes and the two values the run derives from them, so that a test cannot switch a
// check on and leave any_pause or arbor_check_on from an earlier setting. The tests pass 0 for a
// check they leave out. The spindle range is not touched: a test of the spindle check sets it
// itself.
void set_checks(int rapid, int arbor, int length, int tip, int spindle) {
  CheckSettings& c = g_checks;
  c.rapid_mode = rapid, c.arbor_mode = arbor, c.length_mode = length, c.tip_width_mode = tip;
  c.spindle_mode = spindle;
  // One pause-set check is enough. The stop and compute values do not count: with arbor at
  // ARBOR_CHECK_COMPUTE and the rest 0, any_pause is 0.
  c.any_pause = rapid == RAPID_CHECK_PAUSE || arbor == ARBOR_CHECK_PAUSE || length == LIMIT_CHECK_PAUSE ||
                tip == LIMIT_CHECK_PAUSE || spindle == SPINDLE_CHECK_PAUSE;
  // The tool settings hold a plain on/off flag, so stop, pause and compute all turn it on.
  g_tool_settings.arbor_check_on = arbor != ARBOR_CHECK_OFF;
}

// Holder 10 mm above the tip of tool 2: a cut 12 deep drives it into the block.
const char HOLDER_HIT[] = "G90 G00 X40. Y50. Z5.\nG01 Z-12. F100.\nX52.\nG00 Z50.\nM30\n";
const char RAPID_IN[] = "G90 G00 X40. Y50. Z5.\nG01 Z-1. F100.\nG00 X60.\nG00 Z50.\nM30\n";
const char OVER_LENGTH[] = "G90 G00 X40. Y50. Z5.\nG01 Z-5. F100.\nX50.\nG00 Z50.\nM30\n";

}  // namespace

// The stop path from end to end: the finding sets the error code, the code picks the caption, and
// the run still goes back to idle with the tool at its start. One box is expected, with the
// program's path as its text.
TEST_F(RunTest, StopSetChecksEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    const char* nc;
    int tool;
    int rapid, arbor, length;
    int code;
    const char* caption;
  } cases[] = {
      {"holder", HOLDER_HIT, 2, 0, ARBOR_CHECK_STOP, 0, RUN_ERROR_ARBOR, "Arbor interfered."},
      {"rapid", RAPID_IN, 1, RAPID_CHECK_STOP, 0, 0, RUN_ERROR_G00, "The tool was dameged. (G00 interference)"},
      {"length", OVER_LENGTH, 5, 0, 0, LIMIT_CHECK_STOP, RUN_ERROR_OVER_LENGTH,
       "Cut in an invalid part of tool length."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset empties the list of boxes, so the count of 1 below belongs to this case alone. The
    // run hooks are installed again after it.
    gui_double_reset();
    gui_double_install_run_hooks();
    // A fresh block for each case, because the one before has already cut here and a cut that
    // removes nothing raises no finding. 201 nodes at 0.5 mm span 200 * 0.5 = 100 mm.
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    set_checks(c.rapid, c.arbor, c.length, 0, 0);
    use_tool(c.tool);
    program(c.nc);
    run(RUN_COMMAND_REAL);
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    EXPECT_EQ(c.code, g_run.error_code);
    ASSERT_EQ(1u, g_gui_double.boxes.size());
    EXPECT_EQ(c.caption, g_gui_double.boxes[0].caption);
    EXPECT_EQ(g_nc_path, g_gui_double.boxes[0].text);
    EXPECT_DOUBLE_EQ(20.0, g_nc_modal.current_position[2]);  // put back at the start
  }
}

// The same three collisions as in the stop test, with the checks set to pause. The finding now
// goes to interference.txt, error_code stays 0 and no box appears, so a pause must never be taken
// for a failed run.
TEST_F(RunTest, PauseSetChecksWriteTheShortLogAndPause) {
  struct Case {
    const char* name;
    const char* nc;
    int tool;
    int rapid, arbor, length;
    // The kind, then the program line number and the text of that line. The leading line feed
    // makes the search match a whole line and not the tail of another.
    const char* record;
  } cases[] = {
      {"holder", HOLDER_HIT, 2, 0, ARBOR_CHECK_PAUSE, 0, "\nARBOR\n3:X52.\n"},
      {"rapid", RAPID_IN, 1, RAPID_CHECK_PAUSE, 0, 0, "\nRAPID(G00)\n3:G00 X60.\n"},
      {"length", OVER_LENGTH, 5, 0, 0, LIMIT_CHECK_PAUSE, "\nOVER LENGTH\n3:X50.\n"},
  };
  // The detailed log is chosen by the presence of this file, so one left behind would take the
  // records away from the short log read here.
  app_os_remove_file("interference2.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_double_reset();
    gui_double_install_run_hooks();
    // Removed per case, so that a record found below cannot come from the previous one.
    app_os_remove_file("interference.txt");
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    set_checks(c.rapid, c.arbor, c.length, 0, 0);
    use_tool(c.tool);
    program(c.nc);
    // run() gives back how often the run paused. At least one pause is asked for, not an exact
    // number, since the tool can stay in collision over several steps.
    int pauses = run(RUN_COMMAND_RESULT);
    EXPECT_GE(pauses, 1);
    EXPECT_EQ(0, g_run.error_code);
    EXPECT_TRUE(g_gui_double.boxes.empty());
    std::string log = lf_text(read_file("interference.txt"));
    // Position 0: the heading is written once at the start of a new file, not appended to older
    // text.
    EXPECT_EQ(0u, log.find("<<< INTERFERENCE INFORMATION >>>\n--------------\n")) << log;
    EXPECT_NE(std::string::npos, log.find(c.record)) << log;
    // However many pauses there were, the log is opened with the shell once.
    ASSERT_EQ(1u, g_gui_double.shell_opened.size());
    EXPECT_EQ("interference.txt", g_gui_double.shell_opened[0]);
  }
}

// The end of a run's interference report: a pending record is written first, the kinds and the
// state are cleared, an open log is closed and opened with the shell only when the run shows
// its results.
TEST_F(RunTest, TheInterferenceReportIsClosedAndShownAtTheEnd) {
  // The cases have no names, so the trace below prints the index in the array. Pending and
  // reported are the two states a run can leave; the last three cases each set one of the flags
  // that keep the log from being shown.
  struct Case {
    int detailed, state, log_errors, no_display, unattended;
    const char* shown;  // null: nothing opened
  } cases[] = {
      {0, INTERFERENCE_PENDING, 0, 0, 0, "interference.txt"},
      {0, INTERFERENCE_REPORTED, 0, 0, 0, "interference.txt"},
      {1, INTERFERENCE_REPORTED, 0, 0, 0, "interference2.txt"},
      {0, INTERFERENCE_PENDING, 1, 0, 0, nullptr},
      {0, INTERFERENCE_PENDING, 0, 1, 0, nullptr},
      {1, INTERFERENCE_REPORTED, 0, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    gui_double_reset();
    gui_double_install_run_hooks();
    const char* name = c.detailed ? "interference2.txt" : "interference.txt";
    app_os_remove_file(name);
    // The record is built by hand instead of by a run, so that state, kinds and open file can be
    // combined freely.
    g_interference = InterferenceRecord();
    g_interference.detailed = c.detailed;
    ASSERT_NE(run_begin_output_file(&g_interference.output, name, 0), nullptr);
    g_interference.state = c.state;
    // The first and the last kind, so that a clearing loop that misses either end is noticed. Kind
    // 0 is also the one the pending record is written from, as RAPID(G00).
    g_interference.kinds[0] = g_interference.kinds[INTERFERENCE_KIND_COUNT - 1] = 1;
    g_run.log_errors = c.log_errors;
    g_run_batch.no_display = c.no_display;
    g_run_batch.unattended = c.unattended;
    nc_show_interference_report();
    EXPECT_EQ(g_interference.state, INTERFERENCE_NONE);
    for (uint8_t k : g_interference.kinds) EXPECT_EQ(k, 0);
    // A null f means the file was closed. The text is read after that, when buffered output has
    // reached the disk.
    EXPECT_EQ(g_interference.output.f, nullptr);
    std::string text = lf_text(read_file(name));
    // Only the short log gets the pending record, and it is on disk before the shell sees it.
    EXPECT_EQ(text.find("RAPID(G00)") != std::string::npos, !c.detailed && c.state == INTERFERENCE_PENDING) << text;
    if (c.shown) {
      ASSERT_EQ(g_gui_double.shell_opened.size(), 1u);
      EXPECT_EQ(g_gui_double.shell_opened[0], c.shown);
    } else {
      EXPECT_TRUE(g_gui_double.shell_opened.empty());
    }
    nc_show_interference_report();  // a second call: nothing open, nothing shown again
    EXPECT_LE(g_gui_double.shell_opened.size(), 1u);
    app_os_remove_file(name);
  }
  // The last case leaves unattended at 1, which would keep boxes and shown files away from later
  // tests. The other two flags end at 0 with that case.
  g_run_batch.unattended = 0;
}

TEST_F(RunTest, DetailedLogWhenTheUserCreatedIt) {
  // The old text serves two purposes: the file's presence selects the detailed log, and the
  // heading found at position 0 below proves that the content was replaced.
  ASSERT_TRUE(write_file("interference2.txt", "old content"));
  app_os_remove_file("interference.txt");
  set_checks(0, ARBOR_CHECK_PAUSE, 0, 0, 0);
  use_tool(2);
  program(HOLDER_HIT);
  run(RUN_COMMAND_RESULT);
  std::string log = lf_text(read_file("interference2.txt"));
  EXPECT_EQ(0u, log.find("<<< INTERFERENCE2 INFORMATION >>>\n--------------\n2:G01 Z-12. F100.\nARBOR:")) << log;
  // One head per line, one step line per alarm step: "k/n:X..Y..Z..".
  size_t head3 = log.find("\n3:X52.\n");
  // Checked before the offset is used: adding 8 to npos would read at a meaningless place.
  ASSERT_NE(std::string::npos, head3) << log;
  double x, y, z;
  int k, n;
  // The 8 skips the head just found, "\n3:X52.\n" with both its line feeds, and lands on the first
  // step line under it.
  EXPECT_EQ(5, sscanf(log.c_str() + head3 + 8, "ARBOR:%d/%d:X%lfY%lfZ%lf", &k, &n, &x, &y, &z));
  EXPECT_EQ(1, k);
  // X40 to X52 is 12 mm, and 24 steps make 0.5 mm each. Step 1 is listed because the holder is
  // already in the block when the move begins.
  EXPECT_EQ(24, n);
  EXPECT_EQ(0, app_os_file_exists("interference.txt"));
  // Left in place, this file would switch the tests after it to the detailed log.
  app_os_remove_file("interference2.txt");
}

// The same limits under two modes: LOAD_LIMIT ends the run with an error, LOAD_LIMITP lets it
// finish and writes the steps above the limit to limitp.txt.
TEST_F(RunTest, LoadLimitAlarmAndLimitLog) {
  g_tool_table.load_limits[1].mode = LOAD_LIMIT;
  // One value in the whole row, so the outcome does not depend on which entry the check picks.
  for (float& l : g_tool_table.load_limits[1].limits) l = 5.0f;
  program("G90 G00 X30. Y50. Z5.\nG01 Z-2. F300.\nX60.\nG00 Z50.\nM30\n");
  run(RUN_COMMAND_REAL);
  EXPECT_EQ(RUN_ERROR_OVER_LOAD, g_run.error_code);
  ASSERT_EQ(1u, g_gui_double.boxes.size());
  // Just the start is compared, because the caption goes on with the cutting direction, such as
  // "Down-Cut)".
  EXPECT_EQ(0u, g_gui_double.boxes[0].caption.find("Too heavy Cutting. Tool was dameged.("));

  gui_double_reset();
  gui_double_install_run_hooks();
  // The first run has cut part of this path, so the second needs a whole block to meet the same
  // load.
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  g_tool_table.load_limits[1].mode = LOAD_LIMITP;
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(0, g_run.error_code);
  std::string log = lf_text(read_file("limitp.txt"));
  int line;
  double x, y, z, area;
  char tag;
  ASSERT_EQ(6, sscanf(log.c_str(), "%d:X%lfY%lfZ%lf:%lf(%c)", &line, &x, &y, &z, &area, &tag)) << log;
  EXPECT_EQ(2, line);  // the plunge is the first step above the limit
  EXPECT_GT(area, 5.0);
  // The plunge runs from Z5 to Z-2 in steps of 0.5 mm, so Z-0.5 is the end of the first step below
  // the top of the block at 0.
  EXPECT_DOUBLE_EQ(-0.5, z);
  EXPECT_EQ('V', tag);
  ASSERT_EQ(1u, g_gui_double.shell_opened.size());
  EXPECT_EQ("limitp.txt", g_gui_double.shell_opened[0]);
}

// No run here: the globals the check reads are filled by hand and it is called directly, so that
// the values can sit exactly on the limit and just above it.
TEST_F(RunTest, LoadLimitComparesStrictlyByRate) {
  g_tool_table.load_limits[1].mode = LOAD_LIMITS;
  for (float& l : g_tool_table.load_limits[1].limits) l = 100.0f;
  // The rate is area times feed per second, the area being volume by step length: 10 / 1 * 600 /
  // 60 = 100, equal to the limit and no alarm. With 10.1 it is 101, which is one.
  g_nc_move.feed = 600.0;
  g_run.step_length = 1.0;
  g_cut_result.direction = CUT_DIRECTION_UP;
  g_cut_result.volume = 10.0;  // area 10, rate 100: not above the limit
  run_check_load_limit();
  EXPECT_EQ(0, g_run.load_alarm);
  g_cut_result.volume = 10.1;
  run_check_load_limit();
  EXPECT_EQ(1, g_run.load_alarm);
  // The alarm copies the direction from the step's result to the contact record, where the error
  // caption takes it from.
  EXPECT_EQ(CUT_DIRECTION_UP, g_cut_contact.direction);
}

// T4 is selected and replaced by T1 before the first move, so it gets no line. The file is the
// program's path followed by one line for T01, which is why a single line feed is counted after
// the path.
TEST_F(RunTest, RequiredValuesOneLinePerToolThatMoved) {
  set_checks(0, ARBOR_CHECK_COMPUTE, 0, 0, 0);
  use_tool(1);
  remove("length.txt");
  program("T4\nT1\nG90 G00 X40. Y50. Z5.\nG01 Z-2. F100.\nX60.\nG00 Z50.\nM30\n");
  run(RUN_COMMAND_RESULT);
  std::string text = lf_text(read_file("length.txt"));
  std::string first = text.substr(0, text.find('\n'));
  EXPECT_EQ(g_nc_path, first);
  std::string rest = text.substr(first.size() + 1);
  EXPECT_EQ(0u, rest.find("T01:")) << text;
  EXPECT_NE(std::string::npos, rest.find(":Length=")) << text;
  EXPECT_EQ(1, (int)std::count(rest.begin(), rest.end(), '\n')) << text;
  ASSERT_EQ(1u, g_gui_double.shell_opened.size());
  // A path display run neither opens nor writes the file.
  remove("length.txt");
  run(RUN_COMMAND_TOOL_TIP_PATH);
  EXPECT_EQ(0, app_os_file_exists("length.txt"));
}

// The rate log holds the same steps as the area log, each measure scaled by the feed per second.
TEST_F(RunTest, RateLimitLogRecordsTheSameStepsAsTheAreaLogAtTheirRate) {
  const char prog[] = "G90 G00 X30. Y50. Z5.\nG01 Z-2. F300.\nX60.\nG00 Z50.\nM30\n";
  // Runs the program under one mode on a fresh block and returns each log line as six numbers:
  // line, X, Y, Z, measure and tag. As numbers, the two logs can be compared field by field.
  auto records = [&](int mode, const char* name) {
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    g_tool_table.load_limits[1].mode = mode;
    // The two limits lie at the same load: F300 is 300 / 60 = 5 mm per second, so area 5
    // corresponds to rate 25. Change one without the other and the logs no longer hold the same
    // steps.
    for (float& l : g_tool_table.load_limits[1].limits) l = mode == LOAD_LIMITP ? 5.0f : 25.0f;
    program(prog);
    remove(name);
    run(RUN_COMMAND_RESULT);
    EXPECT_EQ(0, g_run.error_code);
    std::vector<std::vector<double>> out;
    std::string text = lf_text(read_file(name));
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      std::string line = text.substr(at, end - at);
      // A last line without a line feed gives npos. The substr above then takes the rest of the
      // text, and moving to the end here stops the loop.
      at = end == std::string::npos ? text.size() : end + 1;
      int n;
      double x, y, z, m;
      char tag;
      EXPECT_EQ(6, sscanf(line.c_str(), "%d:X%lfY%lfZ%lf:%lf(%c)", &n, &x, &y, &z, &m, &tag)) << line;
      out.push_back({(double)n, x, y, z, m, (double)tag});
    }
    return out;
  };
  std::vector<std::vector<double>> area = records(LOAD_LIMITP, "limitp.txt");
  // Drops the file shown by the area run, so that the count at the end is for the rate run alone.
  gui_double_reset();
  gui_double_install_run_hooks();
  std::vector<std::vector<double>> rate = records(LOAD_LIMITSP, "limitsp.txt");
  // Guards the comparison below, which two empty logs would pass.
  ASSERT_GT(area.size(), 10u);
  ASSERT_EQ(area.size(), rate.size());
  for (size_t i = 0; i < area.size(); i++) {
    // Index 4, the measure, is left out here and compared at its own scale on the next line. The
    // other five must be equal to the last bit, as the limit mode must not change the path.
    for (int k : {0, 1, 2, 3, 5}) EXPECT_EQ(area[i][k], rate[i][k]) << "record " << i;
    EXPECT_NEAR(area[i][4] * 300.0 / 60.0, rate[i][4], 1e-5 * rate[i][4]) << "record " << i;
  }
  // The rate log is shown at the end because the tool still active has the rate mode.
  ASSERT_EQ(1u, g_gui_double.shell_opened.size());
  EXPECT_EQ("limitsp.txt", g_gui_double.shell_opened[0]);
}

// Blade length and tip width in compute mode: the largest height above the tip of a cut cell
// (plus the 1 mm margin) and, for a vertical mill, the radius minus the smallest radial distance.
TEST_F(RunTest, HeightAndTipWidthFilesHoldTheMeasuredValues) {
  set_checks(0, 0, LIMIT_CHECK_COMPUTE, 0, 0);
  remove("height.txt");
  remove("chip-w.txt");
  program("G90 G00 X40. Y50. Z5.\nG01 Z-2. F100.\nX60.\nG00 Z50.\nM30\n");
  run(RUN_COMMAND_RESULT);
  std::string text = lf_text(read_file("height.txt"));
  EXPECT_EQ(std::string(g_nc_path) + "\n", text.substr(0, text.find('\n') + 1));
  std::string line = text.substr(text.find('\n') + 1);
  EXPECT_EQ(0u, line.find("T01:")) << text;
  // The cut is 2 mm deep and the margin is 1 mm, hence 3.000. The file holds heights and no
  // lengths, since the arbor check is off.
  EXPECT_NE(std::string::npos, line.find(":Height=   3.000\n")) << text;
  EXPECT_EQ(std::string::npos, line.find(":Length=")) << text;
  EXPECT_EQ(0, app_os_file_exists("chip-w.txt"));

  // A D10 vertical mill whose edge only grazes the block's side: the nearest cut node lies 3 mm
  // from the axis, so 2 mm of the edge were needed.
  static const char vertical[] = "MAGAZINE 1 VERTICAL 10, 2, 25 LENGTH 45\n";
  // The second half needs a tool of known shape, so a tool file with a single magazine entry is
  // loaded and tool 1 selected again from it.
  std::string ttl = dir + "vertical.ttl";
  ASSERT_TRUE(write_file(ttl, vertical));
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", ttl.c_str());
  ASSERT_EQ(DEF_DONE, def_load_tool_file());
  use_tool(1);
  make_block(201, 201, 0.5, 0.0);
  // The block ends at X100 and the axis runs at X103, parallel to its side. With a radius of 5 the
  // edge reaches X98, and the width needed is 5 - 3 = 2 mm.
  set_start(103.0, 40.0, 20.0);
  set_checks(0, 0, 0, LIMIT_CHECK_COMPUTE, 0);
  remove("chip-w.txt");
  program("G90 G00 X103. Y40. Z5.\nG01 Z-2. F100.\nY60.\nG00 Z50.\nM30\n");
  run(RUN_COMMAND_RESULT);
  // Without this, a pass that missed the block would be reported as a wrong file rather than as a
  // cut that never happened.
  ASSERT_GT(removed_volume(), 0.0);
  text = lf_text(read_file("chip-w.txt"));
  line = text.substr(text.find('\n') + 1);
  EXPECT_EQ(0u, line.find("T01:")) << text;
  EXPECT_NE(std::string::npos, line.find(":TipW=   2.000\n")) << text;
  EXPECT_EQ(std::string::npos, line.find(":Height=")) << text;
}

// Calls the naming function directly. Mode 2 puts the file beside the program and names it after
// it; mode 0 uses a fixed name in length_dir, chosen by the check that computes and by the
// language.
TEST_F(RunTest, RequiredValueFileNames) {
  char out[256];
  g_run_settings.naming_mode_length = 2;
  ASSERT_TRUE(run_required_value_path("C:\\A\\PART1.NC", out, sizeof out));
  EXPECT_STREQ("C:\\A\\PART1_length.txt", out);
  // The dot belongs to the folder. Cutting at the last dot of the whole path would give
  // C:\NC_length.txt.
  ASSERT_TRUE(run_required_value_path("C:\\NC.DIR\\PART1", out, sizeof out));
  EXPECT_STREQ("C:\\NC.DIR\\PART1_length.txt", out);
  // 250 characters plus the 11 of "_length.txt" make 261, more than the 256 of the buffer. The
  // function must refuse and not return a shortened name, which could be another file's.
  std::string long_path(250, 'a');
  EXPECT_FALSE(run_required_value_path(long_path.c_str(), out, sizeof out));
  g_run_settings.naming_mode_length = 0;
  g_checks.tip_width_mode = LIMIT_CHECK_COMPUTE;
  snprintf(g_run_settings.length_dir, sizeof g_run_settings.length_dir, "D:\\OUT");
  ASSERT_TRUE(run_required_value_path("x.nc", out, sizeof out));
  EXPECT_STREQ("D:\\OUT\\chip-w.txt", out);
  g_english_ui = 0;
  ASSERT_TRUE(run_required_value_path("x.nc", out, sizeof out));
  EXPECT_STREQ("D:\\OUT\\チップ幅.txt", out);
}

// Fills the globals the messages take their details from, with a different line number for each
// source: 12 for the running line, 5 for the NURBS group and 7 for the calling line. A message
// that reads the wrong one then shows the wrong number.
TEST_F(RunTest, EveryErrorCodeHasItsTextInBothLanguages) {
  g_nc_modal.main_line = 12;
  g_nurbs.group_line = 5;  // a refused NURBS group names the line of its first block
  g_nc_modal.error_line = 7;  // a missing program or cycle names its calling line
  g_nc_modal.bad_column = 4;
  g_nc_modal.bad_char = '%';
  // In a format string "%%" is one percent sign, so the start code is "%", as the expected caption
  // for 103 shows.
  snprintf(g_controller.start_code, sizeof g_controller.start_code, "%%");
  g_controller.rapid_mode = RAPID_LINE;
  g_cut_contact.direction = CUT_DIRECTION_DOWN;
  // Code 10 serves both ends of the range. A speed of 500 under a minimum of 1000 selects the text
  // for the low side.
  g_checks.spindle_min = 1000.0;
  g_nc_modal.spindle_speed = 500.0;
  struct Case {
    int code;
    const char* english;
    const char* japanese;
  } cases[] = {
      {1, "The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)"},
      {2, "Arbor interfered.", "工具保持具が干渉しました"},
      {3, "Cut in an invalid part of tool length.", "有効刃長を越えて切削しました"},
      {4, "Cut in an invalid part of bottom.", "内径の無効部分で切削しました"},
      {5, "Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"},
      {6, "RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)"},
      {7, "Too heavy Cutting. Tool was dameged.(Down-Cut)", "工具が過負荷で破損しました(ダウンカット部)"},
      {8, "Attachment interfered", "アタッチメントが干渉しました"},
      {9, "Spindle Stop", "主軸回転停止中に干渉しました"},
      {10, "Low Spindle Speed", "主軸回転数が指定範囲より少ないです"},
      {101, "G02/G03 IJK Error - Invalid IJK Value.", "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる"},
      {102, "Zero Feedrate!", "送り速度が0です!"},
      {103, "Start Code(%) is not Fonud !", "開始コード(%)が見つかりません!"},
      {104, "4\"%\" - Invalid Character!", "4文字目\"%\" - 不正文字検出!"},
      {105, "4th - Double decimal points!", "4文字目 - 小数点重複!"},
      {106, "Over Offset - Reverse Arc!(12Line)", "過剰オフセット - 円弧が反転!(12行目)"},
      {107, "Over Offset - Alarm(12Line)", "過剰オフセット - アラーム(12行目)"},
      {108, "NURBS Data Error(5Line)", "NURBSデータエラー(5行目)"},
      {109, "Peck Depth is not above 0(12Line)", "ペック切込み量が0以下です(12行目)"},
      {110, "Program Not Found(7Line)", "プログラムが見つかりません(7行目)"},
      {111, "Cycle Not Defined(7Line)", "サイクルが定義されていません(7行目)"},
  };
  for (int english = 1; english >= 0; english--) {
    g_english_ui = english;
    for (const Case& c : cases) {
      gui_double_reset();
      run_report_error(nullptr, 0, "prog.nc", c.code);
      ASSERT_EQ(1u, g_gui_double.boxes.size()) << c.code;
      EXPECT_EQ(english ? c.english : c.japanese, g_gui_double.boxes[0].caption) << c.code;
      EXPECT_EQ("prog.nc", g_gui_double.boxes[0].text);
    }
  }
  // Code 0 is no error, and 11 falls in the gap between the run's codes, 1 to 10, and the
  // program's, from 101. Neither may open a box.
  gui_double_reset();
  run_report_error(nullptr, 0, "prog.nc", 0);
  run_report_error(nullptr, 0, "prog.nc", 11);
  EXPECT_TRUE(g_gui_double.boxes.empty());
}

// In the log the line number comes first, as "(7) - ", and takes the place of the "(12Line)" a box
// has at its end. The wording is otherwise checked per code in the test above.
TEST_F(RunTest, LoggedErrorsGoToTheLogAndNeverIntoABox) {
  std::string dir_log = scratch_dir();
  FILE* f = fopen((dir_log + "paldex.log").c_str(), "w");
  ASSERT_NE(nullptr, f);
  g_log_file = f;
  g_nc_modal.main_line = 7;
  g_nc_modal.bad_column = 3;
  g_nc_modal.bad_char = '%';
  snprintf(g_controller.start_code, sizeof g_controller.start_code, "%%");
  run_report_error(nullptr, 1, "prog.nc", 104);
  run_report_error(nullptr, 1, "prog.nc", 106);
  run_report_error(nullptr, 1, "prog.nc", 103);
  g_run_batch.unattended = 1;  // unattended: even an unlogged report stays out of a box
  run_report_error(nullptr, 0, "prog.nc", 2);
  // Closed before it is read back, so that buffered lines are on disk. The pointer is cleared with
  // it, because the report at the end would otherwise write to a closed file.
  fclose(f);
  g_log_file = nullptr;
  EXPECT_TRUE(g_gui_double.boxes.empty());
  // Each error is a line of its own.
  EXPECT_EQ("(7) - 3\"%\" - Invalid Character!\n(7) - Over Offset - Reverse Arc!\n"
            "(7) - Start Code(%) is Not Found !\n(7) - Arbor interfered.\n",
            lf_text(read_file(dir_log + "paldex.log")));  // the log is a text file
  run_report_error(nullptr, 1, "prog.nc", 2);  // no log open: nothing, no crash
}

// A compensation alarm does not end the run: a run that logs its errors writes one line per
// alarm, "(<line>) - " and the alarm, where its other findings go; a run in a window writes none
// and shows no box (it stops at the block with CHECK RADIUS OFFSET STOP).
TEST_F(RunTest, CompensationAlarmsOfALoggedRunAreLinesOfTheLog) {
  g_nc_report_link.tell_finding = run_tell_finding;
  const std::string slot =
      "G90 G17 G00 X-20. Y-20. Z5.\nG41 D01 G01 Z-1. F1000.\nX0. Y0.\nX50.\nY30.\nX34.\nY40.\nX30.\n"
      "Y30.\nX0.\nY0.\nG40 X-20. Y-20.\nM30\n";
  const std::string& log_dir = dir;  // the fixture's folder (a new scratch_dir() would empty it)
  app_set_log_dir(log_dir.c_str());
  // Once without blocks read ahead and once with 20: both must find the same two alarms.
  for (const char* pre_read : {"PRE READ 0\n", "PRE READ 20\n"}) {
    SCOPED_TRACE(pre_read);
    ASSERT_TRUE(write_file(dir + "run.CTL", std::string(RUN_CONTROLLER) + "DECIMAL POINT=YES\nD01=5.0\n" +
                                                "CHECK RADIUS OFFSET = STOP+LIST\n" + pre_read));
    ASSERT_TRUE(load_nc_controller(dir + "run.CTL"));
    program(slot);
    app_os_remove_file((log_dir + "paldex.log").c_str());
    gui_double_reset();
    g_run_batch.run_digit = 6;  // -X6: the run logs its errors
    run(RUN_COMMAND_RESULT, false);
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    EXPECT_FALSE(g_run.resume);  // never paused
    EXPECT_EQ(0, g_run.error_code);
    // The log must be closed before the test reads it, and before it is removed for the second
    // run.
    app_close_log();
    std::string log = lf_text(read_file(log_dir + "paldex.log"));
    EXPECT_NE(std::string::npos, log.find("\n(8) - INTERFERENCE IN RADIUS(5.000) OFFSET: X30.\n"
                                          "(9) - INTERFERENCE IN RADIUS(5.000) OFFSET: Y30.\n")) << log;
    // Two in total, so an alarm is not written again when its block is carried out after being
    // read ahead.
    EXPECT_EQ(2u, count_of(log, "INTERFERENCE")) << log;
    EXPECT_TRUE(g_gui_double.boxes.empty());
    // In a window: the run stops at the alarms, and nothing goes to a log or a box. It cuts a
    // fresh block (on the slot cut above it would cut nothing, which its log would say).
    make_block(201, 201, 0.5, 0.0);
    app_os_remove_file((log_dir + "paldex.log").c_str());
    gui_double_reset();
    EXPECT_GT(run(RUN_COMMAND_RESULT), 0);
    EXPECT_EQ("", read_file(log_dir + "paldex.log"));
    EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
  }
  // The log folder and the report link are globals that outlive the test, so both are put back.
  app_set_log_dir("");
  g_nc_report_link = NcReportLink{};
  app_os_remove_file("alarm.txt");
}

// When the tool changes: with ATC_DIRECT at the T word, with ATC_WAIT at M06, the T word just
// preparing it. With ATC_WAIT2, "T5 M06" brings in the T3 prepared earlier and prepares 5 for the
// next change.
TEST_F(RunTest, ToolChangesByChangerType) {
  struct Case {
    int atc;
    const char* nc;
    int current, prepared;
  } cases[] = {
      {ATC_DIRECT, "T3\nM30\n", 3, 3},
      {ATC_WAIT, "T3\nM30\n", 1, 3},
      {ATC_WAIT, "T3\nM06\nM30\n", 3, 3},
      {ATC_WAIT2, "T3\nT5 M06\nM30\n", 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nc);
    g_machine.atc_type = c.atc;
    use_tool(1);
    program(c.nc);
    run(RUN_COMMAND_RESULT);
    EXPECT_EQ(c.current, g_current_tool);
    EXPECT_EQ(c.prepared, g_shown_tool);
    // The active tool's data must follow the number, or the run would cut with the shape of the
    // tool before.
    EXPECT_EQ(c.current, g_active_tool.number);
  }
}

// Three refusals: a missing program, a move pitch of 0 and a move of too many steps. Each gives
// one box and returns to idle, and a run after a refusal must work as usual.
TEST_F(RunTest, RunStartFailuresAreReportedNotCrashed) {
  snprintf(g_nc_path, sizeof g_nc_path, "%s", (dir + "missing.nc").c_str());
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  ASSERT_EQ(1u, g_gui_double.boxes.size());
  EXPECT_EQ("The NC data does not exist.", g_gui_double.boxes[0].caption);
  // The refusal leaves nothing behind: no started cutting pool and no open program file.
  EXPECT_EQ(0, g_cut_pool.started);
  EXPECT_EQ(nullptr, g_nc_file);
  // The next run has its own outcome.
  program("G90 G01 X60. Y50. Z-1. F100.\nM30\n");
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_FLOAT_EQ(-1.0f, height_at(60.0, 50.0));

  gui_double_reset();
  gui_double_install_run_hooks();
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  program("G90 G01 X60. Y50. Z-1. F100.\nM30\n");
  g_work.move_pitch = 0.0;
  // Cleared first, so that the 1 read below was set by this run.
  g_run_batch.not_done = 0;
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  ASSERT_EQ(1u, g_gui_double.boxes.size());
  EXPECT_EQ("The move pitch must be above 0.", g_gui_double.boxes[0].caption);
  EXPECT_DOUBLE_EQ(0.0, removed_volume());
  EXPECT_EQ(1, g_run_batch.not_done);  // a batch saves no uncut block as this run's result
  g_run_batch.not_done = 0;

  gui_double_reset();
  gui_double_install_run_hooks();
  // From Z-1 to Z-900000 at 0.0001 mm a step is about 9 * 10^9 steps, more than a 32-bit int can
  // count.
  g_work.move_pitch = 1e-4;
  program("G90 G01 X50. Y50. Z-1. F100.\nG01 Z-900000. F100.\nM30\n");
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  ASSERT_EQ(1u, g_gui_double.boxes.size());
  EXPECT_EQ("Too many interpolation steps in one move.", g_gui_double.boxes[0].caption);
}

// Without a grid the run returns silently: not just no box, but no recorded GUI call at all.
TEST_F(RunTest, NoWorkModelMeansNoRun) {
  work_free_grid();
  program("G90 G01 X60. Y50. Z-1. F100.\nM30\n");
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_TRUE(g_gui_double.calls.empty());
  EXPECT_TRUE(g_gui_double.boxes.empty());
}

namespace {

// What one step found and the modal state it ran in. In the cases kind 0 is a rapid and 1 a feed
// move; spindle is 1 clockwise, -1 counter-clockwise and 0 stopped. Initialisers may stop early,
// the remaining members then being 0.
struct StepFacts {
  int arbor, taper, attachment, length, chip, cut, contact;
  int kind;
  double feed;
  int spindle;
  double speed;
};

// Starts from an empty result, so that no finding of the previous case survives in a member not
// listed here.
void set_step(const StepFacts& f) {
  g_cut_result = CutStepResult();
  g_cut_result.hit_arbor = f.arbor, g_cut_result.hit_taper = f.taper;
  g_cut_result.hit_attachment = f.attachment, g_cut_result.over_length = f.length;
  g_cut_result.over_chip = f.chip, g_cut_result.cut = f.cut, g_cut_result.contact = f.contact;
  g_nc_move.kind = f.kind;
  g_nc_move.feed = f.feed;
  g_nc_modal.spindle = f.spindle;
  g_nc_modal.spindle_speed = f.speed;
}

// One digit per kind in index order, so that a failed comparison shows at once which kinds differ.
std::string kinds_text(void) {
  std::string s;
  for (int i = 0; i < INTERFERENCE_KIND_COUNT; i++) s += g_interference.kinds[i] ? '1' : '0';
  return s;
}

}  // namespace

TEST_F(RunTest, PauseSetFindingsAreRecordedByKind) {
  // Above this feed a cutting G01 counts as a rapid: the "too fast" case feeds at 6000 against
  // 5000.
  g_run_settings.rapid_feed_limit = 5000.0;
  g_checks.range_given = 1;
  g_checks.spindle_min = 1000.0, g_checks.spindle_max = 8000.0;
  struct Case {
    const char* name;
    int rapid, arbor, length, spindle;
    StepFacts step;
    // 0: the finding was recorded and the run may go on after the pause. 1: the run has to end,
    // either because nothing was recorded or because a stop-set check was hit as well; the last
    // case records its arbor hit and still returns 1.
    int ends;          // run_record_pause_interference
    const char* kinds; // bytes in InterferenceKind order
  } cases[] = {
      // taper, attachment and arbor: one of the three, the taper first
      {"taper over arbor", 0, ARBOR_CHECK_PAUSE, 0, 0, {1, 1, 0, 0, 0, 1, 0, 1, 100, 1, 3000}, 0, "0000100000"},
      {"attachment", 0, ARBOR_CHECK_PAUSE, 0, 0, {1, 0, 1, 0, 0, 1, 0, 1, 100, 1, 3000}, 0, "0000001000"},
      {"rapid and length", RAPID_CHECK_PAUSE, 0, LIMIT_CHECK_PAUSE, 0, {0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 3000}, 0,
       "1010000000"},
      {"too fast", RAPID_CHECK_PAUSE, 0, 0, 0, {0, 0, 0, 0, 0, 1, 0, 1, 6000, 1, 3000}, 0, "0000010000"},
      {"low spindle", 0, 0, 0, SPINDLE_CHECK_PAUSE, {0, 0, 0, 0, 0, 1, 0, 1, 100, 1, 500}, 0, "0000000010"},
      {"over spindle", 0, 0, 0, SPINDLE_CHECK_PAUSE, {0, 0, 0, 0, 0, 1, 0, 1, 100, 1, 9000}, 0, "0000000001"},
      {"counter-clockwise is never compared", 0, 0, 0, SPINDLE_CHECK_PAUSE, {0, 0, 0, 0, 0, 1, 0, 1, 100, -1, 9000},
       1, "0000000000"},
      {"stopped spindle", 0, 0, 0, SPINDLE_CHECK_PAUSE, {0, 0, 0, 0, 0, 1, 0, 1, 100, 0, 0}, 0, "0000000100"},
      {"stop-set beside pause-set", RAPID_CHECK_STOP, ARBOR_CHECK_PAUSE, 0, 0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 3000},
       1, "0100000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_checks.rapid_mode = c.rapid, g_checks.arbor_mode = c.arbor, g_checks.length_mode = c.length;
    g_checks.spindle_mode = c.spindle, g_checks.tip_width_mode = 0;
    // The modes are written directly, without set_checks, so any_pause has to be set here.
    g_checks.any_pause = 1;
    // Kinds add up until they are reset; without this a case would also show those of the cases
    // before it.
    run_reset_interference();
    set_step(c.step);
    EXPECT_EQ(c.ends, run_record_pause_interference());
    EXPECT_EQ(c.kinds, kinds_text());
  }
  // Every check set to stop: the first alarm step ends the run, nothing is recorded.
  set_checks(RAPID_CHECK_STOP, ARBOR_CHECK_STOP, LIMIT_CHECK_STOP, LIMIT_CHECK_STOP, SPINDLE_CHECK_STOP);
  run_reset_interference();
  set_step({1, 0, 0, 0, 0, 1, 0, 1, 100, 1, 3000});
  EXPECT_EQ(1, run_step_alarm());
  EXPECT_EQ(1, run_has_stop_interference());
  EXPECT_EQ(1, run_record_pause_interference());
  EXPECT_EQ(INTERFERENCE_NONE, g_interference.state);
  // A rapid that cuts in the optimised-output run while the contact state is above 0 is no alarm.
  set_checks(RAPID_CHECK_PAUSE, 0, 0, 0, 0);
  g_run.optimise_output = 1;
  set_step({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 3000});
  EXPECT_EQ(0, run_step_alarm());
  g_run.optimise_output = 0;
  // The same step with the optimised output off is an alarm, which shows that the 0 above came
  // from that mode and not from the step.
  EXPECT_EQ(1, run_step_alarm());
}

namespace {

// A step function receives just the request, so the test hands its flags over through this global.
StepFacts g_stub_flags;

// An engine whose every step reports the flags the test chose.
CutResultCode flag_step(const CutStepRequest* request) {
  g_cut_result = CutStepResult();
  g_cut_result.hit_arbor = g_stub_flags.arbor, g_cut_result.hit_taper = g_stub_flags.taper;
  g_cut_result.hit_attachment = g_stub_flags.attachment, g_cut_result.over_length = g_stub_flags.length;
  g_cut_result.over_chip = g_stub_flags.chip, g_cut_result.cut = g_stub_flags.cut;
  // The stub touches no heights and gives no direction; CUT_DONE tells the run that the step
  // itself succeeded, so the end can come from the flags alone.
  g_cut_result.direction = CUT_NO_DIRECTION;
  return CUT_DONE;
}

}  // namespace

// One step can hit several things, but a run ends with one code. Taper and attachment go before
// the arbor: with arbor and taper both hit the code is 5, not 2. The two spindle range cases share
// code 10 and differ in the caption.
TEST_F(RunTest, EndOfRunDecidesTheCodeByTheOrderedRules) {
  struct Case {
    const char* name;
    int arbor, spindle;
    StepFacts flags;
    const char* spindle_words;
    int code;
    const char* caption;
  } cases[] = {
      {"taper before arbor", ARBOR_CHECK_STOP, 0, {1, 1, 0, 0, 0, 1}, "S3000 M03", 5, "Tool side (*tapa*) interfered."},
      {"attachment before arbor", ARBOR_CHECK_STOP, 0, {1, 0, 1, 0, 0, 1}, "S3000 M03", 8, "Attachment interfered"},
      {"spindle stopped", 0, SPINDLE_CHECK_STOP, {0, 0, 0, 0, 0, 1}, "M05", 9, "Spindle Stop"},
      {"below the range", 0, SPINDLE_CHECK_STOP, {0, 0, 0, 0, 0, 1}, "S500 M03", 10, "Low Spindle Speed"},
      {"above the range", 0, SPINDLE_CHECK_STOP, {0, 0, 0, 0, 0, 1}, "S9000 M03", 10, "Over Spindle Speed"},
  };
  g_run_step_function = flag_step;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gui_double_reset();
    gui_double_install_run_hooks();
    set_checks(0, c.arbor, 0, 0, c.spindle);
    // Set after set_checks, which leaves the range as it was.
    g_checks.range_given = 1, g_checks.spindle_min = 1000.0, g_checks.spindle_max = 8000.0;
    g_stub_flags = c.flags;
    // The spindle state comes from the program's own words here, so reading S, M03 and M05 is
    // tested along with the rule.
    program(std::string("G90 ") + c.spindle_words + "\nG01 X60. Y50. Z-1. F100.\nM30\n");
    run(RUN_COMMAND_REAL);
    EXPECT_EQ(c.code, g_run.error_code);
    ASSERT_EQ(1u, g_gui_double.boxes.size());
    EXPECT_EQ(c.caption, g_gui_double.boxes[0].caption);
    EXPECT_EQ(1, g_run.steps);  // the run ended at the first step
  }
  // The step function is a global pointer; left on the stub, later runs would cut nothing.
  g_run_step_function = cut_step;
}
