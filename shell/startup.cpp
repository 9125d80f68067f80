// startup.cpp - the core part of start-up and shutdown, in their fixed order.
//
// Start-up (steps 18-20, the window class, the main window and the message loop, are on the
// window side):
//    1 message file       7 command line       13 GDI objects
//    2 build bits         8 processor count    14 composition query
//    3 OS detection       9 thread pinning     15 worker buffers
//    4 plug-ins          10 settings           16 stroke buffers
//    5 pre-scan time     11 tool, controller,  17 synchronisation memory
//    6 wheel                machine files
//   (12 is the sound bank)
// Shutdown after the loop: sync memory, worker buffers, substitutions, GDI objects, tool table,
// work layers, stroke buffers, theme library, sounds, NC pre-scan, allowed characters, plug-ins.
#include "shell/startup.h"
#include "shell/progress.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cutting/worker_buffers.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/definition_commands.h"
#include "shell/editor_link.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/model_plugins.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "shell/system_info.h"
#include "view/view.h"
#include "work/work_model.h"

void* g_instance;
void* g_main_window;
int g_wheel_kind = WHEEL_NONE;
unsigned g_wheel_roll_message;
int g_build_bits;
int g_processor_count = 1;
int g_vista_or_later;
int g_composition_enabled;
StrokePoint* g_stroke_points;
uint8_t* g_stroke_pen_up;
uint8_t* g_sync_states;
SyncMapFileRecord* g_sync_mapfile;

const char* g_startup_trace[STARTUP_TRACE_CAPACITY];
int g_startup_trace_count;
void (*g_startup_observer)(const char* step);

static AppSharedMemory g_sync_memory;

void app_trace_step(const char* name) {
  if (g_startup_trace_count < STARTUP_TRACE_CAPACITY) g_startup_trace[g_startup_trace_count++] = name;
}

int app_count_processors(void) { return app_os_processor_count(); }

int app_pin_main_thread(void) {
  int p = g_main_thread_processor;
  if (p < 0 || g_processor_count <= 1 || p >= g_processor_count) return -1;
  app_set_ideal_processor(p);
  return p;
}

void app_query_composition(int* vista, int* composition) {
  *vista = 0;
  *composition = 0;
  int c = g_os_code;
  if (!((c >= 40 && c <= 99) || (c >= 140 && c <= 199) || (c >= 240 && c <= 299))) return;
  *vista = 1;
  *composition = app_dwm_composition_enabled();
}

void app_alloc_worker_buffers(void) { cut_alloc_worker_buffers(g_settings.cut_slices, g_settings.offset_bands); }

void app_free_worker_buffers(void) { cut_free_worker_buffers(); }

static void alloc_stroke_buffers(void) {
  g_stroke_pen_up = static_cast<uint8_t*>(calloc(STROKE_POINT_CAPACITY, 1));
  g_stroke_points = static_cast<StrokePoint*>(calloc(STROKE_POINT_CAPACITY, sizeof(StrokePoint)));
  if (g_stroke_pen_up) g_stroke_pen_up[0] = 1;
}

static void free_stroke_buffers(void) {
  free(g_stroke_points);
  g_stroke_points = nullptr;
  free(g_stroke_pen_up);
  g_stroke_pen_up = nullptr;
}

// Synchronisation is switched off, with a log line, whenever its memory could not be used:
// every run would otherwise read a view that does not exist.
static void sync_off(const char* why) {
  char line[160];
  snprintf(line, sizeof line, "Sync off: %s (%s)\n", why, g_sync_share_name);
  app_log_once(line);
  g_sync_mode = SYNC_MODE_OFF;
}

