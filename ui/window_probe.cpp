// window_probe.cpp - writes the main window's state for the window test bench.
#include "ui/window_probe.h"

#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "cutting/cut.h"
#include "definitions/controller.h"
#include "runs/run.h"
#include "shell/message_file.h"
#include "runs/run.h"
#include "shell/settings.h"
#include "shell/editor_link.h"
#include "shell/sounds.h"
#include "ui/commands.h"
#include "ui/work_edit_commands.h"
#include "ui/work_files.h"
#include "definitions/def_files.h"
#include "definitions/tool_paint_gui.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include <shlobj.h>
#include <string.h>
#include "ui/ui_state.h"
#include "ui/menu_state.h"
#include "ui/mouse.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view/picking.h"
#include "view/render.h"
#include "view/run_drawing.h"
#include "view/tool_picture.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Reports the program's state to an outside test bench as a text file of lines made of a key, a
// tab and a value. ui_probe_init reads the file's path from the environment and registers the
// message that asks for a report; without a path the message handler and the back buffer snapshots
// do nothing. While the program works, the paint, run and snapshot hooks store counts, performance
// counter readings and checksums in file-level statics. When the registered message arrives,
// ui_probe_message calls write_probe, which rewrites the file from those statics and the program's
// globals. WM_COPYDATA carries the bench's other requests: setting the mouse clock, printing the
// view to a PNG and dropping files.
static UINT g_probe_message;
static char g_probe_path[MAX_PATH];
static int g_paint_count, g_settled_paint_count;

// The mouse tools' state: drags, picks, the stroke record, the block panes, full renders.
static void write_mouse_state(FILE* f) {
  fprintf(f, "view_drag\t%d\npopup_open\t%d\nspinning\t%d\nrenders\t%d\n", g_view_drag, g_popup_menu_open,
          g_view_spinning, g_view_full_renders);
  fprintf(f, "strokes\t%d\npicked_i\t%d\npicked_j\t%d\npicked_line\t%d\n", g_strokes.count, g_picked_cell[0],
          g_picked_cell[1], g_picked_nc_line);
  fprintf(f, "traced_x\t%.9g\ntraced_y\t%.9g\ntraced_z\t%.9g\n", g_view_measure.traced[0], g_view_measure.traced[1],
          g_view_measure.traced[2]);
  fprintf(f, "radius_x\t%.9g\nradius_y\t%.9g\n", g_view_measure.radius_x, g_view_measure.radius_y);
  fprintf(f, "block_state\t%d\nblock_line\t%d\nblock_text\t%s\n", g_view_panel.block_state, g_view_panel.block_line,
          g_view_panel.block_text);
  fprintf(f, "machine_coords\t%d\nzoom_box_armed\t%d\nlight_azimuth\t%.9g\n", g_view_panel.machine_coords,
          g_zoom_box_armed, g_view.light_azimuth);
  const double* t = g_nc_modal.current_position;
  fprintf(f, "tool_x\t%.9g\ntool_y\t%.9g\ntool_z\t%.9g\njog_field\t%d\nnc_units\t%d\n", t[0], t[1], t[2],
          g_jog_field, g_controller.length_units);
  // GetKeyState sets the high bit of its result while the key is down, which makes the SHORT
  // negative. The low bit is the toggle state, so a plain test for nonzero would also report a
  // released key that was pressed an odd number of times.
  fprintf(f, "ctrl_down\t%d\n", GetKeyState(VK_CONTROL) < 0 ? 1 : 0);
  fprintf(f, "center_x\t%.17g\ncenter_y\t%.17g\ncenter_z\t%.17g\n", g_view.center[0], g_view.center[1], g_view.center[2]);
  fprintf(f, "measure_kind\t%d\nstop_cell\t%lld\nstop_condition\t%d\nstop_height\t%.9g\nrbutton_held\t%d\n",
          g_measure_kind, (long long)g_cut_stop_cell.cell_index, g_cut_stop_cell.height_condition,
          g_cut_stop_cell.picked_height, g_rbutton_held);
  fprintf(f, "mouse_x\t%ld\nmouse_y\t%ld\nhand_drag\t%d\nmeasure_drag\t%d\n", (long)g_mouse_position.x,
          (long)g_mouse_position.y, g_hand_drag, g_measure_drag);
  // The projection's screen origin and the window points of the last block path drawn.
  fprintf(f, "screen_origin_x\t%.17g\nscreen_origin_y\t%.17g\n", g_view.screen_origin[0], g_view.screen_origin[1]);
  // Static because the array takes 32 KB (4096 points of two 4-byte integers), a lot for the stack
  // of a window procedure. path_count reports what view_drawn_path returned, while the loop below
  // stops at 4096 so that it stays inside the array.
  static int32_t path[4096][2];
  int n = view_drawn_path(path, 4096);
  fprintf(f, "path_count\t%d\n", n);
  for (int k = 0; k < n && k < 4096; k++) fprintf(f, "path%d\t%d,%d\n", k, (int)path[k][0], (int)path[k][1]);
  // The pen bytes of the first recorded points (1: the stroke goes on after it, 0: lifted).
  fputs("stroke_pens\t", f);
  // At most 200 pens are written, so with more strokes the string is shorter than the strokes
  // count written above.
  for (int k = 0; k < g_strokes.count && k < 200; k++) fputc(g_strokes.pen[k] ? '1' : '0', f);
  fputc('\n', f);
}
// The sound bank (slot sizes) and the plays since start, oldest first.
static void write_sounds(FILE* f) {
  fprintf(f, "sound_loaded\t%d\nsound_sizes\t", g_sound_bank.loaded);
  for (int id = 0; id < SOUND_COUNT; id++) fprintf(f, "%s%u", id ? " " : "", (unsigned)g_sound_bank.slots[id].size);
  fprintf(f, "\nsound_plays\t%d\neditor_open\t%d\neditor_kind\t%d\n", g_sound_log_count, g_editor.open,
          g_editor.kind);
  const SoundPlayerCounts& c = g_sound_player_counts;
  fprintf(f, "sound_system_calls\t%d\nsound_probe_waits\t%d\nsound_play_ns\t%lld\n", c.system_calls, c.probe_waits,
          (long long)c.play_ns);
  // The log is a ring: play n sits in slot n % SOUND_LOG_SIZE and a later play overwrites it. With
  // a size of 64 and 70 plays, first is 6 and plays 6 to 69 are written, starting in slot 6 and
  // wrapping to slots 0 to 5. Up to 64 plays, first is 0 and the whole log appears.
  int first = g_sound_log_count > SOUND_LOG_SIZE ? g_sound_log_count - SOUND_LOG_SIZE : 0;
  for (int n = first; n < g_sound_log_count; n++) {
    const SoundPlayRecord& r = g_sound_log[n % SOUND_LOG_SIZE];
    fprintf(f, "played\t%d %d\n", r.id, r.mode);
  }
}
// g_paint_ticks has two meanings: from ui_probe_paint_started to ui_probe_count_paint it holds the
// counter at the paint's start, afterwards the paint's length.
static LONGLONG g_paint_end, g_paint_ticks;  // performance counter at the end of the last paint, its length
static LONGLONG g_run_marks[PROBE_RUN_MOMENTS];  // performance counter at each PROBE_... moment

