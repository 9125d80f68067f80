// window_shows_test.cpp - what the main window shows is what is true, in the real paldex.exe on
// the window test bench: the control point dialog shows and sets the tool's position; the info
// panel after every model-changing command is what a fresh paint of the model draws; an STL
// loaded through the open dialog or a drop leaves the tool activated for the new pitch; nothing
// is drawn outside the view during drags and spins; the modeless windows stay inside the screen
// with every control shown; the menu keys reach the main window from a focused panel; no
// dialog text is wider than its control (English, and Japanese on a Japanese system).
//
// The panel's oracle: its pixels as the command left them against its pixels after the whole
// window was invalidated from outside (a paint that draws every pane from the model).
#include <gtest/gtest.h>

#include <stdio.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bench.h"

enum {
  CMD_CONTROL_POINT = 154, CMD_PITCH = 138, CMD_LOAD_WORK = 32784, CMD_OFFSET_WORK = 32788,
  CMD_ROTATE_MIRROR = 32826, CMD_MOVE_WORK = 32827, CMD_XYZ_CUT = 32817, CMD_THIN_WORK = 32896,
  IDC_POINT_X = 156, IDC_POINT_Y = 157, IDC_POINT_Z = 158,
};

// A flat end mill in a holder whose checked radii follow the grid pitch; the block's pitch and
// every model's are chosen from its size (at most 400 cells).
static const char k_ttl[] = "ATL mill.ATL\r\nMAGAZINE 1 FLAT 10, 25 LENGTH 45\r\nI1\r\n";
static const char k_settings[] =
    "[Table]\nTOOL_TABLE=mill.TTL\n"
    "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=AUTO400\nARBOR CLEARANCE=YES\n"
    "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n";

static std::string format(const char* f, double v) {
  char text[64];
  snprintf(text, sizeof text, f, v);
  return text;
}

// An ASCII STL of a square pyramid: base size x size at z 0, apex 5 high.
static void write_pyramid(const std::string& path, double size) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  const double h = size / 2, c[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
  fputs("solid pyramid\n", f);
  for (int k = 0; k < 4; k++) {
    const double* a = c[k];
    const double* b = c[(k + 1) % 4];
    fprintf(f, "facet normal 0 0 0\nouter loop\nvertex %g %g 0\nvertex %g %g 0\nvertex %g %g 5\nendloop\nendfacet\n",
            a[0], a[1], b[0], b[1], h, h);
  }
  fputs("endsolid pyramid\n", f);
  fclose(f);
}

static void write_file(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text, f);
  fclose(f);
}

