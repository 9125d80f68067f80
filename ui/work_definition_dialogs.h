// work_definition_dialogs.h - the block definition dialogs (148 by two points, 275 by the work
// origin) and the dialogs of the transforming loads (235 axis swing, 159 reverse).
//
// The definitions edit a copy of the block they propose; the command checks it and builds the
// block. Their control-point rule (g_settings.new_control_point) is stored the moment a radio is
// clicked, and a point edited with "Control Point" becomes SPECIFIED POINT at once, in memory and
// in the settings file: Cancel keeps both. The load dialogs store into g_axis_swing and g_flip on
// OK only. All are topmost, with English texts over the Japanese ones when the message file is
// present.
#pragma once
#include <windows.h>

// The block of dialog 148: its corners and the requested pitch.
struct BlockCorners {
  double min[3], max[3];
  double pitch;
};

// 1 OK (corners and pitch stored into *block), 0 Cancel.
int ui_define_work_2points_dialog(HWND owner, BlockCorners* block);
// 1 OK (g_settings.initial_size2 and the requested pitch stored), 0 Cancel.
int ui_define_work_origin_dialog(HWND owner);
// allow_z 0 removes the Z axis (a grid file or a plug-in's model turns only about X or Y).
int ui_axis_swing_dialog(HWND owner, int allow_z);
// keep_marks 0 disables the keep switches (an STL model has no cell marks to keep).
int ui_reverse_press_dialog(HWND owner, int keep_marks);
