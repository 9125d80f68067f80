// The editor link with the system's calls, under Wine: stand-in editors (tests/window/
// standin_editor.cpp, copied under each editor's name) record their command line, the messages
// they get and the jump macro they find. Windows only.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/editor_link.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "window/standin_windows.h"

namespace {

// How long a test waits for a stand-in editor (a Wine process of its own) to start, show its
// window or write its record: only a stand-in that never does ends the wait. A machine whose
// every core is busy may take seconds for each.
enum { PATIENCE_MS = 120000, CLOCK_DIVISOR = 20 };

// What the link asked of the system, counted around the system's own calls: the tests assert
// which calls the link decided to make (a window search, a message waited for, one handed over)
// rather than how long the system took for them.
struct OpsCount {
  EditorOps real;
  int searches, sends, notifies;
  uint32_t divisor;  // the link's clock runs this many times slower than the system's
} s_ops;
void* count_find(const char* title) {
  s_ops.searches++;
  return s_ops.real.find_window(title);
}
int count_list(EditorWindowInfo* out, int max) {
  s_ops.searches++;
  return s_ops.real.list_windows(out, max);
}
int count_send(void* window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  s_ops.sends++;
  return s_ops.real.send(window, message, wparam, lparam);
}
void count_notify(void* window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  s_ops.notifies++;
  s_ops.real.notify(window, message, wparam, lparam);
}
uint32_t slowed_tick(void) { return s_ops.real.tick() / s_ops.divisor; }

std::string windows_path(std::string p) {
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// Ends every stand-in still running from the test's folder: one whose window was not up yet when
// it was asked to close would outlive the test and hold the test run's output open.
void end_standins(const std::string& dir) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 pe = {};
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pe.th32ProcessID);
    if (!h) continue;
    char path[MAX_PATH] = "";
    DWORD n = sizeof path;
    if (QueryFullProcessImageNameA(h, 0, path, &n) && _strnicmp(path, dir.c_str(), dir.size()) == 0) {
      TerminateProcess(h, 0);
    }
    CloseHandle(h);
  }
  CloseHandle(snap);
}

struct EditorWine : ::testing::Test {
  std::string dir;
  void SetUp() override {
    dir = windows_path(std::filesystem::absolute(scratch_dir()).string());
    g_editor = EditorLink();
    app_install_editor_ops();
    // The search for a started editor's window gives up after its time limit: on the link's
    // slowed clock that limit is long enough for a stand-in started on a busy machine.
    s_ops = OpsCount{g_editor_ops, 0, 0, 0, CLOCK_DIVISOR};
    g_editor_ops.find_window = count_find;
    g_editor_ops.list_windows = count_list;
    g_editor_ops.send = count_send;
    if (g_editor_ops.notify) g_editor_ops.notify = count_notify;
    g_editor_ops.tick = slowed_tick;
    g_gui_double = GuiDouble();
    snprintf(g_settings.exec_macro_name, sizeof g_settings.exec_macro_name, "PALDEXJUMP.MAC");
  }
  void TearDown() override {
    close_standin_windows();
    Sleep(300);
    end_standins(dir);
    g_editor = EditorLink();
  }
  // The stand-in copied as dir + name (sub-folders made); its path.
  std::string editor(const std::string& name, const std::string& cfg = "") {
    std::string path = dir + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(CopyFileA(PALDEX_STANDIN_EDITOR, path.c_str(), FALSE)) << path;
    if (!cfg.empty()) {
      EXPECT_TRUE(write_file(path + ".cfg", cfg));
    }
    return path;
  }
  std::string nc(const std::string& name) {
    std::string path = dir + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(write_file(path, "%\nG0X0\nG1X1F100\nM30\n"));
    return path;
  }
  std::vector<std::string> log(const std::string& program) {
    std::vector<std::string> lines;
    std::string text = read_file(program + ".log"), line;
    for (char c : text) {
      if (c == '\n') lines.push_back(line), line.clear();
      else line += c;
    }
    return lines;
  }
  // The log's lines after "window", waited for until it holds at least n of them.
  std::vector<std::string> messages(const std::string& program, size_t n = 0) {
    std::vector<std::string> out;
    for (int t = 0; t < PATIENCE_MS; t += 50) {
      out.clear();
      bool seen = false;
      for (const std::string& l : log(program)) {
        if (seen) out.push_back(l);
        if (l == "window") seen = true;
      }
      if (out.size() >= n) break;
      Sleep(50);
    }
    return out;
  }
  void* open(const std::string& program, const std::string& path, const char* option = "%1", int picked = 0) {
    snprintf(g_settings.exec_program, sizeof g_settings.exec_program, "%s", program.c_str());
    EditorRequest r = {program.c_str(), option, -1, "PALDEXJUMP.MAC", path.c_str(), picked, 1};
    return app_open_nc_in_editor(nullptr, &r);
  }
};

