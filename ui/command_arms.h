// command_arms.h - the command arms of the command table (option commands, help, exit, the
// version dialog, the tool popup).
#pragma once
#include <windows.h>

void ui_cmd_exit(HWND wnd, int id, LPARAM lparam);
void ui_cmd_version(HWND wnd, int id, LPARAM lparam);
void ui_cmd_check_mode(HWND wnd, int id, LPARAM lparam);
void ui_cmd_set_stop_mode(HWND wnd, int id, LPARAM lparam);
void ui_cmd_save_level(HWND wnd, int id, LPARAM lparam);
void ui_cmd_data_level(HWND wnd, int id, LPARAM lparam);
void ui_cmd_color_mode(HWND wnd, int id, LPARAM lparam);
void ui_cmd_mesh(HWND wnd, int id, LPARAM lparam);
void ui_cmd_display_toggle(HWND wnd, int id, LPARAM lparam);
void ui_cmd_axes(HWND wnd, int id, LPARAM lparam);
void ui_cmd_progress_bar(HWND wnd, int id, LPARAM lparam);
void ui_cmd_sound(HWND wnd, int id, LPARAM lparam);
void ui_cmd_difference_mode(HWND wnd, int id, LPARAM lparam);
void ui_cmd_tool_display(HWND wnd, int id, LPARAM lparam);
void ui_cmd_help(HWND wnd, int id, LPARAM lparam);
void ui_cmd_home_page(HWND wnd, int id, LPARAM lparam);
void ui_cmd_pick_mouse_tool(HWND wnd, int id, LPARAM lparam);
// The NC-data output of the recorded strokes (save dialog, then the file).
void ui_cmd_stroke_nc_output(HWND wnd, int id, LPARAM lparam);

// The view redraw of the main window: the next paint re-renders the view (re-projecting the
// grid first when project is 1), and it runs at once.
void ui_view_redraw(HWND wnd, int project);
// The full redraw of the model commands: a new projection, a re-render and the whole client
// area with the info panel, at once.
void ui_full_redraw(HWND wnd);
// The back-buffer copy: the view rectangle from the back buffer, the tool and the axis triad
// drawn over it (nothing without a model).
void ui_copy_back_buffer(HWND wnd);
// One button pane of the info panel drawn in a ViewPaneStyle (sunk while its action runs).
void ui_draw_panel_button(HWND wnd, int left, int top, int right, int bottom, int style, const char* text);
// Opens a file or address with its associated program; no message when it cannot.
int ui_shell_open(HWND wnd, const char* target, const char* parameters);
