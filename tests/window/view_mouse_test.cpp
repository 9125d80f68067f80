// view_mouse_test.cpp - the mouse in the main window of paldex.exe, on the window test bench:
// the real pointer is moved (the handlers read GetCursorPos) and the button messages posted.
// Drags turn, pan and fling the view, the popup-closing click is swallowed, a wheel burst makes
// one full render, measure picks record points, NC search shows its block panes, the panel's
// panes answer clicks and its jog panes move the tool.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench.h"

enum {
  CMD_SELECT_NC = 32771, CMD_TOOL_MEASURE = 250, CMD_TOOL_NC_SEARCH = 254, CMD_TOOL_VIEW = 257,
  CMD_BOUNDARY_BOX = 32840, CMD_TOOL_WELD = 251, CMD_TOOL_GRIND = 252, CMD_TOOL_BRUSH = 255,
  CMD_STROKE_NC_OUTPUT = 32793, CMD_TOOL_LIGHT = 261, CMD_TOOL_PAPER = 253, CMD_TOOL_SPATULA = 256
};

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* examples = getenv("PALDEX_EXAMPLES");
    ASSERT_NE(nullptr, examples);
    dir_ = bench_scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    const char* names[] = {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"};
    for (const char* n : names)
      ASSERT_TRUE(CopyFileA((std::string(examples) + "\\" + n).c_str(), (dir_ + "\\" + n).c_str(), FALSE)) << n;
    if (extra_settings()) {
      FILE* f = fopen((dir_ + "\\paldex.ini").c_str(), "ab");
      ASSERT_NE(nullptr, f);
      fputs(extra_settings(), f);
      fclose(f);
    }
    BenchStart how = {nullptr, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < 5000; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      if (p.number("settled_paints") > 0) break;
      Sleep(50);
    }
    bench_post_command(&b_, 32784, 1);  // the example block
    SetForegroundWindow(b_.wnd);
    p = probe();
    ASSERT_EQ(1, p.number("work_exists"));
  }
  // Lines added to the example settings file before the start.
  virtual const char* extra_settings() { return nullptr; }
  void TearDown() override {
    // Real input a failed check may have left pressed.
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    if (GetAsyncKeyState(VK_LBUTTON) < 0) mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    if (GetAsyncKeyState(VK_RBUTTON) < 0) mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    if (started_) {
      EXPECT_EQ(0, bench_close(&b_));
    }
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // Moves the real pointer to client point (x, y) of the main window.
  void point(int x, int y) {
    POINT s = {x, y};
    ClientToScreen(b_.wnd, &s);
    SetCursorPos(s.x, s.y);
    // The pointer is the display's: wait until it is seen where it was put.
    for (int t = 0; t < 1000; t += 10) {
      POINT now;
      if (GetCursorPos(&now) && now.x == s.x && now.y == s.y) return;
      Sleep(10);
      SetCursorPos(s.x, s.y);
    }
    ADD_FAILURE() << "the pointer did not move to " << s.x << "," << s.y;
  }
  // A mouse message handled before the pointer moves on: sent, not posted, since the handlers
  // read where the pointer is when they run.
  void send(UINT msg, int x, int y, WPARAM keys) {
    DWORD_PTR result;
    SendMessageTimeoutA(b_.wnd, msg, keys, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &result);
  }
  void press(int x, int y, UINT msg = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON) {
    point(x, y);
    send(msg, x, y, keys);
  }
  void move(int x, int y, WPARAM keys = MK_LBUTTON) {
    point(x, y);
    send(WM_MOUSEMOVE, x, y, keys);
  }
  void release(int x, int y) {
    point(x, y);
    send(WM_LBUTTONUP, x, y, 0);
  }
  // A command posted and handled: the mouse messages after it are sent, and a sent message
  // would overtake a posted one.
  void command(int id) {
    bench_post_command(&b_, id);
    probe();
  }
  // The probe once key reads value, polled for up to two seconds: real input (keys, the right
  // button) reaches the program after the posted probe messages.
  BenchProbe wait_for(const char* key, int value) {
    BenchProbe p = probe();
    for (int t = 0; t < 2000 && p.number(key) != value; t += 20) {
      Sleep(20);
      p = probe();
    }
    EXPECT_EQ(value, p.number(key)) << key;
    return p;
  }
  // The right button or Ctrl as the user presses them (the key state the handlers read).
  static void right_button(bool down) { mouse_event(down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0); }
  // A pointer move as real input, to client point (x, y).
  void real_move(int x, int y) {
    POINT c = {x, y};
    ClientToScreen(b_.wnd, &c);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (LONG)(c.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    in.mi.dy = (LONG)(c.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
  }
  static void left_button(bool down) { mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0); }
  static void ctrl_key(bool down) { keybd_event(VK_CONTROL, 0, down ? 0 : KEYEVENTF_KEYUP, 0); }
  // The view's middle in client coordinates.
  void middle(const BenchProbe& p, int* x, int* y) {
    *x = 140 + p.number("view_width") / 2;
    *y = 15 + p.number("view_height") / 2;
  }
  Bench b_ = {};
  std::string dir_;
  bool started_ = false;
};

TEST_F(Mouse, DragsTurnTheViewAndAFlingKeepsItSpinning) {
  BenchProbe p = probe();
  double az = p.real("azimuth"), el = p.real("elevation");
  int x, y;
  middle(p, &x, &y);
  int centre_x = (140 + 140 + p.number("view_width")) / 2;
  // Slow drag to the right: the azimuth turns by 2.5 degrees a step, no spin afterwards.
  press(x, y);
  move(x + 60, y);
  p = probe();
  EXPECT_EQ(1, p.number("view_drag"));
  Sleep(300);
  release(x + 60, y);
  p = probe();
  int step = (int)(60 * 72.0 / centre_x + 0.5);
  EXPECT_NEAR(fmod(az + 2.5 * step, 360.0), p.real("azimuth"), 1e-4);
  EXPECT_EQ(el, p.real("elevation"));
  EXPECT_EQ(0, p.number("view_drag"));
  EXPECT_EQ(0, p.number("spinning"));
  // Dragging down lowers the elevation.
  press(x, y);
  move(x, y + 40);
  Sleep(300);
  release(x, y + 40);
  p = probe();
  EXPECT_LT(p.real("elevation"), el);
  // A fling: released right after the last move, the view spins on (timer 2) until a press.
  press(x, y);
  move(x + 30, y);
  release(x + 30, y);
  p = probe();
  EXPECT_EQ(1, p.number("spinning"));
  EXPECT_EQ(1, p.number("timer2"));
  double spun = p.real("azimuth");
  Sleep(200);
  p = probe();
  EXPECT_NE(spun, p.real("azimuth"));
  press(x, y);
  release(x, y);
  p = probe();
  EXPECT_EQ(0, p.number("spinning"));
  EXPECT_EQ(0, p.number("timer2"));
}

TEST_F(Mouse, RightClickDuringADragSwitchesRotateAndPan) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  press(x, y);
  move(x + 10, y);
  send(WM_RBUTTONDOWN, x + 10, y, MK_LBUTTON | MK_RBUTTON);
  send(WM_RBUTTONUP, x + 10, y, MK_LBUTTON);
  p = probe();
  EXPECT_EQ(13, p.number("mouse_tool"));  // MOVE SWITCH RBUTTONCLICK: rotate -> pan
  send(WM_RBUTTONDOWN, x + 10, y, MK_LBUTTON | MK_RBUTTON);
  send(WM_RBUTTONUP, x + 10, y, MK_LBUTTON);
  p = probe();
  EXPECT_EQ(11, p.number("mouse_tool"));  // and back
  Sleep(200);
  release(x + 10, y);
  p = probe();
  EXPECT_EQ(11, p.number("mouse_tool"));
}