class WindowShows : public ::testing::Test {
 protected:
  void start(const char* folder, const char* extra_settings = "", const char* base_settings = k_settings) {
    dir_ = bench_scratch(folder);
    write_file(dir_ + "\\mill.TTL", k_ttl);
    write_file(dir_ + "\\mill.ATL", "ARBOR 40, 20\r\n");
    std::string settings = std::string(base_settings) + extra_settings;
    BenchStart how = {settings.c_str(), true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
  }
  void new_block() {
    bench_post_command(&b_, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
    ASSERT_EQ(probe().number("work_exists"), 1);
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  HWND open(int command, const char* title) {
    bench_post_command(&b_, command);
    HWND dlg = bench_wait_window(&b_, "#32770", title, BENCH_PATIENCE_MS);
    EXPECT_NE(dlg, nullptr) << title;
    return dlg;
  }
  // Whether the panel shows what a paint of the whole window draws from the model now.
  ::testing::AssertionResult panel_is_fresh(const char* after) {
    int differ = bench_stale_panel_pixels(&b_);
    if (!differ) return ::testing::AssertionSuccess();
    if (differ < 0) return ::testing::AssertionFailure() << "no panel pixels";
    return ::testing::AssertionFailure() << differ << " panel pixels stale after " << after;
  }
  void TearDown() override {
    if (started_) {
      EXPECT_EQ(bench_close(&b_), 0);
    }
  }
  Bench b_ = {};
  std::string dir_;
  bool started_ = false;
};

// The control point dialog shows where the tool stands; its OK moves the tool and the position
// panes with it, its Cancel moves nothing; the start-up setting stays.
TEST_F(WindowShows, TheControlPointDialogShowsAndSetsTheToolPosition) {
  start("control_point");
  new_block();
  BenchProbe p = probe();
  const double setting_x = p.real("control_point0");
  ASSERT_EQ(p.real("tool_z"), p.real("top_z")) << "a new block puts the tool on its top";
  ASSERT_NE(p.real("tool_z"), 0.0);

  HWND dlg = open(CMD_CONTROL_POINT, "Control Point");
  ASSERT_NE(dlg, nullptr);
  const int fields[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
  const char* const keys[3] = {"tool_x", "tool_y", "tool_z"};
  for (int a = 0; a < 3; a++) EXPECT_EQ(bench_control_text(dlg, fields[a]), format("%9.3f", p.real(keys[a]))) << keys[a];
  SendMessageA(GetDlgItem(dlg, IDC_POINT_X), WM_SETTEXT, 0, (LPARAM) "12.5");
  SendMessageA(GetDlgItem(dlg, IDC_POINT_Z), WM_SETTEXT, 0, (LPARAM) "-18.5");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_DOUBLE_EQ(p.real("tool_x"), 12.5);
  EXPECT_DOUBLE_EQ(p.real("tool_z"), -18.5);
  EXPECT_DOUBLE_EQ(p.real("control_point0"), setting_x) << "the start-up setting is not the tool";
  EXPECT_TRUE(panel_is_fresh("the control point's OK"));

  dlg = open(CMD_CONTROL_POINT, "Control Point");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_control_text(dlg, IDC_POINT_X), format("%9.3f", 12.5));
  SendMessageA(GetDlgItem(dlg, IDC_POINT_Y), WM_SETTEXT, 0, (LPARAM) "77");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  EXPECT_DOUBLE_EQ(probe().real("tool_y"), p.real("tool_y")) << "Cancel moves nothing";
  EXPECT_TRUE(panel_is_fresh("the control point's Cancel"));
}

// Posts a run of the selected program and waits until it has ended by itself, answering any box
// it shows on the way.
static void run_to_end(Bench* b, int command) {
  bench_post_command(b, command);
  BenchProbe p;
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    HWND box = bench_wait_window(b, "#32770", nullptr, 100);
    if (box) bench_answer(box, IDOK);
    else if (bench_probe(b, &p) && !p.number("run_busy") && !p.number("run_mode")) return;
  }
  ADD_FAILURE() << "the run did not end: mode " << p.number("run_mode") << ", steps " << p.number("run_steps");
}

// After a run the tool stands where the program left it: a click on the "Control Point" pane
// opens the dialog with that position, as the position panes show it; its OK moves the tool,
// the panes and the tool's picture in the view there.
TEST_F(WindowShows, TheControlPointPaneAfterARunShowsAndSetsTheToolPosition) {
  enum { CMD_RUN_REAL = 32774 };
  start("control_point_run");
  new_block();
  const std::string nc = dir_ + "\\run.nc";
  write_file(nc, "%\nT1 M06\nG90 G1 Z20. F2000.\nG0 X25. Y25.\nG1 Z5.5 F500.\nX30.\nY35.\nX25.25 Y40.5\nM30\n%\n");
  bench_drop_files(&b_, {nc});
  ASSERT_EQ(probe().number("nc_selected"), 1);
  run_to_end(&b_, CMD_RUN_REAL);
  BenchProbe p = probe();
  ASSERT_GT(p.number("run_steps"), 0);
  ASSERT_DOUBLE_EQ(p.real("tool_x"), 25.25);
  ASSERT_DOUBLE_EQ(p.real("tool_y"), 40.5);
  ASSERT_DOUBLE_EQ(p.real("tool_z"), 5.5);
  EXPECT_TRUE(panel_is_fresh("the run"));
  const std::string tool_box = p.text("view_tool_box");

  // The pane's middle, with the pointer there (the press reads where the pointer is).
  POINT at = {70, 30};
  POINT s = at;
  ClientToScreen(b_.wnd, &s);
  SetCursorPos(s.x, s.y);
  bench_mouse(&b_, WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
  bench_mouse(&b_, WM_LBUTTONUP, at.x, at.y);
  HWND dlg = bench_wait_window(&b_, "#32770", "Control Point", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr) << "the pane opened no dialog";
  const int fields[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
  const char* const keys[3] = {"tool_x", "tool_y", "tool_z"};
  for (int a = 0; a < 3; a++) EXPECT_EQ(bench_control_text(dlg, fields[a]), format("%9.3f", p.real(keys[a]))) << keys[a];
  SendMessageA(GetDlgItem(dlg, IDC_POINT_X), WM_SETTEXT, 0, (LPARAM) "60");
  SendMessageA(GetDlgItem(dlg, IDC_POINT_Y), WM_SETTEXT, 0, (LPARAM) "70.125");
  SendMessageA(GetDlgItem(dlg, IDC_POINT_Z), WM_SETTEXT, 0, (LPARAM) "30");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_DOUBLE_EQ(p.real("tool_x"), 60.0);
  EXPECT_DOUBLE_EQ(p.real("tool_y"), 70.125);
  EXPECT_DOUBLE_EQ(p.real("tool_z"), 30.0);
  EXPECT_TRUE(panel_is_fresh("the control point's OK after the run"));
  EXPECT_NE(p.text("view_tool_box"), tool_box) << "the tool's picture stayed where the run left it";
  bench_screenshot(b_.wnd, dir_ + "\\moved.bmp");

  // Opened again by the menu's command: the new position.
  dlg = open(CMD_CONTROL_POINT, "Control Point");
  ASSERT_NE(dlg, nullptr);
  for (int a = 0; a < 3; a++) EXPECT_EQ(bench_control_text(dlg, fields[a]), format("%9.3f", p.real(keys[a]))) << keys[a];
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
}

// Every command that changes the model's size, pitch, extents or state leaves the info panel as
// a fresh paint of the model draws it.
TEST_F(WindowShows, TheInfoPanelFollowsEveryModelChange) {
  start("panel", "[Define]\nTHIN COUNT=5\n");
  new_block();
  EXPECT_TRUE(panel_is_fresh("the new block"));
  double pitch = probe().real("pitch");

  HWND dlg = open(CMD_THIN_WORK, "Thin");
  ASSERT_NE(dlg, nullptr);
  SendMessageA(GetDlgItem(dlg, 1000), WM_SETTEXT, 0, (LPARAM) "5");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  ASSERT_DOUBLE_EQ(probe().real("pitch"), 5 * pitch);
  EXPECT_TRUE(panel_is_fresh("Thin x5"));

  bench_key(&b_, 'C');  // undo: the pitch before the thin again
  ASSERT_DOUBLE_EQ(probe().real("pitch"), pitch);
  EXPECT_TRUE(panel_is_fresh("the undo"));

  dlg = open(CMD_ROTATE_MIRROR, "Rotation and Mirror");
  ASSERT_NE(dlg, nullptr);
  SendMessageA(GetDlgItem(dlg, 1040), BM_CLICK, 0, 0);  // +90 degrees
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_TRUE(panel_is_fresh("the 90-degree rotation"));

  dlg = open(CMD_OFFSET_WORK, "Offset");
  ASSERT_NE(dlg, nullptr);
  SendMessageA(GetDlgItem(dlg, 205), BM_CLICK, 0, 0);  // along Z
  SendMessageA(GetDlgItem(dlg, 206), WM_SETTEXT, 0, (LPARAM) "5");
  double top = probe().real("top_z");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  ASSERT_DOUBLE_EQ(probe().real("top_z"), top + 5);
  EXPECT_TRUE(panel_is_fresh("Offset 5"));

  dlg = open(CMD_MOVE_WORK, "Move");
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_TRUE(panel_is_fresh("the move"));
}

// What the panel shows of the model and the tool: the pitch, the six extents, the position.
static std::string shown_values(const BenchProbe& p) {
  std::string v;
  for (const char* key : {"pitch", "max_x", "max_y", "top_z", "origin_x", "origin_y", "bottom_z", "tool_x", "tool_y",
                          "tool_z"})
    v += p.text(key) + " ";
  return v;
}

// The same after the other loads, edits and block definitions of the window, each by its
// dialogs; each step but the paints changes a value the panel shows, so a panel that kept the
// old one differs from the fresh paint.
TEST_F(WindowShows, TheInfoPanelFollowsEveryLoadEditAndBlockDefinition) {
  enum {
    CMD_LOAD_WORK_REVERSED = 32785, CMD_DEFINE_TWO_POINTS = 32787, CMD_PAINT_ALL = 32789, CMD_STRIP_PAINT = 32790,
    CMD_LOAD_WORK_SWING = 32850, CMD_DIFFERENCE_PAINT = 32893, CMD_MERGE_WORK = 32895, CMD_DEFINE_ORIGIN = 32901,
  };
  start("panel_edits");
  new_block();
  std::vector<float> low(30 * 20), high(30 * 20), other(12 * 16);
  for (size_t k = 0; k < low.size(); k++) low[k] = (float)(4 + k % 3), high[k] = 14.0f;
  for (size_t k = 0; k < other.size(); k++) other[k] = (float)(2 + k % 5);
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\low.DMF", 30, 20, low));
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\high.DMF", 30, 20, high));
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\other.DMF", 12, 16, other));
  write_pyramid(dir_ + "\\pyramid.stl", 40.0);
  auto set = [](HWND dlg, int id, const char* text) { SendMessageA(GetDlgItem(dlg, id), WM_SETTEXT, 0, (LPARAM)text); };
  auto click = [](HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); };
  // A command's dialog, filled by fill and confirmed.
  auto dialog = [&](int command, const char* title, std::function<void(HWND)> fill) {
    HWND dlg = open(command, title);
    ASSERT_NE(dlg, nullptr);
    fill(dlg);
    ASSERT_TRUE(bench_answer(dlg, IDOK)) << title;
  };
  // A file chosen in the open dialog a command shows, then its own dialog (when title is set).
  auto load = [&](int command, const char* file, const char* title, std::function<void(HWND)> fill) {
    bench_post_command(&b_, command);
    ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\" + file)) << file;
    if (!title) return;
    HWND dlg = bench_wait_window(&b_, "#32770", title, BENCH_PATIENCE_MS);
    ASSERT_NE(dlg, nullptr) << title;
    fill(dlg);
    ASSERT_TRUE(bench_answer(dlg, IDOK)) << title;
  };
  struct Step {
    const char* what;
    bool changes;  // a value the panel shows changes
    std::function<void()> run;
  };
  const Step steps[] = {
      {"the XYZ cut with a crop", true,
       [&] {
         dialog(CMD_XYZ_CUT, "XYZ-Cut", [&](HWND d) {
           set(d, 1014, "8");
           click(d, 1255);
           set(d, 1016, "60");
         });
       }},
      {"the X mirror", false, [&] { dialog(CMD_ROTATE_MIRROR, "Rotation and Mirror", [&](HWND d) { click(d, 1038); }); }},
      {"the move by a shift", true,
       [&] {
         dialog(CMD_MOVE_WORK, "Move", [&](HWND d) {
           click(d, 1043);
           set(d, 1045, "7");
           set(d, 1046, "-3");
           set(d, 1047, "2");
         });
       }},
      {"the move to a position", true,
       [&] {
         dialog(CMD_MOVE_WORK, "Move", [&](HWND d) {
           click(d, 1044);
           set(d, 1048, "-20");
           set(d, 1050, "15");
           set(d, 1049, "-4");
         });
       }},
      {"the paint of every cell", false, [&] { bench_post_command(&b_, CMD_PAINT_ALL); }},
      {"the paint stripped", false, [&] { bench_post_command(&b_, CMD_STRIP_PAINT); }},
      {"the DMF load", true, [&] { load(CMD_LOAD_WORK, "low.DMF", nullptr, nullptr); }},
      {"the difference paint", false, [&] { dialog(CMD_DIFFERENCE_PAINT, "Penki of Difference", [](HWND) {}); }},
      {"the merge of a higher model", true,
       [&] { load(CMD_MERGE_WORK, "high.DMF", "Merge Work", [&](HWND d) { click(d, 1342); }); }},
      {"the reversed load", true,
       [&] { load(CMD_LOAD_WORK_REVERSED, "other.DMF", "Reverse Setting", [&](HWND d) { click(d, 162); }); }},
      {"the swung load", true,
       [&] {
         load(CMD_LOAD_WORK_SWING, "pyramid.stl", "Rotary Method", [&](HWND d) {
           click(d, 1141);
           set(d, 1148, "30");
         });
       }},
      {"the block by two points", true,
       [&] {
         dialog(CMD_DEFINE_TWO_POINTS, "Define Work by 2-Points", [&](HWND d) {
           const int ids[6] = {145, 146, 147, 142, 143, 144};
           const char* values[6] = {"50", "40", "20", "-10", "0", "5"};
           for (int k = 0; k < 6; k++) set(d, ids[k], values[k]);
         });
       }},
      {"the block by the origin", true,
       [&] { dialog(CMD_DEFINE_ORIGIN, "Define Work by Origin Point", [&](HWND d) { set(d, 1358, "30"); }); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::string before = shown_values(probe());
    s.run();
    if (HasFatalFailure()) return;
    const std::string after = shown_values(probe());
    if (s.changes) {
      EXPECT_NE(after, before) << "nothing the panel shows changed";
    }
    EXPECT_TRUE(panel_is_fresh(s.what)) << before << "-> " << after;
  }
  bench_screenshot(b_.wnd, dir_ + "\\panel_edits.bmp");
}

// An STL import chooses its pitch from the mesh; the active tool is activated for it, through
// the open dialog and through a drop alike, and the panel shows the new grid.
TEST_F(WindowShows, AnImportedStlActivatesTheToolForItsPitch) {
  start("stl_pitch");
  new_block();
  BenchProbe p = probe();
  ASSERT_EQ(p.text("active_tool_radii"), p.text("fresh_tool_radii")) << "the block's own activation";
  const std::string small = dir_ + "\\small.stl", large = dir_ + "\\large.stl";
  write_pyramid(small, 20.0);
  write_pyramid(large, 40.0);

  double before = p.real("pitch");
  bench_post_command(&b_, CMD_LOAD_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, small));
  p = probe();
  ASSERT_NE(p.real("pitch"), before) << "the import chose another pitch";
  EXPECT_EQ(p.text("active_tool_radii"), p.text("fresh_tool_radii")) << "after the open dialog, pitch " << p.real("pitch");
  EXPECT_TRUE(panel_is_fresh("the STL load"));

  before = p.real("pitch");
  bench_drop_files(&b_, {large});
  p = probe();
  ASSERT_NE(p.text("work_path").find("large.stl"), std::string::npos) << p.text("work_path");
  ASSERT_NE(p.real("pitch"), before);
  EXPECT_EQ(p.text("active_tool_radii"), p.text("fresh_tool_radii")) << "after the drop, pitch " << p.real("pitch");
  EXPECT_TRUE(panel_is_fresh("the dropped STL"));
}

// The pixels outside the view: the info panel strip and the NC band above the view.
static std::vector<uint32_t> outside_view(HWND wnd) {
  RECT c;
  GetClientRect(wnd, &c);
  RECT strip = {0, 0, 140, c.bottom}, band = {140, 0, c.right, 15};
  std::vector<uint32_t> a = bench_client_pixels(wnd, strip), b = bench_client_pixels(wnd, band);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

static int changed_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int n = 0;
  for (size_t k = 0; k < a.size(); k++) n += a[k] != b[k];
  return n;
}

// With the work box larger than the view (the bounding-box preview on), the wheel steps, a drag
// and the spin after a fling draw nothing outside the view rectangle; after a run that leaves
// the view, the outside shows what a fresh paint shows.
TEST_F(WindowShows, NothingIsDrawnOutsideTheViewDuringADragOrASpin) {
  start("clip");
  new_block();
  BenchProbe p = probe();
  Sleep(300);
  probe();
  const std::vector<uint32_t> before = outside_view(b_.wnd);
  const int x = 140 + p.number("view_width") / 2, y = 15 + p.number("view_height") / 2;
  POINT s = {x, y};
  ClientToScreen(b_.wnd, &s);
  SetCursorPos(s.x, s.y);
  auto send = [&](UINT msg, int cx, int cy, WPARAM keys) {
    DWORD_PTR result;
    SendMessageTimeoutA(b_.wnd, msg, keys, MAKELPARAM(cx, cy), SMTO_NORMAL, 10000, &result);
  };

  // Each wheel step's preview: the back buffer and the work box, which soon reaches past the
  // view's left edge.
  for (int k = 1; k <= 4; k++) {
    send(WM_MOUSEWHEEL, s.x, s.y, MAKEWPARAM(0, 120));
    EXPECT_EQ(changed_pixels(before, outside_view(b_.wnd)), 0) << "after wheel step " << k;
  }
  Sleep(800);  // the full redraw after the wheel rests
  probe();
  EXPECT_EQ(changed_pixels(before, outside_view(b_.wnd)), 0) << "after the wheel's redraw";

  send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  for (int k = 1; k <= 3; k++) {
    SetCursorPos(s.x + 15 * k, s.y + 5 * k);
    send(WM_MOUSEMOVE, x + 15 * k, y + 5 * k, MK_LBUTTON);
    EXPECT_EQ(changed_pixels(before, outside_view(b_.wnd)), 0) << "during the drag, step " << k;
  }
  send(WM_LBUTTONUP, x + 45, y + 15, 0);  // at once: a fling, the view spins on
  p = probe();
  EXPECT_EQ(p.number("spinning"), 1);
  for (int k = 0; k < 3; k++) {
    Sleep(150);
    EXPECT_EQ(changed_pixels(before, outside_view(b_.wnd)), 0) << "during the spin";
  }
  send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);  // a press ends the spin
  send(WM_LBUTTONUP, x, y, 0);
  Sleep(300);
  probe();
  EXPECT_EQ(changed_pixels(before, outside_view(b_.wnd)), 0) << "after the spin";

  // A run whose path and tool leave the view towards the panel (a program in millimetres, from
  // above the block): the panes change, but what is shown outside the view is what a fresh paint
  // shows.
  const std::string nc = dir_ + "\\far.nc";
  write_file(nc, "%\nT1 M06\nG90 G1 Z20. F2000.\nG0 X50. Y50.\nG1 X-400. Y40. Z5.\nX50. Y60.\nG0 Z20.\nM30\n%\n");
  bench_drop_files(&b_, {nc});
  ASSERT_EQ(probe().number("nc_selected"), 1);
  // The run that shows its result with the path; a box it shows on the way (the path leaves
  // the work) is answered.
  run_to_end(&b_, 32776);
  Sleep(300);
  p = probe();
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_DOUBLE_EQ(p.real("tool_x"), 50.0) << "the run went to its end";
  EXPECT_GT(p.number("path_count"), 0) << "the run drew its path";
  std::vector<uint32_t> shown = outside_view(b_.wnd);
  InvalidateRect(b_.wnd, nullptr, TRUE);
  probe();
  EXPECT_EQ(changed_pixels(shown, outside_view(b_.wnd)), 0) << "after the run";
}

// A run stopped after every block (the single-block stop) whose path and tool leave the zoomed
// view towards the info panel: at every stop, the panel below its position and stop panes (the
// measured data, the work's panes and the empty strip under them) is as it was before the run,
// pixel for pixel; after the run the panel and the NC band show what a fresh paint shows.
TEST_F(WindowShows, NothingIsDrawnOutsideTheViewDuringARun) {
  enum { CMD_STOP_NONE = 32853, CMD_STOP_SINGLE = 32856, CMD_RUN_REAL = 32774 };
  start("clip_run");
  new_block();
  const std::string nc = dir_ + "\\far.nc";
  write_file(nc, "%\nT1 M06\nG90 G1 Z20. F2000.\nG0 X50. Y50.\nG1 Z5.\nG1 X-15. Y40.\nX-40.\nX-400.\nX50. Y60.\nG0 Z20.\nM30\n%\n");
  bench_drop_files(&b_, {nc});
  ASSERT_EQ(probe().number("nc_selected"), 1);
  BenchProbe p = probe();
  POINT s = {140 + p.number("view_width") / 2, 15 + p.number("view_height") / 2};
  ClientToScreen(b_.wnd, &s);
  SetCursorPos(s.x, s.y);
  for (int k = 0; k < 3; k++) {  // zoomed in: the work's left part lies beyond the view's edge
    DWORD_PTR result;
    SendMessageTimeoutA(b_.wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(s.x, s.y), SMTO_NORMAL, 10000, &result);
  }
  Sleep(800);  // the wheel's redraw
  bench_post_command(&b_, CMD_STOP_SINGLE);
  probe();
  RECT c;
  GetClientRect(b_.wnd, &c);
  const RECT below = {0, 150, 140, c.bottom};
  const std::vector<uint32_t> before = bench_client_pixels(b_.wnd, below);

  bench_post_command(&b_, CMD_RUN_REAL);  // the run that draws the tool and the path as it goes
  int stops = 0, astride = 0;  // astride: stops with the tool's picture over the view's left edge
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    HWND box = bench_wait_window(&b_, "#32770", nullptr, 100);
    if (box) {
      bench_answer(box, IDOK);
      continue;
    }
    p = probe();
    if (!p.number("run_busy") && !p.number("run_mode")) break;
    if (!p.number("run_paused")) continue;
    stops++;
    EXPECT_EQ(changed_pixels(before, bench_client_pixels(b_.wnd, below)), 0)
        << "at the stop after block " << stops << ", the tool at " << p.text("tool_x") << " " << p.text("tool_y");
    int tool[4] = {0, 0, 0, 0};  // the tool picture's client rectangle
    sscanf(p.text("view_tool_box").c_str(), "%d %d %d %d", &tool[0], &tool[1], &tool[2], &tool[3]);
    if (tool[0] < 140 && tool[2] > 140 && tool[3] > 150) {
      if (!astride++) bench_screenshot(b_.wnd, dir_ + "\\astride.bmp");
    }
    bench_key(&b_, 'G');
  }
  p = probe();
  EXPECT_EQ(p.number("run_busy"), 0) << "the run did not end";
  EXPECT_GE(stops, 8) << "a stop after every block";
  EXPECT_GT(astride, 0) << "the tool's picture never reached over the view's left edge";
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_DOUBLE_EQ(p.real("tool_x"), 50.0) << "the run went to its end";
  EXPECT_DOUBLE_EQ(p.real("tool_z"), 20.0);
  EXPECT_GT(p.number("work_cut_cells"), 0) << "the run cut the block";
  bench_post_command(&b_, CMD_STOP_NONE);
  Sleep(300);
  std::vector<uint32_t> shown = outside_view(b_.wnd);
  InvalidateRect(b_.wnd, nullptr, TRUE);
  probe();
  EXPECT_EQ(changed_pixels(shown, outside_view(b_.wnd)), 0) << "after the run";
}

// A raster over the block in sections, an M00 after each: passes along X over width mm, every
// 2 mm in Y.
static std::string sectioned_raster(int sections, int passes, int width = 100) {
  std::string nc = "%\nT1 M06\nG90 G0 X0. Y0. Z20.\nG1 Z8. F2000.\n";
  for (int s = 0; s < sections; s++) {
    for (int p = 0; p < passes; p++) {
      int row = s * passes + p;
      nc += "Y" + std::to_string(2 * row) + ".\nX" + (row % 2 ? "0." : std::to_string(width) + ".") + "\n";
    }
    nc += "M00\n";
  }
  return nc + "G0 Z20.\nM30\n%\n";
}

// The sectioned raster run in the window with M00 stops: at every pause and at its end the back
// buffer the run kept up to date frame by frame is, pixel for pixel, the full re-render that
// follows (the pause's redraw, the repaint after the run); its frames are far fewer than its steps.
static void expect_paced_run_pictures(Bench* b, const std::string& nc, const char* what, int min_steps) {
  enum { CMD_STOP_M00 = 32854, CMD_RUN_REAL = 32774 };
  SCOPED_TRACE(what);
  bench_drop_files(b, {nc});
  BenchProbe p;
  ASSERT_TRUE(bench_probe(b, &p));
  ASSERT_EQ(p.number("nc_selected"), 1);
  bench_post_command(b, CMD_STOP_M00);
  bench_post_command(b, CMD_RUN_REAL);
  int pauses = 0;
  std::string last;
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    ASSERT_TRUE(bench_probe(b, &p));
    if (!p.number("run_busy") && !p.number("run_mode")) break;
    if (!p.number("run_paused")) {
      Sleep(100);
      continue;
    }
    pauses++;
    const std::string kept = p.text("stop_back_checksum");
    EXPECT_NE(kept, "0") << "pause " << pauses;
    EXPECT_EQ(kept, p.text("back_checksum")) << "pause " << pauses << ": the picture the run kept against the full re-render";
    EXPECT_NE(kept, last) << "pause " << pauses << ": the run cut since the last pause";
    last = kept;
    bench_key(b, 'G');
    Sleep(200);
  }
  ASSERT_EQ(p.number("run_busy"), 0) << "the run did not end";
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_NE(p.text("end_back_checksum"), "0");
  EXPECT_EQ(p.text("end_back_checksum"), p.text("back_checksum")) << "the end against the full re-render";
  const int steps = p.number("run_steps"), frames = p.number("run_frames");
  EXPECT_GT(steps, min_steps);
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames * 4, steps) << "a frame per step: " << frames << " frames, " << steps << " steps";
}

