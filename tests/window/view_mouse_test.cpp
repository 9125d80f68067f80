// view_mouse_test.cpp - the mouse in the main window of paldex.exe, on the window test bench:
// the real pointer is moved (the handlers read GetCursorPos) and the button messages posted.
// Drags turn, pan and fling the view, the popup-closing click is swallowed, a wheel burst makes
// one full render, the legacy wheel driver's roll message zooms as the wheel does, measure picks
// record points, NC search shows its block panes, the panel's panes answer clicks and its jog
// panes move the tool.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "bench.h"

enum {
  CMD_TOOL_MEASURE = 250, CMD_TOOL_NC_SEARCH = 254, CMD_TOOL_VIEW = 257,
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
    for (const auto& lines : section_lines()) {
      std::string ini = bench_read_text(dir_ + "\\paldex.ini"), head = std::string("[") + lines.first + "]\n";
      size_t at = ini.find(head);
      ASSERT_NE(std::string::npos, at) << head;
      ini.insert(at + head.size(), lines.second);
      ASSERT_TRUE(bench_write_text(dir_ + "\\paldex.ini", ini));
    }
    if (extra_settings()) {
      FILE* f = fopen((dir_ + "\\paldex.ini").c_str(), "ab");
      ASSERT_NE(nullptr, f);
      fputs(extra_settings(), f);
      fclose(f);
    }
    before_start();
    BenchStart how = {nullptr, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      if (p.number("settled_paints") > 0) break;
      Sleep(50);
    }
    bench_post_command(&b_, 32784, 1);  // the example block
    SetForegroundWindow(b_.wnd);
    p = probe();
    ASSERT_EQ(1, p.number("work_exists"));
  }
  // Lines added to the example settings file before the start: at its end, and at the start of
  // its sections (section name, lines).
  virtual const char* extra_settings() { return nullptr; }
  virtual std::vector<std::pair<const char*, const char*>> section_lines() { return {}; }
  // Changes to the copied files before the start.
  virtual void before_start() {}
  void TearDown() override {
    // Real input a failed check may have left pressed.
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    if (GetAsyncKeyState(VK_LBUTTON) < 0) mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    if (GetAsyncKeyState(VK_RBUTTON) < 0) mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
    if (x_used_) bench_x_input("mouseup 1 mouseup 3 keyup ctrl");
    if (started_) {
      EXPECT_EQ(0, bench_close(&b_));
    }
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // The probe from p on until no run is busy any more, or ms have passed.
  BenchProbe until_run_ends(BenchProbe p, int ms = 30000) {
    for (int t = 0; t < ms && p.number("run_busy"); t += 50) {
      Sleep(50);
      p = probe();
    }
    return p;
  }
  // Moves the real pointer to client point (x, y) of the main window.
  void point(int x, int y) {
    POINT s = {x, y};
    ClientToScreen(b_.wnd, &s);
    SetCursorPos(s.x, s.y);
    // The pointer is the display's: wait until it is seen where it was put.
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 10) {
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
    for (int t = 0; t < BENCH_PATIENCE_MS && p.number(key) != value; t += 20) {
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
  // Real input through the X server: the pointer moved to client point (x, y), then the
  // xdotool commands (a button's press or release) in the same call, so that nothing comes
  // between the move and what follows it.
  void x_input(int x, int y, const char* then) {
    POINT s = {x, y};
    ClientToScreen(b_.wnd, &s);
    x_used_ = true;
    char commands[128];
    snprintf(commands, sizeof commands, "mousemove %ld %ld %s", (long)s.x, (long)s.y, then);
    EXPECT_TRUE(bench_x_input(commands)) << commands;
  }
  // Real input: the pointer to (x, y), then the button (or nothing); returns once the program
  // handled it (its last pointer position and its hand-tool drag, 0 outside one, are these).
  BenchProbe x_stroke(int x, int y, const char* button, int hand_drag) {
    x_input(x, y, button);
    BenchProbe p = probe();
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 20) {
      if (p.number("mouse_x") == x && p.number("mouse_y") == y && p.number("hand_drag") == hand_drag) break;
      Sleep(20);
      p = probe();
    }
    EXPECT_EQ(x, p.number("mouse_x"));
    EXPECT_EQ(y, p.number("mouse_y"));
    EXPECT_EQ(hand_drag, p.number("hand_drag"));
    return p;
  }
  // A press of the left button at (x, y) through the X server; returns once the drag began.
  BenchProbe x_press(int x, int y) {
    x_input(x, y, "mousedown 1");
    return wait_for("view_drag", 1);
  }
  // Ctrl held, then a press at (x, y) and a drag 40 pixels down: the drag zooms in (mode 12)
  // and does not turn the view. Returns the probe after the drag step; Ctrl and the button stay
  // down.
  BenchProbe ctrl_zoom_drag(int x, int y) {
    BenchProbe p = probe();
    double scale = p.real("scale"), az = p.real("azimuth");
    x_input(x, y, "keydown ctrl");
    wait_for("ctrl_held", 1);
    p = x_press(x, y);
    EXPECT_EQ(12, p.number("mouse_tool"));
    x_input(x, y + 40, "");
    p = wait_for_change("scale", scale);
    EXPECT_GT(p.real("scale"), scale);
    EXPECT_EQ(az, p.real("azimuth"));
    return p;
  }
  // The probe once key no longer reads value (up to two seconds).
  BenchProbe wait_for_change(const char* key, double value) {
    BenchProbe p = probe();
    for (int t = 0; t < BENCH_PATIENCE_MS && p.real(key) == value; t += 20) {
      Sleep(20);
      p = probe();
    }
    EXPECT_NE(value, p.real(key)) << key;
    return p;
  }
  static void left_button(bool down) { mouse_event(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, 0, 0, 0, 0); }
  static void ctrl_key(bool down) { keybd_event(VK_CONTROL, 0, down ? 0 : KEYEVENTF_KEYUP, 0); }
  // sample.nc selected and run for its result, to its end; the probe then.
  BenchProbe result_run() {
    enum { CMD_RUN_RESULT = 32776 };
    EXPECT_TRUE(bench_select_nc(&b_, dir_ + "\\sample.nc"));
    bench_post_command(&b_, CMD_RUN_RESULT);
    BenchProbe p = until_run_ends(probe(), 60000);
    EXPECT_EQ(0, p.number("run_busy"));
    EXPECT_GT(p.number("work_cut_cells"), 0);
    return p;
  }
  // The view's middle in client coordinates.
  void middle(const BenchProbe& p, int* x, int* y) {
    *x = 140 + p.number("view_width") / 2;
    *y = 15 + p.number("view_height") / 2;
  }
  Bench b_ = {};
  std::string dir_;
  bool started_ = false;
  bool x_used_ = false;
};

// The drags are real input through the X server (pointer, button and the moves between), so
// that the pointer Wine reports and the button state the handlers read always agree.
TEST_F(Mouse, DragsTurnTheViewAndAFlingKeepsItSpinning) {
  BenchProbe p = probe();
  double az = p.real("azimuth"), el = p.real("elevation");
  int x, y;
  middle(p, &x, &y);
  int centre_x = (140 + 140 + p.number("view_width")) / 2;
  // Slow drag to the right: the azimuth turns by 2.5 degrees a step, no spin afterwards.
  x_press(x, y);
  x_input(x + 60, y, "");
  p = wait_for_change("azimuth", az);
  EXPECT_EQ(1, p.number("view_drag"));
  Sleep(300);
  x_input(x + 60, y, "mouseup 1");
  p = wait_for("view_drag", 0);
  int step = (int)(60 * 72.0 / centre_x + 0.5);
  EXPECT_NEAR(fmod(az + 2.5 * step, 360.0), p.real("azimuth"), 1e-4);
  EXPECT_EQ(el, p.real("elevation"));
  EXPECT_EQ(0, p.number("view_drag"));
  EXPECT_EQ(0, p.number("spinning"));
  // Dragging down lowers the elevation.
  x_press(x, y);
  x_input(x, y + 40, "");
  wait_for_change("elevation", el);
  Sleep(300);
  x_input(x, y + 40, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_LT(p.real("elevation"), el);
  // A fling: released right after the last move, the view spins on (timer 2) until a press.
  x_press(x, y);
  x_input(x + 30, y, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_EQ(1, p.number("spinning"));
  EXPECT_EQ(1, p.number("timer2"));
  double spun = p.real("azimuth");
  Sleep(200);
  p = probe();
  EXPECT_NE(spun, p.real("azimuth"));
  x_press(x, y);
  x_input(x, y, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_EQ(0, p.number("spinning"));
  EXPECT_EQ(0, p.number("timer2"));
}

// An angle key turns the view about the cell under the pointer: the view centres on that cell.
// With the pointer off the view (over the info panel) the centre stays where it was.
TEST_F(Mouse, AnAngleKeyTurnsAboutTheCellUnderThePointer) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  point(x + p.number("view_width") / 5, y + p.number("view_height") / 8);
  double az = p.real("azimuth");
  bench_key(&b_, '6');
  p = wait_for_change("azimuth", az);
  ASSERT_GE(p.number("picked_i"), 0);
  double pitch = p.real("pitch");
  EXPECT_DOUBLE_EQ(p.real("center_x"), p.number("picked_i") * pitch);
  EXPECT_DOUBLE_EQ(p.real("center_y"), p.number("picked_j") * pitch);
  double cx = p.real("center_x"), cy = p.real("center_y");
  point(20, y);
  az = p.real("azimuth");
  bench_key(&b_, '5');
  p = wait_for_change("azimuth", az);
  EXPECT_EQ(p.real("center_x"), cx);
  EXPECT_EQ(p.real("center_y"), cy);
  EXPECT_LT(p.number("picked_i"), 0);
}

// Real input through the X server: a drag's move without the button seen down would reset its
// mode to turning.
TEST_F(Mouse, RightClickDuringADragSwitchesRotateAndPan) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  x_press(x, y);
  x_input(x + 10, y, "");
  wait_for("mouse_x", x + 10);
  x_input(x + 10, y, "click 3");
  wait_for("mouse_tool", 13);  // MOVE SWITCH RBUTTONCLICK: rotate -> pan
  x_input(x + 10, y, "click 3");
  wait_for("mouse_tool", 11);  // and back
  Sleep(200);
  x_input(x + 10, y, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_EQ(11, p.number("mouse_tool"));
}

// Ctrl held at the press zooms while dragging (down zooms in); let go, the drag turns again.
// Buttons, moves and Ctrl are real input through the X server: the handlers read the key state.
TEST_F(Mouse, CtrlZoomsWhileDragging) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  ctrl_zoom_drag(x, y);
  x_input(x, y + 40, "keyup ctrl");
  wait_for("mouse_tool", 11);
  x_input(x, y + 40, "mouseup 1");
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
  // Real buttons and moves through the X server (the handlers read the key state).
  p = x_press(x, y);
  EXPECT_EQ(11, p.number("mouse_tool"));
  x_input(x, y, "mousedown 3");
  p = wait_for("mouse_tool", 13);
  double az = p.real("azimuth"), cx = p.real("center_x"), cy = p.real("center_y");
  x_input(x + 40, y + 20, "");
  p = wait_for_change("center_x", cx);
  EXPECT_EQ(13, p.number("mouse_tool"));
  EXPECT_EQ(az, p.real("azimuth"));
  EXPECT_TRUE(p.real("center_x") != cx || p.real("center_y") != cy) << "the view did not pan with the right button held";
  x_input(x + 40, y + 20, "mouseup 3");
  wait_for("mouse_tool", 11);
  x_input(x + 40, y + 20, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_EQ(11, p.number("mouse_tool"));
  EXPECT_EQ(0, p.number("rbutton_held"));
}

// Ctrl at the press zooms under RBUTTONDOWN too; the right button held over it pans, and its
// release goes back to zooming while Ctrl is still down; Ctrl let go, the drag turns.
TEST_F(MouseRightHeld, CtrlZoomsAndTheRightButtonPansOverIt) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double az = p.real("azimuth");
  p = ctrl_zoom_drag(x, y);
  double scale = p.real("scale");
  double cx = p.real("center_x");
  x_input(x, y + 40, "mousedown 3");
  wait_for("mouse_tool", 13);
  x_input(x + 40, y + 60, "");
  p = wait_for_change("center_x", cx);
  EXPECT_EQ(scale, p.real("scale"));
  EXPECT_EQ(az, p.real("azimuth"));
  x_input(x + 40, y + 60, "mouseup 3");
  wait_for("mouse_tool", 12);
  x_input(x + 40, y + 60, "keyup ctrl");
  wait_for("mouse_tool", 11);
  x_input(x + 40, y + 60, "mouseup 1");
  p = wait_for("view_drag", 0);
  EXPECT_EQ(11, p.number("mouse_tool"));
  EXPECT_EQ(0, p.number("rbutton_held"));
}

// The fling test on the program's own clock, set by the bench: a release under 75 ms after the
// last drag step spins the view on, one at 75 ms does not.
class MouseClock : public Mouse {
 protected:
  void SetUp() override {
    SetEnvironmentVariableA("PALDEX_MOUSE_CLOCK", "manual");  // inherited by the program
    Mouse::SetUp();
    SetEnvironmentVariableA("PALDEX_MOUSE_CLOCK", nullptr);
  }
};

TEST_F(MouseClock, AFlingIsAReleaseUnder75MsAfterTheLastStep) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  struct { DWORD after; int spins; } cases[] = {{0, 1}, {74, 1}, {75, 0}, {400, 0}};
  DWORD now = 10000;
  for (const auto& c : cases) {
    bench_set_clock(&b_, now);
    x_press(x, y);
    double az = probe().real("azimuth");
    x_input(x + 30, y, "");
    wait_for_change("azimuth", az);
    bench_set_clock(&b_, now + c.after);
    x_input(x + 30, y, "mouseup 1");
    p = wait_for("view_drag", 0);
    EXPECT_EQ(c.spins, p.number("spinning")) << c.after << " ms";
    EXPECT_EQ(c.spins, p.number("timer2")) << c.after << " ms";
    // A press ends the spin.
    x_press(x, y);
    x_input(x, y, "mouseup 1");
    p = wait_for("view_drag", 0);
    EXPECT_EQ(0, p.number("spinning"));
    now += 1000;
  }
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

// The legacy wheel driver's roll message: the roll (wParam) comes back as a wheel message and
// zooms by its notches, in either direction; without the driver it is an ordinary message that
// does nothing.
struct RollCase {
  int roll;
  double factor;  // the scale after / before
};
static const RollCase k_roll_cases[] = {{120, 1.1}, {-120, 1 / 1.1}, {360, 1.1 * 1.1 * 1.1}, {-240, 1 / (1.1 * 1.1)}};

// Sends the roll message for each case and checks the scale it leaves; the driver's absence
// makes every factor 1.
static void check_rolls(Bench* b, bool legacy) {
  UINT roll = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  ASSERT_NE(0u, roll);
  for (const RollCase& c : k_roll_cases) {
    BenchProbe p;
    ASSERT_TRUE(bench_probe(b, &p));
    double scale = p.real("scale");
    DWORD_PTR result;
    SendMessageTimeoutA(b->wnd, roll, (WPARAM)(LONG)c.roll, 0, SMTO_NORMAL, 10000, &result);
    ASSERT_TRUE(bench_probe(b, &p));  // after the wheel message it posted
    double expected = legacy ? scale * c.factor : scale;
    EXPECT_NEAR(expected, p.real("scale"), scale * 1e-9) << "roll " << c.roll;
  }
}

TEST_F(Mouse, TheRollMessageDoesNothingWithoutTheLegacyDriver) { check_rolls(&b_, false); }

// The driver is a top-level window of class "MouseZ" titled "Magellan MSWHEEL", found at start-up
// and told of the program with the support message; it lives on its own thread, which answers
// that message while the test waits for the program to start.
class MouseLegacyWheel : public Mouse {
 protected:
  void SetUp() override {
    s_support_calls = 0;
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, driver_thread, this, 0, &thread_id_);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready_, 5000));
    ASSERT_NE(nullptr, driver_);
    Mouse::SetUp();
  }
  void TearDown() override {
    Mouse::TearDown();
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  static LRESULT CALLBACK driver_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    static UINT support = RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG");
    if (msg == support) {
      InterlockedIncrement(&s_support_calls);
      return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
  }
  static DWORD WINAPI driver_thread(void* arg) {
    MouseLegacyWheel* self = (MouseLegacyWheel*)arg;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = driver_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MouseZ";
    RegisterClassA(&wc);
    self->driver_ = CreateWindowA("MouseZ", "Magellan MSWHEEL", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    SetEvent(self->ready_);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    if (self->driver_) DestroyWindow(self->driver_);
    UnregisterClassA("MouseZ", wc.hInstance);
    return 0;
  }
  static LONG s_support_calls;
  HANDLE ready_ = nullptr, thread_ = nullptr;
  DWORD thread_id_ = 0;
  HWND driver_ = nullptr;
};
LONG MouseLegacyWheel::s_support_calls;

TEST_F(MouseLegacyWheel, TheRollMessageZoomsByItsNotches) {
  EXPECT_EQ(1, s_support_calls) << "the driver is told of the program once, at start-up";
  check_rolls(&b_, true);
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
  ASSERT_TRUE(bench_select_nc(&b_, dir_ + "\\sample.nc"));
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
  BenchProbe p = result_run();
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
  // The repeat starts after 500 ms: wait for the second step (a busy machine may be late).
  EXPECT_TRUE(bench_probe_until(&b_, &p, [&](const BenchProbe& q) { return in_units(q, "tool_x") - x0 > 1.5; }));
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
  for (int t = 0; t < BENCH_PATIENCE_MS && p.number("jog_field") != -1; t += 50) {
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

// The strokes are real input through the X server, each step waited for: a move the pointer's
// placing made could otherwise reach the program after a sent press (a paper cut at the press).
TEST_F(Mouse, HandToolStrokesAndTheirNcOutput) {
  enum { MOUSE_WELD = 2, MOUSE_GRIND = 3, MOUSE_PAPER = 4, MOUSE_BRUSH = 6, MOUSE_SPATULA = 7 };
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double top = p.real("top_z");
  // Welding (the example settings' height) raises the block's top where it lands.
  command(CMD_TOOL_WELD);
  p = probe();
  EXPECT_EQ(0, p.number("strokes"));
  x_stroke(x, y, "mousedown 1", MOUSE_WELD);
  p = x_stroke(x, y, "mouseup 1", 0);
  EXPECT_GE(p.number("strokes"), 1);
  EXPECT_GT(p.real("top_z"), top);
  EXPECT_EQ(2, p.number("work_state"));
  // A new tool starts a new record; a grinder stroke along a path records its points.
  command(CMD_TOOL_GRIND);
  p = probe();
  EXPECT_EQ(0, p.number("strokes"));
  x_stroke(x - 60, y + 40, "mousedown 1", MOUSE_GRIND);
  x_stroke(x - 30, y + 40, "", MOUSE_GRIND);
  x_stroke(x, y + 40, "", MOUSE_GRIND);
  p = x_stroke(x, y + 40, "mouseup 1", 0);
  EXPECT_GE(p.number("strokes"), 3);
  // The brush records its stroke too.
  command(CMD_TOOL_BRUSH);
  x_stroke(x + 40, y - 40, "mousedown 1", MOUSE_BRUSH);
  x_stroke(x + 80, y - 40, "", MOUSE_BRUSH);
  p = x_stroke(x + 80, y - 40, "mouseup 1", 0);
  EXPECT_GE(p.number("strokes"), 2);
  // The recorded strokes as an NC program, through the save dialog.
  std::string out = dir_ + "\\traced.nc";
  bench_post_command(&b_, CMD_STROKE_NC_OUTPUT);
  ASSERT_TRUE(bench_choose_file(&b_, out));
  probe();
  std::string t = bench_read_bytes(out);
  ASSERT_FALSE(t.empty()) << out;
  // The program starts and ends where the tool stands: on the block's top corner, in the work
  // coordinates of G54 with EXOFS (units of 1/1000 mm).
  char start[64], back[64];
  snprintf(start, sizeof start, "G92X%ldY%ldZ", std::lround(p.real("tool_x") * 1000), std::lround(p.real("tool_y") * 1000));
  snprintf(back, sizeof back, "X%ldY%ld\r\n", std::lround(p.real("tool_x") * 1000), std::lround(p.real("tool_y") * 1000));
  EXPECT_NE(std::string::npos, t.find(start)) << t;
  EXPECT_NE(std::string::npos, t.find("\r\nG01X")) << t;
  EXPECT_NE(std::string::npos, t.find("G00Z")) << t;  // a retract at each lifted pen
  EXPECT_NE(std::string::npos, t.find(back)) << t;
  // One frame: the tool's Z and every retract lie 5 mm or more above every traced point, which
  // lie in the same work coordinates as the tool.
  long highest = -2147483647L, lowest_retract = 2147483647L;
  for (size_t at = 0; at < t.size();) {
    size_t end = t.find("\r\n", at);
    std::string line = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? t.size() : end + 2;
    long px, py, pz, r;
    if (sscanf(line.c_str(), "G00Z%ld", &r) == 1) lowest_retract = std::min(lowest_retract, r);
    if (line.compare(0, 3, "G01") == 0) line.erase(0, 3);
    if (sscanf(line.c_str(), "X%ldY%ldZ%ld", &px, &py, &pz) == 3) highest = std::max(highest, pz);
  }
  EXPECT_GT(highest, 50000) << t;
  EXPECT_GE(lowest_retract, highest + 5000) << t;
  // The spatula scrapes off, moving sideways, the paint the brush left.
  p = probe();
  int painted = p.number("painted_cells");
  EXPECT_GT(painted, 0);
  command(CMD_TOOL_SPATULA);
  x_stroke(x + 40, y - 40, "mousedown 1", MOUSE_SPATULA);
  x_stroke(x + 60, y - 40, "", MOUSE_SPATULA);
  x_stroke(x + 80, y - 40, "", MOUSE_SPATULA);
  p = x_stroke(x + 80, y - 40, "mouseup 1", 0);
  EXPECT_LT(p.number("painted_cells"), painted);
  // Paper lowers the cells along its stroke (from its first move on).
  double heights = p.real("height_sum");
  command(CMD_TOOL_PAPER);
  p = x_stroke(x - 60, y - 80, "mousedown 1", MOUSE_PAPER);
  EXPECT_EQ(heights, p.real("height_sum"));  // the press alone cuts nothing
  x_stroke(x - 30, y - 80, "", MOUSE_PAPER);
  x_stroke(x, y - 80, "", MOUSE_PAPER);
  p = x_stroke(x, y - 80, "mouseup 1", 0);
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

// ---- hand tools against the grid the stroke rules give ----

// A work model file as saved, read from its layout alone: the header's grid size, Z unit, layer
// code and uniform flag, then the heights (one for a uniform block) and the attribute bytes (when
// the layer code has them).
struct SavedGrid {
  int nx = 0, ny = 0;
  std::vector<float> heights;
  std::vector<uint8_t> attrs;
};

static bool read_saved_grid(const std::string& path, SavedGrid* g) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  if (data.size() < 156) return false;
  int32_t code, uniform;
  double unit;
  memcpy(&g->nx, &data[112], 4);
  memcpy(&g->ny, &data[116], 4);
  memcpy(&unit, &data[140], 8);
  memcpy(&code, &data[148], 4);
  memcpy(&uniform, &data[152], 4);
  size_t cells = (size_t)g->nx * g->ny, stored = uniform ? 1 : cells;
  size_t attr_bytes = code >= 1 ? stored : 0;  // no attribute layer: every byte 0
  if (unit != 0.0 || data.size() < 156 + stored * 4 + attr_bytes) return false;  // float heights only
  std::vector<float> h(stored);
  memcpy(h.data(), &data[156], stored * 4);
  std::vector<uint8_t> a(stored, 0);
  if (attr_bytes) memcpy(a.data(), &data[156 + stored * 4], stored);
  g->heights = uniform ? std::vector<float>(cells, h[0]) : h;
  g->attrs = uniform ? std::vector<uint8_t>(cells, a[0]) : a;
  return true;
}

// The stroke rules on a copy of the grid: the tool's footprint at each point (the welding disc,
// the square of the grinder and the paper), the grinder's path filled from the last stroke cell
// and held to its level, a point on the cell of the last one skipped, the pen lifted beside the
// work and at the release.
struct StrokeModel {
  SavedGrid g;
  double pitch = 0.5;
  float level = 999999.0f;
  int count = 0, last_i = -1, last_j = -1;
  bool pen_down = false;
  enum { WELD = 1, GRIND = 2, PAPER = 3 };

  float& h(int i, int j) { return g.heights[(size_t)j * g.nx + i]; }
  void set(int i, int j, float z, uint8_t code) {
    h(i, j) = z;
    g.attrs[(size_t)j * g.nx + i] = code;
  }
  void footprint(int kind, float amount, float width, uint8_t code, int ci, int cj) {
    int hw = (int)(width * 0.5 / pitch);
    for (int j = std::max(0, cj - hw); j <= std::min(g.ny - 1, cj + hw); j++)
      for (int i = std::max(0, ci - hw); i <= std::min(g.nx - 1, ci + hw); i++) {
        double dx = (i - ci) * pitch, dy = (j - cj) * pitch;
        if (kind == WELD && dx * dx + dy * dy > (double)width * width / 4) continue;
        if (kind == GRIND && level != 999999.0f) {
          if (h(i, j) > level && h(i, j) + amount <= level) set(i, j, level, code);
        } else {
          set(i, j, h(i, j) + amount, code);
          if (kind == GRIND) level = h(i, j);  // the first ground cell's new height
        }
      }
  }
  void step(int kind, float amount, float width, uint8_t code, int ci, int cj) {
    if (count > 0 && ci == last_i && cj == last_j) return;
    int si = ci, sj = cj;
    if (kind == GRIND && count > 0 && pen_down) si = last_i, sj = last_j;
    float di = (float)(ci - si), dj = (float)(cj - sj);
    int n = std::max(1, (int)(0.5 + std::sqrt((double)di * di + (double)dj * dj)));
    bool visited = false;
    int li = ci, lj = cj;
    for (int k = 1; k <= n; k++) {
      int i = k == n ? ci : (int)((float)si + di * (float)k / (float)n + 0.1f);
      int j = k == n ? cj : (int)((float)sj + dj * (float)k / (float)n + 0.1f);
      if (kind == GRIND && level != 999999.0f && !(h(i, j) > level && h(i, j) + amount <= level)) continue;
      footprint(kind, amount, width, code, i, j);
      visited = true;
      li = i, lj = j;
    }
    if (!visited) return;
    count++;
    last_i = li, last_j = lj;
    pen_down = true;
  }
  void release() {
    pen_down = false;
    level = 999999.0f;
  }
};

// Models saved with their attributes, a parallel projection and hand-tool parameters of our own: welding 0.5 mm high and 3 mm wide with pen 3, the grinder
// 1 mm deep and 2 mm wide with pen 5, paper 0.2 mm deep and 1 mm wide with pen 2.
class HandTools : public Mouse {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"DMFdata", "SAVE_LEVEL=2\r\n"}, {"Define", "PERSPECTIVE=OFF\r\nWELDING(HEIGHT)=0.5\r\nWELDING(WIDTH)=3.0\r\nWELDING(PEN)=3\r\nGRINDER(DEPTH)=1.0\r\n"
           "GRINDER(WIDTH)=2.0\r\nGRINDER(PEN)=5\r\nPAPER(DEPTH)=0.2\r\nPAPER(WIDTH)=1.0\r\nPAPER(PEN)=2\r\n"}};
  }
  // The cell a measure pick finds under client point (x, y).
  void cell_at(int x, int y, int* i, int* j) {
    press(x, y);
    release(x, y);
    BenchProbe p = probe();
    *i = p.number("picked_i"), *j = p.number("picked_j");
  }
  void save(const std::string& path) {
    bench_post_command(&b_, 32786);  // save the work
    ASSERT_TRUE(bench_choose_file(&b_, path));
    probe();
  }
};