// Ctrl held at the press zooms while dragging (down zooms in); let go, the drag turns again.
// Buttons, moves and Ctrl are real input here: the handlers read the key state. (Wine may pass
// on a move of the X pointer without the injected button, which reads as a released button and
// ends the drag's mode: a press is then tried again, up to three times.)
TEST_F(Mouse, CtrlZoomsWhileDragging) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double scale = p.real("scale"), az = p.real("azimuth");
  point(x, y);
  Sleep(100);
  probe();
  ctrl_key(true);
  wait_for("ctrl_held", 1);
  for (int attempt = 0; attempt < 3 && p.real("scale") == scale; attempt++) {
    if (attempt) {
      left_button(false);
      wait_for("view_drag", 0);
      real_move(x, y);
      Sleep(100);
    }
    left_button(true);
    p = wait_for("view_drag", 1);
    EXPECT_EQ(12, p.number("mouse_tool"));
    for (int t = 0, d = 10; t < 1000 && p.real("scale") == scale; t += 50, d += d < 40 ? 10 : 0) {
      real_move(x, y + d);
      Sleep(50);
      p = probe();
    }
  }
  EXPECT_GT(p.real("scale"), scale);
  EXPECT_EQ(az, p.real("azimuth"));
  ctrl_key(false);
  wait_for("mouse_tool", 11);
  left_button(false);
  p = wait_for("view_drag", 0);
  EXPECT_EQ(11, p.number("mouse_tool"));
}

