// def_watch_gui.h - the definition-file watcher of the main window.
#pragma once
#include <windows.h>

// Re-reads each definition file that changed on disk since its load (after a message), and
// reports a missing one once; nothing while g_def_watch_state is not 1 or a run is active or
// paused. wnd owns the message boxes and is repainted after a controller file reload.
void def_check_definition_files(HWND wnd);
// Tells the user that definition file which (DefFileIndex) could not be read ("The TTL-file is
// not found."): a box owned by wnd, or the log in batch mode; the watch then does not tell it
// again.
void def_tell_file_missing(HWND wnd, int which);
