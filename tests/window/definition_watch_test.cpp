// definition_watch_test.cpp - the definition-file watcher of paldex.exe through the window test
// bench: files changed, deleted and replaced on disk while the program runs, seen at the next
// activation or paint.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"
#include "definition_fixture.h"

namespace {

// Moves the file's last-write time on by seconds, so that a change within the clock's
// resolution still counts as one.
void age(const std::string& path, int seconds) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME t;
  GetFileTime(h, nullptr, nullptr, &t);
  ULARGE_INTEGER u;
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  u.QuadPart += (ULONGLONG)seconds * 10000000ull;
  t.dwLowDateTime = u.LowPart;
  t.dwHighDateTime = u.HighPart;
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

class DefinitionWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bench_scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ttl_ = dir_ + "\\mill.TTL";
    ctl_ = dir_ + "\\mill.CTL";
    mtl_ = dir_ + "\\mill.MTL";
    put_definition_files(dir_, "MAGAZINE 1 FLAT 10, 25\r\nI1\r\n",
                         "PRODUCT NORMAL\r\nTOOL OFFSET MEMORY = C\r\nMEMORY D01= 1.000000,0.000000\r\n");
    BenchStart how = {settings_, english_, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b_, &p));
    ASSERT_EQ(p.text("def_states"), "1 0 1 1");
    // Settle: no message is pending at the start.
    ASSERT_EQ(bench_wait_window(&b_, "#32770", "PALDEX2000", 300), nullptr);
  }
  void TearDown() override {
    if (!started_) return;
    if (bench_close(&b_) != 0) bench_kill(&b_);
  }
  void activate() { PostMessageA(b_.wnd, WM_ACTIVATE, WA_ACTIVE, 0); }
  void repaint() { InvalidateRect(b_.wnd, nullptr, FALSE); }
  // The text of the next message box (answered with OK), or "" when none came within ms.
  std::string next_message(int ms = 5000) {
    HWND box = bench_wait_window(&b_, "#32770", "PALDEX2000", ms);
    if (!box) return "";
    std::string text = bench_control_text(box, 0xFFFF);
    EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << text;
    EXPECT_TRUE(bench_answer(box, IDOK));
    return text;
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }

  Bench b_ = {};
  bool started_ = false;
  const char* settings_ = k_definition_settings;
  bool english_ = true;
  std::string dir_, ttl_, ctl_, mtl_;
};

// The same files with a small block below Z 0 to cut.
class DefinitionWatchRun : public DefinitionWatch {
 protected:
  DefinitionWatchRun() {
    settings_ =
        "[Table]\nTOOL_TABLE=mill.TTL\nCONTROLLER_TABLE=mill.CTL\nMACHINE_TABLE=mill.MTL\n"
        "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.5\n"
        "[DMFdata]\nINITIAL SIZE=(0.0,0.0,-5.0,20.0,10.0,0.0,0.5)\n";
  }
};