// [Mouse] MOVE SWITCH=RBUTTONDOWN: the view pans while the right button is held during a drag
// and turns again once it is let go.
class MouseRightHeld : public Mouse {
 protected:
  const char* extra_settings() override { return "\r\n[Mouse]\r\nMOVE SWITCH=RBUTTONDOWN\r\n"; }
};

TEST_F(MouseRightHeld, TheRightButtonPansWhileItIsHeld) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  point(x, y);
  Sleep(100);
  probe();
  // Real buttons and moves (the handlers read the key state); a drag whose mode Wine's pointer
  // feedback ended (see CtrlZoomsWhileDragging) is tried again, up to three times.
  bool panned = false;
  for (int attempt = 0; attempt < 3 && !panned; attempt++) {
    if (attempt) {
      right_button(false);
      left_button(false);
      wait_for("view_drag", 0);
      real_move(x, y);
      Sleep(100);
    }
    left_button(true);
    p = wait_for("view_drag", 1);
    EXPECT_EQ(11, p.number("mouse_tool"));
    right_button(true);
    p = wait_for("mouse_tool", 13);
    double az = p.real("azimuth"), cx = p.real("center_x"), cy = p.real("center_y");
    for (int t = 0, d = 10; t < 1000 && !panned; t += 50, d += d < 40 ? 10 : 0) {
      real_move(x + d, y + d / 2);
      Sleep(50);
      p = probe();
      panned = p.number("mouse_tool") == 13 && p.real("azimuth") == az &&
               (p.real("center_x") != cx || p.real("center_y") != cy);
    }
  }
  EXPECT_TRUE(panned) << "the view did not pan with the right button held";
  right_button(false);
  wait_for("mouse_tool", 11);
  left_button(false);
  p = wait_for("view_drag", 0);
  EXPECT_EQ(11, p.number("mouse_tool"));
  EXPECT_EQ(0, p.number("rbutton_held"));
}