// The time that the mouse code reads through g_mouse_clock in manual mode. It stands still until
// the bench sends a new value with PROBE_CLOCK_DATA, so waits measured with it do not depend on
// the machine's speed.
static DWORD g_bench_clock;
static DWORD bench_clock(void) { return g_bench_clock; }

// The return for a missing or empty path leaves g_probe_message at 0 and g_probe_path empty, and
// the other functions test these to see whether the probe is on. RegisterWindowMessageA gives
// every process of the session the same number for the same string, which is how the bench can
// address this window without a shared constant. The manual mouse clock is installed only when the
// probe itself is on.
void ui_probe_init(HWND wnd) {
  const char* path = getenv("PALDEX_WINDOW_PROBE");
  if (!path || !path[0]) return;
  lstrcpynA(g_probe_path, path, sizeof g_probe_path);
  g_probe_message = RegisterWindowMessageA("PALDEX_WINDOW_PROBE");
  const char* clock = getenv("PALDEX_MOUSE_CLOCK");
  if (clock && lstrcmpiA(clock, "manual") == 0) g_mouse_clock = bench_clock;
}

// Must run before ui_probe_count_paint in each paint, as that function subtracts the value stored
// here. A start at 1000 and an end at 1600 leave 600 ticks in g_paint_ticks.
void ui_probe_paint_started(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  g_paint_ticks = now.QuadPart;
}

// Each moment keeps its latest reading, so the report shows the most recent run that reached it. A
// moment outside the array is ignored, and one not yet reached reads 0.
void ui_probe_mark_run(int moment) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (moment >= 0 && moment < PROBE_RUN_MOMENTS) g_run_marks[moment] = now.QuadPart;
}

