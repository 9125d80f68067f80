// commands.h - the command table of the main window and its dispatch.
//
// Every menu item of menu 109, every plug-in item, the tool popup and every command another part
// of the program posts to the main window is one row of ui_command_table: its id, the arm that
// carries it out, and, for a command whose subsystem is not built yet, the reason it is disabled
// (its menu item stays greyed and a posted id is refused without effect). Rows marked
// UI_CMD_RUN_GUARD are refused while a run is active or paused: they would start another run,
// replace the model under it or close the window.
#pragma once
#include <windows.h>

typedef void (*UiCommandArm)(HWND wnd, int id, LPARAM lparam);

enum UiCommandFlags {
  UI_CMD_RUN_GUARD = 1,   // refused while a run is active or paused
  UI_CMD_NEEDS_WORK = 2,  // a model command: greyed while no work model exists
  UI_CMD_NEEDS_NC = 4,    // enabled by the NC selection
};

struct UiCommand {
  int id;
  UiCommandArm arm;      // null: not built yet
  int flags;             // UiCommandFlags
  const char* disabled;  // why the command is disabled, null when it is live
};

extern const UiCommand ui_command_table[];
extern const int ui_command_count;

// The row of id, or null.
const UiCommand* ui_find_command(int id);
// 1 when id has a row with an arm.
int ui_command_live(int id);
// The WM_COMMAND arm: runs the row of id. Returns 1 when a row handled it (live or refused),
// 0 when no row exists (the window procedure hands it to DefWindowProcA).
int ui_on_command(HWND wnd, int id, LPARAM lparam);
// Greys the menu items of every command that is not built yet (creation, after the plug-in
// items went in).
void ui_grey_unbuilt_commands(HMENU menu);

// Command ids the probe of the test bench lists: the last ones that reached an arm, in order.
enum { UI_COMMAND_LOG_SIZE = 64 };
extern int g_ui_command_log[UI_COMMAND_LOG_SIZE];
extern int g_ui_command_log_count;     // total arms run (the log wraps)
extern int g_ui_command_refused;       // commands refused by the run guard or as not built
// A command the batch driver sent failed in its own work (told in the log): it counts as refused,
// so that the batch goes no further with it.
void ui_note_command_failed(void);

// The run guard: 1 while a run is active (inside its command) or paused.
int ui_run_busy(void);
// 1 while a work model exists (its layers are allocated and hold a model).
int ui_work_exists(void);
// 1 while a run is paused (left the window procedure with the paused-run timer running).
int ui_run_paused(void);
