// tool_window_test.cpp - the tool display window (dialog 214) of paldex.exe through the window
// test bench: shown and closed by its command, the prepared tool stepped by the wheel, the
// "1-st" button, slot clicks and the held ">>" pane, the middle slot's refusals, "Change".
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "bench.h"
#include "definition_fixture.h"

namespace {

enum { CMD_TOOL_WINDOW = 32816, IDC_TOOL_EDITOR = 1015, IDC_TOOL_FIRST = 1016, IDC_TOOL_CHANGE = 1017 };

struct FindDialog {
  DWORD pid;
  HWND found;
  int count;
  HWND not_this;
};

BOOL CALLBACK find_edit(HWND wnd, LPARAM param) {
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "Edit") != 0 || !IsWindowVisible(wnd)) return TRUE;
  *(HWND*)param = wnd;
  return FALSE;
}

BOOL CALLBACK find_dialog(HWND wnd, LPARAM param) {
  FindDialog* f = (FindDialog*)param;
  if (wnd == f->not_this) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == f->pid && strcmp(cls, "#32770") == 0 && IsWindowVisible(wnd)) {
    f->found = wnd;
    f->count++;
  }
  return TRUE;
}

class ToolWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bench_scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    put_definition_files(dir_, "MAGAZINE 1 FLAT 10, 25\r\nMAGAZINE 2 BALL 6, 20\r\nI1\r\n", "PRODUCT NORMAL\r\n");
    put_file(dir_ + "\\other.TTL", "MAGAZINE 1 BALL 4, 10\r\nI1\r\n");
    BenchStart how = {k_definition_settings, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    ASSERT_EQ(probe().number("tool_window"), 0);
  }
  void TearDown() override {
    if (!started_) return;
    if (bench_close(&b_) != 0) bench_kill(&b_);
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  FindDialog dialogs(HWND not_this = nullptr) {
    FindDialog f = {b_.pi.dwProcessId, nullptr, 0, not_this};
    EnumWindows(find_dialog, (LPARAM)&f);
    return f;
  }
  HWND open() {
    bench_post_command(&b_, CMD_TOOL_WINDOW);
    EXPECT_EQ(probe().number("tool_window"), 1);
    return dialogs().found;
  }
  // The slot rectangles' formulas of the window, from its client rectangle.
  struct Layout {
    int W, U, M, B, R;
    int column_left(int c) const { return R - c * W - (c + 3); }
    POINT middle() const {
      int top = M - (M - U - 5) / 2;
      return POINT{column_left(6) + W / 2, top + (M - U - 5) / 2};
    }
    POINT forward_pane() const { return POINT{column_left(4) + W / 2, M}; }
    POINT top_row(int c) const { return POINT{column_left(c) + W / 2, (5 + M - U) / 2}; }
  };
  Layout layout(HWND dlg) {
    RECT c;
    GetClientRect(dlg, &c);
    return Layout{c.right / 11, c.bottom / 12, c.bottom / 2, c.bottom, c.right};
  }
  void wheel(HWND dlg, int delta) {
    PostMessageA(dlg, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)delta), 0);
  }
  void click(HWND dlg, POINT p) {
    PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(dlg, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  int shown() { return probe().number("shown_tool"); }

  Bench b_ = {};
  bool started_ = false;
  std::string dir_;
};

TEST_F(ToolWindow, TheCommandShowsAndClosesOneWindowEachTime) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(probe().item(CMD_TOOL_WINDOW)->check, 1);
  // The painter's caption: the tool, its holder state and the tool file.
  const std::string caption = bench_window_text(dlg);
  EXPECT_NE(caption.find("(None Arbor) in "), std::string::npos) << caption;
  EXPECT_NE(caption.find("\\mill.TTL Move Pitch="), std::string::npos) << caption;
  // A full repaint (picture, parameters, eleven slots) is fast.
  InvalidateRect(dlg, nullptr, FALSE);
  double ms = probe().real("tool_paint_ms");
  printf("tool window: full repaint %.3f ms\n", ms);
  EXPECT_GT(ms, 0.0);
  DWORD gdi_open = GetGuiResources(b_.pi.hProcess, GR_GDIOBJECTS);
  for (int i = 0; i < 100; i++) bench_post_command(&b_, CMD_TOOL_WINDOW);
  BenchProbe p;
  ASSERT_TRUE(bench_probe_wait(&b_, bench_probe_post(&b_), &p, 120000));
  EXPECT_EQ(p.number("tool_window"), 1);  // an even number of toggles: shown again
  EXPECT_EQ(dialogs().count, 1);
  DWORD gdi_after = GetGuiResources(b_.pi.hProcess, GR_GDIOBJECTS);
  EXPECT_LE(gdi_after, gdi_open + 5);
  // Closing it destroys it and clears the check mark.
  PostMessageA(dialogs().found, WM_CLOSE, 0, 0);
  p = probe();
  EXPECT_EQ(p.number("tool_window"), 0);
  EXPECT_EQ(p.item(CMD_TOOL_WINDOW)->check, 0);
  EXPECT_EQ(dialogs().count, 0);
}

