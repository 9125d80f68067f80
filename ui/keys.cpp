// keys.cpp - the keyboard commands of the main window (WM_KEYDOWN, WM_KEYUP).
//
// A key is tested twice: by its virtual-key code (function keys, Ctrl, the keypad) and by its
// unshifted character (letters as 'A'-'Z', main-keyboard digits). View keys change the view
// angles or scale and end with one view redraw; a key whose precondition fails does nothing.
#include "ui/keys.h"

#include <stdio.h>

#include "cutting/cut.h"
#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/run.h"
#include "shell/command_line.h"
#include "shell/detail_display.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/editor_link.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/editor_commands.h"
#include "ui/menu_state.h"
#include "ui/run_window.h"
#include "ui/ui_state.h"
#include "ui/work_edit_commands.h"
#include "view/display_grid.h"
#include "view/info_panel.h"
#include "view/overlays.h"
#include "view/picking.h"
#include "view/projection.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"
#include "view/view_pick.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/work_model.h"

static int foreground_interactive(HWND wnd) { return GetForegroundWindow() == wnd && !g_batch_mode; }

static float wrap_degrees(float a) {
  while (a >= 360.0f) a -= 360.0f;
  while (a < 0.0f) a += 360.0f;
  return a;
}

void ui_on_key_up(HWND wnd, int vk) {
  if (vk != VK_CONTROL) return;
  g_ctrl_held = 0;
  if (g_view_drag) {
    if (g_mouse_tool == MOUSE_VIEW_ZOOM) {
      g_mouse_tool = MOUSE_VIEW_ROTATE;
      SetCursor(LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDC_CUR_ROTATE)));
    }
  } else if (g_mouse_tool > 10 && g_mouse_tool != MOUSE_LIGHT) {
    g_mouse_tool = MOUSE_VIEW_ROTATE;
  }
}

// Arms the zoom box: the cursor is held in the view until the mouse draws the box.
static void arm_zoom_box(HWND wnd) {
  if (!view_model_exists()) return;
  RECT r = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
  MapWindowPoints(wnd, nullptr, (POINT*)&r, 2);
  ClipCursor(&r);
  g_zoom_box_armed = 1;
  SetCursor(LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDC_CUR_ZOOM_BOX)));
}

// Ends the zoom box: the cursor is free again.
static void cancel_zoom_box(void) {
  g_zoom_box_armed = 0;
  ClipCursor(nullptr);
}

static void open_help(HWND wnd) {
  if (g_ctrl_held && foreground_interactive(wnd)) {
    app_message_box(wnd,
                    g_english_ui ? "Please reboot PALDEX for reflection of setting after edit"
                                 : "編集後、設定を反映するにはPALDEXを再起動して下さい。",
                    g_english_ui ? "Editing INI-FILE" : "初期設定ファイルの編集", APP_BOX_OK);
    app_open_file_in_program(wnd, g_settings.exec_ini_editor, g_paths.settings_path);
    return;
  }
  ui_shell_open(wnd, g_paths.help_path, nullptr);
}

// Function keys; returns 1 when vk is one.
static int function_key(HWND wnd, int vk) {
  if (vk < VK_F1 || vk > VK_F9) return 0;
  switch (vk) {
    case VK_F1: open_help(wnd); break;
    case VK_F2:
      ui_stop_view_spin(wnd, g_spin_timer);
      if (g_ctrl_held && foreground_interactive(wnd)) ui_edit_report_template(wnd);
      else ui_edit_tool_files(wnd);
      break;
    case VK_F3:
      ui_stop_view_spin(wnd, g_spin_timer);
      ui_edit_definition_file(wnd, DEF_FILE_CTL);
      break;
    case VK_F4:
      ui_stop_view_spin(wnd, g_spin_timer);
      ui_edit_definition_file(wnd, DEF_FILE_MTL);
      break;
    case VK_F5: if (g_nc_selected) PostMessageA(wnd, WM_COMMAND, CMD_RUN_RESULT, 0); break;
    case VK_F6: if (g_nc_selected) PostMessageA(wnd, WM_COMMAND, CMD_RUN_TOOL_TIP_PATH, 0); break;
    case VK_F7: if (g_nc_selected) PostMessageA(wnd, WM_COMMAND, CMD_RUN_HIGH_SPEED_RESULT, 0); break;
    case VK_F8:
    case VK_F9:
      // Simulator plug-ins 0 and 1; their items exist only when the library was loaded.
      if (g_nc_selected && ui_menu_position_of(GetSubMenu(g_main_menu, 2), CMD_SIMULATOR_PLUGIN + (vk - VK_F8)) >= 0)
        PostMessageA(wnd, WM_COMMAND, CMD_SIMULATOR_PLUGIN + (vk - VK_F8), 0);
      break;
  }
  return 1;
}

