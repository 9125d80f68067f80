// run_errors_test.cpp - a run's findings in the real paldex.exe window: a rapid into the material
// ends the run with its topmost message box (in English, and in Japanese on a Japanese system),
// or, when the checks pause, is written to "interference.txt" and the run resumes to its end; a
// tool change the tool table cannot serve is told in a box once the run has ended.
// Error boxes over short and long NC paths show their whole caption and text.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench.h"

namespace {

enum { CMD_RUN_REAL = 32774, CMD_RUN_RESULT = 32776, CMD_LOAD_WORK = 32784 };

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

void expect_whole_caption_and_text(HWND box);

class RunErrors : public ::testing::Test {
 protected:
  void start(const char* folder, const std::string& settings, bool english) {
    dir_ = bench_scratch(folder);
    english_ = english;
    put(dir_ + "\\run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45\nI1\n");
    // F0 checked: a feed move with F0 is an NC error.
    put(dir_ + "\\run.CTL", "PRODUCT NORMAL\nCHECK F0 YES\nMEMORY G54= (0.000000,0.000000,0.000000)\n");
    put(dir_ + "\\run.mtl", "NAME = TEST\n");
    nc_ = dir_ + "\\rapid.nc";
    put(nc_, k_program);
    BenchStart how = {settings.c_str(), english, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    bench_post_command(&b_, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
    ASSERT_TRUE(bench_select_nc(&b_, nc_));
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
    HWND box = bench_wait_window(&b_, "#32770", caption.c_str(), BENCH_PATIENCE_MS);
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

  // Every error box below, over a short and a long NC path: the whole caption and the whole
  // text show (measured in the system's caption and message fonts against the box).
  void expect_readable_error_boxes(const char* const captions[3]) {
    const char* programs[3][2] = {{"rapid.nc", k_program},
                                  {"arc.nc", "G90 G00 Z50.\nX0. Y0.\nG02 X10. Y0. R3. F100.\nM30\n"},
                                  {"feed.nc", "G90 G00 Z50.\nX0. Y0.\nG01 X10. F0\nM30\n"}};
    // A path far shorter than the captions (at the top of drive C: of the test's Wine prefix), and
    // one far longer.
    const std::string folders[2] = {english_ ? "C:\\pdx_en" : "C:\\pdx_ja",
                                    dir_ + "\\a_long_folder_name_that_makes_the_path_of_each_nc_program_wider_than_its_caption"};
    for (const std::string& folder : folders) {
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << folder;
      for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(folder + "\\" + programs[k][0]);
        std::string nc = folder + "\\" + programs[k][0];
        put(nc, programs[k][1]);
        ASSERT_TRUE(bench_select_nc(&b_, nc));
        SetForegroundWindow(b_.wnd);
        bench_post_command(&b_, CMD_RUN_REAL);
        HWND box = bench_wait_window(&b_, "#32770", captions[k], BENCH_PATIENCE_MS);
        ASSERT_NE(box, nullptr) << "no box captioned " << captions[k];
        // The path as the file dialog gave it (Wine's drive letter for the folder).
        std::string shown = bench_control_text(box, 0xFFFF), tail = nc.substr(nc.find('\\'));
        EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), tail.size())), tail);
        expect_whole_caption_and_text(box);
        ASSERT_TRUE(bench_answer(box, IDOK));
        BenchProbe p = probe();
        EXPECT_EQ(p.number("run_busy"), 0);
        EXPECT_NE(p.number("run_error"), 0);
        DeleteFileA(nc.c_str());
      }
    }
  }

  Bench b_ = {};
  bool started_ = false, english_ = true;
  std::string dir_, nc_;
};

// The width of text in the font (one line).
int text_width(const LOGFONTA& font, const std::string& text) {
  HFONT f = CreateFontIndirectA(&font);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  return size.cx;
}

