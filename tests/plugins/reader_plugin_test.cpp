// reader_plugin_test.cpp - NC programs read through a reader plug-in (the test reader takes a
// path file of "line kind x y z cx cy cz plane feed type" lines): its choice by suffix, the
// records as moves and tool changes, the passes that open and close it, and its records handed
// on to a simulator plug-in.
#include "plugin_support.h"
#include "runs/run_fixture.h"
#include "runs/run_high_speed.h"
#include "runs/run_plugin.h"
#include "shell/plugins.h"
#include "view/run_drawing.h"

namespace {

using Names = std::vector<std::string>;

class ReaderPlugin : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, "reader", "pdread"));
    ASSERT_TRUE(plugin_folder_add(&f_, "sim", "pdsim"));
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_EQ(g_plugins.reader_count, 1);
    plugin_calls_clear(f_);
  }
  void TearDown() override {
    nc_select_reader_plugin(-1);
    app_unload_plugins();
    plugin_folder_done(&f_);
    RunTest::TearDown();
  }
  void paths(const std::string& text) {
    program(text, "part.pth");
    nc_select_reader_plugin(nc_reader_for_path(g_nc_path));
    ASSERT_EQ(g_nc_reader_plugin_active, 1);
  }
  Names entries() {
    Names out;
    for (const std::string& l : plugin_calls(f_)) {
      size_t a = l.find(' ');
      size_t b = l.find(' ', a + 1);
      out.push_back(l.substr(0, b));
    }
    return out;
  }
  PluginFolder f_;
};

TEST_F(ReaderPlugin, TheReaderIsChosenByTheFileSuffix) {
  EXPECT_EQ(nc_reader_for_path("C:\\nc\\part.pth"), 0);
  EXPECT_EQ(nc_reader_for_path("C:\\nc\\PART.PTH"), 0);
  EXPECT_EQ(nc_reader_for_path("C:\\nc\\part.nc"), -1);
  EXPECT_EQ(nc_reader_for_path("C:\\nc.pth\\part"), -1);
  EXPECT_EQ(nc_reader_for_path("part.pthx"), -1);
  nc_select_reader_plugin(0);
  EXPECT_EQ(g_active_reader_plugin, 0);
  nc_select_reader_plugin(2);  // no library there
  EXPECT_EQ(g_active_reader_plugin, -1);
  EXPECT_EQ(g_nc_reader_plugin_active, 0);
}

TEST_F(ReaderPlugin, ARunCutsTheRecordsAndOpensAndClosesTheReader) {
  paths("1 0 20 50 5 0 0 0 17 0 0\n"
        "2 1 20 50 -1 0 0 0 17 300 0\n"
        "3 1 80 50 -1 0 0 0 17 300 1\n"
        "4 0 80 50 20 0 0 0 17 0 0\n");
  run();
  EXPECT_EQ(g_run.error_code, 0) << box_captions();
  EXPECT_FLOAT_EQ(height_at(50.0, 50.0), -1.0f);
  EXPECT_EQ(line_at(50.0, 50.0), 3);
  EXPECT_FLOAT_EQ(height_at(50.0, 70.0), 0.0f);
  Names e = entries();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e.front(), "pdread PDREADOPEN");
  EXPECT_EQ(e.back(), "pdread PDREADCLOSE");
  EXPECT_EQ(plugin_calls_of(f_, "PDREADPATH").size(), 5u);  // four records and the end
}

TEST_F(ReaderPlugin, ToolRecordsChangeTheToolAndValuesAreBounded) {
  paths("1 0 20 50 5 0 0 0 17 0 0\n"
        "2 1004 0 0 0 0 0 0 17 0 0\n"
        "3 1 20 50 -1 0 0 0 5 300 25\n");
  run();
  EXPECT_EQ(g_current_tool, 4);
  EXPECT_EQ(g_nc_plugin_record.path_type, 9);
  EXPECT_EQ(g_nc_plugin_record.plane, 17);
  EXPECT_EQ(g_active_tool.tool.kind, TOOL_KIND_BALL);
}