TEST_F(EditorWine, TeraPadGetsItsParametersJumpsStepsAndClose) {
  std::string program = editor("TeraPad.exe");
  std::string path = nc("a b\\O1.nc");
  void* w = open(program, path, "%1", 120);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_editor.open, 1);
  std::vector<std::string> l = log(program);
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l[0], "cmdline /j=120 \"" + path + "\"");
  app_editor_jump_to_line(g_editor.kind, 77, 0);
  app_editor_step_line(g_editor.kind, 78);
  app_close_editor(g_editor.kind);  // the copy was written this year: command 31
  std::vector<std::string> want = {"msg user100 77 0", "msg user100 78 0", "msg command 31 0", "closed"};
  EXPECT_EQ(messages(program, 4), want);
  EXPECT_EQ(g_editor.window, nullptr);
}

TEST_F(EditorWine, TheSameFileBringsTheOpenWindowForward) {
  std::string program = editor("terapad.exe");
  std::string path = nc("O2.nc");
  void* w = open(program, path);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(open(program, path), w);
  int starts = 0;
  for (const std::string& l : log(program)) starts += l.rfind("cmdline", 0) == 0;
  EXPECT_EQ(starts, 1);
}

TEST_F(EditorWine, K2EditorIsFoundByItsBracketTitleAndGetsTheRegisteredMessage) {
  std::string program = editor("K2Editor.exe");
  std::string path = nc("k2\\P9.nc");
  ASSERT_NE(open(program, path, "/j%2 %1"), nullptr);
  app_editor_jump_to_line(g_editor.kind, 15, 0);
  app_editor_step_line(g_editor.kind, 16);
  app_close_editor(g_editor.kind);
  std::vector<std::string> want = {"msg k2jump 1 15", "msg k2jump 1 16", "msg command 17 0", "closed"};
  EXPECT_EQ(messages(program, 4), want);
}

TEST_F(EditorWine, HidemaruRunsTheJumpMacroWrittenBesideIt) {
  std::string program = editor("hm\\Hidemaru.exe");
  std::string path = nc("O3.nc");
  void* found = open(program, path, "%1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(g_editor.macro_command, 283);
  app_editor_jump_to_line(g_editor.kind, 7, 0);
  app_editor_step_line(g_editor.kind, 1);
  app_editor_step_line(g_editor.kind, 2);
  app_close_editor(g_editor.kind);
  std::vector<std::string> want = {"msg command 283 0", "macro moveto 0,6;|", "msg command 23 0",
                                   "msg command 15 0", "msg keyup 40 1", "msg command 10 0", "closed"};
  EXPECT_EQ(messages(program, want.size()), want);
}

TEST_F(EditorWine, TheNewestHidemaruProcessWins) {
  std::string older = editor("old\\Hidemaru.exe");
  std::string newer = editor("new\\Hidemaru.exe");
  // The editor the link starts shows its window only after the search has looked.
  std::string program = editor("late\\Hidemaru.exe", "delay 4000\n");
  std::string path = nc("O4.nc");
  for (const std::string& copy : {older, newer}) {
    std::string command = "\"" + copy + "\" " + path;
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int t = 0; t < PATIENCE_MS && messages(copy).empty() && log(copy).size() < 3; t += 50) Sleep(50);
    ASSERT_EQ(log(copy).size(), 3u) << copy;  // its window is there
    Sleep(300);  // a later creation time for the next copy
  }
  ASSERT_NE(open(program, path), nullptr);
  app_editor_step_line(g_editor.kind, 1);
  EXPECT_EQ(messages(newer, 1), std::vector<std::string>{"msg command 23 0"});
  EXPECT_TRUE(messages(older).empty());
  for (int t = 0; t < PATIENCE_MS && log(program).size() < 3; t += 50) Sleep(50);  // closed with the others
}

