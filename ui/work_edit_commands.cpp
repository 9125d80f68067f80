// work_edit_commands.cpp - the work edit commands of the main window (see work_edit_commands.h).
//
// The model operations are the work model's; these arms decide when they run, with what, and
// what is redrawn around them. Every edit that changes the grid takes the backup copy first, so
// that an undo gives the model before the edit (strip pen takes none, as before).
#include "ui/work_edit_commands.h"

#include <commdlg.h>
#include <stdio.h>
#include <string.h>

#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/color_table.h"
#include "shell/command_line.h"
#include "shell/definition_commands.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/model_commands.h"
#include "shell/progress.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/keys.h"
#include "ui/menu_state.h"
#include "ui/work_block.h"
#include "ui/work_dialogs.h"
#include "ui/work_files.h"
#include "view/base_difference_gui.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/view.h"
#include "work/backup.h"
#include "work/base_model.h"
#include "work/comparison.h"
#include "work/crop.h"
#include "work/edit_result.h"
#include "work/offset.h"
#include "work/transform.h"
#include "work/axis_swing.h"
#include "work/work_model.h"

char g_merge_model_path[UI_PATH_SIZE];

static char s_image_dir[UI_PATH_SIZE];
static char s_merge_dir[UI_PATH_SIZE];

static int ui_batch(void) { return g_batch_mode != 0; }

