// gui_double.cpp - the recording window side linked into the core tests.
#include "doubles/gui_double.h"

#include "shell/message_box.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/info_panel.h"
#include "view/view.h"

// Takes the place of the window functions and keeps what the core asked of them in this one
// object, answering with fixed values or with those a test has set. Core code arrives here either
// by calling the linked functions directly or through the function pointers of the pump and run
// hooks. A test resets the object first, sets its answers, runs the core code and then reads the
// record. Calls put in the shared list keep their order among each other; those kept in separate
// lists or counters do not show their order against it.
GuiDouble g_gui_double;

static int pump_visit(int dispatch) {
  g_gui_double.pump_calls++;
  if (dispatch) g_gui_double.pump_dispatches++;
  return 0;
}

// Assigning a fresh object brings back the default answers, such as 1 for message boxes, and
// closes a drawing pair left open. The run hooks are not touched: they are installed separately
// and stay installed.
void gui_double_reset(void) {
  g_gui_double = GuiDouble();
  g_pump_hook.visit = pump_visit;
}

// A null text or caption is stored as an empty string, since a std::string must not be built from
// a null pointer.
int app_message_box(void* owner, const char* text, const char* caption, int kind) {
  g_gui_double.boxes.push_back({text ? text : "", caption ? caption : "", kind});
  return g_gui_double.box_answer;
}

void app_detect_wheel(void) {}
int app_list_other_windows(void* own_window) { return g_gui_double.other_windows; }

// ---- the window side of the view (view/view.h) ----

void view_create_gdi_objects(void* instance) { g_gui_double.gdi_created++; }
void view_delete_gdi_objects(void) { g_gui_double.gdi_deleted++; }
void view_free_tool_tables(void) { g_gui_double.tool_tables_freed++; }
// Adds up ramps, not calls: requests for 3 and then 2 ramps leave 5.
int view_rebuild_ramps(int first, int count) {
  g_gui_double.ramps_rebuilt += count;
  return 1;
}
void view_set_cursor(int cursor) { g_gui_double.cursors.push_back(cursor); }
// The -1 goes into the same list as the set cursors, so a test can see whether each change was
// followed by a restore.
void view_restore_cursor(void) { g_gui_double.cursors.push_back(-1); }
int view_create_back_buffer(void* window) { return 1; }
void view_resize(void* window) {}
void view_set_panel_font(void* font) {}

// The drawing context: a begin inside an open pair is recorded as nested and refused, as the
// real one refuses it.
int view_begin_draw(void* window) {
  // The refused begin leaves the depth at 1, so the outer pair stays open. A caller that still
  // ends the refused begin closes the outer pair, and the outer end then counts as unpaired.
  if (g_gui_double.draw_depth != 0) {
    g_gui_double.nested_begins++;
    return 0;
  }
  g_gui_double.draw_depth = 1;
  g_gui_double.begin_draws++;
  return 1;
}
void view_end_draw(void* window) {
  if (g_gui_double.draw_depth == 0) g_gui_double.unpaired_ends++;
  g_gui_double.draw_depth = 0;
}
void* view_drawing_dc(void) { return nullptr; }
void* view_back_dc(void) { return nullptr; }
int view_drawing_open(void) { return g_gui_double.draw_depth != 0; }

void view_paint(void* window, ViewBackOverlayFn overlays) { g_gui_double.paints++; }
void view_render_back_buffer(void) { g_gui_double.renders++; }
// Stores whether a pair was open at the moment of the call, which could not be told from the
// counters afterwards.
void view_redraw_changed_region(int defer) {
  g_gui_double.redraws.push_back({defer, g_gui_double.draw_depth != 0});
}
int view_capture_png(const char* path, void* source_dc, int x, int y, int w, int h) {
  g_gui_double.captures.push_back(path ? path : "");
  return g_gui_double.capture_answer;
}
// Goes through view_capture_png so that both kinds of capture share one list and one answer.
int view_capture_view_png(const char* path) { return view_capture_png(path, nullptr, 0, 0, 0, 0); }

void app_open_progress(void* owner, int source, uint32_t count, const char* path,
                       const char* japanese_title, const char* english_title) {
  // Opening clears only the added units; titles, updates and closes add up over several displays.
  // The units stay readable after the close.
  g_gui_double.progress_titles.push_back(english_title ? english_title : "");
  g_gui_double.progress_added = 0;
  g_gui_double.progress_open = 1;
}
void app_add_progress(uint32_t n) { g_gui_double.progress_added += n; }
void app_update_progress(void) { g_gui_double.progress_updates++; }
void app_close_progress(void) {
  g_gui_double.progress_closes++;
  g_gui_double.progress_open = 0;
}

