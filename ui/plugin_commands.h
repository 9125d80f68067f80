// plugin_commands.h - the menu commands of the modifier plug-ins and the NC-comment tool switch.
#pragma once
#include <windows.h>

// 32931 "Disable dazoruv.dll(&N)": the NC-comment tool plug-in on or off.
void ui_cmd_toggle_nccom_plugin(HWND wnd, int id, LPARAM lparam);
// 32911-32913: modifier plug-in slot 0-2 changes the model in place.
void ui_cmd_run_modifier_plugin(HWND wnd, int id, LPARAM lparam);
