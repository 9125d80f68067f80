// work_edit_commands.h - the main-window commands that inspect or change the whole work model
// outside a run: image save, base model and difference paint, removed volume, emphasis, pen and
// paint strips, thinning, XYZ cut, offset, move, rotate/mirror, merge and print.
//
// The batch driver sends several of them with an lParam that replaces the dialog: offset
// (32788: an offset code), move (32827: the mode), rotate/mirror (32826: the choice), merge
// (32895: +1 or -1), strip pen (32820) and emphasis (32894: the pen code). Strip paint (32790)
// and paint all (32789) have no dialog. With an lParam nothing is redrawn.
#pragma once
#include <windows.h>

#include <stdio.h>

#include "ui/ui_state.h"

extern char g_merge_model_path[UI_PATH_SIZE];  // the model to merge

void ui_cmd_save_image(HWND wnd, int id, LPARAM lparam);
void ui_cmd_difference_paint(HWND wnd, int id, LPARAM lparam);
void ui_cmd_choose_base_model(HWND wnd, int id, LPARAM lparam);
void ui_cmd_removed_volume(HWND wnd, int id, LPARAM lparam);
void ui_cmd_emphasize_colors(HWND wnd, int id, LPARAM lparam);
void ui_cmd_strip_pen_color(HWND wnd, int id, LPARAM lparam);
void ui_cmd_strip_paint(HWND wnd, int id, LPARAM lparam);
void ui_cmd_paint_all(HWND wnd, int id, LPARAM lparam);
void ui_cmd_thin_work(HWND wnd, int id, LPARAM lparam);
void ui_cmd_xyz_cut(HWND wnd, int id, LPARAM lparam);
void ui_cmd_offset_work(HWND wnd, int id, LPARAM lparam);
void ui_cmd_move_work(HWND wnd, int id, LPARAM lparam);
void ui_cmd_rotate_mirror(HWND wnd, int id, LPARAM lparam);
void ui_cmd_merge_work(HWND wnd, int id, LPARAM lparam);
void ui_cmd_print_view(HWND wnd, int id, LPARAM lparam);

// Forgets the base model: no path, no grid, the difference paint greyed.
void ui_forget_base_model(void);

// Applies a batch offset code to g_offset (direction and the painted flags): 1 normal, 2 normal
// painted, 3 normal painted with boundary blur, 11 Z axis, 12 Z axis painted, 21 horizontal,
// 22 horizontal painted, 23 horizontal painted with boundary blur. 1 when code is one of them.
int ui_apply_offset_code(int code);
// Strips pen (1-7; 8 every pen) from every cell's attribute byte. Only the pen field changes:
// the paint mark and the cut direction stay, and pens 8 to 15 are taken off whole.
void ui_strip_pen(int pen);
// Draws copies pages of the view's back buffer on a printer (or any page) DC inside an open
// document, each fitted to the printable area with the view's aspect. 1 when every page was drawn.
int ui_print_pages(HDC page_dc, int copies);
// One page's drawing: the whole view fitted to page_dc's printable area. 1 when drawn.
int ui_print_page_image(HDC page_dc);
// The page as the print command draws it: the picture the user keeps (at full detail when the
// view is thinned, with the tool and the axis triad), then ui_print_page_image. 1 when drawn.
int ui_print_view_page(HWND wnd, HDC page_dc);
// The printed size of a w x h view scaled by (sx, sy): within page_w x page_h, aspect kept. The
// view keeps its physical size where it fits; a larger one is shrunk to the printable area
// rather than printed at the screen's scale, which would cut its right or lower part off.
void ui_print_fit(int w, int h, double sx, double sy, int page_w, int page_h, int* out_w, int* out_h);
// The base-model difference keys (L, '+', '-'): the kinds of g_difference_display.
enum { DIFFERENCE_BOTH = 1, DIFFERENCE_PLUS = 2, DIFFERENCE_MINUS = 3 };
// Loads the base model when needed; with the always flag turns that display on or off and
// redraws, otherwise draws the differences once over the window. Reports a failed drawing.
void ui_difference_key(HWND wnd, int kind);
// After a render of the work: the difference lines of the display that is on in the always
// mode, into the back buffer (the paint copies it to the window; prints and PNGs are made of it).
void ui_paint_base_difference(void* back_dc);

// The edit parameters for the window test bench's probe ("key\tvalue" lines).
void ui_probe_work_edits(FILE* f);