TEST_F(HandTools, StrokesGiveTheGridTheirRulesGive) {
  enum { MOUSE_WELD = 2, MOUSE_GRIND = 3, MOUSE_PAPER = 4 };
  // A view from above, the block fitted: raised or lowered cells stay under the same pixels.
  bench_key(&b_, '0');
  bench_key(&b_, 'F');
  BenchProbe p = probe();
  ASSERT_EQ(0, p.number("elevation"));
  ASSERT_EQ(0, p.number("perspective"));
  ASSERT_DOUBLE_EQ(0.5, p.real("pitch"));
  int x, y;
  middle(p, &x, &y);
  double s = p.real("scale");  // pixels a millimetre
  auto at = [&](double dx, double dy) { return std::make_pair(x + (int)(dx * s), y + (int)(dy * s)); };
  auto p1 = at(-25, -20), p2 = at(-15, -20), still = std::make_pair(p2.first + 1, p2.second);
  auto p3 = at(0, 10), p4 = at(12, 16), p5 = at(20, -10), p6 = at(25, -10), p7 = at(35, -10);
  auto out = std::make_pair(142, y);  // in the view, beside the block
  // The cells under those pixels, by measure picks on the flat block.
  command(CMD_TOOL_MEASURE);
  std::map<std::pair<int, int>, std::pair<int, int>> cell;
  for (auto q : {p1, p2, still, p3, p4, p5, p6, p7, out}) {
    int i, j;
    cell_at(q.first, q.second, &i, &j);
    cell[q] = {i, j};
  }
  for (auto q : {p1, p2, p3, p4, p5, p6, p7}) ASSERT_GE(cell[q].first, 0) << q.first << "," << q.second;
  ASSERT_LT(cell[out].first, 0);
  ASSERT_EQ(cell[p2], cell[still]) << "a pixel aside is another cell";
  std::string before = dir_ + "\\before.dmf", after = dir_ + "\\after.dmf";
  save(before);
  StrokeModel m;
  ASSERT_TRUE(read_saved_grid(before, &m.g));
  ASSERT_EQ(p.number("nx"), m.g.nx);
  double top = p.real("top_z");

  // Welding: two discs, then a pixel aside on the same cell changes nothing.
  command(CMD_TOOL_WELD);
  x_stroke(p1.first, p1.second, "mousedown 1", MOUSE_WELD);
  m.step(StrokeModel::WELD, 0.5f, 3.0f, 0x06, cell[p1].first, cell[p1].second);
  x_stroke(p2.first, p2.second, "", MOUSE_WELD);
  m.step(StrokeModel::WELD, 0.5f, 3.0f, 0x06, cell[p2].first, cell[p2].second);
  p = probe();
  unsigned hash = (unsigned)p.big("work_grid_hash");
  int strokes = p.number("strokes");
  EXPECT_EQ(2, strokes);
  x_stroke(still.first, still.second, "", MOUSE_WELD);
  p = probe();
  EXPECT_EQ(hash, (unsigned)p.big("work_grid_hash")) << "holding still changed the grid";
  EXPECT_EQ(strokes, p.number("strokes"));
  x_stroke(still.first, still.second, "mouseup 1", 0);
  m.release();
  p = probe();
  EXPECT_FLOAT_EQ((float)(top + 0.5), (float)p.real("top_z"));  // the top follows the weld

  // The grinder: from p3 to p4 its path is filled down to the level of its first cell, and on
  // to the welded disc, which stands more than a depth above the level and is left alone.
  command(CMD_TOOL_GRIND);
  m.count = 0;
  x_stroke(p3.first, p3.second, "mousedown 1", MOUSE_GRIND);
  m.step(StrokeModel::GRIND, -1.0f, 2.0f, 0x0A, cell[p3].first, cell[p3].second);
  x_stroke(p4.first, p4.second, "", MOUSE_GRIND);
  m.step(StrokeModel::GRIND, -1.0f, 2.0f, 0x0A, cell[p4].first, cell[p4].second);
  x_stroke(p2.first, p2.second, "", MOUSE_GRIND);
  m.step(StrokeModel::GRIND, -1.0f, 2.0f, 0x0A, cell[p2].first, cell[p2].second);
  x_stroke(p2.first, p2.second, "mouseup 1", 0);
  m.release();

  // Paper: the press cuts nothing; each move cuts its own square, gaps stay; leaving the work
  // lifts the pen, so the next point starts a new stroke.
  command(CMD_TOOL_PAPER);
  m.count = 0;
  p = x_stroke(p5.first, p5.second, "mousedown 1", MOUSE_PAPER);
  double heights = p.real("height_sum");
  EXPECT_EQ(0, p.number("strokes"));
  x_stroke(p6.first, p6.second, "", MOUSE_PAPER);
  m.step(StrokeModel::PAPER, -0.2f, 1.0f, 0x04, cell[p6].first, cell[p6].second);
  p = x_stroke(out.first, out.second, "", MOUSE_PAPER);
  m.pen_down = false;
  EXPECT_EQ("0", p.text("stroke_pens"));
  p = x_stroke(p7.first, p7.second, "", MOUSE_PAPER);
  m.step(StrokeModel::PAPER, -0.2f, 1.0f, 0x04, cell[p7].first, cell[p7].second);
  EXPECT_EQ("01", p.text("stroke_pens"));
  EXPECT_LT(p.real("height_sum"), heights);
  p = x_stroke(p7.first, p7.second, "mouseup 1", 0);
  EXPECT_EQ("00", p.text("stroke_pens"));

  save(after);
  SavedGrid got;
  ASSERT_TRUE(read_saved_grid(after, &got));
  ASSERT_EQ(m.g.nx, got.nx);
  ASSERT_EQ(m.g.ny, got.ny);
  int wrong = 0;
  for (int j = 0; j < got.ny; j++)
    for (int i = 0; i < got.nx; i++) {
      size_t k = (size_t)j * got.nx + i;
      if (got.heights[k] == m.g.heights[k] && got.attrs[k] == m.g.attrs[k]) continue;
      if (++wrong <= 10)
        ADD_FAILURE() << "cell " << i << "," << j << ": " << got.heights[k] << " pen code " << (int)got.attrs[k]
                      << ", the rules give " << m.g.heights[k] << " pen code " << (int)m.g.attrs[k];
    }
  EXPECT_EQ(0, wrong);
  // The strokes did change the grid, and the pixels still pick their cells.
  EXPECT_NE(got.heights, std::vector<float>(got.heights.size(), (float)top));
  command(CMD_TOOL_MEASURE);
  for (auto q : {p1, p3, p7}) {
    int i, j;
    cell_at(q.first, q.second, &i, &j);
    EXPECT_EQ(cell[q], std::make_pair(i, j));
  }
}

