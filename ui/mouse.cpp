// mouse.cpp - the mouse arms of the main window: clicks on the info panel's panes, drags in the
// view by the current mouse tool, the right-button shortcuts and the wheel.
//
// A drag lives from the press to the release; the capture keeps the moves coming in between.
// The handlers read the cursor with GetCursorPos (the message's own point may be stale after a
// queue of moves), so that every step works from where the pointer really is.
//
//   press    the zoom box's first corner (armed by Z); panes (buttons, stop modes, coordinate
//            switches, GO and ESC, jog); else by mouse tool: 11-13 view drag, 14 light drag,
//            1 measure drag, 8/9 stop-cell pick, 5 NC search, 2-4 and 6-7 hand-tool strokes
//   move     the drag's step
//   release  the end of the drag; a fling (released within 75 ms of the last step) spins on
//   jog      a press on a jog pane moves the tool one NC unit; held, timer 1 repeats the step
//            after 500 ms at every tick, half a unit faster each tick (at most 1000 units a
//            tick); leaving the pane ends the jog until the next press
//   right    during a view drag: rotate <-> pan (MOVE SWITCH); otherwise the tool popup
//   wheel    zoom by notches; the full redraw waits for the wheel to rest (timer 4)
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/sync_partner.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/run.h"
#include "shell/numbers.h"
#include "shell/startup.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "ui/command_arms.h"
#include "ui/command_panel.h"
#include "ui/commands.h"
#include "ui/editor_commands.h"
#include "ui/menu_state.h"
#include "ui/mouse.h"
#include "ui/run_window.h"
#include "ui/ui_state.h"
#include "cutting/cut.h"
#include "cutting/hand_strokes.h"
#include "view/gdi_objects_gui.h"
#include "view/hand_strokes.h"
#include "view/canvas_gui.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view/overlays.h"
#include "view/picking.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "work/work_model.h"

int g_popup_menu_open;
int g_rbutton_held;
int g_measure_drag;
int g_measure_kind;
int g_hand_drag;  // the mouse tool of a welding, grinder, paper, brush or spatula drag, else 0
int g_jog_field;
double g_jog_speed;

static DWORD tick_count(void) { return GetTickCount(); }
DWORD (*g_mouse_clock)(void) = tick_count;

enum { FLING_MS = 75, SPIN_TIMER_MS = 10, WHEEL_TIMER_MS = 100, NC_LINE_BYTES = 256 };
enum { JOG_FIRST_REPEAT_MS = 500, JOG_REPEAT_MS = 1 };
static const double JOG_SPEED_MAX = 1000.0;  // NC units a tick

static POINT cursor_in_client(HWND wnd) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(wnd, &p);
  return p;
}

static void set_cursor(int id) { SetCursor(LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(id))); }

static int in_rect(POINT p, int l, int t, int r, int b) { return p.x >= l && p.x < r && p.y >= t && p.y < b; }

static int in_view(POINT p) {
  const ViewAreaOrigin& o = g_view_area_origin;
  return p.x >= o.x && p.x < g_view_rect.right && p.y >= o.y && p.y < g_view_rect.bottom;
}

static int cursor_of_mode(int mode) {
  switch (mode) {
    case MOUSE_VIEW_ZOOM: return IDC_CUR_ZOOM;
    case MOUSE_VIEW_PAN: return IDC_CUR_PAN;
    case MOUSE_MEASURE: return IDC_CUR_MEASURE;
    default: return IDC_CUR_ROTATE;
  }
}

// ---- jog ----

static void draw_jog_panes(HWND wnd, int sunk_field) {
  if (!view_begin_draw(wnd)) return;
  static ViewPaneList list;
  list.count = 0;
  view_panes_jog(&list, sunk_field);
  view_draw_panes(view_drawing_dc(), &list);
  view_end_draw(wnd);
}

static void show_positions(HWND wnd) {
  if (!view_begin_draw(wnd)) return;
  view_show_position_panes(1);
  view_end_draw(wnd);
}

// Moves the tool's axis of a jog field by units NC units (negative on a minus pane) and snaps it
// to whole NC units.
static void jog_step(int field, int units) {
  int per_mm = g_controller.length_units > 0 ? g_controller.length_units : 1000;
  int axis = (field - 1) / 2;
  double p[3] = {g_nc_modal.current_position[0], g_nc_modal.current_position[1], g_nc_modal.current_position[2]};
  if (field % 2 == 1) units = -units;
  p[axis] = app_round_to_nc_units(p[axis] + (double)units / per_mm, per_mm) / (double)per_mm;
  nc_set_tool_position(p);
}

