// ui_state.h - the state of the main window that its handlers share (one instance each).
//
// Written only by the ui/ handlers; the probe of the window test bench reads it.
#pragma once
#include <windows.h>

enum TimerId {
  TIMER_JOG = 1,
  TIMER_VIEW_SPIN = 2,
  TIMER_LIGHT_SPIN = 3,
  TIMER_WHEEL = 4,
  TIMER_PAUSED_RUN = 5,
  TIMER_RESIZE = 6,
  TIMER_STARTUP = 7,
};

#include "shell/command_line.h"  // g_base_model_file
#include "view/picking.h"  // MouseToolMode

enum { UI_PATH_SIZE = 256 };

extern HMENU g_main_menu;
extern HMENU g_tool_popup_menu;
extern HWND g_command_panel;
extern HWND g_tool_dialog;
extern int g_show_command_panel;
extern int g_show_tool_dialog;
extern int g_command_panel_size[2];
extern int g_tool_dialog_size[2];
extern int g_frame_border;
extern int g_frame_offset_main, g_frame_offset_side;
extern int g_saved_view_size[2];
extern int g_view_size[2];            // view size stored at the last resize
extern int g_def_watch_state;         // 0 before creation ends, 1 armed, 2 while checking
extern int g_file_handed_over;
extern int g_resize_redraw_pending;
extern DWORD g_last_size_change;      // tick count of the last size change
extern HFONT g_panel_font;
extern COLORREF g_custom_colors[16];
extern char g_default_output_name[UI_PATH_SIZE];

extern int g_ctrl_held;
extern int g_mouse_tool;              // MouseToolMode
extern int g_zoom_box_armed;
extern int g_view_drag, g_light_drag; // a view or light drag is in progress (mouse handlers)
extern UINT_PTR g_spin_timer;         // TIMER_VIEW_SPIN or TIMER_LIGHT_SPIN while spinning, else 0
extern int g_view_spinning;
extern UINT_PTR g_timer_handles[8];   // what SetTimer returned, by TimerId; 0 while stopped
extern int g_pause_blink;
extern int g_wheel_pending;
extern DWORD g_wheel_tick;          // tick of the wheel notch the full redraw waits after

extern int g_nc_selected;             // 0 none yet, 1 the first NC file, 2 a later one
extern char g_work_path[UI_PATH_SIZE];  // the work model's file, empty when none
// The file the load command reads: a copy of the path it loads, or for a .DMFZ the expanded
// temporary .DMF (removed again after the read).
extern char g_work_read_path[UI_PATH_SIZE];
// g_base_model_file (shell/command_line.h): the base model for differences, empty when none.
extern int g_difference_display;      // 0 none, 1 both signs, 2 plus, 3 minus
extern int g_difference_result;       // result of the last difference drawing

// Starts timer id at ms on the main window and remembers its handle.
void ui_start_timer(HWND wnd, int id, UINT ms);
// Stops timer id and clears its handle.
void ui_stop_timer(HWND wnd, int id);