// The stop-cell picks (popup ids 248 and 249) set the stop cell and its height condition; the
// right button during the pick swaps the condition; beside the work the cell is none.
TEST_F(Mouse, StopCellPicksAndTheRightButtonSwapsTheCondition) {
  enum { CMD_STOP_CELL_HEIGHT = 248, CMD_STOP_CELL = 249 };
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  long long none = (long long)p.number("nx") * p.number("ny") + 1;
  command(CMD_STOP_CELL_HEIGHT);
  p = probe();
  EXPECT_EQ(1, p.number("stop_condition"));
  EXPECT_EQ(8, p.number("mouse_tool"));
  press(x, y);
  p = probe();
  EXPECT_EQ(1, p.number("measure_kind"));
  int i = p.number("picked_i"), j = p.number("picked_j");
  ASSERT_GE(i, 0);
  EXPECT_EQ((long long)j * p.number("nx") + i, p.big("stop_cell"));
  EXPECT_NEAR(p.real("top_z"), p.real("stop_height"), 1e-4);  // the uncut top
  EXPECT_EQ(0, p.number("strokes"));  // stop-cell picks record no point
  struct { int kind, condition; } swaps[] = {{2, 0}, {1, 1}, {2, 0}};
  for (const auto& s : swaps) {
    send(WM_RBUTTONDOWN, x, y, MK_LBUTTON | MK_RBUTTON);
    send(WM_RBUTTONUP, x, y, MK_LBUTTON);
    p = probe();
    EXPECT_EQ(s.kind, p.number("measure_kind"));
    EXPECT_EQ(s.condition, p.number("stop_condition"));
    EXPECT_EQ(0, p.number("popup_open"));  // no tool popup during the pick
  }
  release(x, y);
  p = probe();
  EXPECT_EQ(0, p.number("measure_kind"));
  EXPECT_EQ((long long)j * p.number("nx") + i, p.big("stop_cell"));
  command(CMD_STOP_CELL);
  p = probe();
  EXPECT_EQ(0, p.number("stop_condition"));
  press(145, 20);  // in the view, beside the work
  p = probe();
  EXPECT_EQ(2, p.number("measure_kind"));
  EXPECT_EQ(none, p.big("stop_cell"));
  release(145, 20);
}

TEST_F(Mouse, TheClickThatClosesTheToolPopupIsSwallowed) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  point(x, y);
  bench_mouse(&b_, WM_RBUTTONDOWN, x, y, MK_RBUTTON);
  Sleep(500);  // the popup's own loop runs now
  keybd_event(VK_ESCAPE, 0, 0, 0);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
  bench_mouse(&b_, WM_RBUTTONUP, x, y, 0);
  p = probe();
  EXPECT_EQ(1, p.number("popup_open"));
  double az = p.real("azimuth");
  press(x, y);
  move(x + 60, y);
  release(x + 60, y);
  p = probe();
  EXPECT_EQ(0, p.number("popup_open"));
  EXPECT_EQ(0, p.number("view_drag"));
  EXPECT_EQ(az, p.real("azimuth"));  // no drag started
}

TEST_F(Mouse, AWheelBurstMakesOneFullRender) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double scale = p.real("scale");
  // The bounding-box preview off: nothing is drawn until the wheel rests.
  bench_post_command(&b_, CMD_BOUNDARY_BOX);
  p = probe();
  int renders = p.number("renders");
  point(x, y);
  for (int k = 0; k < 3; k++) send(WM_MOUSEWHEEL, x, y, MAKEWPARAM(0, 120));
  p = probe();
  EXPECT_NEAR(scale * 1.1 * 1.1 * 1.1, p.real("scale"), scale * 1e-9);
  Sleep(1000);
  p = probe();
  EXPECT_EQ(renders + 1, p.number("renders"));
  EXPECT_EQ(0, p.number("timer4"));
}