// FNV-1a over the back buffer's view rectangle (0x00RRGGBB pixels, rows top down); 0 when it
// cannot be read.
static unsigned long long back_buffer_checksum(void) {
  const ViewRect* v = &g_view_rect;
  int w = v->width, h = v->height;
  if (w <= 0 || h <= 0) return 0;
  // The buffer holds one 32-bit value per pixel of the view rectangle; the early return above
  // keeps zero and negative sizes from being converted to size_t.
  std::vector<uint32_t> pixels((size_t)w * (size_t)h);
  if (!view_read_dc_pixels(view_back_dc(), g_view_area_origin.x, g_view_area_origin.y, w, h, pixels.data())) return 0;
  unsigned long long sum = 14695981039346656037ull;
  for (uint32_t p : pixels) {
    // Mixes a whole pixel per round instead of a byte, so the result differs from a bytewise
    // FNV-1a of the same data. The mask drops the top byte, which carries no colour, so that two
    // equal pictures give equal sums whatever that byte holds.
    sum ^= p & 0xFFFFFFu;
    sum *= 1099511628211ull;
  }
  return sum;
}

static unsigned long long g_kept_back[2];  // at the run's stop, at its end

// Takes the checksum at once because later paints change the back buffer; write_probe reports it
// beside the checksum at the time of the report. PROBE_RUN_ENDED fills slot 1, any other moment
// slot 0, and a new run overwrites both in turn. Without a probe path it returns first, which
// spares normal use the reading of all the pixels.
void ui_probe_keep_back_buffer(int moment) {
  if (!g_probe_path[0]) return;
  g_kept_back[moment == PROBE_RUN_ENDED ? 1 : 0] = back_buffer_checksum();
}

// Closes the measurement that ui_probe_paint_started opened. The settled count leaves out paints
// made while a resize redraw is still pending, so the bench can wait for the full redraw instead
// of an interim one.
void ui_probe_count_paint(int resize_pending) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  g_paint_end = now.QuadPart;
  g_paint_ticks = now.QuadPart - g_paint_ticks;
  g_paint_count++;
  if (!resize_pending) g_settled_paint_count++;
}

// The text of a menu item in code page 932.
static void item_text(HMENU menu, int pos, char* out, int size) {
  // Reads the text as UTF-16 and converts it explicitly, so the report's bytes do not depend on
  // the system's ANSI code page. The length of -1 makes the conversion include the terminator. If
  // it fails, for example because out is too small, the text is empty.
  wchar_t wide[256] = L"";
  GetMenuStringW(menu, (UINT)pos, wide, 256, MF_BYPOSITION);
  if (!WideCharToMultiByte(932, 0, wide, -1, out, size, nullptr, nullptr)) out[0] = 0;
}

// The work grid and the last run: cells below the block top, the lowest height, the run's state.
static void write_work_and_run(FILE* f) {
  const WorkModel& w = g_work;
  int cut = 0;
  float lowest = (float)w.top_z;
  if (w.heights && w.state != WORK_NONE) {
    for (uint32_t k = 0; k < w.cell_count; k++) {
      // Compares at float precision, like lowest. With a top of 0.7 the nearest float is about
      // 0.69999999, so a cell holding that float would count as cut against the double. With a top
      // of 50 and heights of 50, 48.5 and 50, cut is 1 and lowest is 48.5.
      if (w.heights[k] < (float)w.top_z) cut++;
      if (w.heights[k] < lowest) lowest = w.heights[k];
    }
  }
  fprintf(f, "work_state\t%d\nwork_cut_cells\t%d\nwork_lowest\t%g\n", w.state, cut, lowest);
  int painted = 0;
  double height_sum = 0.0;
  if (w.attrs && w.state != WORK_NONE)
    for (uint32_t k = 0; k < w.cell_count; k++) painted += (w.attrs[k] & CELL_PAINTED) != 0;
  if (w.heights && w.state != WORK_NONE)
    for (uint32_t k = 0; k < w.cell_count; k++) height_sum += w.heights[k];
  fprintf(f, "painted_cells\t%d\nheight_sum\t%.17g\n", painted, height_sum);
  // One number for the whole grid (heights, attributes, line numbers): two runs left the same
  // grid when their numbers agree.
  uint32_t hash = 2166136261u;
  // A bytewise 32-bit FNV-1a that continues from the current value of hash, which it captures by
  // reference. This lets the arrays below chain into one number, and lets the base grid reuse it
  // after hash is set back to the start value.
  auto mix = [&hash](const void* data, size_t size) {
    const uint8_t* p = (const uint8_t*)data;
    for (size_t i = 0; i < size; i++) hash = (hash ^ p[i]) * 16777619u;
  };
  if (w.heights && w.state != WORK_NONE) {
    // The order of the three arrays is part of the number, and an array that is absent adds
    // nothing. Without a work model the hash stays at its start value, 2166136261, instead of 0.
    mix(w.heights, (size_t)w.cell_count * sizeof *w.heights);
    if (w.attrs) mix(w.attrs, (size_t)w.cell_count * sizeof *w.attrs);
    if (w.line_numbers) mix(w.line_numbers, (size_t)w.cell_count * sizeof *w.line_numbers);
  }
  fprintf(f, "work_grid_hash\t%u\n", (unsigned)hash);
  // The same for the base model's grid.
  hash = 2166136261u;
  if (w.base_heights) mix(w.base_heights, (size_t)w.base_cell_count * sizeof *w.base_heights);
  fprintf(f, "base_grid_hash\t%u\n", (unsigned)hash);
  fprintf(f, "run_mode\t%d\nrun_resume\t%d\nrun_error\t%d\nrun_steps\t%d\n", g_run.mode, g_run.resume,
          g_run.error_code, g_run.steps);
  fprintf(f, "run_wait\t%d\nrun_wait_entry\t%d\n", g_run.wait_flag, g_run.wait_entry);
  fprintf(f, "run_entered_qpc\t%lld\nrun_stopped_qpc\t%lld\npause_drawn_qpc\t%lld\nmove_pitch\t%.9g\n",
          g_run_marks[PROBE_RUN_ENTERED], g_run_marks[PROBE_RUN_STOPPED], g_run_marks[PROBE_PAUSE_DRAWN],
          g_work.move_pitch);
  fprintf(f, "stop_key_up_qpc\t%lld\n", g_run_marks[PROBE_STOP_KEY_UP]);
  const ViewRenderStats& r = g_view_render_stats;
  fprintf(f, "render_quads\t%lld\nrender_calls\t%lld\nrender_points\t%lld\n", (long long)r.quads,
          (long long)r.calls, (long long)r.points);
}

