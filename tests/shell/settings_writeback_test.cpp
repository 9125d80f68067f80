// The write-back at exit as one replacement of the settings file: the user's bytes outside the
// keys written come back as they were, every failing step keeps the old file byte for byte and
// is logged and told, and copies ending together leave one copy's whole result.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/os.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"
#include "work/work_model.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// What every case changes after the start: the command panel on, and a taller block.
void change_settings(void) {
  g_settings.save.view_p = 1;
  g_work.block_max[2] = 40;
}

std::string save_in(const std::string& path, const std::string& text) {
  EXPECT_TRUE(write_file(path, text));
  settings_start(path);
  change_settings();
  EXPECT_EQ(app_save_settings(nullptr), APP_INI_DONE);
  return read_file(path);
}

// Each file as a user wrote it, and the file after the write-back, written out by hand: only
// the lines of the keys written differ, new keys go after the last line of their section and
// missing sections at the end, with the file's own line end.
struct LayoutCase {
  const char* name;
  std::string before, after;
};

const std::vector<LayoutCase>& layout_cases() {
  static const std::vector<LayoutCase> cases = {
      {"CR LF, blank lines, blanks and tabs around =, Shift-JIS comments",
       "; \x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\r\n"  // a Shift-JIS comment
       "\r\n"
       "[Save]\r\n"
       "DISPLAY = 0\r\n"
       "  VIEW_P\t=\t0  \r\n"
       "VIEW_T=0\r\n"
       "WORK COLOR=0\r\n"
       "TOOL COLOR =0\r\n"
       "LINE COLOR=\t0\r\n"
       "BACKGROUND=0\r\n"
       "\r\n"
       "\r\n"
       "[My Own]\r\n"
       "  key  =  value  \r\n"
       "\x93\xfa\x96\x7b=\x8c\xea\x5c\r\n"
       "\t\r\n"
       "[DMFdata]\r\n"
       "INITIAL SIZE = (0,0,0,100,100,30)\r\n"
       "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\r\n",
       "; \x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\r\n"
       "\r\n"
       "[Save]\r\n"
       "DISPLAY = 0\r\n"
       "  VIEW_P=1  \r\n"
       "VIEW_T=0\r\n"
       "WORK COLOR=0\r\n"
       "TOOL COLOR =0\r\n"
       "LINE COLOR=\t0\r\n"
       "BACKGROUND=0\r\n"
       "\r\n"
       "\r\n"
       "[My Own]\r\n"
       "  key  =  value  \r\n"
       "\x93\xfa\x96\x7b=\x8c\xea\x5c\r\n"
       "\t\r\n"
       "[DMFdata]\r\n"
       "INITIAL SIZE=(0,0,0,100,100,40)\r\n"
       "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\r\n"},
      {"LF, keys and a section missing, no last line end",
       "[Define]\n"
       "SOUND = OFF\n"
       "\n"
       "[Save]\n"
       "VIEW_P=0\n"
       "\n"
       "; \x83\x52\x83\x81\x83\x93\x83\x67\n"
       "\n"
       "[Other]\n"
       "X=1",
       "[Define]\n"
       "SOUND = OFF\n"
       "\n"
       "[Save]\n"
       "VIEW_P=1\n"
       "\n"
       "; \x83\x52\x83\x81\x83\x93\x83\x67\n"
       "DISPLAY=0\n"
       "VIEW_T=0\n"
       "WORK COLOR=0\n"
       "TOOL COLOR=0\n"
       "LINE COLOR=0\n"
       "BACKGROUND=0\n"
       "\n"
       "[Other]\n"
       "X=1\n"
       "[DMFdata]\n"
       "INITIAL SIZE=(0,0,0,100,100,40)\n"
       "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\n"},
      {"mixed line ends, the last section without a line end",
       "[DMFdata]\r\n"
       "STL FILTER=ON\n"
       "[Save]\r\n"
       "DISPLAY=0\r\n"
       "VIEW_P=0\r\n"
       "VIEW_T=0\r\n"
       "WORK COLOR=0\r\n"
       "TOOL COLOR=0\r\n"
       "LINE COLOR=0\r\n"
       "BACKGROUND=0",
       "[DMFdata]\r\n"
       "STL FILTER=ON\n"
       "INITIAL SIZE=(0,0,0,100,100,40)\r\n"
       "INITIAL SIZE2=(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\r\n"
       "[Save]\r\n"
       "DISPLAY=0\r\n"
       "VIEW_P=1\r\n"
       "VIEW_T=0\r\n"
       "WORK COLOR=0\r\n"
       "TOOL COLOR=0\r\n"
       "LINE COLOR=0\r\n"
       "BACKGROUND=0"},
  };
  return cases;
}