// Starts a second copy of the program in the current directory.
static void start_second_copy(HWND wnd) {
  char path[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, path, sizeof path)) return;
  ui_shell_open(wnd, path, g_settings.self_exec_option);
}

// Command keys that post a command; returns 1 when ch is one.
static int command_key(HWND wnd, int ch) {
  switch (ch) {
    case 'E': PostMessageA(wnd, WM_COMMAND, CMD_EDIT_NC, 0); return 1;
    case 'Y':
      if (!g_view.mesh)
        PostMessageA(wnd, WM_COMMAND, g_settings.color_mode == 0 ? CMD_COLOR_BY_DIRECTION : CMD_COLOR_BY_TOOL, 0);
      return 1;
    case 'N':
      if (g_view.decimation_cell_size > 1.0f) PostMessageA(wnd, WM_COMMAND, CMD_DISPLAY_OPTIMISE, 0);
      return 1;
    case 'H': PostMessageA(wnd, WM_COMMAND, CMD_MESH, 0); return 1;
    case 'X': start_second_copy(wnd); return 1;
    case 'L': ui_difference_key(wnd, DIFFERENCE_BOTH); return 1;
    case '+': ui_difference_key(wnd, DIFFERENCE_PLUS); return 1;
    case '-': ui_difference_key(wnd, DIFFERENCE_MINUS); return 1;
  }
  return 0;
}

// The digit of a preset key (main keyboard or keypad), or -1.
static int preset_digit(int vk, int ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return vk - VK_NUMPAD0;
  return -1;
}

// Sets the view angles for a preset key; returns 0 when the view already has them (and Ctrl is
// not held), so that nothing is redrawn.
static int set_angles(float azimuth, float elevation, int with_elevation) {
  int same = g_view.azimuth == azimuth && (!with_elevation || g_view.elevation == elevation);
  if (same && !g_ctrl_held) return 0;
  g_view.azimuth = azimuth;
  if (with_elevation) g_view.elevation = elevation;
  return 1;
}

// The view keys; returns 1 when the view changed and wants a redraw.
static int view_key(HWND wnd, int vk, int ch) {
  int digit = preset_digit(vk, ch);
  switch (digit) {
    case 1: return set_angles(225.0f, 0, 0);
    case 2: return set_angles(135.0f, 0, 0);
    case 3: return set_angles(45.0f, 0, 0);
    case 4: return set_angles(315.0f, 0, 0);
    case 5: g_view.azimuth = wrap_degrees(g_view.azimuth - 15.0f); return 1;
    case 6: g_view.azimuth = wrap_degrees(g_view.azimuth + 15.0f); return 1;
    case 7: g_view.azimuth = wrap_degrees(g_view.azimuth + 180.0f); return 1;
    case 8: return set_angles(0.0f, 90.0f, 1);
    case 9: return set_angles(270.0f, 90.0f, 1);
    case 0: return set_angles(0.0f, 0.0f, 1);
  }
  switch (ch) {
    case 'R':
      g_view.azimuth = g_view.reset_azimuth;
      g_view.elevation = g_view.reset_elevation;
      return 1;
    case 'U':
      if (!(g_view.elevation > 0.0f || g_ctrl_held)) return 0;
      g_view.elevation = g_view.elevation - 10.0f < 0.0f ? 0.0f : g_view.elevation - 10.0f;
      if (g_view.elevation == 80.0f) g_view.elevation = 85.0f;
      return 1;
    case 'D':
      if (!(g_view.elevation < 90.0f || g_ctrl_held)) return 0;
      g_view.elevation = g_view.elevation + 10.0f > 90.0f ? 90.0f : g_view.elevation + 10.0f;
      if (g_view.elevation == 10.0f) g_view.elevation = 5.0f;
      return 1;
    case 'T':
      g_settings.tool_display = !g_settings.tool_display;
      app_apply_settings();  // the tool activation reads its own copy of the switch
      if (g_settings.tool_display) {
        (void)def_activate_cutting_tool(g_current_tool);  // an empty current slot has no outline to show
      }
      ui_update_menu_checks(g_main_menu);
      return 1;
  }
  return 0;
}

