// settings_writeback_test.cpp - paldex.exe writing its settings back as a shop meets it: copies
// in one folder closed together (windows, and unattended -V5 report jobs) leave one copy's
// whole result with every key of the user's file, and a session ended by a log-off or shutdown
// (WM_QUERYENDSESSION, WM_ENDSESSION, then the process is ended without its window being
// destroyed) has its settings in the file, written once.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"

namespace {

// The settings file of a shop: its own comments (Shift-JIS), blank lines, blanks and tabs
// around "=", its own section, no line end after the last line; the colour switches on, so the
// write-back writes some forty keys.
const char k_users_file[] =
    "; \x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b\r\n"
    "\r\n"
    "[Table]\r\n"
    "TOOL_TABLE = atc.ttl\r\n"
    "CONTROLLER_TABLE=zezuv.ctl\r\n"
    "MACHINE_TABLE=\tzivar.mtl\r\n"
    "\r\n"
    "[DMFdata]\r\n"
    "INITIAL SIZE=(0,0,0,100,100,30)\r\n"
    "\r\n"
    "[Define]\r\n"
    "SOUND=OFF\r\n"
    "PROGRESS BAR=OFF\r\n"
    "threadnc=ON\r\n"
    "PITCH(WORK) = 0.5\r\n"
    "PITCH(MOVE)=AUTO\r\n"
    "\r\n"
    "[Save]\r\n"
    "DISPLAY=0\r\n"
    "WORK COLOR=1\r\n"
    "TOOL COLOR=1\r\n"
    "LINE COLOR=1\r\n"
    "BACKGROUND=1\r\n"
    "\r\n"
    "[Shop]\r\n"
    "; \x8d\x48\x8f\xea\x82\xcc\x90\xdd\x92\xe8\r\n"
    "OWNER = milling cell 3";

// Every key of the user's file, as the system's reader reads it from the file given.
struct UserKey {
  const char *section, *key, *value;
};
const UserKey k_user_keys[] = {
    {"Table", "TOOL_TABLE", "atc.ttl"},    {"Table", "CONTROLLER_TABLE", "zezuv.ctl"},
    {"Table", "MACHINE_TABLE", "zivar.mtl"}, {"DMFdata", "INITIAL SIZE", "(0,0,0,100,100,30)"},
    {"Define", "SOUND", "OFF"},            {"Define", "PROGRESS BAR", "OFF"},
    {"Define", "threadnc", "ON"},          {"Define", "PITCH(WORK)", "0.5"},
    {"Define", "PITCH(MOVE)", "AUTO"},     {"Save", "DISPLAY", "0"},
    {"Save", "WORK COLOR", "1"},           {"Save", "TOOL COLOR", "1"},
    {"Save", "LINE COLOR", "1"},           {"Save", "BACKGROUND", "1"},
    {"Shop", "OWNER", "milling cell 3"},
};

// The lines of the user's file; every one of them comes back unchanged, in its order, since
// the write-back writes no value the user's file has otherwise.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void expect_users_file_kept(const std::string& path) {
  std::string saved = bench_read_bytes(path);
  for (const UserKey& k : k_user_keys) {
    char got[256];
    GetPrivateProfileStringA(k.section, k.key, "<missing>", got, sizeof got, path.c_str());
    EXPECT_STREQ(got, k.value) << "[" << k.section << "] " << k.key;
  }
  // Every line of the user's, whole and in its order: each is found between two line ends, after
  // the one before it.
  std::string framed = "\r\n" + saved;
  if (framed.size() < 2 || framed.compare(framed.size() - 2, 2, "\r\n") != 0) framed += "\r\n";
  size_t at = 0;
  for (const std::string& line : lines_of(k_users_file)) {
    size_t found = framed.find("\r\n" + line + "\r\n", at);
    EXPECT_NE(found, std::string::npos) << "the user's line \"" << line << "\" is gone or out of its order";
    if (found != std::string::npos) at = found + 2 + line.size();
  }
  // What the colour switches write is there.
  char got[64];
  GetPrivateProfileStringA("Define", "UP-CUT COLOR", "<missing>", got, sizeof got, path.c_str());
  EXPECT_EQ(got[0], '(') << got;
  GetPrivateProfileStringA("Define", "BACKGROUND", "<missing>", got, sizeof got, path.c_str());
  EXPECT_EQ(got[0], '(') << got;
}

// The names in the folder that are no files of the test's (a scratch file left behind).
std::vector<std::string> strays(const std::string& dir) {
  std::vector<std::string> found;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*.tmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do found.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return found;
}