TEST(SettingsWriteBack, UntouchedBytesComeBackAsTheUserWroteThem) {
  std::string dir = scratch_dir();
  int n = 0;
  for (const LayoutCase& c : layout_cases()) {
    std::string path = dir + "layout" + std::to_string(n++) + ".ini";
    EXPECT_EQ(save_in(path, c.before), c.after) << c.name;
    // Nothing else is left beside it.
    EXPECT_EQ(folder_names(dir).size(), (size_t)n) << c.name;
  }
  // A second write-back that changes nothing does not touch the file at all: its write time, set
  // an hour back, stays (a rewrite would give it the time of now).
  std::string path = dir + "layout0.ini";
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
  uint64_t before = 0, after = 0;
  ASSERT_TRUE(app_os_file_write_time(path.c_str(), &before));
  settings_start(path);
  EXPECT_EQ(app_save_settings(nullptr), APP_INI_DONE);
  ASSERT_TRUE(app_os_file_write_time(path.c_str(), &after));
  EXPECT_EQ(before, after);
  EXPECT_EQ(read_file(path), layout_cases()[0].after);
}

// A settings file of some size, with every kind of line the user may have.
std::string users_file(void) {
  std::string text = layout_cases()[0].before;
  text += "[Table]\r\nTOOL_TABLE=atc.ttl\r\nCONTROLLER_TABLE = zezuv.ctl\r\n\r\n[Shop]\r\n";
  for (int i = 0; i < 12; i++) text += "; \x8d\x48\x8f\xea line " + std::to_string(i) + " of the shop's own notes\r\n";
  return text + "LAST=no line end";
}

struct FailingStep {
  const char* what;
  int kind, nth;  // the fault injected; kind -1: none (a file size limit)
  int expect;     // AppIniResult
};

class SettingsWriteBackFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_dir();
    path_ = dir_ + "paldex.ini";
    gui_double_reset();
  }
  // The start on the user's file, with the log in the test's folder (the settings name its
  // folder: the current one).
  void start(void) {
    settings_start(path_);
    change_settings();
    app_set_log_dir(dir_.c_str());
  }
  void TearDown() override {
    for (int k = 0; k < APP_OS_FAULT_KINDS; k++) app_os_inject_fault(k, 0);
    app_set_log_dir("");
  }
  // One failing write-back: the file keeps every byte, no scratch file is left, the log names
  // the file and the box tells the user.
  void expect_kept(const std::string& what, int rc, int expect) {
    SCOPED_TRACE(what);
    EXPECT_EQ(rc, expect);
    EXPECT_EQ(read_file(path_), users_file());
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"paldex.ini", "paldex.log"}));
    std::string log = read_file(dir_ + "paldex.log");
    EXPECT_NE(log.find("Settings: " + path_ + " not written"), std::string::npos) << log;
    ASSERT_EQ(g_gui_double.boxes.size(), 1u);
    EXPECT_EQ(g_gui_double.boxes[0].kind, APP_BOX_ERROR);
    EXPECT_NE(g_gui_double.boxes[0].text.find(path_), std::string::npos);
    app_os_remove_file((dir_ + "paldex.log").c_str());
    gui_double_reset();
  }
  std::string dir_, path_;
};