// Records whose kind is no move (77, -3) are passed over to the next record by every run: the
// machining run, the high-speed run and the plug-in run cut nothing along them and hand them to
// no simulator.
TEST_F(ReaderPlugin, RecordsOfKindsThatAreNoMoveAreNotCut) {
  const char* records =
      "1 0 20 50 5 0 0 0 17 0 0\n"
      "2 1 20 50 -1 0 0 0 17 300 0\n"
      "3 77 80 50 -1 0 0 0 17 300 0\n"
      "4 -3 80 20 -1 0 0 0 17 300 0\n"
      "5 1 80 10 -1 0 0 0 17 300 0\n"
      "6 0 80 10 20 0 0 0 17 0 0\n";
  for (int how = 0; how < 3; how++) {
    SCOPED_TRACE(how == 0 ? "machining run" : how == 1 ? "high-speed run" : "plug-in run");
    make_block(201, 201, 0.5, 0.0);
    set_start(20.0, 50.0, 20.0);
    paths(records);
    plugin_calls_clear(f_);
    if (how == 0) run();
    if (how == 1) run_high_speed_command(g_run_window.window, RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT);
    if (how == 2) run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR);
    EXPECT_EQ(g_run.error_code, 0) << box_captions();
    if (how < 2) {
      EXPECT_FLOAT_EQ(height_at(20.0, 50.0), -1.0f);  // the plunge
      EXPECT_FLOAT_EQ(height_at(50.0, 50.0), 0.0f);   // along record 3
      EXPECT_FLOAT_EQ(height_at(80.0, 35.0), 0.0f);   // along record 4
      EXPECT_FLOAT_EQ(height_at(80.0, 15.0), -1.0f);  // record 5, from where record 4 ends
    } else {
      Names lines;
      for (const std::string& c : plugin_calls_of(f_, "PDSIMCUTWORK")) lines.push_back(c.substr(19, c.find(' ', 19) - 19));
      EXPECT_EQ(lines, (Names{"1", "2", "5", "6"}));
    }
  }
}

TEST_F(ReaderPlugin, TheSimulatorGetsTheReadersRecordsAndArcs) {
  set_start(10.0, 20.0, 10.0);
  paths("1 0 10 20 0 0 0 0 17 0 0\n"
        "2 2 20 10 0 10 10 0 17 100 0\n");
  g_work.move_pitch = 1.0;
  run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR);
  Names cuts = plugin_calls_of(f_, "PDSIMCUTWORK");
  ASSERT_EQ(cuts.size(), 2u) << box_captions();
  // "line kind start end centre plane feed record"
  EXPECT_EQ(cuts[1].substr(0, 20), "pdsim PDSIMCUTWORK 2");
  EXPECT_NE(cuts[1].find(" 2 10.0000 20.0000 0.0000 20.0000 10.0000 0.0000 10.0000 10.0000 0.0000 17 100 rec2"),
            std::string::npos)
      << cuts[1];
  Names e = entries();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(Names(e.end() - 2, e.end()), (Names{"pdsim PDSIMEND", "pdread PDREADCLOSE"}));
}

TEST_F(ReaderPlugin, PathColoursGivePenSetsForTheDeclaredTypesOnly) {
  ASSERT_EQ(g_plugins.readers[0].path_types, 2);  // the test reader declares two colours
  EXPECT_EQ(view_reader_path_pens(0, 0), VIEW_PENS_READER);
  EXPECT_EQ(view_reader_path_pens(0, 1), VIEW_PENS_READER + 1);
  EXPECT_EQ(view_reader_path_pens(0, 2), -1);
  EXPECT_EQ(view_reader_path_pens(0, -1), -1);
  EXPECT_EQ(view_reader_path_pens(1, 0), -1) << "no second reader";
}