TEST_F(ToolWindow, TheWheelAndTheFirstButtonStepThePreparedTool) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(shown(), 1);
  wheel(dlg, 360);  // three steps
  EXPECT_EQ(shown(), 4);
  wheel(dlg, 60);   // a small turn is one step
  EXPECT_EQ(shown(), 5);
  wheel(dlg, -720);  // 5 - 6: before the start is MAX MAGAZINE, not a modular wrap
  EXPECT_EQ(shown(), 200);
  wheel(dlg, -120);
  EXPECT_EQ(shown(), 199);
  wheel(dlg, 360);   // 199 + 3 past the end is 1, not 2
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(probe().number("tool_request"), 1);
  wheel(dlg, -360);  // 1 - 3: 200
  wheel(dlg, -240);  // 198
  ASSERT_EQ(shown(), 198);
  // "1-st" from 198 goes forward 199, 200, 1 and asks for tool 1.
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_TOOL_FIRST, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_TOOL_FIRST));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("shown_tool"), 1);
  EXPECT_EQ(p.number("tool_request"), 1);
  EXPECT_EQ(p.number("current_tool"), 1);  // browsing never changes the current tool
}

TEST_F(ToolWindow, TheMiddleSlotTakesOnlyADefinedOtherTool) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  Layout l = layout(dlg);
  click(dlg, l.middle());  // the prepared tool is the current one: nothing
  EXPECT_EQ(probe().number("current_tool"), 1);
  wheel(dlg, 120);
  ASSERT_EQ(shown(), 2);
  click(dlg, l.middle());
  EXPECT_EQ(probe().number("current_tool"), 2);
  wheel(dlg, 120);
  ASSERT_EQ(shown(), 3);  // tool 3 is not defined
  click(dlg, l.middle());
  EXPECT_EQ(probe().number("current_tool"), 2);
  // A click on the rightmost column of the top row steps back five.
  click(dlg, l.top_row(1));
  EXPECT_EQ(shown(), 198);
  // A click on the picture cycles its mode.
  click(dlg, POINT{20, 20});
  EXPECT_EQ(probe().number("picture_mode"), 1);
}