bool copy_definitions(const std::string& dir) {
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) return false;
  for (const char* name : {"atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"})
    if (!CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE)) return false;
  return true;
}

// A copy of the program in dir with the settings already there; true once its main window is
// up and it waits for input.
bool start_copy(Bench* b, const std::string& dir, const char* arguments = nullptr) {
  BenchStart how = {nullptr, false, arguments};
  if (!bench_start(b, dir, how)) return false;
  WaitForInputIdle(b->pi.hProcess, 20000);
  return true;
}

// The texts of a box's controls, each followed by sep ("" for no box).
std::string box_texts(HWND box, const char* sep) {
  std::string texts;
  for (HWND c = box ? GetWindow(box, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
    texts += bench_window_text(c) + sep;
  return texts;
}

// Ends a copy the test started when a check ends the test before the copy ended.
struct KillAtEnd {
  Bench* b;
  ~KillAtEnd() { bench_kill(b); }
};

// Waits for the copies to end; the number that ended with exit code 0.
int wait_all(std::vector<PROCESS_INFORMATION>& pis, DWORD ms) {
  int clean = 0;
  for (PROCESS_INFORMATION& pi : pis) {
    if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) {
      // A copy that did not end: what it shows says why.
      HWND box = bench_wait_process_window(pi.dwProcessId, "#32770", nullptr, 0);
      std::string texts = box_texts(box, " | ");
      ADD_FAILURE() << "a copy did not end" << (box ? ": it shows \"" + bench_window_text(box) + "\": " + texts : "");
    }
    bool ended = false;
    DWORD code = bench_end_batch(&pi, 0, &ended);
    clean += ended && code == 0;
  }
  pis.clear();
  return clean;
}

class SettingsWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bench_scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ini_ = dir_ + "\\paldex.ini";
    ASSERT_TRUE(copy_definitions(dir_)) << "PALDEX_EXAMPLES";
  }
  // Closes window copies started together, all at once.
  std::string close_windows_together(int copies) {
    EXPECT_TRUE(bench_write_text(ini_, k_users_file));
    std::vector<Bench> b(copies);
    for (Bench& one : b) {
      if (!start_copy(&one, dir_)) {
        ADD_FAILURE() << "a copy did not start";
        for (Bench& started : b) bench_kill(&started);
        return "";
      }
    }
    for (Bench& one : b) PostMessageA(one.wnd, WM_CLOSE, 0, 0);
    std::vector<PROCESS_INFORMATION> pis;
    for (Bench& one : b) pis.push_back(one.pi);
    EXPECT_EQ(wait_all(pis, 30000), copies);
    return bench_read_bytes(ini_);
  }
  // Runs -V5 jobs side by side: each writes the cutting report of the example program on the
  // example block (given, so that no question about the block is asked) and ends; not batch
  // mode, so each writes the settings back.
  std::string run_report_jobs(int jobs) {
    EXPECT_TRUE(bench_write_text(ini_, k_users_file));
    std::vector<PROCESS_INFORMATION> pis;
    for (int i = 0; i < jobs; i++) {
      PROCESS_INFORMATION pi;
      if (!bench_start_batch(dir_, "-V5 -D(100,100,30,0,0,0) sample.nc", &pi)) {
        ADD_FAILURE() << "cannot start " << bench_exe();
        break;
      }
      pis.push_back(pi);
    }
    EXPECT_EQ(wait_all(pis, 120000), jobs);
    return bench_read_bytes(ini_);
  }
  std::string dir_, ini_;
};

TEST_F(SettingsWriteBack, WindowsClosedTogetherLeaveOneCopysWholeResult) {
  std::string alone = close_windows_together(1);
  ASSERT_NE(alone, k_users_file) << "the write-back wrote nothing";
  expect_users_file_kept(ini_);
  for (int copies : {2, 2, 2, 8}) {
    SCOPED_TRACE(std::to_string(copies) + " copies");
    EXPECT_EQ(close_windows_together(copies), alone);
    EXPECT_EQ(strays(dir_), std::vector<std::string>());
  }
}

TEST_F(SettingsWriteBack, ReportJobsEndingTogetherLeaveOneJobsWholeResult) {
  std::string alone = run_report_jobs(1);
  ASSERT_NE(alone, k_users_file) << "the write-back wrote nothing";
  expect_users_file_kept(ini_);
  for (int jobs : {2, 8, 8}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    EXPECT_EQ(run_report_jobs(jobs), alone);
    EXPECT_EQ(strays(dir_), std::vector<std::string>());
  }
}