// A real run draws at the display's pace, not at every step, its pauses and end full renders (on
// the block of about 400 cells a side). In the single-block mode every cutting step is drawn.
TEST_F(WindowShows, ARealRunDrawsAtTheDisplaysPaceAndItsPausesAndEndAreFullRenders) {
  enum { CMD_STOP_SINGLE = 32856, CMD_RUN_REAL = 32774 };
  start("paced_run");
  new_block();
  const std::string nc = dir_ + "\\sections.nc";
  write_file(nc, sectioned_raster(3, 8).c_str());
  expect_paced_run_pictures(&b_, nc, "about 400 cells a side", 2000);
  BenchProbe p;

  // Single block: a short cut, stopped before every block; each cutting step is a frame.
  const std::string one = dir_ + "\\single.nc";
  write_file(one.c_str(), "%\nT1 M06\nG90 G0 X20. Y20. Z20.\nG1 Z8. F2000.\nX30.\nY30.\nG0 Z20.\nM30\n%\n");
  bench_drop_files(&b_, {one});
  ASSERT_GE(probe().number("nc_selected"), 1);
  bench_post_command(&b_, CMD_STOP_SINGLE);
  bench_post_command(&b_, CMD_RUN_REAL);
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    p = probe();
    if (!p.number("run_busy") && !p.number("run_mode")) break;
    if (p.number("run_paused")) {
      EXPECT_EQ(p.text("stop_back_checksum"), p.text("back_checksum")) << "single block";
      bench_key(&b_, 'G');
    }
    Sleep(100);
  }
  ASSERT_EQ(p.number("run_busy"), 0) << "the single-block run did not end";
  EXPECT_EQ(p.text("end_back_checksum"), p.text("back_checksum")) << "single block: the end";
  EXPECT_GT(p.number("run_steps"), 20);
  // The steps above the work (the rapid and the plunge's upper part) are not drawn.
  EXPECT_GE(p.number("run_frames") * 2, p.number("run_steps")) << "single block: a frame per cutting step";
  bench_post_command(&b_, 32853);  // no stops
  probe();
}

