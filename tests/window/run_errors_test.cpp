// run_errors_test.cpp - a run's findings in the real paldex.exe window: a rapid into the material
// ends the run with its topmost message box (in English, and in Japanese on a Japanese system),
// or, when the checks pause, is written to "interference.txt" and the run resumes to its end.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "bench.h"

namespace {

enum { CMD_SELECT_NC = 32771, CMD_RUN_REAL = 32774, CMD_RUN_RESULT = 32776, CMD_LOAD_WORK = 32784 };

// A block 100 x 100 x 10 and one flat end mill; the program's fifth line is a rapid at Z 9 across
// the block.
const char k_program[] = "G90 G00 Z50.\nX40. Y50.\nZ15.\nG01 Z9. F100.\nG00 X60.\nG00 Z50.\nM30\n";

std::string settings_with(const char* checks) {
  return std::string("[Table]\nTOOL_TABLE=run.ttl\nCONTROLLER_TABLE=run.CTL\nMACHINE_TABLE=run.mtl\n"
                     "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
                     "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.5\n") +
         checks;
}

void put(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text, f);
  fclose(f);
}

std::string text_of(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

BOOL CALLBACK close_viewer(HWND w, LPARAM) {
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (strcmp(cls, "Notepad") == 0) PostMessageA(w, WM_CLOSE, 0, 0);
  return TRUE;
}

BOOL CALLBACK find_viewer(HWND w, LPARAM out) {
  char cls[32] = "", title[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(cls, "Notepad") == 0 && IsWindowVisible(w) && strstr(title, "interference.txt")) *(bool*)out = true;
  return TRUE;
}

class RunErrors : public ::testing::Test {
 protected:
  void start(const char* folder, const std::string& settings, bool english) {
    dir_ = bench_scratch(folder);
    put(dir_ + "\\run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45\nI1\n");
    put(dir_ + "\\run.CTL", "PRODUCT NORMAL\nMEMORY G54= (0.000000,0.000000,0.000000)\n");
    put(dir_ + "\\run.mtl", "NAME = TEST\n");
    nc_ = dir_ + "\\rapid.nc";
    put(nc_, k_program);
    BenchStart how = {settings.c_str(), english, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    bench_post_command(&b_, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
    bench_post_command(&b_, CMD_SELECT_NC);
    ASSERT_TRUE(bench_choose_file(&b_, nc_));
    BenchProbe p = probe();
    ASSERT_EQ(p.number("nc_selected"), 1);
    ASSERT_EQ(p.number("work_exists"), 1);
  }
  void TearDown() override {
    EnumWindows(close_viewer, 0);
    if (!started_) return;
    if (bench_close(&b_) != 0) bench_kill(&b_);
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // The stop-set rapid check: the run ends with the box named by caption; its text is the program.
  void expect_stop_box(const std::string& caption) {
    SetForegroundWindow(b_.wnd);
    bench_post_command(&b_, CMD_RUN_REAL);
    HWND box = bench_wait_window(&b_, "#32770", caption.c_str(), 30000);
    ASSERT_NE(box, nullptr) << "no box captioned " << caption;
    EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const std::string text = bench_control_text(box, 0xFFFF);
    EXPECT_NE(text.find("rapid.nc"), std::string::npos) << text;
    ASSERT_TRUE(bench_answer(box, IDOK));
    BenchProbe p = probe();
    EXPECT_EQ(p.number("run_busy"), 0);
    EXPECT_EQ(p.number("run_paused"), 0);
    EXPECT_EQ(p.number("run_error"), 1);
    EXPECT_EQ(p.text("nc_path").find(text), 0u) << text;
  }

  Bench b_ = {};
  bool started_ = false;
  std::string dir_, nc_;
};

TEST_F(RunErrors, ARapidIntoTheMaterialEndsTheRunWithItsTopmostBox) {
  start("rapid_stop", settings_with("INTERFERENCE=YES\n"), true);
  expect_stop_box("The tool was dameged. (G00 interference)");
  EXPECT_EQ(text_of(dir_ + "\\interference.txt"), "");  // a stopping check writes no log
}

TEST_F(RunErrors, APausingCheckLogsTheRapidAndTheRunResumesToItsEnd) {
  start("rapid_pause", settings_with("INTERFERENCE=STOP\n"), true);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_RESULT);
  BenchProbe p = probe();
  ASSERT_EQ(p.number("run_paused"), 1);
  EXPECT_EQ(p.number("run_error"), 0);
  for (int i = 0; i < 10 && p.number("run_paused"); i++) {
    bench_key(&b_, 'G');
    p = probe();
  }
  EXPECT_EQ(p.number("run_paused"), 0);
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  std::string log = text_of(dir_ + "\\interference.txt");
  for (size_t at; (at = log.find('\r')) != std::string::npos;) log.erase(at, 1);
  EXPECT_EQ(log.find("<<< INTERFERENCE INFORMATION >>>\n--------------\n"), 0u) << log;
  EXPECT_NE(log.find("\nRAPID(G00)\n5:G00 X60.\n"), std::string::npos) << log;
  // The log is opened for the user.
  bool shown = false;
  for (int t = 0; t < 15000 && !shown; t += 100) {
    EnumWindows(find_viewer, (LPARAM)&shown);
    if (!shown) Sleep(100);
  }
  EXPECT_TRUE(shown);
}

// Without the message file on a Japanese system the box has the Japanese text.
class RunErrorsJapanese : public RunErrors {};

TEST_F(RunErrorsJapanese, TheRapidBoxHasItsJapaneseText) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  start("rapid_japanese", settings_with("INTERFERENCE=YES\n"), false);
  // "工具が破損しました(G00干渉)" in code page 932.
  expect_stop_box("\x8D\x48\x8B\xEF\x82\xAA\x94\x6A\x91\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD(G00\x8A\xB1\x8F\xC2)");
}

}  // namespace