// Walks the menu depth first, writing each popup's line before its items. The path joins the
// zero-based positions with dots: the third item of the first top-level popup is "0.2". Positions
// are used because separators and popups have no useful command id; a popup's id is written as 0.
static void write_menu(FILE* f, HMENU menu, const char* path) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; i++) {
    // text has two bytes for each of the 256 wide characters that item_text reads, the most that
    // code page 932 needs for a character.
    char here[64], text[512];
    snprintf(here, sizeof here, "%s%s%d", path, path[0] ? "." : "", i);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
    GetMenuItemInfoA(menu, (UINT)i, TRUE, &info);
    const char* kind = (info.fType & MFT_SEPARATOR) ? "separator" : info.hSubMenu ? "popup" : "item";
    item_text(menu, i, text, sizeof text);
    fprintf(f, "menu\t%s\t%s\t%u\t%d\t%d\t%s\n", here, kind, info.hSubMenu ? 0u : info.wID,
            (info.fState & MFS_GRAYED) ? 1 : 0, (info.fState & MFS_CHECKED) ? 1 : 0, text);
    if (info.hSubMenu) write_menu(f, info.hSubMenu, here);
  }
}

// The tool picture of the view: defined, its widest radius and the client rectangle of its
// projected rings (left top right bottom).
static void write_view_tool(FILE* f) {
  const ToolPicture& t = g_tool_picture;
  double widest = 0.0;
  int box[4] = {0, 0, 0, 0}, points = 0;
  for (int j = 0; t.defined && j < t.count; j++) {
    if (t.r[j] > widest) widest = t.r[j];
    for (int k = 0; k < TOOL_RING_POINTS; k++, points++) {
      int x = t.sx[j * TOOL_RING_POINTS + k], y = t.sy[j * TOOL_RING_POINTS + k];
      // The first point sets all four sides, since points is still 0 there. Starting from the
      // zeros in box would otherwise pull the rectangle to the client origin. A picture that is
      // not defined skips both loops and reports a radius of 0 and a box of zeros.
      if (!points || x < box[0]) box[0] = x;
      if (!points || y < box[1]) box[1] = y;
      if (!points || x > box[2]) box[2] = x;
      if (!points || y > box[3]) box[3] = y;
    }
  }
  fprintf(f, "view_tool\t%d %.6g\nview_tool_box\t%d %d %d %d\n", t.defined, widest, box[0], box[1], box[2], box[3]);
}

// The pitch-dependent radii of an activated tool: shank, blade, neck and shank reach, holder.
static void write_tool_radii(FILE* f, const char* key, const ActiveTool& a) {
  fprintf(f, "%s\t%.9g %.9g %.9g %.9g %.9g", key, a.shank_r, a.reach_blade_r, a.reach_neck_r, a.reach_shank_r,
          a.holder_max_r);
  for (int i = 0; i < HOLDER_STEPS; i++) fprintf(f, " %.9g", a.holder_r[i]);
  fputc('\n', f);
}