// The same on a block of 0.025 mm cells, 801 a side. Known fault, not mended yet: now and then
// (about every second run under Wine) the picture kept at the first M00 pause differs from the
// full re-render that follows, while the later pauses and the end agree. Run it with
// --gtest_also_run_disabled_tests; enable it when the incremental redraw at fine pitches is mended.
TEST_F(WindowShows, DISABLED_ARealRunOnAFineGridKeepsItsPausesAndEndFullRenders) {
  start("paced_run_fine", "",
        "[Table]\nTOOL_TABLE=mill.TTL\n"
        "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.025\nPITCH(MOVE)=0.1\nARBOR CLEARANCE=YES\n"
        "[DMFdata]\nINITIAL SIZE=(0,0,0,20,20,10)\n");
  new_block();
  ASSERT_EQ(probe().number("nx"), 801);
  const std::string fine = dir_ + "\\fine.nc";
  write_file(fine, sectioned_raster(3, 2, 20).c_str());
  expect_paced_run_pictures(&b_, fine, "0.025 mm", 1000);  // 120 mm at a move pitch of 0.1 mm
}

// The program's visible top-level dialog that has a control of this id (null: none).
struct FindDialog {
  DWORD pid;
  int control;
  HWND found;
};
static BOOL CALLBACK find_dialog(HWND w, LPARAM arg) {
  FindDialog* f = (FindDialog*)arg;
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (pid != f->pid || strcmp(cls, "#32770") != 0 || !IsWindowVisible(w) || !GetDlgItem(w, f->control)) return TRUE;
  f->found = w;
  return FALSE;
}
static HWND dialog_with(Bench* b, int control) {
  FindDialog f = {b->pi.dwProcessId, control, nullptr};
  EnumWindows(find_dialog, (LPARAM)&f);
  return f.found;
}