// ---- NC search during a paused run ----

class NcSearchPaused : public Mouse {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "PERSPECTIVE=OFF\r\n"}};
  }
  // The run started and paused at its M00 (the probe then).
  BenchProbe run_to_pause() {
    enum { CMD_RUN_REAL = 32774 };
    SetForegroundWindow(b_.wnd);
    bench_post_command(&b_, CMD_RUN_REAL);
    BenchProbe p = probe();
    for (int t = 0; t < BENCH_PATIENCE_MS && !p.number("run_paused"); t += 50) {
      Sleep(50);
      p = probe();
    }
    EXPECT_EQ(1, p.number("run_paused"));
    return p;
  }
  BenchProbe resume() {
    bench_key(&b_, 'G');
    BenchProbe p = until_run_ends(probe());
    EXPECT_EQ(0, p.number("run_busy"));
    return p;
  }
  void search_at(int x, int y) {
    press(x, y);
    release(x, y);
  }
};

// A slot through the block's middle (line 8), an M00, then a second slot. The search reads the
// line from a file of its own: the paused run goes on where it stopped and leaves the grid a run
// without the search leaves. A line past the end of a shortened file shows no text.
TEST_F(NcSearchPaused, FindsTheLineAndTheRunGoesOnUntouched) {
  std::string nc = dir_ + "\\paused.nc";
  const char* program =
      "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X0. Y0. S3000 M03\r\nG43 H02 Z10.\r\n"
      "G00 X15. Y25.\r\nG01 Z-2. F300.\r\nX35.\r\nG00 Z10.\r\nM00\r\n"
      "X25. Y5.\r\nG01 Z-2.\r\nY15.\r\nG00 Z50.\r\nM05\r\nM30\r\n%\r\n";
  ASSERT_TRUE(bench_write_text(nc, program));
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  bench_key(&b_, '0');
  bench_key(&b_, 'F');
  BenchProbe p = probe();
  ASSERT_EQ(1, p.number("nc_selected"));
  int x, y;
  middle(p, &x, &y);

  // The reference: the same run, resumed at once.
  p = run_to_pause();
  int cut_at_pause = p.number("work_cut_cells");
  EXPECT_GT(cut_at_pause, 0);
  p = resume();
  unsigned reference = (unsigned)p.big("work_grid_hash");
  EXPECT_GT(p.number("work_cut_cells"), cut_at_pause);

  // Again from a new block, with searches during the pause.
  bench_post_command(&b_, 32784, 1);
  p = run_to_pause();
  ASSERT_EQ(cut_at_pause, p.number("work_cut_cells"));
  command(CMD_TOOL_NC_SEARCH);
  search_at(x, y);
  p = probe();
  EXPECT_EQ(1, p.number("run_paused"));
  EXPECT_EQ(6, p.number("block_state"));
  EXPECT_EQ(8, abs(p.number("block_line")));
  EXPECT_EQ("X35.", p.text("block_text"));
  search_at(x, y + p.number("view_height") / 3);  // a cell the run has not reached
  p = probe();
  EXPECT_EQ(3, p.number("block_state"));
  EXPECT_EQ(1, p.number("run_paused"));
  p = resume();
  EXPECT_EQ(reference, (unsigned)p.big("work_grid_hash")) << "the search changed the paused run";

  // The file shortened to five lines: line 8 is past its end.
  ASSERT_TRUE(bench_write_text(nc, "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X0. Y0. S3000 M03\r\nM30\r\n"));
  search_at(x, y);
  p = probe();
  EXPECT_EQ(6, p.number("block_state"));
  EXPECT_EQ(8, abs(p.number("block_line")));
  EXPECT_EQ("", p.text("block_text"));
}

