// editor_link.h - the external text editor: started on the NC file, its window found, its caret
// moved to an NC line (an NC search, a run following the program) and closed at exit.
//
// The editor is chosen by the end of [ExecEditor] EXEC_PROGRAM: Hidemaru and Maruo (a one-line
// jump macro file and the editor's macro menu command), TeraPad (a private message), K2Editor (a
// registered message), MIW and WZEDITOR (quoting rules only), notepad and any other program
// (started only). An editor plug-in (pdeditor) takes over every step it has an entry for.
//
//   open     app_open_nc_in_editor: re-use of the window showing the same file, detection,
//            parameters, start, a bounded window search (a few seconds, pumping)
//   move     app_editor_jump_to_line, app_editor_step_line (while the editor-open flag is set)
//   close    app_close_editor
//   parts    app_detect_editor, app_build_editor_parameters, app_set_editor_macro_command,
//            app_write_editor_jump_macro, app_hidemaru_candidate, app_pick_hidemaru_window,
//            app_shell_open_program, app_open_file_in_program (the definition and settings
//            files' editors)
//
// Everything the link does to other programs goes through g_editor_ops (editor_link_win32.cpp;
// tests fill their own). The steps of a run that follows the program go without waiting for the
// answer; every other message waits at most EDITOR_SEND_TIMEOUT_MS, so an editor that stops
// answering never hangs a run.
#pragma once
#include <cstddef>
#include <cstdint>

enum EditorKind {
  EDITOR_NONE = 0,      // notepad or an editor without line control
  EDITOR_HIDEMARU = 1,  // Hidemaru or Maruo
  EDITOR_TERAPAD = 2,
  EDITOR_K2EDITOR = 3,
  EDITOR_PLUGIN = 99    // the editor plug-in supplies EXEC_PROGRAM
};

enum {
  EDITOR_TITLE_SIZE = 256,
  EDITOR_PATH_SIZE = 256,
  // The parameter text holds a full path and the option around it; what does not fit is refused.
  EDITOR_PARAMETER_SIZE = 1024,
  EDITOR_SEARCH_PAUSE_MS = 100,   // between two attempts of the window search
  EDITOR_SEARCH_LIMIT_MS = 5000,  // the search gives up after this long
  EDITOR_SEND_TIMEOUT_MS = 2000,  // longest wait for one message to the editor
  EDITOR_TERAPAD_JUMP = 1124,     // the first private message number + 100
  EDITOR_MAX_WINDOWS = 1024       // top-level windows looked at by one Hidemaru search
};

// Editor window messages (the system's numbers).
enum { EDITOR_WM_COMMAND = 0x0111, EDITOR_WM_KEYUP = 0x0101, EDITOR_VK_DOWN = 40 };

struct EditorLink {
  int32_t kind;            // EditorKind
  void* window;            // the editor's window, null until found
  int32_t open;            // 1 once the window was found (or the plug-in reported it)
  int32_t can_jump;        // app_editor_can_jump at the last opening
  char last_path[EDITOR_PATH_SIZE];
  char primary_title[EDITOR_TITLE_SIZE], secondary_title[EDITOR_TITLE_SIZE];
  char bracket_title[EDITOR_TITLE_SIZE], modified_bracket_title[EDITOR_TITLE_SIZE];  // K2Editor
  char suffix[16];
  int32_t suffix_length, suffix_compared;
  char application[16];    // Hidemaru and Maruo: the title of the application's own window
  int32_t miw_quoting;     // set once an MIW editor was detected, never cleared
  int32_t terapad_close;   // TeraPad's close command (31 or 42)
  int32_t macro_command;   // Hidemaru's macro menu command, 0 until set
  unsigned k2_message;     // K2Editor's registered line-jump message, 0 until registered
  char parameters[EDITOR_PARAMETER_SIZE];
  char option[EDITOR_PATH_SIZE];  // EXEC_OPTION as the detection left it
};

extern EditorLink g_editor;

// One top-level window as the Hidemaru search sees it.
struct EditorWindowInfo {
  void* window;
  void* parent;
  uint64_t process_created;  // creation time of the window's process, 0 when unknown
  char title[EDITOR_TITLE_SIZE];  // in code page 932
};