// The caption fits the box beside its close button; the text fits its static on one line, and
// the static lies inside the box.
void expect_whole_caption_and_text(HWND box) {
  NONCLIENTMETRICSA m = {};
  m.cbSize = sizeof m;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0));
  RECT client;
  GetClientRect(box, &client);
  const std::string caption = bench_window_text(box);
  int caption_cx = text_width(m.lfCaptionFont, caption);
  EXPECT_LE(caption_cx + 2 * GetSystemMetrics(SM_CXSIZE), client.right)
      << "caption " << caption << ": " << caption_cx << " pixels in a box " << client.right << " wide";
  HWND text = GetDlgItem(box, 0xFFFF);
  ASSERT_NE(text, nullptr);
  RECT r;
  GetWindowRect(text, &r);
  MapWindowPoints(nullptr, box, (POINT*)&r, 2);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, client.right);
  int text_cx = text_width(m.lfMessageFont, bench_control_text(box, 0xFFFF));
  EXPECT_LE(text_cx, r.right - r.left) << "text " << text_cx << " pixels in a static " << r.right - r.left << " wide";
  // As drawn: the ink of the text keeps off the static's right edge (a cut glyph reaches it),
  // and lies on one line (a path wrapped into a second line would be cut below).
  RECT inside;
  GetClientRect(text, &inside);
  int w = inside.right, h = inside.bottom, left = w, right = -1, top = h, bottom = -1;
  for (int t = 0; t < BENCH_PATIENCE_MS && right < 0; t += 50) {
    Sleep(50);
    std::vector<uint32_t> px = bench_client_pixels(text, inside);
    for (int y = 0; y < h && !px.empty(); y++)
      for (int x = 0; x < w; x++) {
        uint32_t c = px[(size_t)y * w + x];
        if (((c >> 16) & 255) < 96 && ((c >> 8) & 255) < 96 && (c & 255) < 96) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
  }
  ASSERT_GE(right, 0) << "no text drawn";
  EXPECT_LT(right, w - 2) << "the text's ink reaches the static's right edge: cut";
  TEXTMETRICA tm = {};
  HFONT f = CreateFontIndirectA(&m.lfMessageFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  EXPECT_LE(bottom - top + 1, tm.tmHeight) << "the text is drawn on more than one line";
  RECT ok;
  GetWindowRect(GetDlgItem(box, IDOK), &ok);
  MapWindowPoints(nullptr, box, (POINT*)&ok, 2);
  EXPECT_GE(ok.top, r.bottom) << "the OK button lies below the text";
  EXPECT_LE(ok.bottom, client.bottom);
}

TEST_F(RunErrors, ARapidIntoTheMaterialEndsTheRunWithItsTopmostBox) {
  start("rapid_stop", settings_with("INTERFERENCE=YES\n"), true);
  expect_stop_box("The tool was dameged. (G00 interference)");
  EXPECT_EQ(bench_read_bytes(dir_ + "\\interference.txt"), "");  // a stopping check writes no log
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
  std::string log = bench_read_bytes(dir_ + "\\interference.txt");
  for (size_t at; (at = log.find('\r')) != std::string::npos;) log.erase(at, 1);
  EXPECT_EQ(log.find("<<< INTERFERENCE INFORMATION >>>\n--------------\n"), 0u) << log;
  EXPECT_NE(log.find("\nRAPID(G00)\n5:G00 X60.\n"), std::string::npos) << log;
  // The log is opened for the user.
  bool shown = false;
  for (int t = 0; t < BENCH_PATIENCE_MS && !shown; t += 100) {
    EnumWindows(find_viewer, (LPARAM)&shown);
    if (!shown) Sleep(100);
  }
  EXPECT_TRUE(shown);
}

const char* const k_english_captions[3] = {"The tool was dameged. (G00 interference)", "G02/G03 IJK Error - Invalid IJK Value.",
                                           "Zero Feedrate!"};

TEST_F(RunErrors, EveryErrorBoxShowsItsWholeCaptionAndText) {
  start("readable", settings_with("INTERFERENCE=YES\n"), true);
  expect_readable_error_boxes(k_english_captions);
}

// Without the message file on a Japanese system the box has the Japanese text.
class RunErrorsJapanese : public RunErrors {};

TEST_F(RunErrorsJapanese, TheRapidBoxHasItsJapaneseText) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  start("rapid_japanese", settings_with("INTERFERENCE=YES\n"), false);
  // "工具が破損しました(G00干渉)" in code page 932.
  expect_stop_box("\x8D\x48\x8B\xEF\x82\xAA\x94\x6A\x91\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD(G00\x8A\xB1\x8F\xC2)");
}

TEST_F(RunErrorsJapanese, EveryErrorBoxShowsItsWholeCaptionAndText) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  start("readable_japanese", settings_with("INTERFERENCE=YES\n"), false);
  // "工具が破損しました(G00干渉)", "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる",
  // "送り速度が0です!" in code page 932.
  const char* const captions[3] = {
      "\x8D\x48\x8B\xEF\x82\xAA\x94\x6A\x91\xB9\x82\xB5\x82\xDC\x82\xB5\x82\xBD(G00\x8A\xB1\x8F\xC2)",
      "G02/G03 IJK Error - \x8En\x93_\x82\xCC\x94\xBC\x8C" "a\x82\xC6\x8FI\x93_\x82\xCC\x94\xBC\x8C" "a\x82\xAA\x91\xE5\x82\xAB\x82\xAD\x88\xD9\x82\xC8\x82\xE9",
      "\x91\x97\x82\xE8\x91\xAC\x93x\x82\xAA" "0\x82\xC5\x82\xB7!"};
  expect_readable_error_boxes(captions);
}

// A tool change to a tool the table does not hold: the run cuts on with the tool it has, and
// when it has ended its box names the tool, the line and the tool that stayed; paldex.log has
// the same finding.
TEST_F(RunErrors, AToolNotInTheTableIsToldInABoxAfterTheRun) {
  start("missing_tool", settings_with("INTERFERENCE=YES\n"), true);
  std::string nc = dir_ + "\\tool9.nc";
  put(nc, "G90 G00 Z50.\nX40. Y50.\nT9\nZ15.\nG01 Z9. F100.\nG00 Z50.\nM30\n");
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_RESULT);
  const char caption[] = "Tool 9 is not in the tool table(3Line) - Cut on with tool 1";
  HWND box = bench_wait_window(&b_, "#32770", caption, BENCH_PATIENCE_MS);
  ASSERT_NE(box, nullptr) << "no box captioned " << caption;
  EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(bench_control_text(box, 0xFFFF).find("tool9.nc"), std::string::npos);
  expect_whole_caption_and_text(box);
  ASSERT_TRUE(bench_answer(box, IDOK));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  std::string log = bench_read_bytes(dir_ + "\\paldex.log");
  EXPECT_NE(log.find("NC line 3: tool 9 is not in the tool table; tool 1 stays in the spindle"), std::string::npos) << log;
}

}  // namespace