// NC search through the reader: the program read again from its start up to the record of the
// picked line, and the reader closed; during a pause the run's reader is put back where it was.
TEST_F(ReaderPlugin, NcSearchReadsTheProgramAgainUpToTheLine) {
  paths("10 0 20 50 5 0 0 0 17 0 0\n"
        "20 1 20 50 -1 0 0 0 17 300 0\n"
        "0 2 30 40 -1 25 45 0 17 200 0\n"
        "40 1 80 50 -1 0 0 0 17 300 0\n");
  plugin_calls_clear(f_);
  ASSERT_EQ(nc_plugin_search_line(g_nc_path, 20, 0), 1);
  EXPECT_EQ(g_nc_probe_move.kind, NC_LINEAR);
  EXPECT_EQ(g_nc_probe_move.line, 20);
  EXPECT_DOUBLE_EQ(g_nc_probe_move.end[2], -1.0);
  EXPECT_EQ(entries(), (Names{"pdread PDREADCLOSE", "pdread PDREADOPEN", "pdread PDREADPATH", "pdread PDREADPATH",
                              "pdread PDREADCLOSE"}));
  // A record without a number counts one on from the last: line 21.
  ASSERT_EQ(nc_plugin_search_line(g_nc_path, 21, 0), 1);
  EXPECT_EQ(g_nc_probe_move.kind, NC_ARC_CW);
  EXPECT_DOUBLE_EQ(g_nc_probe_move.end[0], 30.0);
  // Counted by records when the numbers run out first: the third record is line 3.
  ASSERT_EQ(nc_plugin_search_line(g_nc_path, 3, 0), 1);
  EXPECT_EQ(g_nc_probe_move.kind, NC_ARC_CW);
  // A line past the program's end: not found, the reader closed all the same.
  plugin_calls_clear(f_);
  EXPECT_EQ(nc_plugin_search_line(g_nc_path, 99, 0), 0);
  EXPECT_EQ(g_nc_probe_move.found, 0);
  EXPECT_EQ(plugin_calls_of(f_, "PDREADPATH").size(), 5u);  // four records and the end
  EXPECT_EQ(entries().back(), "pdread PDREADCLOSE");
  EXPECT_EQ(nc_plugin_search_line(g_nc_path, 0, 0), 0) << "line 0 is no line";
}

TEST_F(ReaderPlugin, NcSearchDuringAPauseLeavesTheRunWhereItStopped) {
  paths("10 0 20 50 5 0 0 0 17 0 0\n"
        "20 1 20 50 -1 0 0 0 17 300 0\n"
        "30 1 80 50 -1 0 0 0 17 300 0\n"
        "40 0 80 50 20 0 0 0 17 0 0\n");
  nc_plugin_start_pass();  // the run's pass: opened, two records read
  ASSERT_EQ(nc_plugin_read_path(), 1);
  ASSERT_EQ(nc_plugin_read_path(), 1);
  int main_line = g_nc_modal.main_line;
  ASSERT_EQ(g_nc_plugin_record.line, 20);
  ASSERT_EQ(nc_plugin_search_line(g_nc_path, 40, 1), 1);
  EXPECT_EQ(g_nc_probe_move.kind, NC_RAPID);
  EXPECT_DOUBLE_EQ(g_nc_probe_move.end[2], 20.0);
  // The run's record and counters are untouched, and its next record is the third.
  EXPECT_EQ(g_nc_plugin_record.line, 20);
  EXPECT_EQ(g_nc_modal.main_line, main_line);
  ASSERT_EQ(nc_plugin_read_path(), 1);
  EXPECT_EQ(g_nc_plugin_record.line, 30);
  ASSERT_EQ(nc_plugin_read_path(), 1);
  EXPECT_EQ(g_nc_plugin_record.line, 40);
  EXPECT_EQ(nc_plugin_read_path(), 0);
}


// A pass started while the reader is still open (the NC selection's requests, a run's pass)
// closes it first: over a selection and two runs every PDREADOPEN is followed by its
// PDREADCLOSE before the next one, and each run's records come from its own open.
TEST_F(ReaderPlugin, TheReaderIsOpenedAndClosedInPairsOverASelectionAndTwoRuns) {
  paths("1 0 20 50 5 0 0 0 17 0 0\n"
        "2 1 20 50 -1 0 0 0 17 300 0\n"
        "3 1 80 50 -1 0 0 0 17 300 0\n");
  nc_plugin_close();  // whatever an earlier test's pass left open
  plugin_calls_clear(f_);
  nc_plugin_start_pass();  // the selection's tool and start-point requests
  for (int k = 0; k < 2; k++) {
    run();
    EXPECT_EQ(g_run.error_code, 0) << box_captions();
  }
  run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR);
  Names pairs;
  for (const std::string& e : entries())
    if (e == "pdread PDREADOPEN" || e == "pdread PDREADCLOSE") pairs.push_back(e);
  EXPECT_EQ(pairs, (Names{"pdread PDREADOPEN", "pdread PDREADCLOSE", "pdread PDREADOPEN", "pdread PDREADCLOSE",
                          "pdread PDREADOPEN", "pdread PDREADCLOSE", "pdread PDREADOPEN", "pdread PDREADCLOSE"}));
  // Each run read the three records and the end from the start of the file.
  EXPECT_EQ(plugin_calls_of(f_, "PDREADPATH").size(), 12u);
  EXPECT_FLOAT_EQ(height_at(50.0, 50.0), -1.0f);
}