TEST_F(DefinitionWatch, AChangedControllerFileIsReadOnceAtTheNextActivation) {
  EXPECT_EQ(probe().real("d1"), 1.0);
  put_file(ctl_, "PRODUCT NORMAL\r\nTOOL OFFSET MEMORY = C\r\nMEMORY D01= 7.500000,0.000000\r\n");
  age(ctl_, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the CTL-file has been update, it reads.");
  EXPECT_EQ(probe().real("d1"), 7.5);
  activate();
  repaint();
  EXPECT_EQ(next_message(500), "");
}

TEST_F(DefinitionWatch, APaintSeesAChangedToolFile) {
  put_file(ttl_, "MAGAZINE 1 BALL 6, 20\r\nI1\r\n");
  age(ttl_, 10);
  repaint();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  EXPECT_EQ(probe().text("def_states"), "1 0 1 1");
  repaint();
  EXPECT_EQ(next_message(500), "");
}

// A changed tool file that cannot be read (another program holds it open without sharing) keeps
// the tool table read before: the user is told at once, once, and hears no tool change.
TEST_F(DefinitionWatch, AChangedToolFileThatCannotBeReadIsToldOnceAndKeepsTheTable) {
  const std::string tool_before = probe().text("active_tool");
  put_file(ttl_, "MAGAZINE 1 BALL 6, 20\r\nI1\r\n");
  age(ttl_, 10);
  HANDLE held = CreateFileA(ttl_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const int plays = probe().number("sound_plays");
  repaint();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  EXPECT_EQ(next_message(), "The TTL-file is not found.");
  repaint();
  EXPECT_EQ(next_message(500), "");
  BenchProbe p = probe();
  CloseHandle(held);
  EXPECT_EQ(p.text("active_tool"), tool_before);
  EXPECT_EQ(p.number("sound_plays"), plays);
}

// The tool display window follows a tool file read again: its caption names the new tool.
TEST_F(DefinitionWatch, TheToolWindowFollowsAToolFileReadAgain) {
  enum { CMD_TOOL_WINDOW = 32816 };
  bench_post_command(&b_, CMD_TOOL_WINDOW);
  ASSERT_EQ(probe().number("tool_window"), 1);
  HWND dlg = nullptr;
  for (int t = 0; t < BENCH_PATIENCE_MS && !dlg; t += 50) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == b_.pi.dwProcessId && IsWindowVisible(w)) dlg = w;
    }
    if (!dlg) Sleep(50);
  }
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg).find("Flat End mill"), 0u) << bench_window_text(dlg);
  put_file(ttl_, "MAGAZINE 1 BALL 6, 20\r\nI1\r\n");
  age(ttl_, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  probe();
  EXPECT_EQ(bench_window_text(dlg).find("Ball End mill"), 0u) << bench_window_text(dlg);
}