TEST_F(Mouse, MeasurePicksAndNcSearch) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  command(CMD_TOOL_MEASURE);
  press(x, y, WM_LBUTTONDOWN, MK_LBUTTON);
  release(x, y);
  p = probe();
  ASSERT_EQ(1, p.number("strokes"));
  int i = p.number("picked_i"), j = p.number("picked_j");
  ASSERT_GE(i, 0);
  // The traced point is the picked cell in work coordinates: less the work offset that the new
  // block selected (G54 of the example controller).
  EXPECT_DOUBLE_EQ(25.0, p.real("work_offset0"));
  EXPECT_NEAR(p.real("origin_x") + i * p.real("pitch") - p.real("work_offset0"), p.real("traced_x"), 1e-4);
  EXPECT_NEAR(p.real("origin_y") + j * p.real("pitch") - p.real("work_offset1"), p.real("traced_y"), 1e-4);
  EXPECT_EQ(10000, (int)p.real("radius_x"));  // the uncut top is flat
  // A drag records a point per new cell.
  press(x, y + 20);
  move(x + 20, y + 20);
  move(x + 40, y + 20);
  release(x + 40, y + 20);
  p = probe();
  EXPECT_GE(p.number("strokes"), 3);
  // NC search: before any cut the cell was not cut by the program; beside the work a dash.
  bench_post_command(&b_, CMD_SELECT_NC);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\sample.nc"));
  command(CMD_TOOL_NC_SEARCH);
  press(x, y);
  release(x, y);
  p = probe();
  EXPECT_EQ(3, p.number("block_state"));
  press(145, 20);
  release(145, 20);
  p = probe();
  EXPECT_EQ(-99999999, p.number("picked_line"));
  EXPECT_EQ(4, p.number("block_state"));
}