// The expand rate of W and S; a rate that would not zoom (1 or less) zooms nothing.
static double expand_rate(void) { return g_settings.expand_rate > 1.0 ? g_settings.expand_rate : 1.0; }

// Undo: the backup side becomes the model again, and everything sized from it follows.
static void undo(HWND wnd) {
  work_restore_backup();
  (void)def_activate_tool(g_current_tool, 1, g_work.pitch);  // an empty current slot keeps the tool
  view_refresh_after_reset();
  view_update_decimation(1);
  view_visible_bounds_in_steps();
  view_project_grid();
  g_view_flags.render_due = 1;
  g_view_flags.panel_force = 1;  // the panel shows the restored model's pitch and extents
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
}

// One redraw with no mesh, with every node (every_node) or with the decimation of display quality
// 1.0; the mesh, the decimation and the visible range are restored afterwards, so that only this
// redraw shows the full detail.
static void full_quality_redraw(HWND wnd, int every_node) {
  int mesh = g_view.mesh;
  float quality = g_view.decimation_cell_size;
  DisplayGrid* g = &g_display_grid;
  const int32_t visible[4] = {g->visible_min_x, g->visible_min_y, g->visible_max_x, g->visible_max_y};
  g_view.mesh = 0;
  if (every_node) {
    view_update_decimation(0);
  } else {
    g_view.decimation_cell_size = 1.0f;
    view_update_decimation(1);
    g_view.decimation_cell_size = quality;
  }
  view_project_grid();
  ui_view_redraw(wnd, 0);
  g_view.mesh = mesh;
  view_update_decimation(1);
  // The walls are made for the decimation they were projected with: the next render has them.
  view_project_grid();
  g->visible_min_x = visible[0], g->visible_min_y = visible[1];
  g->visible_max_x = visible[2], g->visible_max_y = visible[3];
  view_visible_bounds_in_steps();
}

// A picture the user keeps shows what is true: a screen drawn thinned (a step above 1, not the
// mesh) is drawn once at full detail when the user agrees ([Define] DISPLAY GUIDANCE).
static void full_detail_prompt(HWND wnd) {
  if (g_display_grid.render_step <= 1 || g_display_grid.render_mesh) return;
  if (app_ask_full_detail_display(wnd)) full_quality_redraw(wnd, 1);
}

// Copies the view rectangle's size from (fx, fy) of one DC to (tx, ty) of another.
static void copy_view_size(HDC to, int tx, int ty, HDC from, int fx, int fy) {
  BitBlt(to, tx, ty, g_view_rect.width, g_view_rect.height, from, fx, fy, SRCCOPY);
}

// A new bitmap of the view's size holding the view rectangle of the back buffer, or null.
static HBITMAP copy_of_view(HDC back) {
  if (g_view_rect.width <= 0 || g_view_rect.height <= 0) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(back, g_view_rect.width, g_view_rect.height);
  HDC copy = bitmap ? CreateCompatibleDC(back) : nullptr;
  if (!copy) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(copy, bitmap);
  copy_view_size(copy, 0, 0, back, g_view_area_origin.x, g_view_area_origin.y);
  SelectObject(copy, old);
  DeleteDC(copy);
  return bitmap;
}

int ui_begin_kept_picture(HWND wnd, HBITMAP* saved) {
  *saved = nullptr;
  HDC back = (HDC)view_back_dc();
  if (!back || !ui_work_exists()) return 0;
  full_detail_prompt(wnd);
  // The work image under the overlays, put back afterwards: the back buffer holds the work only.
  *saved = copy_of_view(back);
  view_draw_tool_and_triad_on(back);  // as the paint draws them
  return 1;
}