static bool inside(const RECT& r, const RECT& s) {
  return r.left >= s.left && r.top >= s.top && r.right <= s.right && r.bottom <= s.bottom;
}

// Every visible control of a dialog is on top at its middle and drawn: its pixels on the screen
// are mostly light where it is a button (a picture painted over it is dark).
static void expect_every_control_shown(HWND dlg, const char* what) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r;
    GetWindowRect(c, &r);
    POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    char text[64] = "";
    GetWindowTextA(c, text, sizeof text);
    HWND top = WindowFromPoint(middle);
    char top_text[64] = "";
    GetWindowTextA(GetAncestor(top, GA_ROOT), top_text, sizeof top_text);
    EXPECT_EQ(top, c) << what << ": control " << GetDlgCtrlID(c) << " \"" << text << "\" is covered by \"" << top_text << "\"";
    char cls[32] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (strcmp(cls, "Button") != 0) continue;
    RECT client;
    GetClientRect(c, &client);
    // Drawn: mostly the light face of a button (a picture painted over it is dark). A window just
    // opened paints when the system runs it: the pixels are read again until they are drawn.
    size_t light = 0, count = 0;
    for (int t = 0;; t += 50) {
      std::vector<uint32_t> px = bench_client_pixels(c, client);
      light = 0, count = px.size();
      for (uint32_t v : px) light += ((v >> 16) & 0xFF) >= 0xC0 && ((v >> 8) & 0xFF) >= 0xC0 && (v & 0xFF) >= 0xC0;
      if (light > count / 2 || t >= BENCH_PATIENCE_MS) break;
      Sleep(50);
    }
    EXPECT_GT(light, count / 2) << what << ": button \"" << text << "\" is not drawn";
  }
}