// What the link does to other programs and windows.
struct EditorOps {
  // Starts program with the parameters through the shell; 1 started, 0 failed.
  int (*shell_open)(const char* program, const char* parameters);
  void* (*find_window)(const char* title);   // top-level window of exactly this title (CP932)
  int (*list_windows)(EditorWindowInfo* out, int max);  // top-level windows; their number
  int (*window_exists)(void* window);
  void (*bring_forward)(void* window);
  // Sends a message and waits at most EDITOR_SEND_TIMEOUT_MS; 1 when it was answered.
  int (*send)(void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
  unsigned (*register_message)(const char* name);
  int (*file_year)(const char* path);  // year of the file's last write, 0 when unknown
  void (*pause)(unsigned ms);          // waits, keeping the program's window alive
  uint32_t (*tick)(void);              // milliseconds
  // Sends a message without waiting for its answer; it reaches the window in order with the
  // messages send delivers (null: the steps are sent and waited for).
  void (*notify)(void* window, unsigned message, uintptr_t wparam, intptr_t lparam);
};
extern EditorOps g_editor_ops;
// Fills g_editor_ops with the system's (editor_link_win32.cpp; the native build: nothing found).
void app_install_editor_ops(void);

// The settings the link reads (a copy of [ExecEditor] and the selected NC state).
struct EditorRequest {
  const char* program;      // EXEC_PROGRAM
  const char* option;       // EXEC_OPTION
  int macro_no;             // EXEC_MACRO_NO
  const char* macro_name;   // EXEC_MACRO_NAME
  const char* nc_path;
  int picked_line;          // the NC search's line, 0 when none (its sign is ignored)
  int main_line;            // the current line of the main program
};

// ---- parts ----
// Chooses the kind and the titles from request->program (the detection table); returns the kind
// (unchanged kinds stay as they were). *drop_plugin := 1 when a loaded editor plug-in must go.
// option receives EXEC_OPTION as the kind wants it (EDITOR_PATH_SIZE bytes).
int app_detect_editor(EditorLink* e, const EditorRequest* request, int* drop_plugin, char* option);
// The parameter text from the option: "%1" the NC path (quoted when it holds a blank), "%2" the
// line. 1 built, 0 when it does not fit in size bytes (out is then empty).
int app_build_editor_parameters(const char* option, const char* nc_path, int line, int miw_quoting, char* out,
                                size_t size);
// The line "%2" stands for: the picked line (its absolute value) when one is picked, else the
// main line; at least 1.
int app_editor_parameter_line(int picked_line, int main_line);
// The macro command id for EXEC_MACRO_NO n; current when n is above 80.
int app_editor_macro_command(int n, int current);
void app_set_editor_macro_command(int macro_no);
// The jump macro's path (EDITOR_PATH_SIZE bytes): EXEC_MACRO_NAME when it holds a "\", else
// beside the Hidemaru or Maruo program. 0 when it does not fit.
int app_editor_macro_path(const char* program, const char* macro_name, char* out);
// Writes "moveto 0,<line - 1>;" to the macro file; 1 written, 0 when it could not be.
int app_write_editor_jump_macro(int kind, int line, const char* program, const char* macro_name);
// 1 when PDEDITORJUMP is bound or kind is 1, 2 or 3.
int app_editor_can_jump(int kind);
// 1 when the window title makes a Hidemaru/Maruo candidate for the file of e's titles.
int app_hidemaru_candidate(const EditorLink* e, const char* title, size_t nc_path_length);
// The Hidemaru search over one list of windows: the candidate of the newest process, unless the
// application's own window is a child of it (the editor is busy with a dialog); null otherwise.
void* app_pick_hidemaru_window(const EditorLink* e, const EditorWindowInfo* windows, int count,
                               size_t nc_path_length);
// 1 when two paths are the same file name: whole strings, without regard to case.
int app_editor_same_path(const char* a, const char* b);

// ---- the link ----
// At start-up: the system calls installed, the kind 0 or EDITOR_PLUGIN (the plug-in supplies
// EXEC_PROGRAM).
void app_editor_init(int settings_kind);
// Starts a program through the shell; the parameters are quoted for the editors that want them
// so (MIW, K2Editor, TeraPad, WZEDITOR) when they hold a blank and are not one quoted argument
// already. 1 started.
int app_shell_open_program(void* owner, const char* program, const char* parameters);
// Opens a definition or settings file in the program given for it: the path goes as one argument
// (in double quotes when it holds a blank, once also for the editors above). A program that
// cannot be started is reported. 1 started; 0 also when program or path is empty.
int app_open_file_in_program(void* owner, const char* program, const char* path);
// Opens the NC file in the editor or brings its window forward; the window or null.
void* app_open_nc_in_editor(void* owner, const EditorRequest* request);
void app_editor_jump_to_line(int kind, int line, int record);
// One step of a run that follows the program; line is the NC line reached (not a count).
void app_editor_step_line(int kind, int line);
void app_close_editor(int kind);