// The active tool's radii, and those of the same tool activated afresh for the grid's pitch
// (the active tool is put back as it was: the probe changes nothing).
static void write_tool_activation(FILE* f) {
  write_tool_radii(f, "active_tool_radii", g_active_tool);
  // def_activate_tool puts its result into g_active_tool, so the globals are copied first and put
  // back below whether it succeeds or not. Another global that activation comes to change must
  // join both the copies and the restoring lines, or asking for a report would alter the next cut.
  ActiveTool kept = g_active_tool;
  uint8_t pen_code = g_cut_pen_code;
  int tmp = g_tmp_tool_active;
  double margins[3] = {g_tool_clearance_margin, g_blade_reach_margin, g_neck_reach_margin};
  // The fresh line is missing from the report when the current tool cannot be activated. When both
  // lines are present, a difference between them shows that the active tool's radii belong to
  // another pitch or tool state.
  if (def_activate_tool(g_current_tool, 0, g_work.pitch) == DEF_DONE) write_tool_radii(f, "fresh_tool_radii", g_active_tool);
  g_active_tool = kept;
  g_cut_pen_code = pen_code;
  g_tmp_tool_active = tmp;
  g_tool_clearance_margin = margins[0], g_blade_reach_margin = margins[1], g_neck_reach_margin = margins[2];
}

// ---- texts against their controls ----

// The width a control leaves its text (0: a control whose text is not measured) and whether the
// text may wrap onto further lines.
static int text_room(HWND c, int width, int* wraps) {
  char cls[32] = "";
  GetClassNameA(c, cls, sizeof cls);
  LONG style = GetWindowLongA(c, GWL_STYLE);
  *wraps = 0;
  // Only static types that show text are measured; icons, bitmaps, frames and owner-drawn ones
  // give 0, and measure_control then skips them. The left, centred and right types break lines at
  // words, the other two stay on one line.
  if (lstrcmpiA(cls, "Static") == 0) {
    int type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
      return 0;
    *wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    return width;
  }
  if (lstrcmpiA(cls, "Button") != 0) return 0;
  *wraps = (style & BS_MULTILINE) != 0;
  // The room is what remains of the client width in pixels. For a width of 100, a push button
  // leaves 96 and a group box 84; a check box leaves 81 where the check mark metric is 15.
  // BS_PUSHLIKE draws a check box or radio button as a push button, so no box is subtracted.
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return width - 4;  // the button's edges
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      if (style & BS_PUSHLIKE) return width - 4;
      return width - (GetSystemMetrics(SM_CXMENUCHECK) + 4);  // the box and the gap after it
    case BS_GROUPBOX:
      return width - 16;  // the frame's corner before the text and after it
  }
  return 0;
}

// What the measures found: the dialogs measured, and the controls whose text the dialog's font
// draws wider (or, where it wraps, taller) than the control shows.
struct TextMeasures {
  char dialogs[1024];
  char overflows[4096];
};

// Cuts the text to fit and keeps out terminated. With a size of 8 and "abc" in out, appending
// "defghij" passes a limit of 5, which copies "defg" and the terminator. When out is full, further
// texts are dropped.
static void append(char* out, size_t size, const char* text) {
  size_t n = strlen(out);
  if (n + 1 < size) lstrcpynA(out + n, text, (int)(size - n));
}

