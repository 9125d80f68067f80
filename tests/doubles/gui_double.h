// gui_double.h - a recording double of the window side for core tests.
//
// Core code calls the window side through a few functions (message boxes, the view's drawing
// context, redraws and GDI objects, wheel detection) and the pump's hook. Tests link these
// versions instead (gui_double_reset installs the pump's), which record what was asked and
// answer as the test says.
#pragma once
#include <map>
#include <cstdint>
#include <string>
#include <vector>

struct GuiDoubleBox {
  std::string text, caption;
  int kind;
};

struct GuiDouble {
  std::vector<GuiDoubleBox> boxes;  // every message box asked for
  int box_answer = 1;               // answer of the next boxes (APP_ANSWER_*)
  int pump_calls = 0;               // queue visits of the pump (g_pump_hook)
  int pump_dispatches = 0;          // of those, with dispatch 1
  int gdi_created = 0, gdi_deleted = 0, tool_tables_freed = 0;
  // the view's window side
  int ramps_rebuilt = 0;              // ramps asked for by view_rebuild_ramps
  std::vector<int> cursors;           // view_set_cursor ids, -1 for view_restore_cursor
  int draw_depth = 0;                 // 1 between view_begin_draw and view_end_draw
  int begin_draws = 0, nested_begins = 0, unpaired_ends = 0;
  int paints = 0, renders = 0;
  struct Redraw {
    int defer;
    bool inside_draw;                 // asked between view_begin_draw and view_end_draw
  };
  std::vector<Redraw> redraws;        // view_redraw_changed_region calls
  std::vector<std::string> captures;  // paths of the PNG captures
  int capture_answer = 1;
  int other_windows = 0;            // answer of app_list_other_windows

  // ---- the run's window side (installed by gui_double_install_run_hooks) ----
  std::vector<std::string> calls;   // view and window calls of a run, in order, with arguments
  int record_steps = 0;             // 1: also the per-step calls (panes, changed region, tool)
  int position_panes = 0;           // view_show_position_panes calls
  // A key reads as down from its n-th poll on (0: at once); keys not listed are up.
  std::map<int, int> key_down_after;
  std::map<int, int> key_polls;
  int foreground = 1;
  int key_reads = 0, foreground_reads = 0;  // every read of a key and of the foreground window
  std::vector<int> timers;          // milliseconds of every start of the paused-run timer
  std::vector<int> posted;          // posted command ids
  std::vector<std::string> shell_opened;
  std::vector<std::string> opened_with;  // "<program> <argument>" of every open with a program
  // The progress display: every open (its English title), the units added while open, the
  // updates and the closes.
  std::vector<std::string> progress_titles;
  uint64_t progress_added = 0;
  int progress_updates = 0, progress_closes = 0, progress_open = 0;
};

extern GuiDouble g_gui_double;
void gui_double_reset(void);
// Points every hook of the run's window record at the double.
void gui_double_install_run_hooks(void);
// The recorded calls whose text starts with prefix.
int gui_double_count(const std::string& prefix);