TEST_F(SettingsWriteBackFailure, EveryFailingStepKeepsTheOldFile) {
  const std::string expect = save_in(dir_ + "alone.ini", users_file());
  app_os_remove_file((dir_ + "alone.ini").c_str());
  const FailingStep steps[] = {
      {"no scratch file can be made", APP_OS_FAULT_OPEN, 2, APP_INI_NO_SCRATCH},
      {"the scratch file cannot be opened for its text", APP_OS_FAULT_OPEN, 3, APP_INI_WRITE_FAILED},
      {"the text cannot be written", APP_OS_FAULT_WRITE, 1, APP_INI_WRITE_FAILED},
      {"the scratch file cannot be closed", APP_OS_FAULT_CLOSE, 1, APP_INI_WRITE_FAILED},
      // A file held for a moment by another process: the read and the rename are tried again.
      {"the file cannot be read once", APP_OS_FAULT_OPEN, 1, APP_INI_DONE},
      {"the scratch file cannot be renamed once", APP_OS_FAULT_REPLACE, 1, APP_INI_DONE},
  };
  for (const FailingStep& s : steps) {
    ASSERT_TRUE(write_file(path_, users_file()));
    start();
    app_os_inject_fault(s.kind, s.nth);
    int rc = app_save_settings(nullptr);
    app_os_inject_fault(s.kind, 0);
    if (s.expect != APP_INI_DONE) {
      expect_kept(s.what, rc, s.expect);
      continue;
    }
    SCOPED_TRACE(s.what);
    EXPECT_EQ(rc, APP_INI_DONE);
    EXPECT_EQ(read_file(path_), expect);
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"paldex.ini"}));
    EXPECT_EQ(g_gui_double.boxes.size(), 0u);
  }
  // A settings file that cannot be read at all (a folder of its name): nothing is written.
  app_os_remove_file(path_.c_str());
  ASSERT_TRUE(app_os_make_dir(path_.c_str()));
  start();
  EXPECT_EQ(app_save_settings(nullptr), APP_INI_READ_FAILED);
  EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"paldex.ini", "paldex.log"}));
  EXPECT_EQ(folder_names(path_), std::vector<std::string>());
  EXPECT_NE(read_file(dir_ + "paldex.log").find("Settings: " + path_ + " not written"), std::string::npos);
  EXPECT_EQ(g_gui_double.boxes.size(), 1u);
}

TEST_F(SettingsWriteBackFailure, SessionEndOnlyLogs) {
  ASSERT_TRUE(write_file(path_, users_file()));
  start();
  app_os_inject_fault(APP_OS_FAULT_WRITE, 1);
  EXPECT_EQ(app_save_settings_at_session_end(nullptr), APP_INI_WRITE_FAILED);
  EXPECT_EQ(read_file(path_), users_file());
  EXPECT_NE(read_file(dir_ + "paldex.log").find(" not written"), std::string::npos);
  EXPECT_EQ(g_gui_double.boxes.size(), 0u);
  EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"paldex.ini", "paldex.log"}));
}

#ifndef _WIN32
// The disk fills at every byte of the new file in turn (from where the log line still fits).
TEST_F(SettingsWriteBackFailure, FullDiskAtEveryByteKeepsTheOldFile) {
  std::string expect = save_in(dir_ + "alone.ini", users_file());
  app_os_remove_file((dir_ + "alone.ini").c_str());
  ASSERT_TRUE(write_file(path_, users_file()));
  start();
  for (size_t limit = 400;; limit++) {
    ASSERT_TRUE(write_file(path_, users_file()));
    limit_file_size((long)limit);
    int rc = app_save_settings(nullptr);
    limit_file_size(-1);
    if (rc == APP_INI_DONE) {
      // The first limit the new text fits in: it is whole.
      EXPECT_EQ(limit, expect.size());
      EXPECT_EQ(read_file(path_), expect);
      break;
    }
    expect_kept("disk full at byte " + std::to_string(limit), rc, APP_INI_WRITE_FAILED);
    ASSERT_LT(limit, expect.size()) << "the write-back never succeeded";
  }
}

// Eight copies ending at the same moment, several rounds: the file is one copy's whole result.
TEST(SettingsWriteBack, EightCopiesEndingTogetherLeaveOneCopysResult) {
  std::string dir = scratch_dir(), path = dir + "paldex.ini";
  std::string text = users_file();
  std::string alone = save_in(path, text);
  for (int round = 0; round < 6; round++) {
    ASSERT_TRUE(write_file(path, text));
    settings_start(path);
    change_settings();
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> copies;
    for (int i = 0; i < 8; i++) {
      pid_t pid = fork();
      if (pid == 0) {
        // Copies of one process would all try the same scratch names in the same order; other
        // programs' copies each try their own.
        for (int k = 0; k < i; k++) {
          char name[512];
          FILE* f = app_open_scratch_beside((dir + "other").c_str(), "wb", name, sizeof name);
          if (f) fclose(f);
          app_os_remove_file(name);
        }
        char c;
        close(go[1]);
        if (read(go[0], &c, 1) < 0) _exit(3);  // the barrier: released when the parent closes
        int rc = app_save_settings(nullptr);
        _exit(rc == APP_INI_DONE ? 0 : 1);
      }
      ASSERT_GT(pid, 0);
      copies.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    int failed = 0;
    for (pid_t pid : copies) {
      int status = 0;
      waitpid(pid, &status, 0);
      failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0) << "round " << round;
    EXPECT_EQ(read_file(path), alone) << "round " << round;
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"paldex.ini"})) << "round " << round;
  }
}
#endif

}  // namespace