// Returns TRUE on every path, because FALSE would end the enumeration and leave the remaining
// controls unmeasured.
static BOOL CALLBACK measure_control(HWND c, LPARAM arg) {
  TextMeasures* m = (TextMeasures*)arg;
  char text[256] = "";
  if (!IsWindowVisible(c) || GetWindowTextA(c, text, sizeof text) <= 0) return TRUE;
  RECT client;
  GetClientRect(c, &client);
  int wraps = 0, room = text_room(c, client.right, &wraps);
  if (room <= 0) return TRUE;
  char cls[32] = "";
  GetClassNameA(c, cls, sizeof cls);
  // An ampersand normally marks a shortcut letter and takes no width, but a static with
  // SS_NOPREFIX shows it. The measure has to treat it the same way or its width would be wrong.
  UINT prefix = lstrcmpiA(cls, "Static") == 0 && (GetWindowLongA(c, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  HDC dc = GetDC(c);
  // A fresh DC has the system font, so the control's own font is selected before measuring; the
  // old one goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(c, WM_GETFONT, 0, 0));
  RECT one = {0, 0, 0, 0};
  DrawTextA(dc, text, -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | prefix);
  int fits = one.right <= room;
  // A text too wide for one line still fits if it may wrap and the wrapped lines stay within the
  // height. The width is tested again because DT_WORDBREAK does not split a single long word;
  // DT_CALCRECT widens the rectangle instead.
  if (!fits && wraps) {
    RECT lines = {0, 0, room, 0};
    DrawTextA(dc, text, -1, &lines, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
    fits = lines.right <= room && lines.bottom <= client.bottom;
  }
  SelectObject(dc, old);
  ReleaseDC(c, dc);
  if (fits) return TRUE;
  char title[128] = "", line[512];
  GetWindowTextA(GetParent(c), title, sizeof title);
  // An entry reads as the parent's title, the control id, the text in quotes, then the one-line
  // width and the room, such as 120 > 96. The width is that of the unwrapped text even when the
  // wrapped lines were what did not fit.
  snprintf(line, sizeof line, "%s%s: %d \"%s\" %ld > %d", m->overflows[0] ? " | " : "", title, GetDlgCtrlID(c), text,
           (long)one.right, room);
  append(m->overflows, sizeof m->overflows, line);
  return TRUE;
}

static BOOL CALLBACK measure_dialog(HWND w, LPARAM arg) {
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  // "#32770" is the window class that Windows gives to dialogs. Hidden dialogs are passed over, so
  // the bench has to open a dialog before asking for its measures.
  if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(w)) {
    TextMeasures* m = (TextMeasures*)arg;
    char title[130] = "|";
    GetWindowTextA(w, title + 1, sizeof title - 1);
    append(m->dialogs, sizeof m->dialogs, title);
    EnumChildWindows(w, measure_control, arg);
  }
  return TRUE;
}

// The shown dialogs' texts against their controls: "dialogs_measured" (titles, each after "|")
// and "text_overflows" (empty when every text fits).
static void write_text_measures(FILE* f) {
  static TextMeasures m;
  // The struct is static to keep 5 KB off the stack, so it still holds the previous report's
  // texts. Both strings must be emptied here because append adds to what is there.
  m.dialogs[0] = m.overflows[0] = 0;
  EnumThreadWindows(GetCurrentThreadId(), measure_dialog, (LPARAM)&m);
  fprintf(f, "dialogs_measured\t%s\ntext_overflows\t%s\n", m.dialogs, m.overflows);
}

// Runs inside the message handler on the window's thread, so the state does not change through
// other window messages handled there while the lines are written. "seq" repeats the number that
// the bench sent, which ties the file to its request, and "end" comes last, which tells a reader
// that the file is complete. If the file cannot be opened, nothing is written.
static void write_probe(HWND wnd, WPARAM sequence) {
  FILE* f = fopen(g_probe_path, "w");
  if (!f) return;
  fprintf(f, "seq\t%u\n", (unsigned)sequence);
  wchar_t wide[1024] = L"";
  char caption[2048] = "";
  GetWindowTextW(wnd, wide, 1024);
  WideCharToMultiByte(932, 0, wide, -1, caption, sizeof caption, nullptr, nullptr);
  fprintf(f, "caption\t%s\n", caption);
  fprintf(f, "english\t%d\n", g_english_ui);
  write_menu(f, GetMenu(wnd), "");
  for (int i = 0; i < ui_command_count; i++) {
    const UiCommand& c = ui_command_table[i];
    fprintf(f, "command\t%d\t%d\t%d\t%s\n", c.id, c.arm ? 1 : 0, c.flags, c.disabled ? c.disabled : "");
  }
  fprintf(f, "commands\t%d\n", g_ui_command_log_count);
  fprintf(f, "refused\t%d\n", g_ui_command_refused);
  // The command log is a ring like the sound log: only the last UI_COMMAND_LOG_SIZE commands are
  // still there, while "commands" counts all of them.
  int first = g_ui_command_log_count > UI_COMMAND_LOG_SIZE ? g_ui_command_log_count - UI_COMMAND_LOG_SIZE : 0;
  for (int i = first; i < g_ui_command_log_count; i++) fprintf(f, "ran\t%d\n", g_ui_command_log[i % UI_COMMAND_LOG_SIZE]);
  fprintf(f, "azimuth\t%g\nelevation\t%g\nperspective\t%d\n", g_view.azimuth, g_view.elevation, g_view.perspective);
  fprintf(f, "scale\t%.17g\nview_width\t%d\nview_height\t%d\n", g_view.scale, g_view_rect.width, g_view_rect.height);
  fprintf(f, "mouse_tool\t%d\nctrl_held\t%d\ntool_display\t%d\n", g_mouse_tool, g_ctrl_held, g_settings.tool_display);
  fprintf(f, "rapid\t%d\narbor\t%d\nblade\t%d\ntip\t%d\nany_pause\t%d\n", g_checks.rapid_mode, g_checks.arbor_mode,
          g_checks.length_mode, g_checks.tip_width_mode, g_checks.any_pause);
  fprintf(f, "stop_mode\t%d\nsave_level\t%d\nkeep_backup\t%d\nkeep_line_numbers\t%d\n", g_controller.stop_mode,
          g_work.save_level, g_work.keep_backup, g_work.keep_line_numbers);
  fprintf(f, "color_mode\t%d\nmesh\t%d\ndecimation\t%d\nsound\t%d\n", g_settings.color_mode, g_view.mesh,
          g_view.decimation, g_settings.sound);
  write_sounds(f);
  fprintf(f, "paints\t%d\nsettled_paints\t%d\nresize_pending\t%d\n", g_paint_count, g_settled_paint_count,
          g_resize_redraw_pending);
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  fprintf(f, "paint_end_qpc\t%lld\npaint_qpc_ticks\t%lld\nnow_qpc\t%lld\nqpc_frequency\t%lld\n", g_paint_end,
          g_paint_ticks, now.QuadPart, frequency.QuadPart);
  // The indexes 1 to 7 are the TimerId values; a new timer needs this bound and the size of
  // g_timer_handles raised together.
  for (int id = 1; id <= 7; id++) fprintf(f, "timer%d\t%d\n", id, g_timer_handles[id] ? 1 : 0);
  fprintf(f, "work_exists\t%d\nwork_path\t%s\nwork_title\t%s\nbase_model_path\t%s\nmodel_save_path\t%s\n",
          ui_work_exists(), g_work_path, g_work_title, g_base_model_file, g_model_save_path);
  fprintf(f, "work_read_path\t%s\n", g_work_read_path);
  // Zeroed so that panel_font_made reads 0 when there is no panel font. Otherwise it is the height
  // stored in the font object, to be compared with the height written before it.
  LOGFONTA panel_font = {};
  if (g_panel_font) GetObjectA(g_panel_font, sizeof panel_font, &panel_font);
  fprintf(f, "panel_font_height\t%d\npanel_font_made\t%ld\n", g_panel_font_height, (long)panel_font.lfHeight);
  fprintf(f, "nx\t%d\nny\t%d\npitch\t%.9g\norigin_x\t%.9g\norigin_y\t%.9g\nbottom_z\t%.9g\ntop_z\t%.9g\n",
          g_work.nx, g_work.ny, g_work.pitch, g_work.origin_x, g_work.origin_y, g_work.bottom_z, g_work.top_z);
  fprintf(f, "max_x\t%.9g\nmax_y\t%.9g\nnc_path\t%s\nnc_selected\t%d\n", g_work.max_x, g_work.max_y, g_nc_path,
          g_nc_selected);
  fprintf(f, "ttl\t%s\nctl\t%s\nmtl\t%s\n", g_def_files[DEF_FILE_TTL].path, g_def_files[DEF_FILE_CTL].path,
          g_def_files[DEF_FILE_MTL].path);
  fprintf(f, "def_states\t%d %d %d %d\nd1\t%g\nh1\t%g\n", g_def_files[0].load_state, g_def_files[1].load_state,
          g_def_files[2].load_state, g_def_files[3].load_state, (double)g_controller.d_offsets[1],
          (double)g_controller.h_offsets[1]);
  fprintf(f, "shown_tool\t%d\ncurrent_tool\t%d\ntool_request\t%d\ntool_window\t%d\npicture_mode\t%d\n", g_shown_tool,
          g_current_tool, g_nc_modal.tool_request, g_tool_dialog ? 1 : 0, g_tool_picture_mode);
  fprintf(f, "tool_paint_ms\t%.3f\n", g_tool_paint_ms);
  fprintf(f, "active_tool\t%d %d %.6g\n", g_active_tool.number, g_active_tool.tool.kind,
          (double)g_active_tool.tool.diameter);
  write_view_tool(f);
  write_tool_activation(f);
  write_text_measures(f);
  char current_dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current_dir, current_dir);
  fprintf(f, "current_dir\t%s\n", current_dir);
  // work_state, run_error and run_steps are written again by write_work_and_run, so a reader that
  // collects the lines by key meets them twice.
  fprintf(f, "run_busy\t%d\nrun_paused\t%d\nwork_state\t%d\n", ui_run_busy(), ui_run_paused(), g_work.state);
  fprintf(f, "run_error\t%d\nrun_steps\t%d\nrun_frames\t%d\n", g_run.error_code, g_run.steps, g_run.frames);
  fprintf(f, "back_checksum\t%llu\nstop_back_checksum\t%llu\nend_back_checksum\t%llu\n", back_buffer_checksum(),
          g_kept_back[0], g_kept_back[1]);
  fprintf(f, "run_sync_barriers\t%d\nrun_sync_result\t%d\n", g_run.sync_barriers, g_run.sync_result);
  // GetFocus sees the focus of the calling thread only: it gives null, and the line reads 0, while
  // a window of another thread has the keyboard.
  HWND focus = GetFocus();
  fprintf(f, "focus\t%d\n", focus == wnd ? 1 : 0);
  write_mouse_state(f);
  write_work_and_run(f);
  ui_probe_work_edits(f);
  ui_probe_write_options(f, wnd);
  fprintf(f, "end\n");
  fclose(f);
}

static int g_drop_ctrl;

// Reading clears the flag, so one simulated Ctrl key applies to a single drop and a later real
// drop is not affected by it.
int ui_probe_take_drop_ctrl(void) {
  int held = g_drop_ctrl;
  g_drop_ctrl = 0;
  return held;
}

// Builds the HDROP as the shell does: a DROPFILES header followed by the ANSI list.
static void post_drop(HWND wnd, const COPYDATASTRUCT* data) {
  // The data is one flag byte followed by the file list, so fewer than 3 bytes cannot hold a name
  // and its terminator. A first byte of 1 means that Ctrl is held.
  if (data->cbData < 3) return;
  const char* bytes = (const char*)data->lpData;
  size_t list = data->cbData - 1;
  // The two extra bytes stay zero through GMEM_ZEROINIT and supply the double terminator that ends
  // an HDROP list, even if the sender left it out. For 10 bytes of data, list is 9 and 11 bytes
  // follow the header.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list + 2);
  if (!mem) return;
  DROPFILES* d = (DROPFILES*)GlobalLock(mem);
  d->pFiles = sizeof(DROPFILES);
  d->fWide = FALSE;
  memcpy((char*)d + sizeof(DROPFILES), bytes + 1, list);
  GlobalUnlock(mem);
  // Set before the message is posted so that the flag is ready when WM_DROPFILES is handled. The
  // memory goes with the message and is not freed here, since its receiver still has to read it.
  g_drop_ctrl = bytes[0] == 1;
  PostMessageA(wnd, WM_DROPFILES, (WPARAM)mem, 0);
}

static int print_to_png(HWND wnd, const char* path) {
  const ViewRect* v = &g_view_rect;
  if (v->width <= 0 || v->height <= 0) return 0;
  HDC screen = GetDC(wnd);
  HDC page = CreateCompatibleDC(screen);
  // Made compatible with the window's DC, not with page: a new memory DC holds a 1 by 1 monochrome
  // bitmap, and a bitmap compatible with it would be monochrome too.
  HBITMAP sheet = page ? CreateCompatibleBitmap(screen, v->width, v->height) : nullptr;
  ReleaseDC(wnd, screen);
  int ok = 0;
  if (sheet) {
    HGDIOBJ old = SelectObject(page, sheet);
    RECT r = {0, 0, v->width, v->height};
    // A new bitmap's contents are undefined, so the sheet is painted white like paper before the
    // page is printed on it.
    FillRect(page, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ok = ui_print_view_page(wnd, page) && view_capture_png(path, page, 0, 0, v->width, v->height);
    // The bitmap has to be out of the DC before DeleteObject, which fails on one that is still
    // selected.
    SelectObject(page, old);
    DeleteObject(sheet);
  }
  if (page) DeleteDC(page);
  return ok;
}

// Returns 1 when the message belonged to the bench, with the answer in *result, and 0 with *result
// untouched for everything else. Other WM_COPYDATA messages also give 0, so that they can be
// handled elsewhere.
int ui_probe_message(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (g_probe_message && msg == WM_COPYDATA) {
    const COPYDATASTRUCT* data = (const COPYDATASTRUCT*)lparam;
    // The exact size is required because the copy below reads a whole DWORD. The value is copied
    // at once, as the data of WM_COPYDATA is valid only while the message is being handled.
    if (data && data->dwData == PROBE_CLOCK_DATA && data->cbData == sizeof(DWORD)) {
      memcpy(&g_bench_clock, data->lpData, sizeof(DWORD));
      *result = 1;
      return 1;
    }
    // The last byte must be 0 so that the data can be used as a C string, and more than one byte
    // is needed for a path that is not empty. Data that fails this test falls through and is
    // reported as not handled.
    if (data && data->dwData == PROBE_PRINT_DATA && data->cbData > 1 &&
        ((const char*)data->lpData)[data->cbData - 1] == 0) {
      *result = print_to_png(wnd, (const char*)data->lpData);
      return 1;
    }
    if (!data || data->dwData != PROBE_DROP_DATA) return 0;
    post_drop(wnd, data);
    *result = 1;
    return 1;
  }
  if (!g_probe_message || msg != g_probe_message) return 0;
  write_probe(wnd, wparam);
  *result = 1;
  return 1;
}