// ---- the run's window side ----
#include <cstdio>

#include "runs/run.h"
#include "view/run_drawing.h"

static void record(const std::string& call) { g_gui_double.calls.push_back(call); }
// Per-step calls would swamp the list in a long run, so they enter it only when the test asks for
// them.
static void record_step(const std::string& call) {
  if (g_gui_double.record_steps) record(call);
}

// Matches from the start of the text only: "tool" counts "tool_at ..." and "tool_window 1" but not
// "draw_tool". An empty prefix counts every call.
int gui_double_count(const std::string& prefix) {
  int n = 0;
  for (const std::string& c : g_gui_double.calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// The counter rises even when step recording is off; only the entry in the list depends on it.
void view_show_position_panes(int force) {
  g_gui_double.position_panes++;
  record_step("position_panes " + std::to_string(force));
}
void view_show_block_panes(int state, int line, const char* text) {
  record("block_panes " + std::to_string(line) + " " + text);
}
void view_show_trace_panes(void) { record("trace_panes"); }
void view_show_work_extent_panes(void) { record("work_extent_panes"); }
// Reads three doubles from p. Fixed decimals keep the text comparable: 1.23456 becomes 1.235, so
// smaller differences do not show.
static std::string point_text(const double* p) {
  char text[96];
  snprintf(text, sizeof text, "%.3f,%.3f,%.3f", p[0], p[1], p[2]);
  return text;
}
void view_show_tool_at(const double* position) { record_step("tool_at " + point_text(position)); }
void view_draw_tool(void) { record("draw_tool"); }
void view_draw_axis_triad(void) { record("axis_triad"); }
void view_draw_info_panel(void) { record("info_panel"); }
void view_copy_back_buffer(void) { record("copy_back_buffer"); }
void view_draw_block_path(int pens) { record("block_path " + std::to_string(pens)); }

// The poll count is compared before it rises: with 2 listed, the polls see 0, 1 and 2, so the
// first two read up and the third and later ones read down. A key that is not listed counts as a
// read but gets no poll count.
static int double_key_down(int vk) {
  g_gui_double.key_reads++;
  auto it = g_gui_double.key_down_after.find(vk);
  if (it == g_gui_double.key_down_after.end()) return 0;
  return g_gui_double.key_polls[vk]++ >= it->second;
}
static int double_foreground(void) {
  g_gui_double.foreground_reads++;
  return g_gui_double.foreground;
}
static void double_front(void) { record("bring_to_front"); }
static void double_focus(void) { record("focus"); }
// Kept twice: the list of timers gives the bare milliseconds, the call list gives the place among
// the other calls.
static void double_timer(int ms) {
  g_gui_double.timers.push_back(ms);
  record("pause_timer " + std::to_string(ms));
}
// The id is only stored; nothing here carries the command out.
static void double_post(int id) { g_gui_double.posted.push_back(id); }
static void double_caption(void) { record("caption"); }
static void double_disable(void) { record("disable_menus"); }
static void double_enable(void) { record("enable_menus"); }
static void double_spin(void) { record("stop_spin"); }
static void double_tool_window(int request) { record("tool_window " + std::to_string(request)); }
static void double_shell(const char* path) { g_gui_double.shell_opened.push_back(path); }
static void double_open_with(const char* program, const char* path) {
  g_gui_double.opened_with.push_back(std::string(program) + " " + path);
}
static void double_invalidate(void) { record("invalidate"); }

// Writes through the reference into the global hook record. The window member gets the double's
// address merely as a non-null value; it is no real window handle.
void gui_double_install_run_hooks(void) {
  RunWindowHooks& h = g_run_window;
  h.window = &g_gui_double;
  h.key_down = double_key_down;
  h.window_is_foreground = double_foreground;
  h.bring_to_front = double_front;
  h.focus = double_focus;
  h.start_pause_timer = double_timer;
  h.post_command = double_post;
  h.update_caption = double_caption;
  h.disable_menus = double_disable;
  h.enable_menus = double_enable;
  h.stop_view_spin = double_spin;
  h.repaint_tool_window = double_tool_window;
  h.shell_open = double_shell;
  h.open_with = double_open_with;
  h.invalidate_and_update = double_invalidate;
}