// A reader whose records never end: every run stops after the records its own block total
// stated (the file's three lines, or the total it answers), as failed, and says why; nothing
// beyond the bound is read. The machining run gives the start position back, the plug-in run
// counts as failed for a batch.
TEST_F(ReaderPlugin, AReaderThatGoesPastItsBlockTotalEndsTheRunAsFailed) {
  struct Case {
    const char* total;  // the reader's answer, null: its file's line count
    int bound;
    bool plugin_run;
  } cases[] = {{nullptr, 3, false}, {"7", 7, false}, {"7", 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound + (c.plugin_run ? 100 : 0));
    make_block(201, 201, 0.5, 10.0);
    set_start(20.0, 50.0, 20.0);
    plugin_answer(&f_, "pdread", "PDREADPATH_ENDLESS", "1");
    if (c.total) plugin_answer(&f_, "pdread", "PDREADTOTALBLOCK", c.total);
    else plugin_answer_clear(&f_, "pdread", "PDREADTOTALBLOCK");
    paths("1 0 20 50 5 0 0 0 17 0 0\n"
          "2 1 20 50 -1 0 0 0 17 300 0\n"
          "3 1 80 50 -1 0 0 0 17 300 0\n");
    plugin_calls_clear(f_);
    g_gui_double.boxes.clear();
    g_run_batch.own_error = 0;
    if (c.plugin_run) run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR);
    else run();
    EXPECT_EQ(g_run.mode, RUN_IDLE);
    EXPECT_EQ(g_run_batch.own_error, 1) << "a batch learns that the run failed";
    char want[96];
    snprintf(want, sizeof want, "The reader plug-in still had records after %d (its own block total)", c.bound);
    EXPECT_NE(box_captions().find(want), std::string::npos) << box_captions();
    // The endless records run to and fro along Y 10 at Z 9: with a bound of 7 four of them were
    // read and cut there, with 3 none; the last record taken is the bound's.
    if (c.plugin_run) {
      int last = 0;
      for (const std::string& cut : plugin_calls_of(f_, "PDSIMCUTWORK")) last = std::max(last, atoi(cut.c_str() + 19));
      EXPECT_EQ(last, c.bound);
    } else {
      EXPECT_FLOAT_EQ(height_at(50.0, 10.0), c.bound > 3 ? 9.0f : 10.0f);
      EXPECT_EQ(g_nc_modal.main_line, c.bound);
    }
    EXPECT_DOUBLE_EQ(g_nc_modal.current_position[2], 20.0) << "the start position given back";
  }
  plugin_answer_clear(&f_, "pdread", "PDREADPATH_ENDLESS");
  plugin_answer_clear(&f_, "pdread", "PDREADTOTALBLOCK");
}

// The abort key ends a run that reads through a reader with no end and no block total, the
// plug-in run as well as the machining run.
TEST_F(ReaderPlugin, TheAbortKeyEndsARunThroughAReaderThatNeverEnds) {
  plugin_answer(&f_, "pdread", "PDREADPATH_ENDLESS", "1");
  plugin_answer(&f_, "pdread", "PDREADTOTALBLOCK", "0");
  for (bool plugin_run : {false, true}) {
    SCOPED_TRACE(plugin_run);
    paths("1 0 20 50 5 0 0 0 17 0 0\n");
    gui_double_reset();
    gui_double_install_run_hooks();
    g_gui_double.key_down_after[27] = 200;  // Esc, held down from its 200th poll on
    plugin_calls_clear(f_);
    if (plugin_run) run_plugin_command(nullptr, PLUGIN_CMD_SIMULATOR);
    else run();
    EXPECT_EQ(g_run.mode, RUN_IDLE);
    EXPECT_FALSE(g_run.resume);
    EXPECT_EQ(g_gui_double.boxes.size(), 0u) << box_captions();
    // The run was going through the endless records (unrecorded reads) when the key came: it went
    // past the file's one line.
    if (plugin_run) {
      EXPECT_GT(plugin_calls_of(f_, "PDSIMCUTWORK").size(), 2u);
    } else {
      EXPECT_GT(g_nc_modal.main_line, 3);
    }
  }
  plugin_answer_clear(&f_, "pdread", "PDREADPATH_ENDLESS");
  plugin_answer_clear(&f_, "pdread", "PDREADTOTALBLOCK");
}

}  // namespace