// ---- the drawn NURBS curve ----

// A move pitch far finer than a pixel: the curve's pieces are capped at two per pixel of its
// length on screen.
class NurbsPath : public Mouse {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "PITCH(MOVE)=0.001\r\n"}};
  }
};

// The Cox-de Boor basis of order k on span i at u: the k values N(i-k+1 .. i).
static std::vector<double> nurbs_basis(int k, const std::vector<double>& t, int i, double u) {
  std::vector<double> n(t.size(), 0.0);
  n[i] = 1.0;
  for (int a = 1; a < k; a++) {
    std::vector<double> next(t.size(), 0.0);
    for (int j = i - a; j <= i; j++) {
      double left = t[j + a] - t[j], right = t[j + a + 1] - t[j + 1];
      next[j] = (left != 0.0 ? (u - t[j]) / left * n[j] : 0.0) + (right != 0.0 ? (t[j + a + 1] - u) / right * n[j + 1] : 0.0);
    }
    n = next;
  }
  return std::vector<double>(n.begin() + (i - k + 1), n.begin() + i + 1);
}

TEST_F(NurbsPath, TheCurveIsDrawnThroughItsPointsAtTwoPiecesAPixel) {
  enum { CMD_RUN_COMMAND_PATH = 32778 };
  // A cubic of four points in one span (knots 0 0 0 0 1 1 1 1), the second point weighted.
  std::string nc = dir_ + "\\curve.nc";
  ASSERT_TRUE(bench_write_text(nc,
                               "%\r\nG21 G90 G17 G40 G49 G80\r\nG54 G00 X0. Y0. Z10.\r\n"
                               "G06.2 P4 K0. X0. Y0. Z10. R1. F500.\r\nK0. X10. Y30. R2.\r\nK0. X30. Y30. R1.\r\n"
                               "K0. X40. Y0. R1.\r\nK1.\r\nK1.\r\nK1.\r\nK1.\r\nM30\r\n%\r\n"));
  const int k = 4, span = 3;
  const std::vector<double> t = {0, 0, 0, 0, 1, 1, 1, 1};
  const double px[] = {0, 10, 30, 40}, py[] = {0, 30, 30, 0}, w[] = {1, 2, 1, 1};
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  bench_key(&b_, '0');  // from above: a parallel projection, X to the right and Y up
  bench_key(&b_, 'F');
  bench_post_command(&b_, CMD_RUN_COMMAND_PATH);
  BenchProbe p = until_run_ends(probe());
  ASSERT_EQ(0, p.number("run_busy"));
  ASSERT_EQ(0, p.number("elevation"));
  ASSERT_EQ(0, p.number("azimuth"));
  double scale = p.real("scale"), cx = p.real("center_x"), cy = p.real("center_y");
  double ox = p.real("screen_origin_x"), oy = p.real("screen_origin_y");
  double wx = p.real("work_offset0") - p.real("origin_x"), wy = p.real("work_offset1") - p.real("origin_y");
  // The curve point at u (rational: weighted sum over the weights' sum).
  auto point = [&](double u, double* x, double* y) {
    std::vector<double> n = nurbs_basis(k, t, span, u);
    double sx = 0, sy = 0, sw = 0;
    for (int m = 0; m < k; m++) {
      int c = span - k + 1 + m;
      sx += w[c] * n[m] * px[c], sy += w[c] * n[m] * py[c], sw += w[c] * n[m];
    }
    *x = sx / sw, *y = sy / sw;
  };
  // The span's length by ten chords; its pieces: length / move pitch + 1, at most two a pixel.
  double length = 0, x0, y0;
  point(0.0, &x0, &y0);
  for (int s = 1; s <= 10; s++) {
    double x, y;
    point(s == 10 ? 1.0 : s / 10.0, &x, &y);
    length += std::hypot(x - x0, y - y0);
    x0 = x, y0 = y;
  }
  int pieces = (int)(length / 0.001) + 1, cap = (int)std::ceil(2.0 * length * scale);
  ASSERT_GT(pieces, cap) << "the pitch does not reach the cap";
  pieces = cap;
  ASSERT_EQ(pieces + 1, p.number("path_count"));
  // Each drawn point: the curve point plus the work offset, projected and truncated.
  int off = 0;
  for (int s = 0; s <= pieces; s++) {
    double x, y;
    point(s == pieces ? 1.0 : (double)s / pieces, &x, &y);
    double fx = (x + wx - cx) * scale + ox, fy = -(y + wy - cy) * scale + oy;
    int gx = 0, gy = 0;
    ASSERT_EQ(2, sscanf(p.text("path" + std::to_string(s)).c_str(), "%d,%d", &gx, &gy)) << s;
    // (A value within a hair of a pixel border may fall either way.)
    auto same = [](int got, double want) {
      return got == (int)want || std::fabs(want - std::round(want)) < 1e-6;
    };
    if (!same(gx, fx) || !same(gy, fy)) {
      if (++off <= 5) ADD_FAILURE() << "point " << s << " drawn at " << gx << "," << gy << ", the curve gives " << fx << "," << fy;
    }
  }
  EXPECT_EQ(0, off);
}