void app_create_sync_memory(void) {
  if (g_sync_mode != SYNC_MODE_STATES && g_sync_mode != SYNC_MODE_MAPFILE) return;
  int states = g_sync_mode == SYNC_MODE_STATES;
  // The state block holds one byte per copy and the control byte after them: with a total
  // outside 1-8, or this copy's slot beyond the total, a slot would alias the control byte.
  if (states && (g_sync_total < 1 || g_sync_total > SYNC_MAX_COPIES || g_sync_slot >= g_sync_total)) {
    sync_off("SYNC TOTAL must be 1 to 8 and SYNC NO 1 to SYNC TOTAL");
    return;
  }
  size_t size = states ? SYNC_STATES_SIZE : SYNC_MAPFILE_SIZE;
  if (!app_os_map_shared(g_sync_share_name, size, &g_sync_memory)) {
    sync_off("shared memory not available");
    return;
  }
  if (states) {
    g_sync_states = static_cast<uint8_t*>(g_sync_memory.view);
    memset(g_sync_states, 0, SYNC_STATES_SIZE);  // every copy starts from a clear block
  } else {
    g_sync_mapfile = static_cast<SyncMapFileRecord*>(g_sync_memory.view);  // kept as it is
  }
  g_run_sync.states = g_sync_states;
  g_run_sync.mapfile = g_sync_mapfile;
  g_run_sync.total = g_sync_total;
  g_run_sync.slot = g_sync_slot;
}

void app_close_sync_memory(void) {
  app_os_unmap_shared(&g_sync_memory);
  g_sync_states = nullptr;
  g_sync_mapfile = nullptr;
  g_run_sync = RunSyncLink();
}

// Runs one step, records its name and shows the observer what it did.
#define APP_STEP(name, call)                         \
  do {                                               \
    app_trace_step(name);                            \
    (void)(call); /* a step tells its own failure */ \
    if (g_startup_observer) g_startup_observer(name); \
  } while (0)

void app_startup_core(const char* command_line) {
  APP_STEP("message file", app_open_message_file());
  APP_STEP("build bits", g_build_bits = app_get_build_bits());
  APP_STEP("os detection", app_detect_os(&g_os_code, &g_os_build, g_os_text, g_os_sp_text));
  APP_STEP("plug-ins", app_load_plugins());
  app_link_command_line_plugins();
  APP_STEP("pre-scan time", nc_clear_prescan_time());
  APP_STEP("wheel", app_detect_wheel());
  APP_STEP("command line", app_parse_command_line(command_line));
  app_set_boxes_unattended(g_batch_mode);
  APP_STEP("processor count", g_processor_count = app_count_processors());
  APP_STEP("pin thread", app_pin_main_thread());
  APP_STEP("settings", app_load_settings());
  app_editor_init(g_settings.editor_kind);
  APP_STEP("tool file", def_load_tool_file());
  APP_STEP("controller file", app_load_controller());
  APP_STEP("machine file", def_load_machine_file());
  APP_STEP("sounds", app_load_sounds(g_settings.sound, g_paths.program_dir));
  APP_STEP("gdi objects", view_create_gdi_objects(g_instance));
  APP_STEP("composition", app_query_composition(&g_vista_or_later, &g_composition_enabled));
  app_progress_set_composition(g_composition_enabled);
  APP_STEP("worker buffers", app_alloc_worker_buffers());
  APP_STEP("stroke buffers", alloc_stroke_buffers());
  APP_STEP("sync memory", app_create_sync_memory());
}

void app_shutdown_core(void) {
  APP_STEP("close sync memory", app_close_sync_memory());
  APP_STEP("free worker buffers", app_free_worker_buffers());
  APP_STEP("free substitutions", def_free_replace_table());
  APP_STEP("delete gdi objects", view_delete_gdi_objects());
  APP_STEP("free tool table", def_free_tool_table());
  APP_STEP("free work layers", (work_free_grid(), work_free_base_grid()));
  APP_STEP("free stroke buffers", free_stroke_buffers());
  APP_STEP("unload theme", app_unload_theme_api());
  APP_STEP("free sounds", app_free_sounds());
  APP_STEP("free nc pre-scan", def_free_nc_prescan());
  APP_STEP("free allowed chars", def_free_allowed_chars());
  APP_STEP("unload plug-ins", app_unload_plugins());
}
