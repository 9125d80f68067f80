// The batch driver: the commands it sends for each kind of command line, in order, with their
// lParams, and how an unattended batch ends on each failure (exit code, log, nothing saved after
// a run that stopped part-way).
//
// The window side is a recording of the commands sent; its run commands behave as the runs do
// towards the driver (they reset the run digit, and end, pause, abort or fail as the case says).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "definitions/def_files.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "shell/batch.h"
#include "shell/command_line.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "support/scratch.h"

namespace {

// How the recorded window answers.
struct Answers {
  int load_ok = 1, save_ok = 1, nc_error = 0;
  int load_found = 1;  // 0: the model file was missing (the load command logged that itself)
  int run_refused = 0, run_error = 0, run_pauses = 0, run_aborts = 0;
  int run_not_started = 0;  // accepted, but the run never began (no plug-in in the slot)
  int run_declined = 0;     // began, then refused at its start or declined by its plug-in
  int run_own_error = 0;    // its plug-in reported an error of its own
  int refuse = 0;  // this command id is refused
  int nc_vanishes = 0;  // the NC file is deleted while the program is being selected
  int output_fails = 0;  // this command id writes an output that cannot be put in place
  int output_refused = 0;  // and then answers refused, as a command whose file failed may
  int run_changes_program = 0;  // the run finds its program changed at its end
  int report_nc_error = 0;      // the report command's check pass meets this NC error
};

std::string g_failing_output;  // a target no output can be made for

Answers g_answers;
std::vector<std::string> g_sent;
int g_load_done, g_save_done;
std::string g_save_path, g_model_path, g_nc_handed;

bool is_run(int id) {
  return (id >= 32774 && id <= 32776) || id == 32831 || id == 32881 || id == 32882 || (id >= 32941 && id <= 32943);
}

int record_command(int id, intptr_t lparam) {
  g_sent.push_back(std::to_string(id) + ":" + std::to_string((long)lparam));
  if (id == g_answers.refuse) return 0;
  if (id == g_answers.output_fails) {
    AppOutputFile o;
    EXPECT_EQ(app_begin_output_logged(&o, g_failing_output.c_str(), APP_OUTPUT_REPLACE, 0, nullptr, 0), nullptr);
    if (g_answers.output_refused) return 0;
  }
  if (id == BATCH_CMD_LOAD_WORK) g_load_done = g_answers.load_ok;
  if (id == BATCH_CMD_SAVE_WORK) g_save_done = g_answers.save_ok;
  if (id == BATCH_CMD_SELECT_NC) g_nc_modal.error = g_answers.nc_error;
  if (id == BATCH_CMD_WRITE_REPORT && g_answers.report_nc_error) g_nc_modal.error = g_answers.report_nc_error;
  if (id == BATCH_CMD_SELECT_NC && g_answers.nc_vanishes) remove(g_nc_handed.c_str());
  if (is_run(id)) {
    if (g_answers.run_refused) return 0;
    if (g_answers.run_not_started) return 1;
    g_run_batch.run_digit = -1;  // as every run does at its start
    g_run_batch.not_done = g_answers.run_declined;
    g_run_batch.own_error = g_answers.run_own_error;
    g_run_batch.program_changed = g_answers.run_changes_program;
    g_run.error_code = g_answers.run_error;
    if (g_answers.run_aborts) g_exit_code = -1;
    if (g_answers.run_pauses) g_run.resume = 1;
  }
  return 1;
}

void record_paint(void) { g_sent.push_back("paint"); }
void record_destroy(void) { g_sent.push_back("destroy"); }
void hand_over_model(const char* path, int swing, int reverse) { g_model_path = path; }
void hand_over_nc(const char* path) { g_nc_handed = path; }
void set_save_path(const char* path) { g_save_path = path; }
int load_done(void) { return g_load_done; }
int load_found(void) { return g_answers.load_found; }
int save_done(void) { return g_save_done; }

std::string joined(void) {
  std::string s;
  for (const std::string& c : g_sent) s += (s.empty() ? "" : " ") + c;
  return s;
}

class BatchDriver : public ::testing::Test {
 protected:
  std::string dir_;
  void SetUp() override {
    dir_ = scratch_dir();
    g_failing_output = dir_ + "no/such/folder/OPTNC.NC";
    ASSERT_TRUE(write_file(dir_ + "prog.nc", "%\nG00 X0 Y0\nM30\n%\n"));
    app_set_log_dir(dir_.c_str());
    english_ = g_english_ui;
    g_english_ui = 1;
    g_batch_window = {record_command, record_paint, record_destroy, hand_over_model, hand_over_nc,
                      set_save_path,  load_done,    save_done,      load_found};
    reset_run_state();
    for (DefinitionFileState& d : g_def_files) d.load_state = DEF_FILE_LOADED;
  }
  void TearDown() override {
    app_close_log();
    g_batch_window = {};
    for (DefinitionFileState& d : g_def_files) d = DefinitionFileState();
    app_reset_command_line();
    reset_run_state();
    app_set_log_dir("");
    g_english_ui = english_;
  }
  int english_ = 0;
  void reset_run_state(void) {
    g_answers = Answers{};
    g_sent.clear();
    g_load_done = g_save_done = 0;
    g_save_path.clear(), g_model_path.clear(), g_nc_handed.clear();
    g_batch_exit_code = 0;
    g_nc_modal.error = 0;
    g_run.error_code = 0;
    g_run.resume = 0;
    g_run_batch.run_digit = -1;
    g_exit_code = 0;
    g_run_batch.not_done = g_run_batch.own_error = g_run_batch.program_changed = 0;
    app_log_reset_write_failed();
  }
  // Parses the command line ("$/" the scratch folder) and runs the driver; the commands sent.
  std::string drive(const char* line) {
    std::string s = line;
    for (size_t at; (at = s.find("$/")) != std::string::npos;) s.replace(at, 2, dir_);
    app_parse_command_line(s.c_str());
    snprintf(g_paths.startup_model_path, sizeof g_paths.startup_model_path, "%s", g_model_file);
    app_run_batch();
    return joined();
  }
  std::string log(void) { return read_file(dir_ + "paldex.log"); }
};

struct Sequence {
  const char* line;
  const char* sent;  // "id:lParam" of every command, "paint", "destroy"
  int exit_code;
};

TEST_F(BatchDriver, SendsEachRequestAsItsCommands) {
  const Sequence rows[] = {
      // Work operations: load, paint, the first operation only, save, end; the NC program never runs.
      {"-D in.dmf -XON2 1.5 -O out.dmf", "32784:0 paint 32788:2 32786:1 destroy", 0},
      {"-D in.dmf -XR3 -XPP -O out.dmf", "32784:0 paint 32826:3 32786:1 destroy", 0},
      {"-D in.dmf -XPC -O out.stl,b", "32784:0 paint 32790:0 32786:3 destroy", 0},
      {"-D in.dmf -XPAC -O out.dmf", "32784:0 paint 32820:8 32786:1 destroy", 0},
      {"-D in.dmf -XAL low.dmf -O out.dmf", "32784:0 paint 32895:-1 32786:1 destroy", 0},
      {"-D in.dmf -XMO(1,2,3) -O out.dmf", "32784:0 paint 32827:2 32786:1 destroy", 0},
      {"-D in.dmf -K base.dmf -XD0.1H -O out.dmf", "32784:0 paint 32893:0 32786:1 destroy", 0},
      {"-D in.dmf -XON2 1.5 -O out.dmf $/prog.nc", "32784:0 paint 32788:2 32786:1 destroy", 0},
      // Runs.
      {"-X6s2 $/prog.nc", "32771:0 32942:0 destroy", 0},
      {"-X4f $/prog.nc -VA", "32771:0 32882:0 32773:0", 0},
      {"-X4fn $/prog.nc -VA", "32771:0 32882:0 32773:1", 0},
      {"-X1 $/prog.nc", "32771:0", 0},
      {"-X2 $/prog.nc", "32771:0 32774:0", 0},
      {"-X3 $/prog.nc", "32771:0 32775:0", 0},
      {"-X3f $/prog.nc", "32771:0 32881:0", 0},
      {"-X4 $/prog.nc", "32771:0 32776:0", 0},
      {"-X4s3 $/prog.nc", "32771:0 32943:0", 0},
      {"-X5 $/prog.nc", "32771:0 32776:0 destroy", 0},
      {"-X5f $/prog.nc", "32771:0 32882:0 destroy", 0},
      {"-X7 $/prog.nc", "32771:0 32831:0 destroy", 0},
      {"-X6 -D in.dmf -O out.stl $/prog.nc", "32784:0 32771:0 32776:0 32786:2 destroy", 0},
      {"-X6 -D in.dmf -O out.dmf -VA $/prog.nc", "32784:0 32771:0 32776:0 32773:1 32786:1 destroy", 0},
      // Reports: before the run, or alone.
      {"-V5 $/prog.nc", "32771:0 32773:1 destroy", 0},
      {"-V $/prog.nc", "32771:0 32773:0", 0},
      {"-V -X2 $/prog.nc", "32771:0 32773:0 32774:0", 0},
      {"-V5 -X5 $/prog.nc", "32771:0 32773:1 32776:0 destroy", 0},
      // A conversion: load, save, end.
      {"-D in.stl -O out.dmf", "32784:0 32786:1 destroy", 0},
      {"-D in.dmf -O out.wrl,z", "32784:0 32786:6 destroy", 0},
      // Only a model: loaded, and the window stays.
      {"-D in.dmf", "32784:0", 0},
  };
  for (const Sequence& r : rows) {
    reset_run_state();
    EXPECT_EQ(drive(r.line), r.sent) << r.line;
    EXPECT_EQ(g_batch_exit_code, r.exit_code) << r.line;
  }
}

TEST_F(BatchDriver, HandsOverTheNamedFiles) {
  drive("-X6 -D(10,10,5,0,0,0) -O out.stl,b2 $/prog.nc");
  EXPECT_EQ(g_model_path, "");  // a block: the load makes it from the block definition
  EXPECT_EQ(g_nc_handed, dir_ + "prog.nc");
  EXPECT_EQ(g_save_path, "out.stl");
  reset_run_state();
  drive("-D part.dmf -XR1 -O \"my out.dmf\"");
  EXPECT_EQ(g_model_path, "part.dmf");
  EXPECT_EQ(g_save_path, "my out.dmf");
}

TEST_F(BatchDriver, EndsAnUnattendedBatchOnEveryFailure) {
  struct Case {
    const char* line;
    void (*answer)(Answers*);
    const char* sent;
    int exit_code;
    const char* logged;  // a text the log must hold ("" none)
  };
  const Case cases[] = {
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->load_ok = 0; }, "32784:0 destroy", BATCH_EXIT_MODEL,
       "in.dmf - The work could not be loaded."},
      // Missing: the load command has logged it; the driver only ends the batch with its code.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->load_ok = 0, a->load_found = 0; }, "32784:0 destroy",
       BATCH_EXIT_MODEL, ""},
      {"-D in.dmf -XR2 -O out.dmf", [](Answers* a) { a->load_ok = 0; }, "32784:0 destroy", BATCH_EXIT_MODEL, ""},
      {"-D in.stl -O out.dmf", [](Answers* a) { a->load_ok = 0; }, "32784:0 destroy", BATCH_EXIT_MODEL, ""},
      // A block too large for memory (its line logged by the load): the job ends there, with no
      // line of a run that had nothing to cut.
      {"-X6 -D(10,10,5,0,0,0) -O out.dmf $/prog.nc", [](Answers* a) { a->load_ok = 0; }, "32784:0 destroy",
       BATCH_EXIT_MODEL, "(block) - The work could not be loaded."},
      // The program was rewritten under its run: its cut is no program's.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_changes_program = 1; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_NC_CHANGED, "exit code 13; nothing was saved"},
      // The report's check pass found an error: exit 4 and a line naming the program.
      {"-V6 $/prog.nc", [](Answers* a) { a->report_nc_error = 4; }, "32771:0 32773:1 destroy", BATCH_EXIT_NC_ERROR,
       "$/prog.nc - The NC data holds an error; the cutting report was not written."},
      // The NC check found an error: unattended, the program ends instead of staying open.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->nc_error = 4; }, "32784:0 32771:0 destroy",
       BATCH_EXIT_NC_ERROR, "holds an error"},
      // The missing file is named, as the NC selection names it.
      {"-X6 $/missing.nc", [](Answers*) {}, "destroy", BATCH_EXIT_NC_MISSING, "$/missing.nc - The NC data does not exist."},
      // The missing NC word grows into the -O model name: a batch with no program left still ends.
      {"-X6 -D in.dmf $/missing.nc -O n.dmf", [](Answers*) {}, "32784:0 destroy", BATCH_EXIT_NC_MISSING,
       "$/missing.nc - The NC data does not exist."},
      // The file was there for the command line and is gone when the run is to start.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->nc_vanishes = 1; }, "32784:0 32771:0 destroy",
       BATCH_EXIT_NC_MISSING, "$/prog.nc - The NC data does not exist."},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_error = RUN_ERROR_NO_NC_FILE; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_NC_MISSING, "exit code 3; nothing was saved"},
      // A difference without a base model of its own (no -K, or -K naming the work) would only
      // clear every mark: refused before anything is loaded.
      {"-D in.dmf -XD0.1H -O out.dmf", [](Answers*) {}, "destroy", BATCH_EXIT_REFUSED,
       "a difference (-XD) needs a base model (-K) other than the work"},
      {"-D in.dmf -K IN.DMF -XD+0.5HP -O out.dmf", [](Answers*) {}, "destroy", BATCH_EXIT_REFUSED,
       "needs a base model (-K) other than the work"},
      // The base model named by -K cannot be read: the difference is not saved as if made.
      {"-D in.dmf -K base.dmf -XD+0.5HP -O out.dmf", [](Answers* a) { a->refuse = BATCH_CMD_DIFFERENCE_PAINT; },
       "32784:0 paint 32893:0 destroy", BATCH_EXIT_MODEL, "base.dmf - the base model could not be read"},
      // A run that ended on an error: the exit says so, and the model it left is not saved over
      // the -O file.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_error = RUN_ERROR_ARBOR; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_RUN, "out.dmf - the batch ends with exit code 6; nothing was saved."},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_error = RUN_ERROR_NC_BASE + 3; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_NC_ERROR, "exit code 4; nothing was saved"},
      {"-X7 $/prog.nc", [](Answers* a) { a->run_error = RUN_ERROR_NC_BASE + 4; }, "32771:0 32831:0 destroy",
       BATCH_EXIT_NC_ERROR, ""},
      // A run that stopped part-way is abandoned and its half-cut model is not saved.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_pauses = 1; }, "32784:0 32771:0 32776:0 destroy",
       BATCH_EXIT_RUN_PAUSED, "abandoned"},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_aborts = 1; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_ABORTED, "exit code -1; nothing was saved"},
      {"-X6f $/prog.nc", [](Answers* a) { a->run_refused = 1; }, "32771:0 32882:0 destroy", BATCH_EXIT_REFUSED,
       "32882 is not available"},
      // A run that never ran the program leaves no result: the block is not saved as if cut.
      {"-X6s -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_not_started = 1; },
       "32784:0 32771:0 32941:0 destroy", BATCH_EXIT_REFUSED, "32941 is not available"},
      {"-X6s2 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_declined = 1; },
       "32784:0 32771:0 32942:0 destroy", BATCH_EXIT_REFUSED, "did not run the NC data"},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_declined = 1; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_REFUSED, "nothing was saved"},
      // The plug-in's own error: the exit says it failed, and nothing is saved.
      {"-X6s -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->run_own_error = 1; },
       "32784:0 32771:0 32941:0 destroy", BATCH_EXIT_RUN, "nothing was saved"},
      // A word of the command line was refused: whatever the batch made of the rest is no result.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc $/*.nc", [](Answers*) {}, "32784:0 32771:0 32776:0 destroy",
       BATCH_EXIT_COMMAND_LINE, "exit code 9; nothing was saved"},
      {"-D in.dmf -XR1 -O out.dmf $/*.nc", [](Answers*) {}, "32784:0 paint 32826:1 destroy", BATCH_EXIT_COMMAND_LINE,
       "nothing was saved"},
      {"-D in.dmf -O out.dmf $/*.nc", [](Answers*) {}, "32784:0 destroy", BATCH_EXIT_COMMAND_LINE, "nothing was saved"},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->save_ok = 0; },
       "32784:0 32771:0 32776:0 32786:1 destroy", BATCH_EXIT_SAVE, "could not be written"},
      // An operation that is not available: nothing is saved, as if it had been done.
      {"-D in.dmf -XOZ 1 -O out.dmf", [](Answers* a) { a->refuse = BATCH_CMD_OFFSET_WORK; },
       "32784:0 paint 32788:11 destroy", BATCH_EXIT_REFUSED, "not available"},
      {"-V5 $/prog.nc", [](Answers* a) { a->refuse = BATCH_CMD_WRITE_REPORT; }, "32771:0 32773:1 destroy",
       BATCH_EXIT_REFUSED, "report"},
      {"-X7", [](Answers*) {}, "destroy", BATCH_EXIT_COMMAND_LINE, "nothing"},
      // An output the run or the report was to write could not be put in place: the job goes on
      // to its end, the exit code says it, the log names the file, and the model is not saved.
      {"-X7 $/prog.nc", [](Answers* a) { a->output_fails = BATCH_CMD_RUN_OPTIMISED; }, "32771:0 32831:0 destroy",
       BATCH_EXIT_OUTPUT, "no/such/folder/OPTNC.NC could not be written (the folder does not exist)"},
      {"-X6 -D in.dmf -O out.dmf $/prog.nc", [](Answers* a) { a->output_fails = BATCH_CMD_RUN_RESULT; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_OUTPUT, "exit code 12; nothing was saved"},
      {"-X6 -D in.dmf -O out.dmf -VA $/prog.nc", [](Answers* a) { a->output_fails = BATCH_CMD_WRITE_REPORT; },
       "32784:0 32771:0 32776:0 32773:1 destroy", BATCH_EXIT_OUTPUT, "could not be written"},
      {"-V5 $/prog.nc", [](Answers* a) { a->output_fails = BATCH_CMD_WRITE_REPORT; }, "32771:0 32773:1 destroy",
       BATCH_EXIT_OUTPUT, "could not be written"},
      // The report command that failed for its file is no refused command.
      {"-V5 $/prog.nc", [](Answers* a) { a->output_fails = BATCH_CMD_WRITE_REPORT, a->output_refused = 1; },
       "32771:0 32773:1 destroy", BATCH_EXIT_OUTPUT, "could not be written"},
      // The first failure chooses the exit code.
      {"-X6 -D in.dmf -O out.dmf $/prog.nc",
       [](Answers* a) { a->output_fails = BATCH_CMD_RUN_RESULT, a->run_error = RUN_ERROR_ARBOR; },
       "32784:0 32771:0 32776:0 destroy", BATCH_EXIT_RUN, "exit code 6; nothing was saved"},
      {"-X6 $/*.nc", [](Answers*) {}, "destroy", BATCH_EXIT_COMMAND_LINE, "wildcard"},
  };
  for (const Case& c : cases) {
    reset_run_state();
    remove((dir_ + "paldex.log").c_str());
    ASSERT_TRUE(write_file(dir_ + "prog.nc", "%\nG00 X0 Y0\nM30\n%\n"));
    c.answer(&g_answers);
    EXPECT_EQ(drive(c.line), c.sent) << c.line;
    EXPECT_EQ(g_batch_exit_code, c.exit_code) << c.line << " (case " << (&c - cases) << ")";
    EXPECT_EQ(g_run.resume, 0) << c.line;  // nothing is left paused
    // Nothing is saved after a failure, and the log names the -O file that was left alone.
    if (c.exit_code == BATCH_EXIT_SAVE) continue;
    EXPECT_EQ(joined().find("32786:"), std::string::npos) << c.line;
    if (g_output_file[0]) {
      std::string want = std::string(g_output_file) + " - the batch ends with exit code " +
                         std::to_string(c.exit_code) + "; nothing was saved.";
      EXPECT_NE(log().find(want), std::string::npos) << c.line << "\nlog: " << log();
    }
    if (c.logged[0]) {
      std::string text = log();
      for (char& ch : text) ch = (char)tolower((unsigned char)ch);
      std::string want = c.logged;
      for (size_t at; (at = want.find("$/")) != std::string::npos;) want.replace(at, 2, dir_);
      for (char& ch : want) ch = (char)tolower((unsigned char)ch);
      EXPECT_NE(text.find(want), std::string::npos) << c.line << " (case " << (&c - cases) << ")\nlog: " << log();
    }
  }
}