TEST_F(EditorWine, AHidemaruBusyWithADialogIsNotTakenAndTheSearchEnds) {
  std::string program = editor("Hidemaru.exe", "dialog 1\n");
  std::string path = nc("O5.nc");
  s_ops.divisor = 1;  // the search's own time limit, as the system's clock counts it
  DWORD start = GetTickCount();
  EXPECT_EQ(open(program, path), nullptr);
  DWORD spent = GetTickCount() - start;
  EXPECT_GE(spent, (DWORD)EDITOR_SEARCH_LIMIT_MS);
  EXPECT_GT(s_ops.searches, 1);              // it looked again and again, then gave up
  EXPECT_LT(spent, (DWORD)PATIENCE_MS);      // only a search that never ends fails this
  EXPECT_EQ(g_editor.open, 0);
}

TEST_F(EditorWine, MaruoWithALongPathIsFoundByTheNameBeforeTheSuffix) {
  std::string path = nc(std::string(70, 'm') + "\\LONG.nc");
  ASSERT_GT(path.size(), 63u);
  // The editor shows a shortened path; the name with a blank before the suffix stays.
  std::string program = editor("maruo.exe", "title C:\\...\\LONG.nc  - Maruo\n");
  ASSERT_NE(open(program, path), nullptr);
  EXPECT_EQ(g_editor.open, 1);
}

TEST_F(EditorWine, AnEditorThatStopsAnsweringCostsOneTimeLimit) {
  std::string program = editor("TeraPad.exe", "hang 8000\n");
  std::string path = nc("O6.nc");
  ASSERT_NE(open(program, path), nullptr);
  // The step is handed over without a wait; the jump after it is one message waited for, so it
  // costs one time limit at most.
  ASSERT_NE(g_editor_ops.notify, nullptr);
  int sends = s_ops.sends, notifies = s_ops.notifies;
  app_editor_step_line(g_editor.kind, 2);
  EXPECT_EQ(s_ops.sends, sends);
  EXPECT_EQ(s_ops.notifies, notifies + 1);
  DWORD start = GetTickCount();
  app_editor_jump_to_line(g_editor.kind, 3, 0);
  DWORD spent = GetTickCount() - start;
  EXPECT_EQ(s_ops.sends, sends + 1);
  EXPECT_LT(spent, (DWORD)PATIENCE_MS);  // only a wait without a limit fails this
}

TEST_F(EditorWine, AMissingEditorIsReportedAtOnce) {
  std::string path = nc("O7.nc");
  EXPECT_EQ(open(dir + "none\\TeraPad.exe", path), nullptr);
  EXPECT_EQ(s_ops.searches, 0);  // told at once: no search for a window of an editor never started
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_NE(g_gui_double.boxes[0].text.find("none\\TeraPad.exe"), std::string::npos);
}

TEST_F(EditorWine, NotepadIsOnlyStarted) {
  std::string program = editor("notepad.exe");
  std::string path = nc("O8.nc");
  EXPECT_EQ(open(program, path), nullptr);
  EXPECT_EQ(s_ops.searches, 0);  // no window search
  std::vector<std::string> l;
  for (int t = 0; t < PATIENCE_MS && l.empty(); t += 50, Sleep(50)) l = log(program);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "cmdline " + path);
  EXPECT_EQ(g_editor.open, 0);
}

// MIW: no window search; the quote that closes the path moves to the very end of the text.
// WZEDITOR: started only, with the text as built (its path quoted once, not wrapped again).
TEST_F(EditorWine, MiwAndWzeditorAreStartedWithTheirQuoting) {
  struct Row {
    const char* name;
    const char* option;
    std::string want;  // after the path's folder
  };
  std::string path = nc("a b\\O9.nc");
  const Row rows[] = {{"MIW.exe", "%1 -l%2", "\"" + path + " -l1\""},
                      {"WZEDITOR.EXE", "/j%2 %1", "/j1 \"" + path + "\""}};
  for (const Row& r : rows) {
    g_editor = EditorLink();
    std::string program = editor(std::string("wz\\") + r.name);
    s_ops.searches = 0;
    EXPECT_EQ(open(program, path, r.option), nullptr);
    EXPECT_EQ(s_ops.searches, 0) << r.name;  // no window search
    EXPECT_EQ(g_editor.kind, EDITOR_NONE);
    EXPECT_EQ(g_editor.miw_quoting, r.name[0] == 'M');
    std::vector<std::string> l;
    for (int t = 0; t < PATIENCE_MS && l.empty(); t += 50, Sleep(50)) l = log(program);
    ASSERT_FALSE(l.empty()) << r.name;
    EXPECT_EQ(l[0], "cmdline " + r.want);
  }
}

}  // namespace
#endif
