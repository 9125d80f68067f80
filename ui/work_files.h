// work_files.h - the work model's file commands: load (32784) and save (32786), and the
// definition-file commands (32781 tool, 32782 controller, 32783 machine) that a menu or a
// dropped file runs.
#pragma once
#include <windows.h>

#include "definitions/def_result.h"
#include "ui/ui_state.h"

extern char g_work_title[UI_PATH_SIZE];       // loaded file's name without folder and extension
extern char g_model_save_path[UI_PATH_SIZE];  // the name the model is saved under
extern int g_base_model_fixed;  // 1: the base model was named by the settings or command line
extern int g_model_dropped;     // a dropped work model is being loaded (no best-fitting block)
extern int g_work_load_done;    // the last load command loaded its file (or made the block)
extern int g_work_save_done;    // the last save command wrote its file
extern int g_work_file_found;   // the command line's model file was found (or a block was asked for)

// lParam UI_LOAD_HANDED_OVER: the work path is handed over as by a drop (the batch driver's
// and the test drivers' form): no dialog, and an empty path makes a new block from the current
// block definition. Otherwise the open dialog asks.
enum { UI_LOAD_HANDED_OVER = 1 };
void ui_cmd_load_work(HWND wnd, int id, LPARAM lparam);
// Hands the next load the model the command line named (path: not empty), or its block (empty),
// as the batch driver does: the load looks for the named file itself, in the program folder too
// (with the user's consent), and tells when it is missing.
void ui_hand_over_command_line_model(const char* path, int swing, int reverse);
// lParam 0: the save dialog; otherwise the ModelFileKind of a batch save to g_model_save_path.
void ui_cmd_save_work(HWND wnd, int id, LPARAM lparam);
// The definition file of command id (32781-32783): the handed-over file (a drop), else the one
// the open dialog chooses, is read and becomes the file in use.
void ui_cmd_definition_file(HWND wnd, int id, LPARAM lparam);
// Reads path as definition file which (DEF_FILE_TTL, _CTL or _MTL) with the reader of its
// command. A file that cannot be read leaves the definitions and their file record as they were
// and the user is told ("The TTL-file is not found."). The reader's result.
DefResult ui_read_definition_file(HWND wnd, int which, const char* path);
// The three commands: the tool table (.TTL), the controller (.CTL), the machine (.MTL).
void ui_cmd_choose_tool_file(HWND wnd, int id, LPARAM lparam);
void ui_cmd_choose_controller_file(HWND wnd, int id, LPARAM lparam);
void ui_cmd_choose_machine_file(HWND wnd, int id, LPARAM lparam);

// 1 when a and b name the same file (full paths, "/" or "\", letter case ignored).
int ui_same_file(const char* a, const char* b);
// 1 when a model may be saved at path; otherwise the refusal's message is shown and 0: the NC
// program and the files a run reads are never overwritten by a save.
int ui_save_target_allowed(HWND wnd, const char* path);