// A changed arbor file is told as such and read again with its tool file: the tool display
// window's caption follows the holder.
TEST_F(DefinitionWatch, AChangedArborFileReadsTheToolFileAgain) {
  const std::string atl = dir_ + "\\mill.ATL";
  put_file(atl, "ARBOR 40, 20\r\n");
  put_file(ttl_, "ATL mill.ATL\r\nMAGAZINE 1 FLAT 10, 25 LENGTH 45\r\nI1\r\n");  // the default holder
  age(ttl_, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  ASSERT_EQ(probe().text("def_states"), "1 1 1 1");
  enum { CMD_TOOL_WINDOW = 32816 };
  bench_post_command(&b_, CMD_TOOL_WINDOW);
  ASSERT_EQ(probe().number("tool_window"), 1);
  HWND dlg = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_NE(bench_window_text(dlg).find("(Arbor Exists)"), std::string::npos) << bench_window_text(dlg);
  put_file(atl, "# no holder any more\r\n");
  age(atl, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the ATL-file has been update, it reads.");
  EXPECT_EQ(next_message(500), "") << "the tool file read with it is not told again";
  EXPECT_NE(bench_window_text(dlg).find("(None Arbor)"), std::string::npos) << bench_window_text(dlg);
  activate();
  EXPECT_EQ(next_message(500), "");
}

TEST_F(DefinitionWatch, TwoChangedFilesGiveTwoMessagesToolFileFirst) {
  put_file(mtl_, "NAME = OTHER\r\n");
  age(mtl_, 10);
  put_file(ttl_, "MAGAZINE 1 FLAT 12, 25\r\nI1\r\n");
  age(ttl_, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  EXPECT_EQ(next_message(), "Because the MTL-file has been update, it reads.");
  // The caption names the machine read again.
  EXPECT_EQ(probe().text("caption").rfind("OTHER - ", 0), 0u) << probe().text("caption");
  activate();
  EXPECT_EQ(next_message(500), "");
}

TEST_F(DefinitionWatch, AMissingFileIsReportedOnceAndLoadedWhenItReappears) {
  ASSERT_TRUE(DeleteFileA(ctl_.c_str()));
  activate();
  EXPECT_EQ(next_message(), "The CTL-file is not found.");
  activate();
  repaint();
  EXPECT_EQ(next_message(500), "");
  EXPECT_EQ(probe().real("d1"), 1.0);  // the definitions read before stay in effect
  // An editor's save by delete-and-rename.
  std::string fresh = dir_ + "\\mill.CTL.tmp";
  put_file(fresh, "PRODUCT NORMAL\r\nTOOL OFFSET MEMORY = C\r\nMEMORY D01= 3.000000,0.000000\r\n");
  age(fresh, 10);
  ASSERT_TRUE(MoveFileA(fresh.c_str(), ctl_.c_str()));
  activate();
  EXPECT_EQ(next_message(), "Because the CTL-file has been update, it reads.");
  BenchProbe p = probe();
  EXPECT_EQ(p.real("d1"), 3.0);
  EXPECT_EQ(p.text("def_states"), "1 0 1 1");
}

TEST_F(DefinitionWatch, AFileThatCannotBeReadIsReportedOnceAndReadWhenFreed) {
  put_file(ctl_, "PRODUCT NORMAL\r\nTOOL OFFSET MEMORY = C\r\nMEMORY D01= 4.000000,0.000000\r\n");
  age(ctl_, 10);
  // Held by another program without sharing.
  HANDLE h = CreateFileA(ctl_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  activate();
  EXPECT_EQ(next_message(), "Because the CTL-file has been update, it reads.");
  EXPECT_EQ(probe().real("d1"), 1.0);  // the failed read keeps the old definitions
  activate();
  EXPECT_EQ(next_message(), "The CTL-file is not found.");
  activate();
  EXPECT_EQ(next_message(500), "");
  CloseHandle(h);
  age(ctl_, 10);  // saved again by the editor
  activate();
  EXPECT_EQ(next_message(), "Because the CTL-file has been update, it reads.");
  EXPECT_EQ(probe().real("d1"), 4.0);
}

RECT box_of(const BenchProbe& p) {
  RECT r = {};
  sscanf(p.text("view_tool_box").c_str(), "%ld %ld %ld %ld", &r.left, &r.top, &r.right, &r.bottom);
  return r;
}

// The view follows a tool file read again: the tool drawn at its position is the new one, and
// nothing of the old picture is left on the screen (a full repaint shows the same pixels).
TEST_F(DefinitionWatchRun, TheViewsToolFollowsAToolFileReadAgain) {
  enum { CMD_LOAD_WORK = 32784, CMD_RUN_REAL = 32774, CMD_STOP_NONE = 32853 };
  // A run leaves the tool drawn where it ended.
  const std::string nc = dir_ + "\\part.nc";
  put_file(nc, "T1 M06\nG90 G00 X10. Y5. Z10.\nG01 Z-1. F100.\nX12.\nG00 Z2.\nM30\n");
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  bench_post_command(&b_, CMD_STOP_NONE);
  bench_post_command(&b_, CMD_RUN_REAL);
  BenchProbe p = probe();
  ASSERT_EQ(p.number("work_exists"), 1);
  ASSERT_EQ(p.number("run_busy"), 0);
  ASSERT_EQ(p.text("view_tool"), "1 5");
  const RECT wide = box_of(p);
  ASSERT_GT(wide.right - wide.left, 10);
  RECT client, area = {wide.left - 2, wide.top - 2, wide.right + 3, wide.bottom + 3};
  GetClientRect(b_.wnd, &client);
  IntersectRect(&area, &area, &client);
  SetForegroundWindow(b_.wnd);
  const std::vector<uint32_t> before = bench_client_pixels(b_.wnd, area);
  bench_screenshot(b_.wnd, dir_ + "\\before.bmp");  // for a look when the test fails
  put_file(ttl_, "MAGAZINE 1 FLAT 4, 25\r\nI1\r\n");
  age(ttl_, 10);
  activate();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  p = probe();
  EXPECT_EQ(p.text("active_tool"), "1 2 4");
  EXPECT_EQ(p.text("view_tool"), "1 2");
  const RECT narrow = box_of(p);
  EXPECT_LT(narrow.right - narrow.left, wide.right - wide.left);
  const std::vector<uint32_t> after = bench_client_pixels(b_.wnd, area);
  bench_screenshot(b_.wnd, dir_ + "\\after.bmp");
  EXPECT_NE(after, before) << "the view still shows the old tool";
  // A full repaint draws the same picture: no part of the wider tool stayed behind.
  const int paints = p.number("paints");
  InvalidateRect(b_.wnd, nullptr, TRUE);
  for (int t = 0; t < BENCH_PATIENCE_MS && probe().number("paints") <= paints; t += 50) Sleep(50);
  EXPECT_EQ(bench_client_pixels(b_.wnd, area), after);
}

// On a Japanese system without the message file the messages are the Japanese ones.
class DefinitionWatchJapanese : public DefinitionWatch {
 protected:
  DefinitionWatchJapanese() { english_ = false; }
};

TEST_F(DefinitionWatchJapanese, ChangedAndMissingFilesAreToldInJapanese) {
  if (GetACP() != 932) GTEST_SKIP() << "needs the Japanese code page (LC_ALL=ja_JP.UTF-8)";
  put_file(ttl_, "MAGAZINE 1 BALL 6, 20\r\nI1\r\n");
  age(ttl_, 10);
  activate();
  // "工具設定ファイルが更新されているので読み込みます。"
  EXPECT_EQ(next_message(),
            "\x8D\x48\x8B\xEF\x90\xDD\x92\xE8\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8D\x58\x90\x56\x82\xB3"
            "\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xCC\x82\xC5\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xDC\x82\xB7\x81\x42");
  ASSERT_TRUE(DeleteFileA(mtl_.c_str()));
  activate();
  // "機械定義ファイルが見つかりません。"
  EXPECT_EQ(next_message(),
            "\x8B\x40\x8A\x42\x92\xE8\x8B\x60\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9"
            "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42");
}

// A tool file saved while a run waits at a single-block stop is read only after the run: the
// resumed run cuts with the tool it started with and leaves the grid of a run that never stopped.
TEST_F(DefinitionWatchRun, AFileChangedDuringAPauseIsReadAfterTheRunAndTheRunIsUndisturbed) {
  enum { CMD_LOAD_WORK = 32784, CMD_RUN_REAL = 32774, CMD_STOP_NONE = 32853,
         CMD_STOP_SINGLE = 32856 };
  const std::string nc = dir_ + "\\part.nc";
  put_file(nc, "T1 M06\nG90 G00 X5. Y5. Z10.\nG01 Z-1. F100.\nX15.\nY8.\nX5.\nG00 Z10.\nM30\n");
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  ASSERT_EQ(probe().number("nc_selected"), 1);
  // The undisturbed run.
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  bench_post_command(&b_, CMD_STOP_NONE);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  BenchProbe p = probe();
  ASSERT_EQ(p.number("run_busy"), 0);
  ASSERT_GT(p.number("work_cut_cells"), 0);
  const std::string undisturbed = p.text("work_grid_hash");
  EXPECT_EQ(next_message(300), "");
  // The same run on a fresh block, stopped at every block; the tool file is saved at the first stop.
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  ASSERT_EQ(probe().number("work_cut_cells"), 0);
  bench_post_command(&b_, CMD_STOP_SINGLE);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  ASSERT_EQ(probe().number("run_paused"), 1);
  put_file(ttl_, "MAGAZINE 1 FLAT 20, 25\r\nI1\r\n");
  age(ttl_, 10);
  int stops = 0;
  for (; stops < 20; stops++) {
    activate();
    repaint();
    EXPECT_EQ(next_message(300), "") << "at stop " << stops;
    bench_key(&b_, 'G');
    p = probe();
    if (!p.number("run_paused")) break;
  }
  EXPECT_GE(stops, 3);
  ASSERT_EQ(p.number("run_paused"), 0);
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_EQ(p.text("work_grid_hash"), undisturbed);
  // After the run the change is read.
  activate();
  EXPECT_EQ(next_message(), "Because the TTL-file has been update, it reads.");
  activate();
  EXPECT_EQ(next_message(500), "");
  // The next run cuts with the wider tool read: another grid.
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  bench_post_command(&b_, CMD_STOP_NONE);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  p = probe();
  ASSERT_EQ(p.number("run_busy"), 0);
  EXPECT_NE(p.text("work_grid_hash"), undisturbed);
}

}  // namespace