// A run whose log cannot be opened has failed: the batch ends with 10 and saves nothing.
TEST_F(BatchDriver, ARunWithoutItsLogSavesNothing) {
  remove((dir_ + "paldex.log").c_str());
  ASSERT_TRUE(app_os_make_dir((dir_ + "paldex.log").c_str()));  // no file can be made there
  EXPECT_EQ(drive("-X6 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 destroy");
  EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_LOG);
  reset_run_state();
  EXPECT_EQ(drive("-X4 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 32786:1");  // a person watches
  EXPECT_EQ(g_batch_exit_code, 0);
  remove((dir_ + "paldex.log").c_str());
}

// A run a person watches keeps its exit code 0 and saves its model after an output failed: the
// log line and the window tell the person.
TEST_F(BatchDriver, AFailedOutputOfAWatchedRunIsNoExitCode) {
  g_answers.output_fails = BATCH_CMD_RUN_RESULT;
  EXPECT_EQ(drive("-X4 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 32786:1");
  EXPECT_EQ(g_batch_exit_code, 0);
  EXPECT_NE(log().find("OPTNC.NC could not be written"), std::string::npos) << log();
  // A failure before this batch started is none of its own.
  reset_run_state();
  EXPECT_EQ(drive("-X6 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 32786:1 destroy");
  EXPECT_EQ(g_batch_exit_code, 0);
}

TEST_F(BatchDriver, AnUnattendedRunNeedsItsDefinitionFiles) {
  // Without its tool table, controller or machine a run cuts nothing; unattended it is not sent.
  for (int which : {DEF_FILE_TTL, DEF_FILE_CTL, DEF_FILE_MTL}) {
    reset_run_state();
    remove((dir_ + "paldex.log").c_str());
    for (DefinitionFileState& d : g_def_files) d.load_state = DEF_FILE_LOADED;
    g_def_files[which].load_state = which == DEF_FILE_CTL ? DEF_FILE_REPORTED : DEF_FILE_MISSING;
    snprintf(g_def_files[which].path, DEF_PATH_SIZE, "%sgone.def", dir_.c_str());
    EXPECT_EQ(drive("-X6 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 destroy") << which;
    EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_DEFINITIONS) << which;
    EXPECT_NE(log().find("gone.def - the definition file could not be read"), std::string::npos) << log();
    g_def_files[which].path[0] = 0;
  }
  // The arbor file is optional; and a run a person watches goes ahead (they saw the messages).
  reset_run_state();
  for (DefinitionFileState& d : g_def_files) d.load_state = DEF_FILE_LOADED;
  g_def_files[DEF_FILE_ATL].load_state = DEF_FILE_MISSING;
  EXPECT_EQ(drive("-X6 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 32786:1 destroy");
  EXPECT_EQ(g_batch_exit_code, 0);
  reset_run_state();
  g_def_files[DEF_FILE_TTL].load_state = DEF_FILE_MISSING;
  EXPECT_EQ(drive("-X4 $/prog.nc"), "32771:0 32776:0");
}

// A numeric value the program refuses ends an unattended batch before anything is done, with
// exit 9 and a log line naming the option; a person is told in a box and the window opens.
TEST_F(BatchDriver, RefusedValuesEndTheBatchNamingTheWord) {
  struct Refused {
    const char* before;  // the rest of the command line around the word
    const char* word;
    const char* after;
  };
  const char* run = "-X6 -D(100,100,30,0,0,0)";
  const char* run_tail = "$/prog.nc -O out.dmf";
  const Refused rows[] = {
      {run, "-P(-1,-1)", run_tail},      {run, "-P(0.5,-0.1)", run_tail},
      {run, "-P(20000,1)", run_tail},    {run, "-P(1e999,1)", run_tail},
      {run, "-P(1)", run_tail},          {run, "-S(1,2,1e10)", run_tail},
      {run, "-(10,20,99999999999,400)", run_tail},
      {run, "-F 99999999999", run_tail}, {run, "-G 99999999999", run_tail},
      {run, "-D(1e999,100,30,0,0,0)", run_tail},
      {run, "-DX(0,0,1e999) x.dmf", run_tail},
      {"-D in.dmf", "-XOZ 1e999", "-O out.dmf"},      {"-D in.dmf", "-XMS(1,2,1e999)", "-O out.dmf"},
      {"-D in.dmf", "-XOZ nan", "-O out.dmf"},        {"-D in.dmf", "-XON inf", "-O out.dmf"},
      {"-D in.dmf", "-XOZ 1e39", "-O out.dmf"},       {"-D in.dmf", "-XOZ 1.5x", "-O out.dmf"},
      {"-D in.dmf", "-XOZ", "-O out.dmf"},
      {"-D in.dmf", "-XMO(1,2)", "-O out.dmf"},       {"-D in.dmf", "-XD+0.5H9", "-O out.dmf"},
      {"-D in.dmf", "-XD+1e999H", "-O out.dmf"},      {"-D in.dmf", "-XD+0.5HP,1e999", "-O out.dmf"},
  };
  for (const Refused& r : rows) {
    reset_run_state();
    remove((dir_ + "paldex.log").c_str());
    std::string line = std::string(r.before) + " " + r.word + " " + r.after;
    EXPECT_EQ(drive(line.c_str()), "destroy") << line;
    EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_COMMAND_LINE) << line;
    std::string shown = std::string(r.word).substr(0, std::string(r.word).find(' '));
    EXPECT_NE(log().find("\"" + shown + "\" is refused"), std::string::npos) << line << "\nlog: " << log();
  }
  // Interactive: the box tells it, the model is still loaded.
  reset_run_state();
  EXPECT_EQ(drive("-P(-1,-1) -D in.dmf"), "32784:0");
  EXPECT_EQ(g_batch_exit_code, 0);
}

#ifndef _WIN32
// A batch that could not write its log ends with exit 10, whatever else went well, and saves
// nothing: the log failed before the save (a full log folder at the job's start).
TEST_F(BatchDriver, ALogThatCannotBeWrittenEndsWithTen) {
  remove((dir_ + "paldex.log").c_str());
  ASSERT_EQ(0, symlink("/dev/full", (dir_ + "paldex.log").c_str()));
  app_log_once("prog.nc\n");  // the line a run that logs its errors begins with
  EXPECT_EQ(drive("-X6 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32776:0 destroy");
  EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_LOG);
  EXPECT_EQ(g_output_format, 0);
  // A conversion saves nothing either once a line of its log was lost.
  reset_run_state();
  app_log_once("a line before the job\n");
  EXPECT_EQ(drive("-D in.dmf -O out.dmf"), "32784:0 destroy");
  EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_LOG);
  reset_run_state();
  g_answers.nc_error = 4;  // the first failure keeps its own code
  drive("-X6 -D in.dmf -O out.dmf $/prog.nc");
  EXPECT_EQ(g_batch_exit_code, BATCH_EXIT_NC_ERROR);
  remove((dir_ + "paldex.log").c_str());
}
#endif

TEST_F(BatchDriver, KeepsItsOwnCopyOfTheRunRequest) {
  // The run resets the command line's run digit; the driver still ends -X5 and closes the log
  // with its line feed.
  drive("-X5 $/prog.nc");
  EXPECT_EQ(joined(), "32771:0 32776:0 destroy");
  EXPECT_EQ(g_log_file, nullptr);
  std::string text = log();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(g_batch_exit_code, 0);
}

TEST_F(BatchDriver, InteractiveRequestsStayOpenAndLeaveAPausedRunPaused) {
  // -X5 without batch mode: an NC error stops before the run and the window stays.
  g_answers.nc_error = 4;
  EXPECT_EQ(drive("-X5 $/prog.nc"), "32771:0");
  EXPECT_EQ(g_batch_exit_code, 0);
  reset_run_state();
  g_answers.nc_error = 4;
  EXPECT_EQ(drive("-X4 $/prog.nc"), "32771:0 32776:0");  // -X4 still runs
  // A paused interactive run waits for its user; the model is not saved under it.
  reset_run_state();
  g_answers.run_pauses = 1;
  EXPECT_EQ(drive("-X2 -D in.dmf -O out.dmf $/prog.nc"), "32784:0 32771:0 32774:0");
  EXPECT_EQ(g_run.resume, 1);
  EXPECT_EQ(g_batch_exit_code, 0);
  g_run.resume = 0;
}

}  // namespace
