// main_window.cpp - the main window procedure: creation, layout of the window's resources,
// painting, activation, destruction, and the hand-over of every other message to its handler
// (commands, keys, timers).
#include "ui/main_window.h"
#include "ui/mouse.h"

#include <stdio.h>
#include <string.h>

#include "definitions/def_watch_gui.h"
#include "resources/resource_ids.h"
#include "shell/batch.h"
#include "shell/command_line.h"
#include "shell/progress.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "ui/batch_window.h"
#include "ui/editor_commands.h"
#include "ui/command_panel.h"
#include "ui/commands.h"
#include "ui/keys.h"
#include "ui/menu_state.h"
#include "ui/run_window.h"
#include "ui/timers.h"
#include "ui/tool_window.h"
#include "ui/ui_state.h"
#include "ui/work_edit_commands.h"
#include "ui/window_probe.h"
#include "ui/dropped_files.h"
#include <shellapi.h>
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/stl_overlay.h"
#include "view/view.h"

HMENU g_main_menu;
HMENU g_tool_popup_menu;
HWND g_command_panel;
HWND g_tool_dialog;
int g_show_command_panel;
int g_show_tool_dialog;
int g_command_panel_size[2];
int g_tool_dialog_size[2];
int g_frame_border;
int g_frame_offset_main, g_frame_offset_side;
int g_saved_view_size[2];
int g_view_size[2];
int g_def_watch_state;
int g_file_handed_over;
int g_resize_redraw_pending;
DWORD g_last_size_change;
HFONT g_panel_font;
COLORREF g_custom_colors[16];
char g_default_output_name[UI_PATH_SIZE];
int g_ctrl_held;
int g_mouse_tool = MOUSE_VIEW_ROTATE;
int g_zoom_box_armed;
int g_view_drag, g_light_drag;
UINT_PTR g_spin_timer;
int g_view_spinning;
UINT_PTR g_timer_handles[8];
int g_pause_blink;
int g_wheel_pending;
int g_nc_selected;
char g_work_path[UI_PATH_SIZE];
int g_difference_display;
int g_difference_result;

void ui_frame_offsets_for_os(int code, int border, int* main_offset, int* side_offset) {
  // The codes of one Windows version come in three editions: n, 100 + n and 200 + n.
  auto range = [code](int lo, int hi) {
    return (code >= lo && code <= hi) || (code >= lo + 100 && code <= hi + 100) || (code >= lo + 200 && code <= hi + 200);
  };
  if (range(70, 99)) {
    *main_offset = 2;
    *side_offset = 7;
  } else if (range(60, 69)) {
    if (border <= 4) {
      *main_offset = *side_offset = 0;
    } else {
      *main_offset = 3 - border;
      *side_offset = 9 - 3 * border;
    }
  } else {
    *main_offset = 4 - border;
    *side_offset = 12 - 3 * border;
  }
}