// ---- the view keys and the pictures the user keeps ----

// The view as the screen shows it and as a PNG file holds it, pixel by pixel (0x00RRGGBB).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};

// A PNG read with libpng's own reader: 8-bit RGB or RGBA, anything else is no picture.
static Picture read_png(const std::string& path) {
  Picture out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    int w = (int)png_get_image_width(png, info), h = (int)png_get_image_height(png, info);
    int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    if (depth == 8 && channels && row_bytes == (size_t)channels * w) {
      std::vector<uint8_t> rows((size_t)h * row_bytes);
      std::vector<png_bytep> p(h);
      for (int y = 0; y < h; y++) p[y] = &rows[(size_t)y * row_bytes];
      png_read_image(png, p.data());
      out.w = w, out.h = h;
      out.px.resize((size_t)w * h);
      for (size_t k = 0; k < out.px.size(); k++) {
        const uint8_t* s = &rows[k * channels];
        out.px[k] = (uint32_t)s[0] << 16 | (uint32_t)s[1] << 8 | s[2];
      }
    }
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  fclose(f);
  return out;
}

// The bitmap on the clipboard (CF_BITMAP), read back through GDI.
static Picture clipboard_picture(void) {
  Picture out;
  if (!OpenClipboard(nullptr)) return out;
  HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
  BITMAP bm = {};
  if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px((size_t)bm.bmWidth * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    if (GetDIBits(dc, bitmap, 0, bm.bmHeight, px.data(), &bi, DIB_RGB_COLORS) == bm.bmHeight) {
      out.w = bm.bmWidth, out.h = bm.bmHeight;
      out.px = px;
      for (uint32_t& v : out.px) v &= 0xFFFFFF;
    }
    ReleaseDC(nullptr, dc);
  }
  CloseClipboard();
  return out;
}