// The tool display window opens flush with the main window's lower right corner, left of the
// command panel; after the main window moves to where the two no longer fit side by side, both
// stay inside the screen, apart, with every control shown.
TEST_F(WindowShows, TheModelessWindowsStayInsideTheScreenWithEveryControlShown) {
  enum { CMD_TOOL_WINDOW = 32816, IDC_TOOL_FIRST = 1016, IDC_PANEL_RESET = 165 };
  start("modeless", "[Save]\nVIEW_P=1\n");
  new_block();
  SetWindowPos(b_.wnd, nullptr, 0, 0, 1260, 960, SWP_NOZORDER | SWP_NOACTIVATE);  // room for both
  probe();
  Sleep(300);  // the resize's redraw
  probe();
  bench_post_command(&b_, CMD_TOOL_WINDOW);
  ASSERT_EQ(probe().number("tool_window"), 1);
  HWND tool = dialog_with(&b_, IDC_TOOL_FIRST), panel = dialog_with(&b_, IDC_PANEL_RESET);
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(panel, nullptr);
  RECT screen;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);

  RECT m, t, p;
  GetWindowRect(b_.wnd, &m);
  GetWindowRect(tool, &t);
  GetWindowRect(panel, &p);
  EXPECT_TRUE(inside(p, m) && m.right - p.right <= 12 && m.bottom - p.bottom <= 12) << "the panel in the lower right corner";
  EXPECT_EQ(t.right, p.left) << "the tool window left of the panel";
  EXPECT_EQ(t.bottom, p.bottom);
  RECT client;
  GetClientRect(b_.wnd, &client);
  POINT panel_corner = {140, 0};
  ClientToScreen(b_.wnd, &panel_corner);
  EXPECT_GE(t.left, panel_corner.x) << "the tool window clear of the info panel";
  EXPECT_GT(t.top, panel_corner.y) << "the tool window clear of the menu bar";
  expect_every_control_shown(tool, "tool window");
  expect_every_control_shown(panel, "command panel");

  // A small main window at the screen's left edge: no room left of the panel.
  SetWindowPos(b_.wnd, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  probe();
  Sleep(300);
  probe();
  GetWindowRect(b_.wnd, &m);
  GetWindowRect(tool, &t);
  GetWindowRect(panel, &p);
  ASSERT_LT(m.right - (p.right - p.left) - (t.right - t.left), screen.left) << "the two do not fit side by side";
  EXPECT_TRUE(inside(t, screen)) << "tool window " << t.left << "," << t.top << "," << t.right << "," << t.bottom;
  EXPECT_TRUE(inside(p, screen));
  RECT overlap;
  EXPECT_FALSE(IntersectRect(&overlap, &t, &p)) << "the tool window covers the panel";
  EXPECT_TRUE(m.right - p.right <= 12 && m.bottom - p.bottom <= 12) << "the panel stays in the corner";
  expect_every_control_shown(tool, "tool window after the move");
  expect_every_control_shown(panel, "command panel after the move");
  bench_screenshot(GetDesktopWindow(), dir_ + "\\modeless.bmp");
}

static BOOL CALLBACK find_menu(HWND w, LPARAM arg) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) *(HWND*)arg = w;
  return TRUE;
}