static int press_jog(HWND wnd, POINT p) {
  int field = view_jog_field_at(p.x, p.y);
  if (!field) return 0;
  jog_step(field, 1);
  g_jog_field = field;
  draw_jog_panes(wnd, field);
  show_positions(wnd);
  ui_start_timer(wnd, TIMER_JOG, JOG_FIRST_REPEAT_MS);
  return 1;
}

void ui_on_jog_timer(HWND wnd) {
  POINT p = cursor_in_client(wnd);
  ui_start_timer(wnd, TIMER_JOG, JOG_REPEAT_MS);
  if (g_jog_field <= 0) return;  // left the pane: no step until the next press
  int field = view_jog_field_at(p.x, p.y);
  if (field != g_jog_field) {
    g_jog_field = -1;
    draw_jog_panes(wnd, 0);
    return;
  }
  if (g_jog_speed < JOG_SPEED_MAX) g_jog_speed += 0.5;
  jog_step(field, (int)g_jog_speed);
  show_positions(wnd);
}

static void release_jog(HWND wnd) {
  ui_stop_timer(wnd, TIMER_JOG);
  g_jog_field = 0;
  ReleaseCapture();
  draw_jog_panes(wnd, 0);
  ui_copy_back_buffer(wnd);
}

// A stop-mode pane pressed: its mode, or mode 1 when it is already on ("None" toggles 0 and 1).
static void post_stop_mode(HWND wnd, int pressed) {
  int now = g_controller.stop_mode;
  int next = pressed == 0 ? (now == 0 ? 1 : 0) : (now == pressed ? 1 : pressed);
  PostMessageA(wnd, WM_COMMAND, CMD_STOP_NONE + next, 0);
}

static void draw_button(HWND wnd, int l, int t, int r, int b, int style, const char* text) {
  ui_draw_panel_button(wnd, l, t, r, b, style, text);
}

// GET or PUT of the synchronisation plug-in, when it has the entry and takes part for this
// machine; 1 when the press was on that pane.
static int press_sync_pane(HWND wnd, POINT p) {
  struct Sync { int l, entry; const char* text; } panes[] = {{71, DEF_SYNC_GET, "\tGET"}, {103, DEF_SYNC_PUT, "\tPUT"}};
  for (const Sync& s : panes) {
    if (!in_rect(p, s.l, 97, s.l + 32, 112) || !def_sync_usable(s.entry)) continue;
    draw_button(wnd, s.l, 97, s.l + 32, 112, PANE_SUNK, s.text);
    // Each tells the user what failed (a rewrite); the pane shows no result.
    if (s.entry == DEF_SYNC_GET) (void)def_sync_get();
    else (void)def_sync_put();
    Sleep(100);  // the partner's time to take the exchange
    draw_button(wnd, s.l, 97, s.l + 32, 112, PANE_RAISED, s.text);
    return 1;
  }
  return 0;
}