// The tool popup menu: one bitmap item per mouse tool, in two columns.
static HMENU build_tool_popup(void) {
  struct Item {
    UINT id;
    int bitmap;
  };
  static const Item items[] = {
      {CMD_TOOL_VIEW, IDB_TOOL_VIEW},       {CMD_TOOL_MEASURE, IDB_TOOL_MEASURE},
      {CMD_TOOL_STOP_CELL_HEIGHT, IDB_TOOL_STOP_CELL_HEIGHT}, {CMD_TOOL_WELD, IDB_TOOL_WELD},
      {CMD_TOOL_GRIND, IDB_TOOL_GRIND},     {CMD_TOOL_LIGHT, IDB_TOOL_LIGHT},
      {CMD_TOOL_NC_SEARCH, IDB_TOOL_NC_SEARCH}, {CMD_TOOL_STOP_CELL, IDB_TOOL_STOP_CELL},
      {CMD_TOOL_BRUSH, IDB_TOOL_BRUSH},     {CMD_TOOL_SPATULA, IDB_TOOL_SPATULA},
      {CMD_TOOL_PAPER, IDB_TOOL_PAPER},
  };
  HMENU menu = CreatePopupMenu();
  const int count = (int)(sizeof items / sizeof items[0]);
  for (int i = 0; i < count; i++) {
    HBITMAP bitmap = LoadBitmapA((HINSTANCE)g_instance, MAKEINTRESOURCEA(items[i].bitmap));
    UINT flags = MF_BITMAP | (items[i].id == CMD_TOOL_LIGHT ? MF_MENUBARBREAK : 0);
    AppendMenuA(menu, flags, items[i].id, (LPCSTR)bitmap);
    // A separator follows every item of a column except the last of the menu.
    if (i + 1 < count) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  return menu;
}

static void read_frame_metrics(HWND wnd) {
  RECT w, c;
  GetWindowRect(wnd, &w);
  GetClientRect(wnd, &c);
  g_frame_border = ((w.right - w.left) - (c.right - c.left)) / 2;
  if (g_composition_enabled) ui_frame_offsets_for_os(g_os_code, g_frame_border, &g_frame_offset_main, &g_frame_offset_side);
}

static HFONT create_panel_font(HDC dc, int height, int charset) {
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfCharSet = (BYTE)charset;
  return CreateFontIndirectA(&lf);
}

int ui_on_create(HWND wnd) {
  g_main_window = wnd;
  g_main_menu = GetMenu(wnd);
  app_apply_message_file(g_main_menu);  // English menu texts, before plug-in items go in
  app_init_plugins(wnd);
  ui_install_run_hooks(wnd);
  ui_grey_unbuilt_commands(g_main_menu);
  ui_update_menu_checks(g_main_menu);

  HDC dc = GetDC(wnd);
  int charset = g_english_ui ? GetTextCharset(dc) : SHIFTJIS_CHARSET;
  // The height -F gave, else height 13 grown by half the internal leading when the font has
  // one; g_panel_font_height keeps the height used.
  int height = g_panel_font_height > 0 ? g_panel_font_height : 13;
  g_panel_font = create_panel_font(dc, height, charset);
  if (g_panel_font_height <= 0) {
    HGDIOBJ old = SelectObject(dc, g_panel_font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    if (tm.tmInternalLeading > 0) {
      DeleteObject(g_panel_font);
      height = 13 + tm.tmInternalLeading / 2;
      g_panel_font = create_panel_font(dc, height, charset);
    }
  }
  g_panel_font_height = height;
  view_set_panel_font(g_panel_font);
  RECT client;
  GetClientRect(wnd, &client);
  g_view_size[0] = client.right - client.left;
  g_view_size[1] = client.bottom - client.top;
  // The view's back buffer (as large as the virtual screen), clip region and view rectangle.
  view_create_back_buffer(wnd);
  view_update_rotation();
  ReleaseDC(wnd, dc);

  lstrcpynA(g_default_output_name, "paldex", sizeof g_default_output_name);
  for (COLORREF& c : g_custom_colors) c = RGB(255, 255, 255);
  if (!g_batch_mode) {
    g_tool_popup_menu = build_tool_popup();
    read_frame_metrics(wnd);
    g_show_command_panel = g_settings.save.view_p != 0;
    ui_create_command_panel(wnd);
  }
  ui_probe_init(wnd);
  ui_connect_batch(wnd);
  DragAcceptFiles(wnd, TRUE);
  g_def_watch_state = 1;
  if (!g_batch_mode && g_show_tool_dialog) ui_open_tool_window(wnd);
  return 0;
}

// x clamped so that [x, x + size) lies in [low, high) where it can.
static int clamp_span(int x, int size, int low, int high) {
  if (x + size > high) x = high - size;
  return x < low ? low : x;
}

void ui_modeless_positions(const RECT* main, const RECT* screen, POINT* panel, POINT* tool) {
  int main_shift = g_frame_offset_main - g_frame_border, side_shift = g_frame_offset_side - g_frame_border;
  const int pw = g_command_panel_size[0], ph = g_command_panel_size[1];
  const int tw = g_tool_dialog_size[0], th = g_tool_dialog_size[1];
  // Flush with the main window's lower right corner, the tool window left of the panel.
  panel->x = clamp_span(main->right - pw + main_shift, pw, screen->left, screen->right);
  panel->y = clamp_span(main->bottom - ph + main_shift, ph, screen->top, screen->bottom);
  int right = g_show_command_panel ? panel->x : main->right + main_shift;
  tool->x = right - tw + (side_shift - main_shift);
  tool->y = clamp_span(main->bottom - th + main_shift, th, screen->top, screen->bottom);
  if (tool->x >= screen->left) return;
  // No room left of the panel on the screen: the tool window goes to the screen's left edge and,
  // where it would still cover the panel, above it, so that both show every control.
  tool->x = clamp_span(screen->left, tw, screen->left, screen->right);
  if (g_show_command_panel && tool->x + tw > panel->x) tool->y = clamp_span(panel->y - th, th, screen->top, screen->bottom);
}

void ui_place_modeless_windows(HWND wnd) {
  RECT r, screen;
  GetWindowRect(wnd, &r);
  MONITORINFO m = {};
  m.cbSize = sizeof m;
  if (GetMonitorInfoA(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &m)) screen = m.rcWork;
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  POINT panel, tool;
  ui_modeless_positions(&r, &screen, &panel, &tool);
  // Brought over the main window too: an owner raised on its own (Wine does so) would hide them.
  const UINT how = SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW;
  if (g_show_command_panel && g_command_panel) {
    SetWindowPos(g_command_panel, HWND_TOP, panel.x, panel.y, 0, 0, how);
    SendMessageA(g_command_panel, WM_PAINT, 0, 0);
  }
  if (g_show_tool_dialog && g_tool_dialog) {
    SetWindowPos(g_tool_dialog, HWND_TOP, tool.x, tool.y, 0, 0, how);
    SendMessageA(g_tool_dialog, WM_PAINT, 0, 0);
  }
}

static void arm_startup_timer(HWND wnd, UINT ms) {
  if (!g_startup_work_pending) return;
  g_startup_work_pending = 0;
  ui_start_timer(wnd, TIMER_STARTUP, ms);
}

void ui_on_size(HWND wnd, WPARAM kind, int width, int height) {
  if (g_batch_mode) {
    arm_startup_timer(wnd, 100);
    return;
  }
  read_frame_metrics(wnd);
  if (kind == SIZE_MINIMIZED) {
    g_saved_view_size[0] = g_view_size[0];
    g_saved_view_size[1] = g_view_size[1];
    // A window started minimised gets no paint to wait for: its start-up work runs now.
    arm_startup_timer(wnd, 10);
    return;
  }
  g_view_size[0] = width;
  g_view_size[1] = height;
  view_resize(wnd);  // the view rectangle, its clip region and the screen origin
  if (width != g_saved_view_size[0] || height != g_saved_view_size[1]) {
    // A real size change: the re-projection and full redraw wait until the size has rested
    // (timer 6); the paints meanwhile copy the back buffer as it is.
    if (view_model_exists() && g_settings.update) view_fit_work();  // the resize-adjust option
    g_last_size_change = GetTickCount();
    if (!g_resize_redraw_pending) {
      g_resize_redraw_pending = 1;
      ui_start_timer(wnd, TIMER_RESIZE, 50);
    }
  } else {
    // Restored from minimised at the same size: only the info panel is drawn again.
    g_view_flags.panel_force = 1;
  }
  g_saved_view_size[0] = g_saved_view_size[1] = 0;
  ui_place_modeless_windows(wnd);
  if (g_settings.progress_bar) app_place_progress(wnd);
}

// What the window lays over a fresh render of the work, in the back buffer: the difference
// lines of the always mode, then the STL check's wire frame.
static void paint_back_overlays(void* back_dc) {
  ui_paint_base_difference(back_dc);
  work_draw_stl_overlay(back_dc);
}

// Minimised: an empty paint cycle only (it arms the start-up work too: a minimised window shows
// nothing to wait for). Otherwise the definition files are checked, the view is painted from its
// back buffer and the caption rebuilt (not while a resize redraw waits); outside batch mode a
// paint arms the start-up work once.
static void ui_on_paint(HWND wnd) {
  if (IsIconic(wnd)) {
    PAINTSTRUCT ps;
    BeginPaint(wnd, &ps);
    EndPaint(wnd, &ps);
    if (!g_batch_mode) arm_startup_timer(wnd, 10);
    return;
  }
  ui_probe_paint_started();
  def_check_definition_files(wnd);
  view_paint(wnd, paint_back_overlays);
  ui_probe_count_paint(g_resize_redraw_pending);
  if (!g_resize_redraw_pending) ui_update_caption(wnd);
  if (!g_batch_mode) arm_startup_timer(wnd, 10);
}

// Set once the settings were written back when the session ended.
static int g_settings_saved_at_session_end;

// The session ends (log-off, shutdown): after WM_ENDSESSION the system ends the process without
// destroying the window, so the settings are written back here, once; a destruction that still
// follows does not write them again.
static void ui_on_end_session(HWND wnd, WPARAM ending) {
  if (!ending || g_batch_mode || g_settings_saved_at_session_end) return;
  g_settings_saved_at_session_end = 1;
  (void)app_save_settings_at_session_end(wnd);  // a failure is logged; the session ends anyway
}

void ui_on_destroy(HWND wnd) {
  if (!g_batch_mode) {
    if (!g_settings_saved_at_session_end) (void)app_save_settings(wnd);  // a failure is told and logged
    view_free_tool_tables();
  }
  ui_close_editor_at_exit();
  app_release_plugins();
  ui_close_basis_point_popup();
  ui_destroy_command_panel();
  view_set_panel_font(nullptr);
  if (g_panel_font) DeleteObject(g_panel_font);
  if (g_tool_popup_menu) DestroyMenu(g_tool_popup_menu);
  g_panel_font = nullptr;
  g_tool_popup_menu = nullptr;
  // A batch that ended on a failure ends the process with its code; otherwise this is 0.
  PostQuitMessage(g_batch_exit_code);
}

// Activation by keyboard or mouse re-checks the definition files (unless a dropped file is
// being handed to a command, which reads its file itself).
static void ui_on_activate(HWND wnd, int activation_test, WPARAM wparam) {
  if (g_def_watch_state != 1 || g_file_handed_over) return;
  if (activation_test && LOWORD(wparam) != WA_ACTIVE && LOWORD(wparam) != WA_CLICKACTIVE) return;
  def_check_definition_files(wnd);
}

// Opening a menu ends the inertial view spin.
static void ui_on_menu_select(HWND wnd) { ui_stop_view_spin(wnd, g_spin_timer); }

// The modeless windows follow the main window, except while it is minimised.
static void ui_on_move(HWND wnd) {
  if (!IsIconic(wnd)) ui_place_modeless_windows(wnd);
}

// Closing is refused while a run is active or paused, like the exit command: the run executes
// inside this procedure and re-enters it through its message pump, so destroying the window
// there would release the plug-ins, the panel font and the command panel under a run still
// using them.
static void ui_on_close(HWND wnd) {
  if (ui_run_busy()) return;
  DestroyWindow(wnd);
}

// The legacy wheel driver's roll message comes back as an ordinary wheel message (the roll in
// the high word, Ctrl and Shift as they are now) and the window takes the focus. 1 when msg
// was that message.
static int ui_on_legacy_wheel(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!ui_post_legacy_wheel(wnd, msg, wparam, lparam)) return 0;
  SetFocus(wnd);
  return 1;
}

LRESULT CALLBACK ui_main_window_proc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_MENUSELECT:
      ui_on_menu_select(wnd);
      return 0;
    case WM_WINDOWPOSCHANGED:
      ui_on_activate(wnd, 0, wparam);
      return DefWindowProcA(wnd, msg, wparam, lparam);
    case WM_ACTIVATE:
      // Leaving the window ends an armed zoom box and frees the cursor.
      if (LOWORD(wparam) == WA_INACTIVE && g_zoom_box_armed) {
        g_zoom_box_armed = 0;
        ClipCursor(nullptr);
      }
      ui_on_activate(wnd, 1, wparam);
      // The default handling gives the window the keyboard focus: without it the keys after a
      // switch back to this window arrive as system keys and are lost.
      return DefWindowProcA(wnd, msg, wparam, lparam);
    case WM_CREATE:
      return ui_on_create(wnd);
    case WM_PAINT:
      ui_on_paint(wnd);
      return 0;
    case WM_SIZE:
      ui_on_size(wnd, wparam, LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_MOVE:
      ui_on_move(wnd);
      return 0;
    case WM_COMMAND:
      if (ui_on_command(wnd, LOWORD(wparam), lparam)) return 0;
      return DefWindowProcA(wnd, msg, wparam, lparam);
    case WM_KEYUP:
      ui_on_key_up(wnd, (int)wparam);
      return 0;
    case WM_KEYDOWN:
      ui_probe_note_key((int)wparam);
      ui_on_key_down(wnd, (int)wparam);
      return 0;
    case WM_TIMER:
      ui_on_timer(wnd, (int)wparam);
      return 0;
    case WM_ENTERIDLE:
      if (wparam == MSGF_DIALOGBOX) ui_probe_dialog_idle();
      return 0;
    case WM_LBUTTONDOWN:
      return ui_on_left_button_down(wnd, wparam, lparam);
    case WM_MOUSEMOVE:
      return ui_on_mouse_move(wnd, wparam, lparam);
    case WM_LBUTTONUP:
      return ui_on_left_button_up(wnd, wparam, lparam);
    case WM_RBUTTONDOWN:
      return ui_on_right_button_down(wnd, wparam, lparam);
    case WM_RBUTTONUP:
      return ui_on_right_button_up(wnd, wparam, lparam);
    case WM_MOUSEWHEEL:
      return ui_on_mouse_wheel(wnd, wparam, lparam);
    case WM_DROPFILES:
      return ui_on_drop_files(wnd, (HDROP)wparam, GetKeyState(VK_CONTROL) < 0 || ui_probe_take_drop_ctrl());
    case WM_CLOSE:
      ui_on_close(wnd);
      return 0;
    case WM_DESTROY:
      ui_on_destroy(wnd);
      return 0;
    case WM_ENDSESSION:
      ui_on_end_session(wnd, wparam);
      return 0;
  }
  if (ui_on_legacy_wheel(wnd, msg, wparam, lparam)) return 0;
  LRESULT probed;
  if (ui_probe_message(wnd, msg, wparam, lparam, &probed)) return probed;
  return DefWindowProcA(wnd, msg, wparam, lparam);
}