// A picture as a binary PPM, for a look at a failed comparison.
static void save_ppm(const std::string& path, const Picture& p) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", p.w, p.h);
  for (uint32_t v : p.px) {
    unsigned char rgb[3] = {(unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
    fwrite(rgb, 1, 3, f);
  }
  fclose(f);
}

// The pixels two pictures differ in (-1: their sizes differ, or a picture was not read whole);
// both are kept in the scratch folder when they differ.
static long pixels_differing(const Picture& a, const Picture& b) {
  static int compared;
  compared++;
  const size_t whole = (size_t)a.w * (size_t)a.h;
  if (a.w != b.w || a.h != b.h || whole == 0 || a.px.size() != whole || b.px.size() != whole) return -1;
  long n = 0;
  for (size_t k = 0; k < a.px.size(); k++) n += a.px[k] != b.px[k];
  if (n) {
    std::string base = bench_scratch_path("differing") + std::to_string(compared);
    save_ppm(base + "_a.ppm", a);
    save_ppm(base + "_b.ppm", b);
  }
  return n;
}

// The sample program cut by a result run (the view is drawn again at its end), on a view whose
// display decimation is set by the fixture.
class ViewKeys : public Mouse {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "SOUND=OFF\r\nPROGRESS BAR=OFF\r\nEXPAND RATE=2.0\r\n"}};
  }
  // The view rectangle as the screen shows it, once two reads a moment apart agree (the window
  // surface reaches the X screen a little later).
  Picture screen() {
    BenchProbe p = probe();
    RECT r = {140, 15, 140 + p.number("view_width"), 15 + p.number("view_height")};
    Picture out;
    out.w = r.right - r.left, out.h = r.bottom - r.top;
    std::vector<uint32_t> last;
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 250) {
      Sleep(250);
      out.px = bench_client_pixels(b_.wnd, r);
      if (!out.px.empty() && out.px == last) break;
      last = out.px;
    }
    for (uint32_t& v : out.px) v &= 0xFFFFFF;
    return out;
  }
  // A full render with the display settings as they are: the mesh switched on and off again.
  Picture normal_render() {
    enum { CMD_MESH = 32872 };
    command(CMD_MESH);
    command(CMD_MESH);
    return screen();
  }
  // The tool position the probe shows.
  std::array<double, 3> tool_at() {
    BenchProbe p = probe();
    return {p.real("tool_x"), p.real("tool_y"), p.real("tool_z")};
  }
  // The window shows the tool only where it is: a fresh paint shows the same picture.
  void expect_no_tool_left(const std::string& what) {
    Picture shown = screen();
    InvalidateRect(b_.wnd, nullptr, FALSE);
    EXPECT_EQ(0, pixels_differing(screen(), shown)) << "no tool picture is left where the tool was, " << what;
  }
  // The picture Ctrl+P wrote to tmp.png, once it is there; the browser that shows it is closed.
  Picture captured_png() {
    Picture png;
    for (int t = 0; t < BENCH_PATIENCE_MS && png.w == 0; t += 200) {
      Sleep(200);
      png = read_png(dir_ + "\\tmp.png");
    }
    EXPECT_TRUE(bench_close_window_of_class("IEFrame", BENCH_PATIENCE_MS));
    for (int t = 0; t < BENCH_PATIENCE_MS && FindWindowA("IEFrame", nullptr); t += 100) Sleep(100);
    EXPECT_EQ(nullptr, FindWindowA("IEFrame", nullptr)) << "the browser is closed";
    return png;
  }
  // Real keys through the X server (the handlers read Shift and Ctrl, and Ctrl+P and Ctrl+C need
  // the window in the foreground), handled once the window has answered a probe after them.
  void keys(const char* xdotool_keys) {
    SetForegroundWindow(b_.wnd);
    x_used_ = true;
    EXPECT_TRUE(bench_x_input(xdotool_keys)) << xdotool_keys;
    Sleep(300);
    probe();
  }
};