void ui_end_kept_picture(HWND wnd, int drawn, HBITMAP saved) {
  if (!drawn) return;
  HDC back = (HDC)view_back_dc();
  HDC copy = back && saved ? CreateCompatibleDC(back) : nullptr;
  if (copy) {
    HGDIOBJ old = SelectObject(copy, saved);
    copy_view_size(back, g_view_area_origin.x, g_view_area_origin.y, copy, 0, 0);
    SelectObject(copy, old);
    DeleteDC(copy);
  } else {
    ui_view_redraw(wnd, 0);  // nothing kept: the work is rendered anew
  }
  if (saved) DeleteObject(saved);
}

// Writes the view to "tmp.png" in the current directory, else to the first of "tmp1.png" ..
// "tmp9.png" that can be written, and opens it.
static void capture_png(HWND wnd) {
  HBITMAP saved;
  int drawn = ui_begin_kept_picture(wnd, &saved);
  char name[16] = "tmp.png";
  int written = view_capture_view_png(name);
  for (int i = 1; i <= 9 && !written; i++) {
    snprintf(name, sizeof name, "tmp%d.png", i);
    written = view_capture_view_png(name);
  }
  ui_end_kept_picture(wnd, drawn, saved);
  if (written && !g_batch_mode) ui_shell_open(wnd, name, nullptr);
}

// The view rectangle of the back buffer onto the clipboard as a bitmap.
static void copy_to_clipboard(HWND wnd) {
  HDC back = (HDC)view_back_dc();
  if (!back) return;
  HBITMAP saved;
  int drawn = ui_begin_kept_picture(wnd, &saved);
  HBITMAP bitmap = copy_of_view(back);
  ui_end_kept_picture(wnd, drawn, saved);
  if (bitmap && OpenClipboard(wnd)) {
    EmptyClipboard();
    if (SetClipboardData(CF_BITMAP, bitmap)) bitmap = nullptr;  // the clipboard owns it now
    CloseClipboard();
  }
  if (bitmap) DeleteObject(bitmap);
}

// The client point of the cursor, where the view keys pick.
static POINT cursor_in_client(HWND wnd) {
  POINT c = {0, 0};
  GetCursorPos(&c);
  ScreenToClient(wnd, &c);
  return c;
}

// W, S and M: the view centres on the cell under the cursor (or, for W and M, on the point
// under it when no cell lies there); W and S scale by the expand rate first.
static void zoom_at_cursor(HWND wnd, int ch) {
  POINT c = cursor_in_client(wnd);
  int32_t i, j;
  g_view_flags.panel_skip = 1;
  // A key from the command panel picks nothing and leaves the centre where it is.
  int suppressed = g_view_pick.suppress_next;
  view_pick_cell_under_cursor(c.x, c.y, &i, &j);
  double rate = expand_rate();
  if (ch != 'M') {
    g_view.scale = ch == 'W' ? g_view.scale * rate : g_view.scale / rate;
    view_update_decimation(1);
  }
  if (i >= 0) view_center_on_cell(i, j);
  else if (ch != 'S' && !suppressed) view_center_on_picked_point();
  if (ch != 'W') return;
  // Zoomed in about a point well inside the view: the next render may leave out what now lies
  // outside it.
  const ViewRect* v = &g_view_rect;
  const ViewAreaOrigin* o = &g_view_area_origin;
  double mx = v->width / rate * 0.5, my = v->height / rate * 0.5;
  if (c.x > o->x + mx && c.x < v->right - mx && c.y > o->y + my && c.y < v->bottom - my) g_view_flags.zoomed_in = 1;
}

static void swap_positions(double* a, double* b) {
  for (int k = 0; k < 3; k++) {
    double t = a[k];
    a[k] = b[k];
    b[k] = t;
  }
}

// I and J: the tool changes places with a stored position; the panel shows the new position, the
// tool is drawn there and the view itself is not redrawn. Not under an active or paused run,
// whose next step starts from the tool position.
static void swap_tool_with(HWND wnd, double* stored) {
  if (ui_run_busy()) return;
  swap_positions(g_nc_modal.current_position, stored);
  if (g_batch_mode || !view_begin_draw(wnd)) return;
  view_draw_info_panel();
  view_show_tool_at(g_nc_modal.current_position);
  view_draw_axis_triad();
  view_end_draw(wnd);
}