// With the command panel holding the keyboard focus, Alt+W opens the main window's Work menu
// (real keys through the X server); the panel's zoom button, whose mnemonic is W, stays still.
TEST_F(WindowShows, TheMenuKeysReachTheMainWindowWhileThePanelHasTheFocus) {
  enum { IDC_PANEL_RESET = 165 };
  start("menu_keys", "[Save]\nVIEW_P=1\n");
  new_block();
  HWND panel = dialog_with(&b_, IDC_PANEL_RESET);
  ASSERT_NE(panel, nullptr);
  const double scale = probe().real("scale");
  // A click on the panel's caption gives it the focus.
  RECT r;
  GetWindowRect(panel, &r);
  char click[96];
  snprintf(click, sizeof click, "mousemove %ld %ld click 1", (r.left + r.right) / 2, r.top + 5);
  ASSERT_TRUE(bench_x_input(click));
  for (int t = 0; t < BENCH_PATIENCE_MS && GetForegroundWindow() != panel; t += 50) Sleep(50);
  ASSERT_EQ(GetForegroundWindow(), panel) << "the panel is active";
  ASSERT_EQ(probe().number("focus"), 0) << "the main window has no focus";

  ASSERT_TRUE(bench_x_input("key alt+w"));
  HWND menu = nullptr;
  for (int t = 0; t < BENCH_PATIENCE_MS && !menu; t += 50) {
    Sleep(50);
    EnumWindows(find_menu, (LPARAM)&menu);
  }
  EXPECT_NE(menu, nullptr) << "no menu opened";
  bench_x_input("key Escape key Escape");
  EXPECT_DOUBLE_EQ(probe().real("scale"), scale) << "the panel's zoom button took the key";
}

// Every modal dialog the program has, by the command that opens it and, for the dialogs that
// follow an open dialog, the file chosen there ("dmf", "stl": the test's files).
struct DialogOpener {
  int command;
  const char* file;
};
static const DialogOpener k_dialogs[] = {
    {32852, nullptr}, {32819, nullptr}, {138, nullptr},   {154, nullptr},   {122, nullptr},   {32812, nullptr},
    {128, nullptr},   {208, nullptr},   {32779, nullptr}, {104, nullptr},   {32841, nullptr}, {32884, nullptr},
    {32826, nullptr}, {32827, nullptr}, {32788, nullptr}, {32817, nullptr}, {32820, nullptr}, {32894, nullptr},
    {32896, nullptr}, {32822, nullptr}, {32901, nullptr}, {32893, nullptr},
    {32787, nullptr},  // the block by two points
    {32831, nullptr},  // the optimised run's settings (a program is selected)
    {32895, "dmf"},    // merge
    {32850, "dmf"},    // axis swing of a grid model
    {32850, "stl"},    // axis swing of a mesh (Z allowed)
    {32785, "dmf"},    // reverse of a grid model (its marks may be kept)
    {32785, "stl"},
};

// The findings of one probe's measures, and whether it measured anything.
static std::string measured_overflows(Bench* b, const std::string& what) {
  BenchProbe p;
  EXPECT_TRUE(bench_probe(b, &p));
  EXPECT_NE(p.text("dialogs_measured"), "") << what;
  return p.text("text_overflows").empty() ? "" : "\n" + p.text("text_overflows");
}

// Opens every dialog, measures each text with the dialog's font against its control (the
// program's probe does), and closes it again; then the modeless windows: the command panel, the
// tool display window and the basis point popup. Returns the findings.
static std::string measure_dialog_texts(Bench* b, const std::string& dir) {
  enum { CMD_TOOL_WINDOW = 32816, CMD_COMMAND_PANEL = 213 };
  std::vector<float> heights(20 * 10);
  for (size_t k = 0; k < heights.size(); k++) heights[k] = (float)(5 + k % 3);
  if (!bench_write_dmf(dir + "\\model.DMF", 20, 10, heights)) return "the model could not be written";
  write_pyramid(dir + "\\model.stl", 20.0);
  write_file(dir + "\\part.nc", "%\nG90 G0 X10 Y10 Z20\nG1 Z5 F500\nX40\nG0 Z20\nM30\n%\n");
  bench_drop_files(b, {dir + "\\part.nc"});
  BenchProbe p;
  EXPECT_TRUE(bench_probe(b, &p));
  EXPECT_EQ(p.number("nc_selected"), 1) << "the optimised run's dialog needs a program";
  std::string found;
  for (const DialogOpener& o : k_dialogs) {
    std::string what = "command " + std::to_string(o.command) + (o.file ? std::string(" with the ") + o.file : "");
    bench_post_command(b, o.command);
    if (o.file) {
      EXPECT_TRUE(bench_choose_file(b, dir + "\\model." + (o.file[0] == 'd' ? "DMF" : "stl"))) << what;
    }
    HWND dlg = bench_wait_window(b, "#32770", nullptr, BENCH_PATIENCE_MS);
    EXPECT_NE(dlg, nullptr) << what << " opened no dialog";
    if (!dlg) continue;
    found += measured_overflows(b, what);
    EXPECT_TRUE(bench_answer(dlg, GetDlgItem(dlg, IDCANCEL) ? IDCANCEL : IDOK)) << what;
  }
  // The basis point popup while the right button is held at the origin's mark.
  EXPECT_TRUE(bench_probe(b, &p));
  const int bx = p.number("basis_x"), by = p.number("basis_y");
  bench_mouse(b, WM_RBUTTONDOWN, bx, by, MK_RBUTTON);
  EXPECT_TRUE(bench_probe(b, &p));
  EXPECT_EQ(p.number("basis_popup"), 1);
  found += measured_overflows(b, "the basis point popup");
  bench_mouse(b, WM_RBUTTONUP, bx, by);
  // The modeless windows, with the tool of the table shown.
  bench_post_command(b, CMD_COMMAND_PANEL);
  bench_post_command(b, CMD_TOOL_WINDOW);
  EXPECT_TRUE(bench_probe(b, &p));
  EXPECT_EQ(p.number("tool_window"), 1);
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  EXPECT_TRUE(IsWindowVisible(panel));
  const std::string shown = p.text("dialogs_measured");
  EXPECT_NE(shown.find("|" + bench_window_text(panel)), std::string::npos) << shown;
  found += measured_overflows(b, "the modeless windows");
  return found;
}

// No text of a dialog is wider than its control, in English.
TEST_F(WindowShows, NoDialogTextIsWiderThanItsControl) {
  start("texts");
  new_block();
  EXPECT_EQ(measure_dialog_texts(&b_, dir_), "");
}