// 1 when the press was on a pane of the panel (handled here).
static int press_pane(HWND wnd, POINT p) {
  if (p.x >= VIEW_PANEL_WIDTH && p.y >= VIEW_PANEL_TOP) return 0;
  if (press_sync_pane(wnd, p)) return 1;
  struct Button { int l, t, r, b, command; } buttons[] = {
      {5, 22, 135, 37, CMD_CONTROL_POINT}, {5, 82, 70, 97, CMD_D_CODES}, {70, 82, 135, 97, CMD_H_CODES},
      {5, 97, 70, 112, CMD_WORK_COORDINATES}, {5, 333, 65, 348, CMD_DEFINE_WORK_TWO_POINTS},
      {65, 333, 135, 348, CMD_PITCH}, {140, 0, 1 << 20, 15, CMD_EDIT_NC}};
  for (const Button& b : buttons) {
    if (!in_rect(p, b.l, b.t, b.r, b.b)) continue;
    ui_stop_view_spin(wnd, g_spin_timer);
    PostMessageA(wnd, WM_COMMAND, b.command, 0);
    return 1;
  }
  struct Stop { int l, t, r, b, mode; } stops[] = {
      {5, 117, 48, 132, 2}, {48, 117, 91, 132, 3}, {91, 117, 135, 132, 4}, {5, 132, 55, 147, 0}};
  for (const Stop& s : stops) {
    if (!in_rect(p, s.l, s.t, s.r, s.b)) continue;
    post_stop_mode(wnd, s.mode);
    return 1;
  }
  if (in_rect(p, 35, 37, 65, 82)) {
    g_view_panel.machine_coords = !g_view_panel.machine_coords;
    if (view_begin_draw(wnd)) {
      view_draw_position_labels();
      view_show_position_panes(1);
      view_end_draw(wnd);
    }
    return 1;
  }
  if (in_rect(p, 5, 180, 65, 225)) {
    g_view_measure.traced_as_stored = !g_view_measure.traced_as_stored;
    if (view_begin_draw(wnd)) {
      view_draw_point_labels();
      view_show_trace_panes();
      view_end_draw(wnd);
    }
    return 1;
  }
  if (in_rect(p, 55, 132, 95, 147)) {
    if (ui_run_paused() && !g_run.wait_flag) ui_resume_paused_run(wnd);
    return 1;
  }
  if (in_rect(p, 95, 132, 135, 147)) {
    if (ui_run_paused()) ui_abort_paused_run(wnd, 0);
    return 1;
  }
  return p.x < VIEW_PANEL_WIDTH;
}

// ---- NC search ----

static void show_block(HWND wnd, int state, int line, const char* text) {
  if (!view_begin_draw(wnd)) {
    view_show_block_panes(state, line, text);  // kept for the next paint
    return;
  }
  view_show_block_panes(state, line, text);
  view_end_draw(wnd);
}

