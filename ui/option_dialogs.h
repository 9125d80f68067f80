// option_dialogs.h - the modal option dialogs and the commands that open them.
//
// Each dialog copies its settings into working values when it opens, edits them, and stores them
// on OK; Cancel stores nothing, except that the pitch dialog stores its two automatic switches
// the moment they are clicked. Every dialog is topmost and shows English texts when the message
// file is present.
//
//   236 optional block skip     ui_block_skip_dialog_proc        command 32852
//   217 discoloration region    ui_discoloration_dialog_proc     command 32819
//   139 pitch                   ui_pitch_dialog_proc             command 138, work dialogs' "Detail"
//   227 optimised NC output     ui_nc_optimize_dialog_proc       the optimised-output run 32831
//   155 control point           ui_control_point_dialog_proc     command 154, work dialogs
//   127 resize adjust           ui_resize_adjust_dialog_proc     command 122
//   162 expand rate             ui_zoom_rate_dialog_proc         command 32812
//   137 hand-tool parameters    ui_hand_tool_params_dialog_proc  command 128
//   207 start-up state          ui_initial_condition_dialog_proc command 208
#pragma once
#include <windows.h>

INT_PTR CALLBACK ui_block_skip_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_discoloration_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_pitch_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_nc_optimize_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// lparam of DialogBoxParam: the double[3] point it shows and, on OK, overwrites.
INT_PTR CALLBACK ui_control_point_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_resize_adjust_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_zoom_rate_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_hand_tool_params_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_initial_condition_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);

// Runs one of the dialogs above over owner; returns what it ended with (1 OK, 0 Cancel).
INT_PTR ui_run_option_dialog(HWND owner, int template_id, DLGPROC proc, LPARAM lparam);
// The optimised-output dialog before the optimised-output run: 1 when it ended with OK.
int ui_ask_nc_optimize(HWND owner);

// The command arms (ui/commands.cpp).
void ui_cmd_block_skip(HWND wnd, int id, LPARAM lparam);
void ui_cmd_discoloration(HWND wnd, int id, LPARAM lparam);
void ui_cmd_pitch(HWND wnd, int id, LPARAM lparam);
void ui_cmd_control_point(HWND wnd, int id, LPARAM lparam);
void ui_cmd_resize_adjust(HWND wnd, int id, LPARAM lparam);
void ui_cmd_zoom_rate(HWND wnd, int id, LPARAM lparam);
void ui_cmd_hand_tool_params(HWND wnd, int id, LPARAM lparam);
void ui_cmd_startup_state(HWND wnd, int id, LPARAM lparam);

// Shared by the dialogs of this file and the colour, panel and version dialogs: English texts
// over the resource's Japanese ones (only with the message file), and topmost placement.
struct UiDialogText {
  int id;               // control id, 0 for the caption
  const char* english;
};
void ui_set_english_texts(HWND dlg, const UiDialogText* texts, int count);
void ui_make_topmost(HWND dlg);