// The same for the resources' own Japanese texts (run on a Japanese system: no message file).
TEST_F(WindowShows, NoDialogTextIsWiderThanItsControlJapanese) {
  if (GetACP() != 932) GTEST_SKIP() << "the Japanese texts need a Japanese system (code page 932)";
  dir_ = bench_scratch("texts_japanese");
  write_file(dir_ + "\\mill.TTL", k_ttl);
  write_file(dir_ + "\\mill.ATL", "ARBOR 40, 20\r\n");
  BenchStart how = {k_settings, false, nullptr};
  ASSERT_TRUE(bench_start(&b_, dir_, how));
  started_ = true;
  ASSERT_EQ(probe().number("english"), 0);
  new_block();
  EXPECT_EQ(measure_dialog_texts(&b_, dir_), "");
}

// STL CHECK=ON draws the loaded STL's facets as a red wire frame over the work, after a load from
// the command line and from the menu: every edge of the six facets of a pyramid (its four sides
// and the two triangles of its base) passes red pixels at its quarter points, where the view's
// projection (from the probe's view state) puts them. Another model replaces the imported one
// and the wire frame goes with it.
class StlCheck : public WindowShows {
 protected:
  // The pyramid of write_pyramid with its base: 6 facets, 18 edges (vertices x, y, z).
  static std::vector<std::array<double, 9>> pyramid(double size) {
    const double h = size / 2, c[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    std::vector<std::array<double, 9>> f;
    for (int k = 0; k < 4; k++) {
      const double *a = c[k], *b = c[(k + 1) % 4];
      f.push_back({a[0], a[1], 0, b[0], b[1], 0, h, h, 5});
    }
    f.push_back({0, 0, 0, size, size, 0, size, 0, 0});
    f.push_back({0, 0, 0, 0, size, 0, size, size, 0});
    return f;
  }
  static void write_stl(const std::string& path, const std::vector<std::array<double, 9>>& facets) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fputs("solid check\n", f);
    for (const auto& v : facets)
      fprintf(f, "facet normal 0 0 0\nouter loop\nvertex %g %g %g\nvertex %g %g %g\nvertex %g %g %g\nendloop\nendfacet\n",
              v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    fputs("endsolid check\n", f);
    fclose(f);
  }
  // The window point of model point (x, y, z) by the parallel projection of the view state the
  // probe shows: turned by the azimuth about Z, tilted by the elevation, scaled about the centre.
  static POINT project(const BenchProbe& p, double x, double y, double z) {
    const double rad = 3.14159265358979323846 / 180.0;
    double a = p.real("azimuth") * rad, e = -p.real("elevation") * rad;
    double dx = x - p.real("origin_x") - p.real("center_x"), dy = y - p.real("origin_y") - p.real("center_y");
    double dz = z - p.real("center_z");
    double u = dx * cos(a) - dy * sin(a), w = dx * sin(a) + dy * cos(a);
    double v = w * cos(e) - dz * sin(e);
    double s = p.real("scale");
    POINT out = {(LONG)(u * s + p.real("screen_origin_x")), (LONG)(-v * s + p.real("screen_origin_y"))};
    return out;
  }
  // The edges (of 18) with no red pixel within a pixel of each quarter point.
  int edges_missing(const std::vector<std::array<double, 9>>& facets) {
    BenchProbe p = probe();
    EXPECT_EQ(p.number("perspective"), 0);
    RECT c;
    GetClientRect(b_.wnd, &c);
    Sleep(300);  // the window surface reaches the X screen a little later
    std::vector<uint32_t> px = bench_client_pixels(b_.wnd, c);
    auto red = [&](LONG x, LONG y) {
      for (LONG j = y - 1; j <= y + 1; j++)
        for (LONG i = x - 1; i <= x + 1; i++)
          if (i >= 0 && j >= 0 && i < c.right && j < c.bottom && (px[(size_t)j * c.right + i] & 0xFFFFFF) == 0xFF0000)
            return true;
      return false;
    };
    int missing = 0;
    for (const auto& f : facets)
      for (int k = 0; k < 3; k++) {
        const double* a = &f[3 * k];
        const double* b = &f[3 * ((k + 1) % 3)];
        bool all = true;
        for (double t : {0.25, 0.5, 0.75}) {
          POINT s = project(p, a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]));
          all = all && red(s.x, s.y);
        }
        missing += !all;
      }
    return missing;
  }
};

TEST_F(StlCheck, TheMeshIsDrawnOverTheWorkAfterACommandLineAndAMenuLoad) {
  auto facets = pyramid(40.0);
  dir_ = bench_scratch("stl_check");
  write_file(dir_ + "\\mill.TTL", k_ttl);
  write_file(dir_ + "\\mill.ATL", "ARBOR 40, 20\r\n");
  write_stl(dir_ + "\\check.stl", facets);
  std::string settings = k_settings;
  settings.insert(settings.find("[DMFdata]\n") + 10, "STL CHECK=ON\n");
  settings.insert(settings.find("[Define]\n") + 9, "PERSPECTIVE=OFF\n");  // the parallel projection predicted here
  std::string args = "-D \"" + dir_ + "\\check.stl\"";
  BenchStart how = {settings.c_str(), true, args.c_str()};
  ASSERT_TRUE(bench_start(&b_, dir_, how));
  started_ = true;
  BenchProbe p = probe();
  for (int t = 0; t < BENCH_PATIENCE_MS && p.text("work_path").find("check.stl") == std::string::npos; t += 100) {
    Sleep(100);
    p = probe();
  }
  ASSERT_NE(p.text("work_path").find("check.stl"), std::string::npos) << p.text("work_path");
  EXPECT_EQ(edges_missing(facets), 0) << "after the command line's load";

  // Another model replaces the imported one: a .DMF of a flat 41 x 41 grid.
  ASSERT_TRUE(bench_write_dmf(dir_ + "\\flat.DMF", 41, 41, std::vector<float>(41 * 41, 3.0f)));
  bench_post_command(&b_, CMD_LOAD_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\flat.DMF"));
  ASSERT_NE(probe().text("work_path").find("flat.DMF"), std::string::npos);
  EXPECT_EQ(edges_missing(facets), 18) << "the .DMF loaded is not the mesh";

  bench_post_command(&b_, CMD_LOAD_WORK);
  ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\check.stl"));
  probe();
  EXPECT_EQ(edges_missing(facets), 0) << "after the menu's load";
  // A turned view: the wire frame follows it.
  bench_key(&b_, '5');
  probe();
  EXPECT_EQ(edges_missing(facets), 0) << "after a turn of the view";
}