static void draw_pick(HWND wnd, int mode) {
  if (!view_begin_draw(wnd)) return;
  view_show_trace_panes();
  if (mode == MOUSE_MEASURE) view_show_measure_panes();
  HDC dc = (HDC)view_drawing_dc();
  int32_t i = g_picked_cell[0], j = g_picked_cell[1];
  if (dc && i >= 0 && g_work.screen_points) {
    size_t k = (size_t)j * g_work.nx + i;
    int x = g_work.screen_points[k], y = g_work.screen_points[k + g_work.cell_count];
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    view_select_view_clip(dc, 1);
    MoveToEx(dc, x - 5, y, nullptr);
    LineTo(dc, x + 6, y);
    MoveToEx(dc, x, y - 5, nullptr);
    LineTo(dc, x, y + 6);
    view_select_view_clip(dc, 0);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  view_end_draw(wnd);
}

static void measure_pick(HWND wnd, int mode) {
  POINT p = cursor_in_client(wnd);
  if (view_pick_measure_point(mode, p.x, p.y) != VIEW_PICK_NEW) return;
  if (g_measure_drag && g_settings.sound) app_play_sound(SOUND_WORKSET, SOUND_ONCE);
  draw_pick(wnd, mode);
}

// The block panes' blink beeps in place of a pause when sounds are on.
static void pi_or_pause(void) {
  if (g_settings.sound) app_play_sound(SOUND_PI, SOUND_WAIT);
  else Sleep(100);
}

static void nc_search(HWND wnd) {
  POINT p = cursor_in_client(wnd);
  int picked = view_pick_measure_point(MOUSE_NC_SEARCH, p.x, p.y);
  if (picked == VIEW_PICK_NEW) draw_pick(wnd, MOUSE_NC_SEARCH);
  if (!g_nc_selected) return;
  if (!g_work.line_numbers) {
    show_block(wnd, BLOCK_PANE_NOT_CUT, 0, "");
    return;
  }
  long line = g_picked_nc_line;
  if (line == VIEW_NO_LINE) {
    show_block(wnd, BLOCK_PANE_DASH, 0, "");
    return;
  }
  if (line == 0) {
    show_block(wnd, BLOCK_PANE_NOT_CUT, 0, "");
    return;
  }
  long n = line < 0 ? -line : line;
  char text[NC_LINE_BYTES + 1] = "";
  // Through a reader plug-in the block pane shows the move it found (read from the program's
  // start by the reader itself); else the text of the line, from a file of its own.
  if (g_nc_reader_plugin_active) nc_plugin_search_line(g_nc_path, n, ui_run_paused());
  else if (!nc_read_numbered_line(g_nc_path, n, text, sizeof text)) text[0] = 0;  // a file of its own
  if (g_settings.sound) app_play_sound(SOUND_PI, SOUND_WAIT);
  ui_editor_follow_pick(n);
  show_block(wnd, BLOCK_PANE_SEARCH, (int)line, text);
  Sleep(100);
  if (line < 0) Sleep(100);
  show_block(wnd, BLOCK_PANE_EMPTY, 0, "");
  pi_or_pause();
  show_block(wnd, BLOCK_PANE_SEARCH, (int)line, text);
  if (line > 0) {
    Sleep(100);
    show_block(wnd, BLOCK_PANE_EMPTY, 0, "");
    pi_or_pause();
    show_block(wnd, BLOCK_PANE_SEARCH, (int)line, text);
  }
}

// ---- hand tools ----

static void hand_step(HWND wnd, int start) {
  const HandToolParams* h = &g_settings.hand_tool;
  POINT p = cursor_in_client(wnd);
  switch (g_hand_drag) {
    case MOUSE_WELD:
      cut_hand_stroke(wnd, HAND_WELD, h->welding_height, h->welding_width, h->welding_pen, p.x, p.y);
      break;
    case MOUSE_GRIND:
      if (cut_hand_stroke(wnd, HAND_GRIND, -h->grinder_depth, h->grinder_width, h->grinder_pen, p.x, p.y))
        set_cursor(IDC_CUR_GRIND_STROKE);
      break;
    case MOUSE_PAPER:
      if (!start) cut_hand_stroke(wnd, HAND_PAPER, -h->paper_depth, h->paper_width, h->paper_pen, p.x, p.y);
      break;
    case MOUSE_BRUSH:
      set_cursor(IDC_CUR_BRUSH);
      view_trace_stroke(wnd, 1, h->brush_width, start, p.x, p.y);
      break;
    case MOUSE_SPATULA:
      set_cursor(IDC_CUR_SPATULA);
      view_trace_stroke(wnd, 0, h->hera_width, start, p.x, p.y);
      break;
    default:
      break;
  }
}

// ---- the light ----

static void light_picture(HWND wnd, int wide) {
  if (!view_begin_draw(wnd)) return;
  view_copy_back_buffer();
  view_draw_light_marker(view_drawing_dc(), wide);
  view_end_draw(wnd);
}

// ---- the zoom box ----

static int g_box_started;
static POINT g_box[2];

static void draw_zoom_box(HWND wnd, POINT a, POINT b) {
  if (!view_begin_draw(wnd)) return;
  HDC dc = (HDC)view_drawing_dc();
  HDC back = (HDC)view_back_dc();
  // The old box's area back from the back buffer, with the pen's width around it.
  int x0 = g_box[0].x < g_box[1].x ? g_box[0].x : g_box[1].x, y0 = g_box[0].y < g_box[1].y ? g_box[0].y : g_box[1].y;
  int w = abs(g_box[1].x - g_box[0].x), h = abs(g_box[1].y - g_box[0].y);
  // Only the view's part: the back buffer holds no panel.
  RECT old_box = {x0 - 1, y0 - 1, x0 + w + 2, y0 + h + 2};
  RECT view = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
  if (back && IntersectRect(&old_box, &old_box, &view))
    BitBlt(dc, old_box.left, old_box.top, old_box.right - old_box.left, old_box.bottom - old_box.top, back,
           old_box.left, old_box.top, SRCCOPY);
  g_box[0] = a, g_box[1] = b;
  POINT q[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
  int old_mode = SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, view_pen(PEN_RED_DOT_WIDE));
  view_select_view_clip(dc, 1);
  Polyline(dc, q, 5);
  view_select_view_clip(dc, 0);
  SetBkMode(dc, old_mode);
  SelectObject(dc, GetStockObject(NULL_PEN));
  if (g_view_options.tool_display) view_draw_tool();
  view_draw_axis_triad();
  view_end_draw(wnd);
}

static int zoom_box_cursor(POINT a, POINT b) {
  if (b.x >= a.x) return b.y >= a.y ? IDC_CUR_ZOOM_DOWN_RIGHT : IDC_CUR_ZOOM_UP_RIGHT;
  return b.y >= a.y ? IDC_CUR_ZOOM_DOWN_LEFT : IDC_CUR_ZOOM_UP_LEFT;
}

static void zoom_box_release(HWND wnd) {
  POINT p = cursor_in_client(wnd);
  if (!g_box_started) return;
  SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  if (!view_zoom_to_box(g_box[0].x, g_box[0].y, p.x, p.y)) {
    // Under 5 pixels: the box stays armed for another try.
    draw_zoom_box(wnd, g_box[0], g_box[0]);
    g_box_started = 0;
    return;
  }
  g_zoom_box_armed = 0;
  g_box_started = 0;
  ClipCursor(nullptr);
  ui_view_redraw(wnd, 1);
  SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
}

// ---- view drags ----

static void view_drag_picture(HWND wnd) {
  if (g_view_options.boundary_box) {
    if (!view_begin_draw(wnd)) return;
    view_copy_back_buffer();
    view_draw_work_box(view_drawing_dc());
    view_end_draw(wnd);
    return;
  }
  ui_view_redraw(wnd, 1);
}

static void begin_view_drag(HWND wnd, POINT p) {
  if (g_mouse_tool > 10 && g_mouse_tool != MOUSE_LIGHT) {
    int down = g_settings.move_switch == 1;
    if ((GetKeyState(VK_RBUTTON) < 0) && g_rbutton_held && down) g_mouse_tool = MOUSE_VIEW_PAN;
    else if (GetKeyState(VK_CONTROL) < 0 && g_ctrl_held) g_mouse_tool = MOUSE_VIEW_ZOOM;
    else if (down) g_mouse_tool = MOUSE_VIEW_ROTATE;
  }
  switch (g_mouse_tool) {
    case MOUSE_VIEW_ROTATE:
    case MOUSE_VIEW_ZOOM:
    case MOUSE_VIEW_PAN:
      set_cursor(cursor_of_mode(g_mouse_tool));
      view_drag_begin(p.x, p.y);
      if (g_view_options.boundary_box && view_begin_draw(wnd)) {
        view_draw_work_box(view_drawing_dc());
        view_end_draw(wnd);
      }
      g_view_drag = 1;
      break;
    case MOUSE_MEASURE:
      g_measure_drag = 1;
      measure_pick(wnd, MOUSE_MEASURE);
      break;
    case MOUSE_MEASURE_2:
    case MOUSE_MEASURE_3:
      g_measure_kind = g_mouse_tool == MOUSE_MEASURE_2 ? 1 : 2;
      measure_pick(wnd, g_mouse_tool);
      break;
    case MOUSE_NC_SEARCH:
      nc_search(wnd);
      break;
    case MOUSE_LIGHT:
      set_cursor(IDC_CUR_TOOL_B);
      view_drag_begin(p.x, p.y);
      light_picture(wnd, 1);
      g_light_drag = 1;
      break;
    case MOUSE_WELD:
    case MOUSE_GRIND:
    case MOUSE_PAPER:
    case MOUSE_BRUSH:
    case MOUSE_SPATULA:
      g_hand_drag = g_mouse_tool;
      hand_step(wnd, 1);
      break;
    default:
      break;
  }
}

LRESULT ui_on_left_button_down(HWND wnd, WPARAM wparam, LPARAM lparam) {
  if (g_popup_menu_open) {  // the click that closed the tool popup
    g_popup_menu_open = 0;
    return 0;
  }
  if (!g_zoom_box_armed) g_box_started = 0;  // a box Esc or a switch to another window ended
  if (g_zoom_box_armed) {
    if (g_box_started) return 0;
    POINT p = cursor_in_client(wnd);
    set_cursor(IDC_CUR_ZOOM_BOX);
    g_box[0] = g_box[1] = p;
    g_box_started = 1;
    return 0;
  }
  g_jog_speed = 1.0;
  g_jog_field = 0;
  SetCapture(wnd);
  POINT p = cursor_in_client(wnd);
  g_mouse_position = p;
  if (press_jog(wnd, p) || press_pane(wnd, p)) return 0;
  if (!in_view(p) || !view_model_exists()) return 0;
  ui_stop_view_spin(wnd, g_spin_timer);
  begin_view_drag(wnd, p);
  return 0;
}

LRESULT ui_on_mouse_move(HWND wnd, WPARAM wparam, LPARAM lparam) {
  POINT p = cursor_in_client(wnd);
  g_mouse_position = p;
  if (g_zoom_box_armed) {
    if (!g_box_started) {
      set_cursor(IDC_CUR_ZOOM_BOX);
      return 0;
    }
    draw_zoom_box(wnd, g_box[0], p);
    set_cursor(zoom_box_cursor(g_box[0], p));
    return 0;
  }
  if (g_light_drag) {
    if (view_drag_light(p.x, p.y, g_mouse_clock())) light_picture(wnd, 1);
    return 0;
  }
  if (g_view_drag) {
    if (GetKeyState(VK_LBUTTON) >= 0 && !(wparam & MK_LBUTTON)) {
      g_mouse_tool = MOUSE_VIEW_ROTATE;
      return 0;
    }
    int down = g_settings.move_switch == 1;
    if (GetKeyState(VK_RBUTTON) < 0 && g_rbutton_held && down) g_mouse_tool = MOUSE_VIEW_PAN;
    else if (GetKeyState(VK_CONTROL) < 0 && (down || g_mouse_tool == MOUSE_VIEW_ROTATE)) g_mouse_tool = MOUSE_VIEW_ZOOM;
    else if (GetKeyState(VK_CONTROL) >= 0 && (down || g_mouse_tool == MOUSE_VIEW_ZOOM)) g_mouse_tool = MOUSE_VIEW_ROTATE;
    if (view_drag_view(g_mouse_tool, p.x, p.y, g_mouse_clock())) view_drag_picture(wnd);
    set_cursor(cursor_of_mode(g_mouse_tool));
    return 0;
  }
  if (g_measure_drag) {
    set_cursor(IDC_CUR_MEASURE);
    measure_pick(wnd, MOUSE_MEASURE);
  } else if (g_hand_drag) {
    hand_step(wnd, 0);
  }
  return 0;
}

// The end sound of the hand tool that was dragging.
static void play_stroke_end(int tool) {
  static const int k_end[][2] = {{MOUSE_WELD, SOUND_WELDOKU}, {MOUSE_GRIND, SOUND_GRINDOFF},
                                 {MOUSE_PAPER, SOUND_PAPEROKU}, {MOUSE_BRUSH, SOUND_KANOKU},
                                 {MOUSE_SPATULA, SOUND_HERAOKU}};
  if (!g_settings.sound) return;
  for (const auto& e : k_end) {
    if (e[0] != tool) continue;
    app_play_sound(SOUND_NONE, SOUND_STOP);
    app_play_sound(e[1], SOUND_ONCE);
  }
}

LRESULT ui_on_left_button_up(HWND wnd, WPARAM wparam, LPARAM lparam) {
  g_measure_kind = 0;
  if (g_zoom_box_armed) {
    zoom_box_release(wnd);
    return 0;
  }
  if (g_light_drag) {
    ui_view_redraw(wnd, 0);
    g_light_drag = 0;
    g_mouse_tool = MOUSE_LIGHT;
    ReleaseCapture();
    uint32_t last = g_view_drag_state.tick;
    if (g_view.spin_step != 0 && last != 0 && g_mouse_clock() - last < FLING_MS) {
      light_picture(wnd, 0);
      SetClassLongPtrA(wnd, GCLP_HCURSOR, (LONG_PTR)LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDC_CUR_LIGHT)));
      g_view_spinning = 1;
      g_spin_timer = TIMER_LIGHT_SPIN;
      ui_start_timer(wnd, TIMER_LIGHT_SPIN, SPIN_TIMER_MS);
    }
    return 0;
  }
  if (g_view_drag) {
    if (g_view_options.boundary_box && !g_wheel_pending) ui_view_redraw(wnd, 1);
    g_view_drag = 0;
    g_mouse_tool = MOUSE_VIEW_ROTATE;
    ReleaseCapture();
    uint32_t last = g_view_drag_state.tick;
    if (g_view.spin_step != 0 && last != 0 && g_mouse_clock() - last < FLING_MS) {
      SetClassLongPtrA(wnd, GCLP_HCURSOR, (LONG_PTR)LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDC_CUR_VIEW)));
      g_view_spinning = 1;
      g_spin_timer = TIMER_VIEW_SPIN;
      ui_start_timer(wnd, TIMER_VIEW_SPIN, SPIN_TIMER_MS);
    }
    return 0;
  }
  if (g_jog_field != 0) {
    release_jog(wnd);
    return 0;
  }
  // The end of a click or stroke: the stroke ends at its last point.
  if (g_strokes.count > 0) g_strokes.pen[g_strokes.count - 1] = 0;
  play_stroke_end(g_hand_drag);
  cut_hand_reset_level();
  g_measure_drag = 0;
  g_hand_drag = 0;
  ReleaseCapture();
  return 0;
}