TEST_F(ToolWindow, HoldingTheForwardPaneRepeatsUntilReleased) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  Layout l = layout(dlg);
  POINT p = l.forward_pane();
  PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_GE(shown(), 2);  // one step at the press
  // A pause of about 60 ms, then a step every 50 ms (later on a machine busy elsewhere).
  BenchProbe held;
  EXPECT_TRUE(bench_probe_until(&b_, &held, [](const BenchProbe& q) { return q.number("shown_tool") >= 5; }));
  // Leaving the pane ends the hold.
  PostMessageA(dlg, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2));
  int left = shown();
  Sleep(300);
  EXPECT_EQ(shown(), left);
  PostMessageA(dlg, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

// The same window with the bench as the hold's clock: the test posts the timer's ticks.
class ToolWindowTicks : public ToolWindow {
 protected:
  void SetUp() override {
    SetEnvironmentVariableA("PALDEX_TOOL_TICKS", "manual");  // inherited by the program
    ToolWindow::SetUp();
    SetEnvironmentVariableA("PALDEX_TOOL_TICKS", nullptr);
  }
  void ticks(HWND dlg, int n) {
    for (int i = 0; i < n; i++) PostMessageA(dlg, WM_TIMER, 5, 0);
  }
};

TEST_F(ToolWindowTicks, AHeldPaneStepsOnceThenWaitsSixTicksThenStepsAtEveryTick) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  Layout l = layout(dlg);
  POINT p = l.forward_pane();
  PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(shown(), 2);  // one step at the press
  ticks(dlg, 5);
  EXPECT_EQ(shown(), 2);  // five short ticks: the pause after the press
  ticks(dlg, 1);
  EXPECT_EQ(shown(), 2);  // the timer turns to the repeat period
  ticks(dlg, 3);
  EXPECT_EQ(shown(), 5);  // then a step a tick
  PostMessageA(dlg, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ticks(dlg, 3);
  EXPECT_EQ(shown(), 5);  // released: ticks do nothing
  // "<<" the same way backwards; leaving the pane ends the hold.
  POINT q = POINT{l.column_left(5) + l.W / 2, l.M};
  PostMessageA(dlg, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(q.x, q.y));
  EXPECT_EQ(shown(), 4);
  ticks(dlg, 8);
  EXPECT_EQ(shown(), 2);
  PostMessageA(dlg, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2));
  ticks(dlg, 4);
  EXPECT_EQ(shown(), 2);
  PostMessageA(dlg, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

TEST_F(ToolWindow, ChangeLoadsAnotherToolFile) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_TOOL_CHANGE, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_TOOL_CHANGE));
  // The open dialog: the program's other dialog window, with a file name field.
  HWND open_dlg = nullptr, edit = nullptr;
  for (int t = 0; t < BENCH_PATIENCE_MS && !edit; t += 50) {
    open_dlg = dialogs(dlg).found;
    if (open_dlg) EnumChildWindows(open_dlg, find_edit, (LPARAM)&edit);
    if (!edit) Sleep(50);
  }
  ASSERT_NE(edit, nullptr);
  char full[MAX_PATH];
  GetFullPathNameA((dir_ + "\\other.TTL").c_str(), sizeof full, full, nullptr);
  SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)full);
  ASSERT_TRUE(bench_answer(open_dlg, IDOK, BENCH_PATIENCE_MS));
  BenchProbe p = probe();
  EXPECT_NE(p.text("ttl").find("other.TTL"), std::string::npos) << p.text("ttl");
  EXPECT_NE(bench_window_text(dialogs().found).find("other.TTL"), std::string::npos);
}

// While a run waits at a stop, the slots can be browsed but the middle slot changes no tool:
// the resumed run goes on with the tool it had.
TEST_F(ToolWindow, ThePausedRunsToolIsNeverChangedByTheMiddleSlot) {
  enum { CMD_RUN_REAL = 32774, CMD_LOAD_WORK = 32784, CMD_STOP_SINGLE = 32856 };
  const std::string nc = dir_ + "\\part.nc";
  put_file(nc, "T1 M06\nG90 G00 Z100.\nM30\n");
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  bench_post_command(&b_, CMD_STOP_SINGLE);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  ASSERT_EQ(probe().number("run_paused"), 1);
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  wheel(dlg, 120);
  ASSERT_EQ(shown(), 2);  // browsing still works
  click(dlg, layout(dlg).middle());
  BenchProbe p = probe();
  EXPECT_EQ(p.number("current_tool"), 1);
  EXPECT_EQ(p.number("run_paused"), 1);
  bench_key(&b_, VK_ESCAPE);  // abandon the run so that the program can close
  EXPECT_EQ(probe().number("run_paused"), 0);
  // With no run the same click takes tool 2.
  click(dlg, layout(dlg).middle());
  EXPECT_EQ(probe().number("current_tool"), 2);
}

BOOL CALLBACK find_editor(HWND w, LPARAM param) {
  char cls[32] = "", title[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(cls, "Notepad") == 0 && IsWindowVisible(w) && strstr(title, "mill.TTL")) *(HWND*)param = w;
  return TRUE;
}

// "Editor" opens the tool file in the tool-file editor (notepad unless the settings name one).
TEST_F(ToolWindow, EditorOpensTheToolFile) {
  HWND dlg = open();
  ASSERT_NE(dlg, nullptr);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_TOOL_EDITOR, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_TOOL_EDITOR));
  HWND editor = nullptr;
  for (int t = 0; t < BENCH_PATIENCE_MS && !editor; t += 100) {
    EnumWindows(find_editor, (LPARAM)&editor);
    if (!editor) Sleep(100);
  }
  ASSERT_NE(editor, nullptr) << "no editor window shows mill.TTL";
  PostMessageA(editor, WM_CLOSE, 0, 0);
}

}  // namespace