static int ui_escape_held(void) { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

static void ui_wait_cursor(void) {
  if (!ui_batch()) view_set_cursor(VIEW_CURSOR_WAIT);
}

static void ui_arrow_cursor(void) {
  if (!ui_batch()) view_restore_cursor();
}

// The full redraw of the edits: re-render, re-project, repaint the whole window now, the info
// panel with the model's new size, pitch and extents included (not in batch mode).
static void ui_edit_redraw(HWND wnd) {
  if (ui_batch()) return;
  ui_full_redraw(wnd);
}

// An edit's failure (WorkEditResult) as a message; 0 when it succeeded.
// A failed edit is told in a box; in batch mode, where nobody answers one, in the log, and the
// command counts as not carried out: the batch saves nothing and ends with a failure.
static int ui_edit_failed(HWND wnd, int rc, const char* caption) {
  if (rc == WORK_EDIT_OK) return 0;
  app_message_box(wnd, work_edit_result_text(rc), caption, APP_BOX_OK);  // logged in batch mode
  if (g_batch_mode) ui_note_command_failed();
  return 1;
}

void ui_forget_base_model(void) {
  g_base_model_file[0] = 0;
  work_free_base_grid();
  if (g_main_menu) EnableMenuItem(g_main_menu, CMD_DIFFERENCE_PAINT, MF_BYCOMMAND | MF_GRAYED);
}

static int ui_load_base(HWND wnd) {
  if (!work_load_base_model(wnd, g_base_model_file, 0, nullptr)) return 0;
  if (g_main_menu) EnableMenuItem(g_main_menu, CMD_DIFFERENCE_PAINT, MF_BYCOMMAND | MF_ENABLED);
  return 1;
}

// The tool for a new pitch, the display decimation, and a full redraw.
static void ui_grid_refreshed(HWND wnd) {
  (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  view_update_decimation(1);
  ui_edit_redraw(wnd);
}

// ---- image save ----

void ui_cmd_save_image(HWND wnd, int id, LPARAM lparam) {
  if (!s_image_dir[0]) lstrcpynA(s_image_dir, g_paths.dmf_dir, sizeof s_image_dir);
  // The image is the picture the window shows at full detail, with the tool and the triad.
  HBITMAP saved;
  int drawn = ui_begin_kept_picture(wnd, &saved);
  if (!ui_save_file_dialog(wnd, SAVE_IMAGE, s_image_dir, g_work_title)) {
    ui_end_kept_picture(wnd, drawn, saved);
    return;
  }
  ui_wait_cursor();
  int ok = view_capture_view_png(g_work_title);
  ui_arrow_cursor();
  ui_end_kept_picture(wnd, drawn, saved);
  if (!ok) app_message_box(wnd, g_work_title, "Cannot save the image", APP_BOX_ERROR);
}

// ---- base model and differences ----

// The name comes from the open dialog, or handed over in lparam (a dropped file). A load that is
// refused keeps the base model as it was, its name included.
void ui_cmd_choose_base_model(HWND wnd, int id, LPARAM lparam) {
  char path[UI_PATH_SIZE];
  lstrcpynA(path, g_base_model_file, sizeof path);
  g_load_mode.base_model = 1;
  int chosen = g_file_handed_over && lparam;
  if (chosen) {
    lstrcpynA(path, (const char*)lparam, sizeof path);
  } else {
    char dir[UI_PATH_SIZE];
    ui_strip_file_name(path, dir);
    chosen = ui_open_file_dialog(wnd, OPEN_BASE_MODEL, dir, path);
  }
  g_file_handed_over = 0;
  g_load_mode.base_model = 0;
  if (!chosen) return;
  char before[UI_PATH_SIZE];
  lstrcpynA(before, g_base_model_file, sizeof before);
  lstrcpynA(g_base_model_file, path, sizeof g_base_model_file);
  ui_wait_cursor();
  int ok = !g_base_model_file[0] || ui_load_base(wnd);
  ui_arrow_cursor();
  if (!ok) {
    lstrcpynA(g_base_model_file, before, sizeof g_base_model_file);
    return;
  }
  g_base_model_fixed = 0;
  if (g_difference_display) ui_view_redraw(wnd, 0);
}

void ui_cmd_difference_paint(HWND wnd, int id, LPARAM lparam) {
  int pending = ui_batch() && g_difference_op;
  if (!pending && !ui_difference_paint_dialog(wnd)) return;
  if (!g_work.base_heights && g_base_model_file[0] && !ui_load_base(wnd)) {
    // The loader has told why; unattended, the batch must not save the model as if compared.
    if (g_batch_mode) ui_note_command_failed();
    return;
  }
  if (!g_work.base_heights) return;
  ui_wait_cursor();
  work_save_backup();
  int progress = g_settings.progress_bar && g_difference.along_normal;
  if (progress) app_open_progress(wnd, PROGRESS_COUNT, g_work.cell_count, nullptr, "差分計算中", "Checking of Difference");
  int32_t* mask = (int32_t*)work_alloc_scratch(4 * (uint64_t)g_work.cell_count);
  int rc = mask ? work_mark_base_differences(mask) : WORK_EDIT_NO_MEMORY;
  if (progress) app_close_progress();
  if (rc == WORK_EDIT_OK && g_difference.spread > 0.0)
    rc = work_paint_near_mask(g_difference.use_pen ? g_difference.pen : PAINT_PEN, g_difference.spread, mask);
  work_free_scratch(mask);
  ui_arrow_cursor();
  ui_edit_failed(wnd, rc, "Penki of Difference");
  ui_edit_redraw(wnd);
}

static int ui_difference_sign(int kind) { return kind == DIFFERENCE_PLUS ? 1 : kind == DIFFERENCE_MINUS ? -1 : 0; }

static void ui_report_difference(HWND wnd) {
  static const char* const k_texts[4][2] = {{"File is not found.", "ファイルが存在しません"},
                                            {"Positions differ.", "位置が異なります"},
                                            {"Sizes differ.", "サイズが異なります"},
                                            {"Work Pitches differ.", "精度が異なります"}};
  int r = g_difference_result;
  if (r < 1 || r > 4) return;
  app_message_box(wnd, k_texts[r - 1][g_english_ui ? 0 : 1], g_base_model_file, APP_BOX_OK);
}

void ui_difference_key(HWND wnd, int kind) {
  g_difference_result = 0;
  if (!g_base_model_file[0]) return;
  if (!g_work.base_heights && !ui_load_base(wnd)) return;
  if (g_settings.difference.always) {
    g_difference_display = g_difference_display == kind ? 0 : kind;
    ui_view_redraw(wnd, 1);  // the paint draws the lines (ui_paint_base_difference)
    return;
  }
  HDC dc = GetDC(wnd);
  ui_wait_cursor();
  g_difference_result = work_draw_base_difference(dc, ui_difference_sign(kind));
  ui_arrow_cursor();
  ReleaseDC(wnd, dc);
  g_difference_display = kind;
  ui_report_difference(wnd);
}

void ui_paint_base_difference(void* back_dc) {
  if (!g_settings.difference.always || g_difference_display <= 0 || !ui_work_exists()) return;
  g_difference_result = work_draw_base_difference(back_dc, ui_difference_sign(g_difference_display));
  if (g_difference_result > 0) g_difference_display = 0;
}

void ui_cmd_removed_volume(HWND wnd, int id, LPARAM lparam) {
  work_removed_volume();
  ui_removed_volume_dialog(wnd);
}

// ---- colours ----

void ui_cmd_emphasize_colors(HWND wnd, int id, LPARAM lparam) {
  // A pen code in lParam replaces the dialog (the batch driver's form).
  int pen = (int)lparam;
  if (pen <= 0) {
    if (!ui_emphasis_dialog(wnd)) return;
    pen = g_emphasis_pen;
  }
  ui_wait_cursor();
  work_save_backup();
  int rc = work_paint_near_marked(pen, g_emphasis_width);
  ui_arrow_cursor();
  ui_edit_failed(wnd, rc, "Emphasis Pen or Penki Color");
  ui_edit_redraw(wnd);
}

// The pen field is bits 1-3 and 6 (CELL_PEN_MASK): stripping clears all of it (CELL_PEN_CLEAR,
// AND 0xB1) and compares the whole pen code. A mask of 0xF1 and a code from bits 1-3 alone
// would leave bit 6 behind as a stray pen bit, and stripping pen 1 would hit every cell of
// pen 9 as well (pen 9 is code 33: bits 1-3 read 1) and turn it into a cell of no known pen.
void ui_strip_pen(int pen) {
  WorkModel* w = &g_work;
  if (!w->attrs) return;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    CellAttr a = w->attrs[i];
    if (pen == 8 || ((a & CELL_PEN_MASK) >> 1) == pen) w->attrs[i] = (CellAttr)(a & CELL_PEN_CLEAR);
  }
}

void ui_cmd_strip_pen_color(HWND wnd, int id, LPARAM lparam) {
  int pen = (int)lparam;
  if (pen <= 0) {
    if (!ui_strip_pen_dialog(wnd)) return;
    pen = g_strip_pen;
  }
  if (pen < 1 || pen > 8) return;
  ui_wait_cursor();
  ui_strip_pen(pen);
  ui_arrow_cursor();
  ui_edit_redraw(wnd);
}

// ---- the whole-work edits' sounds ----
// While the view is redrawn after an edit, its work sound plays: once and waited for on a
// uniform work, looped on a modified one (whose redraw takes longer); then every sound stops
// and, after a short pause, the edit's end sound plays. Only with [Define] SOUND on.
enum { EDIT_END_SOUND_PAUSE_MS = 200 };

static void ui_play_edit_sound(int id) {
  if (g_settings.sound) app_play_sound(id, g_work.state == WORK_UNIFORM ? SOUND_WAIT : SOUND_LOOP);
}

static void ui_play_edit_end_sound(int id) {
  if (!g_settings.sound) return;
  app_play_sound(SOUND_NONE, SOUND_STOP);
  Sleep(EDIT_END_SOUND_PAUSE_MS);
  app_play_sound(id, SOUND_ONCE);
}

static void ui_paint_every_cell(HWND wnd, int paint) {
  WorkModel* w = &g_work;
  ui_wait_cursor();
  for (uint32_t i = 0; i < w->cell_count; i++)
    w->attrs[i] = paint ? (CellAttr)(w->attrs[i] | CELL_PAINTED) : (CellAttr)(w->attrs[i] & ~CELL_PAINTED);
  if (paint) w->paint_state = PAINT_ALL;
  ui_arrow_cursor();
  if (ui_batch()) return;
  // Strip: the spatula is set on first; paint all: the brush.
  if (!paint && g_settings.sound) app_play_sound(SOUND_HERA1, SOUND_WAIT);
  ui_play_edit_sound(paint ? SOUND_HAKE : SOUND_HERA2);
  ui_edit_redraw(wnd);
  ui_play_edit_end_sound(paint ? SOUND_KANOKU : SOUND_HERAOKU);
}

void ui_cmd_strip_paint(HWND wnd, int id, LPARAM lparam) { ui_paint_every_cell(wnd, 0); }

void ui_cmd_paint_all(HWND wnd, int id, LPARAM lparam) { ui_paint_every_cell(wnd, 1); }

// ---- grid edits ----

void ui_cmd_thin_work(HWND wnd, int id, LPARAM lparam) {
  if (!ui_thin_dialog(wnd)) return;
  ui_wait_cursor();
  int rc = work_thin_grid();
  ui_arrow_cursor();
  if (ui_edit_failed(wnd, rc, "Thin")) return;
  ui_grid_refreshed(wnd);
}

void ui_cmd_xyz_cut(HWND wnd, int id, LPARAM lparam) {
  if (!ui_xyz_cut_dialog(wnd)) return;
  const XyzCutSettings* c = &g_xyz_cut;
  const WorkModel* w = &g_work;
  int crop = c->crop_min[0] > w->origin_x || c->crop_min[1] > w->origin_y || c->crop_max[0] < w->max_x ||
             c->crop_max[1] < w->max_y;
  // A band that cuts nothing leaves the model, its marks and its backup copy as they are (the
  // fields left as shown hold the exact top and bottom).
  if (!crop && !work_z_band_changes()) return;
  ui_wait_cursor();
  int rc = crop ? work_crop_xy(c->crop_min[0], c->crop_min[1], c->crop_max[0], c->crop_max[1]) : work_cut_z();
  ui_arrow_cursor();
  if (ui_edit_failed(wnd, rc, "XYZ-Cut")) return;
  if (crop) view_update_decimation(1);
  if (g_settings.sound) app_play_sound(SOUND_GRINDER2, SOUND_WAIT);
  ui_edit_redraw(wnd);
  ui_play_edit_end_sound(SOUND_GRINDOFF);
}

int ui_apply_offset_code(int code) {
  static const struct {
    int code, direction, painted, blur;
  } k_codes[] = {{1, OFFSET_NORMAL, 0, 0},      {2, OFFSET_NORMAL, 1, 0},      {3, OFFSET_NORMAL, 1, 1},
                 {11, OFFSET_Z_AXIS, 0, 0},     {12, OFFSET_Z_AXIS, 1, 0},     {21, OFFSET_HORIZONTAL, 0, 0},
                 {22, OFFSET_HORIZONTAL, 1, 0}, {23, OFFSET_HORIZONTAL, 1, 1}};
  for (const auto& c : k_codes) {
    if (c.code != code) continue;
    g_offset.direction = c.direction;
    g_offset.painted_only = c.painted;
    g_offset.blend_boundary = c.blur;
    return 1;
  }
  return 0;
}

void ui_cmd_offset_work(HWND wnd, int id, LPARAM lparam) {
  if (lparam > 0) ui_apply_offset_code((int)lparam);
  else if (!ui_offset_work_dialog(wnd)) return;
  WorkModel* w = &g_work;
  const OffsetSettings* o = &g_offset;
  if (o->amount == 0.0f) return;
  if (o->direction == OFFSET_HORIZONTAL && w->state != WORK_MODIFIED) return;
  g_work_offset_link.escape_held = ui_escape_held;
  ui_wait_cursor();
  work_save_backup();
  int rc;
  if (w->state == WORK_MODIFIED && o->direction != OFFSET_Z_AXIS) {
    int progress = g_settings.progress_bar;
    if (progress) app_open_progress(wnd, PROGRESS_COUNT, w->cell_count, nullptr, "オフセット中", "Offset");
    if (o->painted_only) rc = o->blend_boundary ? work_offset_painted_down() : work_offset_painted_up();
    else rc = work_offset_all(o->amount);
    if (progress) app_close_progress();
  } else {
    rc = o->painted_only ? work_shift_z_painted() : work_shift_z();
  }
  ui_arrow_cursor();
  if (ui_edit_failed(wnd, rc, "Offset")) return;
  view_center_on_work();
  // Material put on welds, material taken off grinds.
  int added = o->amount > 0.0f;
  ui_play_edit_sound(added ? SOUND_WELDING : SOUND_GRINDER2);
  ui_edit_redraw(wnd);
  ui_play_edit_end_sound(added ? SOUND_WELDOKU : SOUND_GRINDOFF);
}

void ui_cmd_move_work(HWND wnd, int id, LPARAM lparam) {
  if (lparam > 0) {
    g_move.by_shift = lparam == 1;
  } else if (!ui_move_work_dialog(wnd)) {
    return;
  }
  ui_wait_cursor();
  ui_forget_base_model();
  // The move takes the backup copy of the model before it, as every edit does: an undo brings
  // the model back from a mistyped move.
  int rc = work_move();
  ui_arrow_cursor();
  if (ui_edit_failed(wnd, rc, "Move") || lparam > 0) return;
  ui_edit_redraw(wnd);
}

void ui_cmd_rotate_mirror(HWND wnd, int id, LPARAM lparam) {
  if (lparam > 0) g_rotate_choice = (int)lparam;
  else if (!ui_rotate_mirror_dialog(wnd)) return;
  ui_wait_cursor();
  ui_forget_base_model();
  int rc = work_rotate_mirror();
  ui_arrow_cursor();
  if (rc == WORK_EDIT_NO_MEMORY) {
    // The model and its size are as they were.
    app_message_box(wnd, "Memory over! Try again!", "Work Size", APP_BOX_OK);
    return;
  }
  if (ui_edit_failed(wnd, rc, "Rotation and Mirror") || lparam > 0) return;
  if (g_rotate_choice == TURN_CCW_90 || g_rotate_choice == TURN_CW_90) {
    g_difference_display = 0;
    view_update_rotation();
    view_fit_work();
  }
  view_center_on_work();
  ui_edit_redraw(wnd);
}

void ui_cmd_merge_work(HWND wnd, int id, LPARAM lparam) {
  g_load_mode.merge = 1;
  int mode = (int)lparam;
  if (!mode) {
    if (!s_merge_dir[0]) lstrcpynA(s_merge_dir, g_paths.dmf_dir, sizeof s_merge_dir);
    if (!ui_open_file_dialog(wnd, OPEN_WORK_MODEL, s_merge_dir, g_merge_model_path) || !ui_merge_dialog(wnd)) {
      g_load_mode.merge = 0;
      return;
    }
    mode = g_merge_mode;
  }
  // The batch's model to merge is the command line's (-XA), found as the model is; without one
  // the lParam merges the model chosen last.
  if (lparam && g_merge_model_file[0])
    app_resolve_data_file(g_paths.dmf_dir, g_merge_model_file, g_merge_model_path);
  float* grid = nullptr;
  if (g_merge_model_path[0] && work_load_base_model(wnd, g_merge_model_path, 1, &grid)) {
    work_save_backup();
    g_work.merge_heights = grid;
    work_merge_model(mode);
    g_work.merge_heights = nullptr;
    work_free_scratch(grid);
    if (!lparam) ui_edit_redraw(wnd);
  } else if (lparam) {
    // Unmerged, the model saved would pass for the merge's result.
    char text[UI_PATH_SIZE + 64];
    snprintf(text, sizeof text, "%s - %s", g_merge_model_path,
             g_english_ui ? "The model to merge could not be read." : "マージするモデルを読み込めませんでした");
    app_show_message(text, "Merge Model");
    ui_note_command_failed();
  }
  g_load_mode.merge = 0;
}

// ---- print ----

void ui_print_fit(int w, int h, double sx, double sy, int page_w, int page_h, int* out_w, int* out_h) {
  double fit = 1.0;
  if (w * sx > page_w) fit = page_w / (w * sx);
  if (h * sy * fit > page_h) fit = page_h / (h * sy);
  *out_w = (int)(w * sx * fit);
  *out_h = (int)(h * sy * fit);
}

// The view's back buffer as a device-independent bitmap, and the size it is printed at.
struct PrintImage {
  BITMAPINFO info;
  HBITMAP dib;
  void* bits;
  int w, h, out_w, out_h;
};

static int ui_take_print_image(HDC page, PrintImage* p) {
  HDC back = (HDC)view_back_dc();
  memset(p, 0, sizeof *p);
  p->w = g_view_rect.width;
  p->h = g_view_rect.height;
  if (!back || p->w <= 0 || p->h <= 0) return 0;
  // The view at the printer's resolution (its physical size on the screen), made smaller where
  // the printable area is smaller, with its aspect kept.
  double sx = (double)GetDeviceCaps(page, LOGPIXELSX) / GetDeviceCaps(back, LOGPIXELSX);
  double sy = (double)GetDeviceCaps(page, LOGPIXELSY) / GetDeviceCaps(back, LOGPIXELSY);
  ui_print_fit(p->w, p->h, sx, sy, GetDeviceCaps(page, HORZRES), GetDeviceCaps(page, VERTRES), &p->out_w, &p->out_h);
  BITMAPINFOHEADER* bh = &p->info.bmiHeader;
  bh->biSize = sizeof *bh;
  bh->biWidth = p->w;
  bh->biHeight = -p->h;
  bh->biPlanes = 1;
  bh->biBitCount = 32;
  bh->biCompression = BI_RGB;
  p->dib = CreateDIBSection(back, &p->info, DIB_RGB_COLORS, &p->bits, nullptr, 0);
  if (!p->dib) return 0;
  HDC mem = CreateCompatibleDC(back);
  if (!mem) return 0;
  HGDIOBJ old = SelectObject(mem, p->dib);
  int ok = BitBlt(mem, 0, 0, p->w, p->h, back, g_view_area_origin.x, g_view_area_origin.y, SRCCOPY) != 0;
  GdiFlush();
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

static void ui_release_print_image(PrintImage* p) {
  if (p->dib) DeleteObject(p->dib);
  p->dib = nullptr;
}

static int ui_draw_print_image(HDC page, const PrintImage* p) {
  SetStretchBltMode(page, COLORONCOLOR);
  return StretchDIBits(page, 0, 0, p->out_w, p->out_h, 0, 0, p->w, p->h, p->bits, &p->info, DIB_RGB_COLORS,
                       SRCCOPY) != 0;
}

int ui_print_page_image(HDC page) {
  PrintImage p;
  int ok = ui_take_print_image(page, &p) && ui_draw_print_image(page, &p);
  ui_release_print_image(&p);
  return ok;
}

int ui_print_pages(HDC page, int copies) {
  PrintImage p;
  int ok = copies >= 1 && ui_take_print_image(page, &p);
  for (int c = 0; c < copies && ok; c++) {
    ok = StartPage(page) > 0 && ui_draw_print_image(page, &p);
    if (EndPage(page) <= 0) ok = 0;
  }
  ui_release_print_image(&p);
  return ok;
}

int ui_print_view_page(HWND wnd, HDC page) {
  HBITMAP saved;
  int drawn = ui_begin_kept_picture(wnd, &saved);
  int ok = ui_print_page_image(page);
  ui_end_kept_picture(wnd, drawn, saved);
  return ok;
}

void ui_cmd_print_view(HWND wnd, int id, LPARAM lparam) {
  static PRINTDLGA s_print;  // kept for the whole run: the printer and its landscape mode
  static int s_have_printer;
  if (!s_have_printer) {
    memset(&s_print, 0, sizeof s_print);
    s_print.lStructSize = sizeof s_print;
    s_print.hwndOwner = wnd;
    s_print.Flags = PD_RETURNDEFAULT;
    ui_wait_cursor();
    BOOL found = PrintDlgA(&s_print);
    ui_arrow_cursor();
    if (!found) {
      app_log_once("Print: no default printer; nothing was printed.");
      return;
    }
    if (s_print.hDevMode) {
      DEVMODEA* dm = (DEVMODEA*)GlobalLock(s_print.hDevMode);
      if (dm) {
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        dm->dmFields |= DM_ORIENTATION;
        GlobalUnlock(s_print.hDevMode);
      }
    }
    s_print.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS;
    s_have_printer = 1;
  }
  s_print.hwndOwner = wnd;
  if (!PrintDlgA(&s_print) || !s_print.hDC) return;
  HDC page = s_print.hDC;
  s_print.hDC = nullptr;
  int raster = GetDeviceCaps(page, RASTERCAPS);
  if (!(raster & (RC_BITBLT | RC_STRETCHDIB))) {
    app_message_box(wnd, "Cannot Print Raster Images", "Error", APP_BOX_ERROR);
  } else {
    ui_wait_cursor();
    HBITMAP saved;
    int drawn = ui_begin_kept_picture(wnd, &saved);
    int copies = s_print.nCopies > 0 ? s_print.nCopies : 1;
    DOCINFOA doc = {sizeof doc, "PALDEX2000", nullptr, nullptr, 0};
    int ok = StartDocA(page, &doc) > 0;
    if (ok && !ui_print_pages(page, copies)) ok = 0;
    if (ok) ok = EndDoc(page) > 0;
    else AbortDoc(page);
    if (!ok) app_log_once("Print: the pages could not be printed.");
    ui_arrow_cursor();
    ui_end_kept_picture(wnd, drawn, saved);  // nothing drawn for the page stays in the view
  }
  DeleteDC(page);
}

void ui_probe_work_edits(FILE* f) {
  const OffsetSettings* o = &g_offset;
  fprintf(f, "offset_direction\t%d\noffset_amount\t%.9g\noffset_painted\t%d\noffset_blur\t%d\n", o->direction,
          o->amount, o->painted_only, o->blend_boundary);
  fprintf(f, "rotate_choice\t%d\nmove_by_shift\t%d\n", g_rotate_choice, g_move.by_shift);
  for (int i = 0; i < 3; i++)
    fprintf(f, "move_shift%d\t%.9g\nmove_position%d\t%.9g\n", i, g_move.shift[i], i, g_move.position[i]);
  fprintf(f, "thin_factor\t%d\nthin_add_x\t%d\nthin_add_y\t%d\n", g_thin.factor, g_thin.add_x_edge, g_thin.add_y_edge);
  fprintf(f, "merge_mode\t%d\nmerge_path\t%s\nstrip_pen\t%d\nemphasis_pen\t%d\nemphasis_width\t%.9g\n", g_merge_mode,
          g_merge_model_path, g_strip_pen, g_emphasis_pen, g_emphasis_width);
  const DifferenceSettings* d = &g_difference;
  fprintf(f, "diff_area\t%d\ndiff_margin\t%.9g\ndiff_normal\t%d\ndiff_use_pen\t%d\ndiff_pen\t%d\n", d->area, d->margin,
          d->along_normal, d->use_pen, d->pen);
  fprintf(f, "diff_unmark\t%d\ndiff_spread\t%.9g\n", d->unmark_same, d->spread);
  const XyzCutSettings* c = &g_xyz_cut;
  fprintf(f, "cut_z\t%.9g\ncut_min_z\t%.9g\ncut_to_bottom\t%d\ncut_bottom_to_min\t%d\n", c->cut_z, c->min_z,
          c->cut_to_bottom, c->bottom_to_min);
  fprintf(f, "crop_min_x\t%.9g\ncrop_min_y\t%.9g\ncrop_max_x\t%.9g\ncrop_max_y\t%.9g\n", c->crop_min[0], c->crop_min[1],
          c->crop_max[0], c->crop_max[1]);
  fprintf(f, "removed_volume\t%.9g\nbase_cells\t%u\nundo_nx\t%d\n", g_removed_volume, g_work.base_cell_count,
          g_work_backup.nx);
  uint32_t painted = 0, pens = 0;
  for (uint32_t i = 0; g_work.attrs && i < g_work.cell_count; i++) {
    painted += (g_work.attrs[i] & CELL_PAINTED) != 0;
    pens += (g_work.attrs[i] & CELL_PEN_MASK) != 0;
  }
  fprintf(f, "painted_cells\t%u\npen_cells\t%u\n", painted, pens);
  // The load transforms and the block definitions.
  fprintf(f, "swing_axis\t%d\nswing_angle\t%.9g\nswing_sin\t%.9g\n", g_axis_swing.axis, g_axis_swing.angle,
          g_axis_swing.sin_angle);
  for (int i = 0; i < 3; i++) fprintf(f, "swing_pivot%d\t%.9g\n", i, g_axis_swing.pivot[i]);
  fprintf(f, "flip_axis\t%d\nflip_keep_paint\t%d\nflip_keep_pen\t%d\nflip_keep_cut_dir\t%d\n", g_flip.mirror_axis,
          g_flip.keep_paint, g_flip.keep_pen, g_flip.keep_cut_dir);
  fprintf(f, "load_swing\t%d\nload_reverse\t%d\nnew_control_point\t%d\n", g_load_mode.swing, g_load_mode.reverse,
          g_settings.new_control_point);
  for (int i = 0; i < 3; i++)
    fprintf(f, "specified_point%d\t%.9g\ntool_position%d\t%.9g\nblock_min%d\t%.9g\nblock_max%d\t%.9g\n", i,
            g_settings.specified_point[i], i, g_nc_modal.current_position[i], i, g_work.block_min[i], i,
            g_work.block_max[i]);
  const InitialSize2* s2 = &g_settings.initial_size2;
  for (int i = 0; i < 3; i++)
    fprintf(f, "origin_anchor%d\t%d\norigin_size%d\t%.9g\norigin_low%d\t%.9g\norigin_high%d\t%.9g\n", i,
            s2->anchor[i], i, s2->size[i], i, s2->low_margin[i], i, s2->high_margin[i]);
  fprintf(f, "difference_display\t%d\ndifference_result\t%d\nplus_color\t%u\nminus_color\t%u\n",
          g_difference_display, g_difference_result, (unsigned)g_colors.c[COLOR_PLUS], (unsigned)g_colors.c[COLOR_MINUS]);
}