LRESULT ui_on_right_button_down(HWND wnd, WPARAM wparam, LPARAM lparam) {
  if (g_measure_kind) {  // a stop-cell pick: with and without the height condition swap
    g_measure_kind = g_measure_kind == 1 ? 2 : 1;
    g_cut_stop_cell.height_condition = g_measure_kind == 1;
    set_cursor(g_measure_kind == 1 ? IDC_CUR_MEASURE_1 : IDC_CUR_MEASURE_2);
    return 0;
  }
  g_rbutton_held = 1;
  int view_mode = g_mouse_tool > 10 && g_mouse_tool != MOUSE_LIGHT;
  if (g_view_drag && view_mode) {
    if (g_settings.move_switch == 1) g_mouse_tool = MOUSE_VIEW_PAN;
    else g_mouse_tool = g_mouse_tool == MOUSE_VIEW_ROTATE ? MOUSE_VIEW_PAN : MOUSE_VIEW_ROTATE;
    set_cursor(cursor_of_mode(g_mouse_tool));
    view_drag_begin(g_view_drag_state.last[0], g_view_drag_state.last[1]);
    return 0;
  }
  if (g_light_drag) return 0;
  // The click's own point: the popups open where the button went down.
  POINT p = {(short)LOWORD(lparam), (short)HIWORD(lparam)};
  // Near the control-coordinate origin the basis-point popup opens instead of the tool menu.
  if (ui_open_basis_point_popup(wnd, p.x, p.y)) return 0;
  if (!in_view(p) || !g_tool_popup_menu) return 0;
  g_measure_drag = 0;
  g_hand_drag = 0;
  g_popup_menu_open = 1;
  POINT s = p;
  ClientToScreen(wnd, &s);
  TrackPopupMenu(g_tool_popup_menu, TPM_LEFTALIGN, s.x, s.y, 0, wnd, nullptr);
  return 0;
}