class ViewKeysThinned : public ViewKeys {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "SOUND=OFF\r\nPROGRESS BAR=OFF\r\nOPTIMIZE DOTS=30\r\n"}};
  }
};

// On a view drawn thinned (a node every few cells hides the holes), Ctrl+P, Ctrl+C and the image
// save keep the picture Shift+P shows: every node, the tool, the axis triad and the origin marks;
// the screen after each is drawn thinned again by the next render.
TEST_F(ViewKeysThinned, KeptPicturesShowTheFullDetailWithTheToolAndTheTriad) {
  result_run();
  Picture thinned = normal_render();
  ASSERT_GT(thinned.w, 0);
  keys("keydown shift key p keyup shift");
  Picture full = screen();
  ASSERT_GT(pixels_differing(full, thinned), 0) << "the thinned view shows the cuts as the full one does";
  EXPECT_EQ(0, pixels_differing(normal_render(), thinned)) << "Shift+P drew the full detail once only";
  // Ctrl+P: tmp.png, opened in the browser (closed again).
  keys("keydown ctrl key p keyup ctrl");
  Picture png = captured_png();
  EXPECT_EQ(0, pixels_differing(png, full)) << "tmp.png against the Shift+P screen";
  EXPECT_EQ(0, pixels_differing(screen(), full)) << "the screen keeps the full-detail picture";
  EXPECT_EQ(0, pixels_differing(normal_render(), thinned)) << "the decimation is restored after Ctrl+P";
  // Ctrl+C: the same picture on the clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  keys("keydown ctrl key c keyup ctrl");
  Picture clip;
  for (int t = 0; t < BENCH_PATIENCE_MS && clip.w == 0; t += 100) {
    Sleep(100);
    clip = clipboard_picture();
  }
  EXPECT_EQ(0, pixels_differing(clip, full)) << "the clipboard against the Shift+P screen";
  EXPECT_EQ(0, pixels_differing(normal_render(), thinned)) << "the decimation is restored after Ctrl+C";
  // The image-save command writes the same picture under the name chosen.
  enum { CMD_SAVE_IMAGE = 32889 };
  std::string saved = dir_ + "\\saved.png";
  bench_post_command(&b_, CMD_SAVE_IMAGE);
  ASSERT_TRUE(bench_choose_file(&b_, saved));
  probe();
  EXPECT_EQ(0, pixels_differing(read_png(saved), full)) << "the saved image against the Shift+P screen";
  EXPECT_EQ(0, pixels_differing(normal_render(), thinned)) << "the decimation is restored after the image save";
}

// [Define] DISPLAY GUIDANCE=YES asks before the thinned view is drawn at full detail for Ctrl+P:
// No keeps the thinned picture, Yes takes the full one.
class ViewKeysAsked : public ViewKeys {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "SOUND=OFF\r\nPROGRESS BAR=OFF\r\nOPTIMIZE DOTS=30\r\nDISPLAY GUIDANCE=YES\r\n"}};
  }
  // Ctrl+P answered with button, and the picture it wrote (the browser it opened is closed).
  Picture capture_answered(int button) {
    DeleteFileA((dir_ + "\\tmp.png").c_str());
    keys("keydown ctrl key p keyup ctrl");
    HWND box = bench_wait_window(&b_, "#32770", "Skip Displaying", BENCH_PATIENCE_MS);
    EXPECT_NE(nullptr, box) << "the question";
    if (box) {
      EXPECT_TRUE(bench_answer(box, button));
    }
    return captured_png();
  }
};

TEST_F(ViewKeysAsked, CtrlPAsksBeforeTheFullDetail) {
  result_run();
  Picture thinned = normal_render();
  keys("keydown shift key p keyup shift");
  Picture full = screen();
  ASSERT_GT(pixels_differing(full, thinned), 0);
  normal_render();
  EXPECT_EQ(0, pixels_differing(capture_answered(IDNO), thinned)) << "No: the picture as the screen shows it";
  EXPECT_EQ(0, pixels_differing(capture_answered(IDYES), full)) << "Yes: the full-detail picture";
}

// M, W and S act about the cell under the pointer: it becomes the view's centre (so the same cell
// lies under the view's middle afterwards); W and S scale by the expand rate.
TEST_F(ViewKeys, MWAndSCentreOnTheCellUnderThePointer) {
  BenchProbe p = probe();
  int x, y;
  middle(p, &x, &y);
  double pitch = p.real("pitch");
  struct Case {
    int key;
    double factor;  // of the scale
    int dx, dy;     // the pointer from the view's middle
  } cases[] = {{'M', 1.0, 90, 40}, {'W', 2.0, -70, 30}, {'S', 0.5, 40, -35}, {'M', 1.0, -30, -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, (char)c.key) + " at " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    p = probe();
    double scale = p.real("scale"), cx = p.real("center_x"), cy = p.real("center_y");
    point(x + c.dx, y + c.dy);
    bench_key(&b_, c.key);
    p = probe();
    int i = p.number("picked_i"), j = p.number("picked_j");
    ASSERT_GE(i, 0) << "no cell under the pointer";
    EXPECT_DOUBLE_EQ(p.real("scale"), scale * c.factor);
    EXPECT_DOUBLE_EQ(p.real("center_x"), i * pitch);
    EXPECT_DOUBLE_EQ(p.real("center_y"), j * pitch);
    EXPECT_TRUE(p.real("center_x") != cx || p.real("center_y") != cy) << "the centre moved";
    // The picked cell now lies under the view's middle: M there finds it again and stays.
    point(x, y);
    bench_key(&b_, 'M');
    BenchProbe q = probe();
    EXPECT_LE(abs(q.number("picked_i") - i), 1);
    EXPECT_LE(abs(q.number("picked_j") - j), 1);
    EXPECT_DOUBLE_EQ(q.real("scale"), scale * c.factor);
  }
  // W from the command panel picks nothing: the view scales and its centre stays.
  enum { CMD_COMMAND_PANEL = 213, PANEL_W = 218 };
  point(x + 60, y + 30);
  bench_key(&b_, 'M');
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  p = probe();
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  ASSERT_TRUE(IsWindow(panel));
  double scale = p.real("scale"), cx = p.real("center_x"), cy = p.real("center_y"), cz = p.real("center_z");
  DWORD_PTR r;
  SendMessageTimeoutA(GetDlgItem(panel, PANEL_W), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &r);
  p = probe();
  EXPECT_DOUBLE_EQ(p.real("scale"), scale * 2.0);
  EXPECT_EQ(cx, p.real("center_x"));
  EXPECT_EQ(cy, p.real("center_y"));
  EXPECT_EQ(cz, p.real("center_z"));
}

// I swaps the tool with the start of the last run and back; the window then shows the tool only
// where it is (a fresh paint shows the same view).
TEST_F(ViewKeys, ISwapsTheToolWithTheRunsStartAndBack) {
  const std::array<double, 3> start = tool_at();
  result_run();
  const std::array<double, 3> end = tool_at();
  ASSERT_NE(start, end);
  for (int round = 0; round < 2; round++) {
    bench_key(&b_, 'I');
    EXPECT_EQ(round == 0 ? start : end, tool_at()) << round;
    expect_no_tool_left("round " + std::to_string(round));
  }
  // The run recorded no load alarm: J leaves the tool where it is.
  bench_key(&b_, 'J');
  EXPECT_EQ(end, tool_at());
}

// Tool 2 of the sample program with a load limit it passes at once (LIMIT: the load alarm).
class ViewKeysLoadAlarm : public ViewKeys {
 protected:
  void before_start() override {
    std::string ttl = bench_read_text(dir_ + "\\atc.ttl");
    size_t at = ttl.find("\"FLAT D10\" LENGTH 45");
    ASSERT_NE(std::string::npos, at);
    ttl.insert(at + strlen("\"FLAT D10\" LENGTH 45"), " LIMIT 5.0, 5.0, 5.0, 5.0");
    ASSERT_TRUE(bench_write_text(dir_ + "\\atc.ttl", ttl));
  }
};