// NC search on a cell the program cut shows its line number and its line of the NC file.
TEST_F(Mouse, NcSearchShowsTheLineThatCutTheCell) {
  enum { CMD_RUN_RESULT = 32776 };
  bench_post_command(&b_, CMD_SELECT_NC);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\sample.nc"));
  bench_post_command(&b_, CMD_RUN_RESULT);
  BenchProbe p = probe();
  for (int t = 0; t < 60000 && p.number("run_busy"); t += 100) {
    Sleep(100);
    p = probe();
  }
  ASSERT_EQ(0, p.number("run_busy"));
  ASSERT_GT(p.number("work_cut_cells"), 0);
  // Measure picks (quick, without the search's blinking) find a pixel over a cut cell.
  command(CMD_TOOL_MEASURE);
  int x, y;
  middle(p, &x, &y);
  int fx = -1, fy = -1, line = 0;
  for (int dy = 0; dy <= 160 && fx < 0; dy = dy > 0 ? -dy : 20 - dy) {
    for (int dx = -240; dx <= 240 && fx < 0; dx += 6) {
      press(x + dx, y + dy);
      release(x + dx, y + dy);
      p = probe();
      int l = p.number("picked_line");
      if (l != 0 && l != -99999999) fx = x + dx, fy = y + dy, line = l < 0 ? -l : l;
    }
  }
  ASSERT_GE(fx, 0) << "no cut cell found under the pointer";
  std::vector<std::string> lines;
  FILE* f = fopen((dir_ + "\\sample.nc").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  char buf[512];
  while (fgets(buf, sizeof buf, f)) {
    std::string s = buf;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    lines.push_back(s);
  }
  fclose(f);
  ASSERT_LE(line, (int)lines.size());
  command(CMD_TOOL_NC_SEARCH);
  press(fx, fy);
  release(fx, fy);
  p = probe();
  EXPECT_EQ(6, p.number("block_state"));
  EXPECT_EQ(line, abs(p.number("block_line")));
  EXPECT_EQ(lines[line - 1], p.text("block_text"));
}

// The jog panes: one NC unit at the press, then after 500 ms one step a tick, half a unit faster
// each tick (1, 2, 2, 3, 3, ... units); leaving the pane ends the jog until the next press.
TEST_F(Mouse, JogPanesStepTheToolAndSpeedUp) {
  BenchProbe p = probe();
  int units = p.number("nc_units");
  ASSERT_GT(units, 0);
  auto in_units = [&](const BenchProbe& q, const char* key) { return q.real(key) * units; };
  double x0 = in_units(p, "tool_x"), y0 = in_units(p, "tool_y"), z0 = in_units(p, "tool_z");
  // The totals a held press can reach: the press's unit, then trunc(1 + 0.5 k) at tick k.
  std::vector<long> reachable = {1};
  for (int k = 1; k < 200; k++) reachable.push_back(reachable.back() + (long)(1.0 + 0.5 * k));

  // A short click on -Y: exactly one unit down, nothing more after the release.
  press(27, 59);
  release(27, 59);
  p = probe();
  EXPECT_NEAR(y0 - 1, in_units(p, "tool_y"), 1e-6);
  EXPECT_NEAR(x0, in_units(p, "tool_x"), 1e-6);
  EXPECT_EQ(0, p.number("timer1"));
  EXPECT_EQ(0, p.number("jog_field"));
  y0 -= 1;

  // Held on +X: the steps add up to one of the reachable totals, in whole units.
  press(12, 44);
  p = probe();
  EXPECT_EQ(2, p.number("jog_field"));
  EXPECT_EQ(1, p.number("timer1"));
  Sleep(1200);
  p = probe();
  double moved = in_units(p, "tool_x") - x0;
  long whole = lround(moved);
  EXPECT_NEAR((double)whole, moved, 1e-6);
  EXPECT_GT(whole, 1) << "no repeat after 500 ms";
  EXPECT_NE(reachable.end(), std::find(reachable.begin(), reachable.end(), whole)) << whole;
  EXPECT_NEAR(y0, in_units(p, "tool_y"), 1e-6);
  EXPECT_NEAR(z0, in_units(p, "tool_z"), 1e-6);

  // Onto the -X pane with the button held: the jog ends, also when the pointer comes back.
  point(27, 44);
  for (int t = 0; t < 2000 && p.number("jog_field") != -1; t += 50) {
    Sleep(50);
    p = probe();
  }
  ASSERT_EQ(-1, p.number("jog_field"));
  double held = p.real("tool_x");
  point(12, 44);
  Sleep(300);
  p = probe();
  EXPECT_EQ(held, p.real("tool_x"));
  release(12, 44);
  p = probe();
  EXPECT_EQ(0, p.number("timer1"));
  EXPECT_EQ(held, p.real("tool_x"));

  // The border between two rows belongs to neither: no step.
  press(12, 52);
  release(12, 52);
  p = probe();
  EXPECT_EQ(held, p.real("tool_x"));
  EXPECT_NEAR(y0, in_units(p, "tool_y"), 1e-6);
  EXPECT_EQ(0, p.number("timer1"));
}

TEST_F(Mouse, PanelPanesAnswerClicks) {
  BenchProbe p = probe();
  EXPECT_EQ(0, p.number("machine_coords"));
  press(50, 45);  // the X position label
  release(50, 45);
  p = probe();
  EXPECT_EQ(1, p.number("machine_coords"));
  int mode = p.number("stop_mode");
  press(20, 125);  // M01
  release(20, 125);
  p = probe();
  EXPECT_EQ(mode == 2 ? 1 : 2, p.number("stop_mode"));
  press(20, 125);  // pressed again: back to mode 1
  release(20, 125);
  p = probe();
  EXPECT_EQ(mode == 2 ? 2 : 1, p.number("stop_mode"));
}

TEST_F(Mouse, HandToolStrokesAndTheirNcOutput) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double top = p.real("top_z");
  // Welding (the example settings' height) raises the block's top where it lands.
  command(CMD_TOOL_WELD);
  p = probe();
  EXPECT_EQ(0, p.number("strokes"));
  press(x, y);
  release(x, y);
  p = probe();
  // (In this tilted view the raised disc moves under the pointer: the moves the pointer's own
  // placing makes may weld the next cell too.)
  EXPECT_GE(p.number("strokes"), 1);
  EXPECT_GT(p.real("top_z"), top);
  EXPECT_EQ(2, p.number("work_state"));
  // A new tool starts a new record; a grinder stroke along a path records its points.
  command(CMD_TOOL_GRIND);
  p = probe();
  EXPECT_EQ(0, p.number("strokes"));
  press(x - 60, y + 40);
  move(x - 30, y + 40);
  move(x, y + 40);
  release(x, y + 40);
  p = probe();
  EXPECT_GE(p.number("strokes"), 3);
  // The brush records its stroke too.
  command(CMD_TOOL_BRUSH);
  press(x + 40, y - 40);
  move(x + 80, y - 40);
  release(x + 80, y - 40);
  p = probe();
  EXPECT_GE(p.number("strokes"), 2);
  // The recorded strokes as an NC program, through the save dialog.
  std::string out = dir_ + "\\traced.nc";
  bench_post_command(&b_, CMD_STROKE_NC_OUTPUT);
  ASSERT_TRUE(bench_choose_file(&b_, out));
  probe();
  FILE* f = fopen(out.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  char text[4096] = "";
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = 0;
  std::string t = text;
  EXPECT_NE(std::string::npos, t.find("G92X0Y0Z")) << t;
  EXPECT_NE(std::string::npos, t.find("\r\nG01X")) << t;
  EXPECT_NE(std::string::npos, t.find("G00Z")) << t;  // a retract at each lifted pen
  EXPECT_NE(std::string::npos, t.find("X0Y0\r\n")) << t;
  // The spatula scrapes off, moving sideways, the paint the brush left.
  p = probe();
  int painted = p.number("painted_cells");
  EXPECT_GT(painted, 0);
  command(CMD_TOOL_SPATULA);
  press(x + 40, y - 40);
  move(x + 60, y - 40);
  move(x + 80, y - 40);
  release(x + 80, y - 40);
  p = probe();
  EXPECT_LT(p.number("painted_cells"), painted);
  // Paper lowers the cells along its stroke (from its first move on).
  double heights = p.real("height_sum");
  command(CMD_TOOL_PAPER);
  press(x - 60, y - 80);
  p = probe();
  EXPECT_EQ(heights, p.real("height_sum"));  // the press alone cuts nothing
  move(x - 30, y - 80);
  move(x, y - 80);
  release(x, y - 80);
  p = probe();
  EXPECT_LT(p.real("height_sum"), heights);
}

TEST_F(Mouse, TheZoomBoxAndTheLightDrag) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double scale = p.real("scale");
  bench_key(&b_, 'Z');
  p = probe();
  ASSERT_EQ(1, p.number("zoom_box_armed"));
  // A box under 5 pixels does nothing and stays armed.
  press(x, y);
  move(x + 3, y + 3);
  release(x + 3, y + 3);
  p = probe();
  EXPECT_EQ(1, p.number("zoom_box_armed"));
  EXPECT_EQ(scale, p.real("scale"));
  // A box a quarter of the view wide zooms by four along its tighter axis.
  int w = p.number("view_width"), h = p.number("view_height");
  press(x - w / 8, y - h / 16);
  move(x, y);
  move(x + w / 8, y + h / 16);
  release(x + w / 8, y + h / 16);
  p = probe();
  EXPECT_EQ(0, p.number("zoom_box_armed"));
  int bw = 2 * (w / 8), bh = 2 * (h / 16);
  double want = w / bw < h / bh ? scale * w / bw : scale * h / bh;
  EXPECT_NEAR(want, p.real("scale"), want * 1e-9);
  // Esc gives an armed box up.
  bench_key(&b_, 'Z');
  bench_key(&b_, VK_ESCAPE);
  p = probe();
  EXPECT_EQ(0, p.number("zoom_box_armed"));
  // The light turns with a horizontal drag in the light mode.
  command(CMD_TOOL_LIGHT);
  double light = p.real("light_azimuth");
  press(x, y);
  move(x + 60, y);
  Sleep(200);
  release(x + 60, y);
  p = probe();
  EXPECT_NE(light, p.real("light_azimuth"));
  EXPECT_EQ(14, p.number("mouse_tool"));
}