LRESULT ui_on_right_button_up(HWND wnd, WPARAM wparam, LPARAM lparam) {
  g_rbutton_held = 0;
  ui_close_basis_point_popup();
  int down = g_settings.move_switch == 1;
  if (g_view_drag) {
    if (down) g_mouse_tool = g_ctrl_held ? MOUSE_VIEW_ZOOM : MOUSE_VIEW_ROTATE;
  } else if (down && g_mouse_tool > 10 && g_mouse_tool != MOUSE_LIGHT) {
    g_mouse_tool = MOUSE_VIEW_ROTATE;
  }
  return 0;
}

int ui_post_legacy_wheel(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (g_wheel_kind != WHEEL_LEGACY || !g_wheel_roll_message || msg != g_wheel_roll_message) return 0;
  WPARAM keys = 0;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
  PostMessageA(wnd, WM_MOUSEWHEEL, (wparam << 16) | keys, lparam);
  return 1;
}

LRESULT ui_on_mouse_wheel(HWND wnd, WPARAM wparam, LPARAM lparam) {
  int delta = (short)HIWORD(wparam);
  int steps = delta > 120 || delta < -120 ? delta / 120 : delta > 0 ? 1 : -1;
  if (g_settings.wheel_zoom == 1) steps = -steps;
  if (!view_model_exists()) return 0;
  view_zoom_by_wheel(steps);
  g_wheel_tick = GetTickCount();
  if (g_view_options.boundary_box && view_begin_draw(wnd)) {
    view_copy_back_buffer();
    view_draw_work_box(view_drawing_dc());
    view_end_draw(wnd);
  }
  if (!g_timer_handles[TIMER_WHEEL]) {
    g_wheel_pending = 1;
    ui_start_timer(wnd, TIMER_WHEEL, WHEEL_TIMER_MS);
  }
  return 0;
}