enum KeyResult { KEY_NOTHING = 0, KEY_REDRAW = 1, KEY_DONE = 2 };

// The keys on the work model; KEY_REDRAW asks for a view redraw with a new projection.
static int model_key(HWND wnd, int vk, int ch) {
  if (!ui_work_exists()) return KEY_NOTHING;
  int ctrl_here = g_ctrl_held && GetForegroundWindow() == wnd && !g_batch_mode;
  switch (ch) {
    case 'B':
      // The backup and the undo exchange the grid: not under an active or paused run.
      if (g_work.keep_backup && !ui_run_busy()) work_save_backup();
      return KEY_DONE;
    case 'C':
      if (ctrl_here) copy_to_clipboard(wnd);
      else if (g_work.keep_backup && !ui_run_busy()) undo(wnd);
      return KEY_DONE;
    case 'P':
      if (ctrl_here) capture_png(wnd);
      else full_quality_redraw(wnd, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
      return KEY_DONE;
    case 'F':
    case 'R':
      g_view_flags.panel_skip = 1;
      // R has set the home angles: the fit must see the work turned by them, not by the old
      // rotation (after a side or top view the work would run off the view).
      view_update_rotation();
      view_center_on_work();
      view_fit_work();
      return KEY_REDRAW;
    case 'Z':
      arm_zoom_box(wnd);
      return KEY_DONE;
    case 'W':
    case 'S':
    case 'M':
      zoom_at_cursor(wnd, ch);
      return KEY_REDRAW;
    case 'I':
      if (g_settings.tool_display) swap_tool_with(wnd, g_run.start_position);
      return KEY_DONE;
    case 'J':
      if (g_settings.tool_display && g_cut_contact_tool != -1) swap_tool_with(wnd, g_cut_contact.position);
      return KEY_DONE;
  }
  if (vk == VK_OEM_3 || ch == '@') {
    g_view.perspective = !g_view.perspective;
    g_view_flags.panel_skip = 1;
    return KEY_REDRAW;
  }
  return KEY_NOTHING;
}

void ui_on_key_down(HWND wnd, int vk) {
  if (g_zoom_box_armed) {
    // Esc gives the cursor back; every other key is ignored while the box is armed.
    if (vk == VK_ESCAPE) cancel_zoom_box();
    return;
  }
  if (vk == VK_CONTROL) {
    if (g_mouse_tool != MOUSE_LIGHT) {
      g_ctrl_held = 1;
      if (g_view_drag && g_mouse_tool == MOUSE_VIEW_ROTATE) {
        g_mouse_tool = MOUSE_VIEW_ZOOM;
        SetCursor(LoadCursorA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDC_CUR_ZOOM)));
      }
    }
    return;
  }
  if (g_view_drag || g_light_drag) return;
  SetFocus(wnd);
  int ch = (int)MapVirtualKeyA((UINT)vk, 2) & 0xFFFF;
  // Windows gives letters as upper case; some layouts (and Wine) give lower case.
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (function_key(wnd, vk)) return;
  // G resumes a paused run, the abort key ([Define] ESCAPE KEY) abandons it.
  if (ch == 'G') {
    ui_resume_paused_run(wnd);
    return;
  }
  if (vk == g_settings.escape_key && ui_abort_paused_run(wnd, 1)) return;
  if (command_key(wnd, ch)) return;
  g_view_flags.panel_skip = 0;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int angles = view_key(wnd, vk, ch);
  // The angle keys turn the view about the cell under the mouse pointer (Ctrl: the whole work).
  if (angles && (preset_digit(vk, ch) >= 0 || ch == 'U' || ch == 'D')) {
    POINT c = {0, 0};
    GetCursorPos(&c);
    ScreenToClient(wnd, &c);
    view_reorient_at_cursor(c.x, c.y, g_ctrl_held);
  }
  // R turns the view home and, with a model, also fits it.
  int model = (angles == 0 || ch == 'R') ? model_key(wnd, vk, ch) : KEY_NOTHING;
  if (angles || model == KEY_REDRAW) {
    view_update_rotation();
    ui_view_redraw(wnd, 1);
  }
  SetCursor(before);
}