// The session ends: the placement the window has then is in the file although the process is
// ended without its window being destroyed; a destruction after the end of the session (here
// the window closed after it was moved again) does not write a second time.
TEST_F(SettingsWriteBack, SessionEndWritesTheSettingsOnce) {
  const char start[] = "[Define]\r\nSOUND=OFF\r\nPROGRESS BAR=OFF\r\n[Table]\r\nTOOL_TABLE=atc.ttl\r\n"
                       "CONTROLLER_TABLE=zezuv.ctl\r\nMACHINE_TABLE=zivar.mtl\r\n[Save]\r\nDISPLAY=1\r\n"
                       "X=100\r\nY=80\r\nWIDE=640\r\nHEIGHT=480\r\nSHOW=1\r\n";
  for (int close_after : {0, 1}) {
    SCOPED_TRACE(close_after ? "closed afterwards" : "ended by the system");
    ASSERT_TRUE(bench_write_text(ini_, start));
    Bench b{};
    KillAtEnd guard{&b};
    ASSERT_TRUE(start_copy(&b, dir_));
    SetWindowPos(b.wnd, nullptr, 150, 120, 700, 520, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    GetWindowRect(b.wnd, &r);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutA(b.wnd, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer));
    EXPECT_NE(answer, 0u) << "the session end was refused";
    ASSERT_TRUE(SendMessageTimeoutA(b.wnd, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer));
    std::string ended = bench_read_bytes(ini_);
    if (close_after) {
      SetWindowPos(b.wnd, nullptr, 300, 200, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
      EXPECT_EQ(bench_close(&b), 0);
    } else {
      bench_kill(&b);  // the system ends the process
    }
    EXPECT_EQ(bench_read_bytes(ini_), ended) << "written again after the session ended";
    EXPECT_EQ(GetPrivateProfileIntA("Save", "X", -1, ini_.c_str()), r.left);
    EXPECT_EQ(GetPrivateProfileIntA("Save", "Y", -1, ini_.c_str()), r.top);
    EXPECT_EQ(GetPrivateProfileIntA("Save", "WIDE", -1, ini_.c_str()), r.right - r.left);
    EXPECT_EQ(GetPrivateProfileIntA("Save", "HEIGHT", -1, ini_.c_str()), r.bottom - r.top);
    char got[64];
    GetPrivateProfileStringA("DMFdata", "INITIAL SIZE", "<missing>", got, sizeof got, ini_.c_str());
    EXPECT_STREQ(got, "(0,0,0,100,100,30)");
    GetPrivateProfileStringA("Table", "TOOL_TABLE", "<missing>", got, sizeof got, ini_.c_str());
    EXPECT_STREQ(got, "atc.ttl");
    EXPECT_EQ(strays(dir_), std::vector<std::string>());
  }
}

// A settings file another program holds open all the while (an editor, a scanner; without
// delete sharing it cannot be replaced): at exit the old file keeps every byte, paldex.log says
// why, and a box tells the user before the program ends.
TEST_F(SettingsWriteBack, AFileThatCannotBeReplacedIsKeptAndTheUserIsTold) {
  ASSERT_TRUE(bench_write_text(ini_, k_users_file));
  Bench b{};
  KillAtEnd guard{&b};
  ASSERT_TRUE(start_copy(&b, dir_));
  HANDLE held = CreateFileA(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  PostMessageA(b.wnd, WM_CLOSE, 0, 0);
  HWND box = bench_wait_process_window(b.pi.dwProcessId, "#32770", nullptr, BENCH_PATIENCE_MS);
  std::string texts = box_texts(box, "\n");
  EXPECT_NE(box, nullptr) << "no box told the user";
  EXPECT_NE(texts.find(ini_.substr(ini_.rfind('\\') + 1)), std::string::npos) << texts;
  if (box) {
    EXPECT_TRUE(bench_answer(box, IDOK));
  }
  std::vector<PROCESS_INFORMATION> pis = {b.pi};
  b.pi = PROCESS_INFORMATION{};  // wait_all ends it and closes its handles
  EXPECT_EQ(wait_all(pis, 30000), 1);
  CloseHandle(held);
  EXPECT_EQ(bench_read_bytes(ini_), k_users_file);
  std::string log = bench_read_bytes(dir_ + "\\paldex.log");
  EXPECT_NE(log.find("Settings: "), std::string::npos) << log;
  EXPECT_NE(log.find(" not written: "), std::string::npos) << log;
  EXPECT_EQ(strays(dir_), std::vector<std::string>());
}

}  // namespace