// J swaps the tool with the position of the load alarm the run recorded, and back.
TEST_F(ViewKeysLoadAlarm, JSwapsTheToolWithTheLoadAlarmPositionAndBack) {
  enum { CMD_RUN_RESULT = 32776 };
  ASSERT_TRUE(bench_select_nc(&b_, dir_ + "\\sample.nc"));
  BenchProbe p = probe();
  bench_post_command(&b_, CMD_RUN_RESULT);
  // The run ends at the alarm with its message.
  HWND box = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(nullptr, box) << "the load alarm's message";
  // The run's box: the program's path as its text, the alarm as its caption.
  EXPECT_NE(std::string::npos, bench_window_text(box).find("Too heavy Cutting")) << bench_window_text(box);
  EXPECT_TRUE(bench_answer(box, IDOK));
  p = until_run_ends(probe());
  ASSERT_EQ(0, p.number("run_busy"));
  const std::array<double, 3> start = tool_at();
  // The first step into the block is on the plunge at X0 Y0 from Z10. to Z-2., half the tool in
  // the block: the tool position carries the H02 length of zezuv.ctl (98.5), so the plunge runs
  // from 108.5 down to 96.5 (the start is the control point, Z30).
  bench_key(&b_, 'J');
  const std::array<double, 3> alarm = tool_at();
  EXPECT_EQ(0.0, alarm[0]);
  EXPECT_EQ(0.0, alarm[1]);
  EXPECT_GE(alarm[2], 96.5);
  EXPECT_LT(alarm[2], 108.5);
  expect_no_tool_left("at the alarm");
  bench_key(&b_, 'J');
  EXPECT_EQ(start, tool_at());
}

// The progress dialog of a real run, over the view.
class ViewKeysProgress : public ViewKeys {
 protected:
  std::vector<std::pair<const char*, const char*>> section_lines() override {
    return {{"Define", "SOUND=OFF\r\nPROGRESS BAR=ON\r\n"}};
  }
};

// Esc ends a real run that is cutting: the window then shows what a full render shows, without
// the closed "Cutting" dialog or tool pictures where the tool was.
TEST_F(ViewKeysProgress, AfterEscAbortsARealRunTheViewIsAFullRender) {
  std::string nc = "%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n";
  // Passes enough for the run to be cutting still when Esc comes: it draws at the display's
  // pace and cuts a pass in well under a second.
  for (int pass = 0; pass < 200; pass++)
    for (int row = 0; row <= 100; row++) nc += "Y" + std::to_string(row) + ".\nX" + (row % 2 ? "0." : "100.") + "\n";
  ASSERT_TRUE(bench_write_text(dir_ + "\\raster.nc", nc + "G00 Z50.\nM05\nM30\n%\n"));
  enum { CMD_RUN_REAL = 32774 };
  ASSERT_TRUE(bench_select_nc(&b_, dir_ + "\\raster.nc"));
  BenchProbe before = probe();
  bench_post_command(&b_, CMD_RUN_REAL);
  // The progress dialog, a window inside the main window on the view's corner.
  HWND progress = nullptr;
  for (int t = 0; t < BENCH_PATIENCE_MS && !progress; t += 20) {
    progress = FindWindowExA(b_.wnd, nullptr, "#32770", nullptr);
    if (!progress) Sleep(20);
  }
  ASSERT_NE(nullptr, progress) << "the progress dialog";
  Sleep(1500);  // many frames drawn, the tool moved on
  // The abort key ([Define] ESCAPE KEY, Esc) held until the run has ended: the run reads its state
  // between steps, when the window is in the foreground.
  SetForegroundWindow(b_.wnd);
  int seq = bench_probe_post(&b_);
  keybd_event(VK_ESCAPE, 0, 0, 0);
  BenchProbe p;
  bool answered = bench_probe_wait(&b_, seq, &p, BENCH_PATIENCE_MS);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
  ASSERT_TRUE(answered);
  p = until_run_ends(p);
  ASSERT_EQ(0, p.number("run_busy"));
  EXPECT_GT(p.number("work_cut_cells"), 0);
  EXPECT_FALSE(IsWindowVisible(progress)) << "the progress dialog is closed";
  // Aborted, not run to its end (Z50 at the end): the tool is back where the run started.
  EXPECT_EQ(before.real("tool_x"), p.real("tool_x"));
  EXPECT_EQ(before.real("tool_y"), p.real("tool_y"));
  EXPECT_EQ(before.real("tool_z"), p.real("tool_z"));
  Picture shown = screen();
  EXPECT_EQ(0, pixels_differing(shown, normal_render())) << "the view after the abort against a full render";
}

// R after a side view (8) or the top view (0) gives the start picture at once: the home angles
// are set before the view is fitted to the work. The same through the command panel's R button.
TEST_F(ViewKeys, RAfterASideOrTopViewGivesTheStartPicture) {
  enum { CMD_COMMAND_PANEL = 213, PANEL_R = 165 };
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  BenchProbe p = probe();
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  ASSERT_TRUE(IsWindow(panel));
  Picture start = screen();  // with the panel shown where it stays
  ASSERT_GT(start.w, 0);
  const struct {
    int view_key;
    bool from_panel;
  } cases[] = {{'8', false}, {'0', false}, {'8', true}, {'0', true}};
  for (const auto& c : cases) {
    std::string what = std::string("key ") + (char)c.view_key + (c.from_panel ? ", the panel's R" : ", the R key");
    bench_key(&b_, c.view_key);
    probe();
    EXPECT_GT(pixels_differing(screen(), start), 1000) << what << ": the view turned";
    if (c.from_panel) {
      DWORD_PTR r;
      SendMessageTimeoutA(GetDlgItem(panel, PANEL_R), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &r);
    } else {
      bench_key(&b_, 'R');
    }
    probe();
    EXPECT_EQ(0, pixels_differing(screen(), start)) << what;
  }
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  probe();
}

// The pixels of a colour (0x00RRGGBB) in a picture.
static long pixels_of(const Picture& p, uint32_t color) {
  long n = 0;
  for (uint32_t v : p.px) n += v == color;
  return n;
}

// In the always mode the difference lines are part of the view's picture: the printed page and
// the Ctrl+P PNG hold them as the screen shows them, pixel for pixel. The work: a block of 4 with
// a raised square of 12; the base model 4 everywhere.
TEST_F(ViewKeys, AlwaysModeDifferenceLinesAreInThePrintAndThePng) {
  enum { CMD_LOAD_WORK = 32784, CMD_CHOOSE_BASE_MODEL = 32851, CMD_DIFFERENCE_ALWAYS = 32892 };
  std::vector<float> work(30 * 20, 4.0f), base(30 * 20, 4.0f);
  for (int iy = 5; iy < 15; iy++)
    for (int ix = 8; ix < 22; ix++) work[(size_t)iy * 30 + ix] = 12.0f;
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\raised.DMF", 30, 20, work));
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\base.DMF", 30, 20, base));
  bench_post_command(&b_, CMD_LOAD_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\raised.DMF"));
  bench_post_command(&b_, CMD_CHOOSE_BASE_MODEL);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\base.DMF"));
  command(CMD_DIFFERENCE_ALWAYS);
  BenchProbe p = probe();
  ASSERT_EQ(p.number("base_cells"), 600);
  uint32_t bgr = (uint32_t)p.number("plus_color");
  uint32_t plus = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
  long before = pixels_of(screen(), plus);
  bench_key(&b_, 'L');
  p = probe();
  ASSERT_EQ(p.number("difference_display"), 1);
  ASSERT_EQ(p.number("difference_result"), 0);
  Picture shown = screen();
  long lines = pixels_of(shown, plus);
  EXPECT_GT(lines, before + 200) << "the lines of 140 raised cells, 8 high";
  // The printed page, as the print command draws it.
  std::string page = dir_ + "\\page.png";
  ASSERT_TRUE(bench_print_page(&b_, page));
  Picture printed = read_png(page);
  EXPECT_EQ(lines, pixels_of(printed, plus)) << "the printed page";
  EXPECT_EQ(0, pixels_differing(printed, shown)) << "the printed page against the screen";
  // Ctrl+P.
  keys("keydown ctrl key p keyup ctrl");
  Picture png = captured_png();
  EXPECT_EQ(lines, pixels_of(png, plus)) << "tmp.png";
  EXPECT_EQ(0, pixels_differing(png, shown)) << "tmp.png against the screen";
  EXPECT_EQ(0, pixels_differing(screen(), shown)) << "the screen after the pictures";
}
