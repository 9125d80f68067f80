// startup.h - program start-up and shutdown, and the small pieces of platform glue they own.
//
// The core sequence (app_startup_core, app_shutdown_core) runs the steps that need no window, in
// their fixed order; the window side (startup_gui.cpp) adds the class, the main window and the
// message loop around them. Every step is recorded in g_startup_trace as it runs.
#pragma once
#include <cstdint>

#include "runs/run_sync.h"  // the layouts of the synchronisation memory
#include "shell/os.h"

enum WheelKind { WHEEL_NONE = 0, WHEEL_LEGACY = 1, WHEEL_SYSTEM = 2 };

enum { STROKE_POINT_CAPACITY = 10000 };

struct StrokePoint {
  float x, y, z;
};

extern void* g_instance;
extern void* g_main_window;
extern int g_wheel_kind;
extern unsigned g_wheel_roll_message;
extern int g_build_bits;
extern int g_processor_count;
extern int g_vista_or_later;
extern int g_composition_enabled;
extern StrokePoint* g_stroke_points;
extern uint8_t* g_stroke_pen_up;
extern uint8_t* g_sync_states;               // SYNC_STATES_SIZE bytes, in SYNC_MODE_STATES
extern SyncMapFileRecord* g_sync_mapfile;    // SYNC_MAPFILE_SIZE bytes, in SYNC_MODE_MAPFILE

// Start-up steps 1-17 (message file to synchronisation memory), for the given command line.
void app_startup_core(const char* command_line);
// Shutdown after the message loop, steps 1-12.
void app_shutdown_core(void);

int app_count_processors(void);
// Makes the -G processor the main thread's ideal processor; returns it, or -1 when nothing was
// pinned.
int app_pin_main_thread(void);
void app_query_composition(int* vista, int* composition);
int app_load_theme_api(void);
void app_unload_theme_api(void);
void app_apply_dialog_theme(void* dialog);
void app_create_sync_memory(void);
// The worker pools' buffers for [Define] threadnc and threadno (cut_alloc_worker_buffers).
void app_alloc_worker_buffers(void);
void app_free_worker_buffers(void);
void app_close_sync_memory(void);

// Platform side of the glue above.
void app_detect_wheel(void);                      // window side: legacy driver or system wheel
int app_set_ideal_processor(int processor);       // 1 when the hint was given
int app_dwm_composition_enabled(void);            // 1 when dwmapi reports composition on

// Names of the steps run so far, in order (start-up then shutdown).
enum { STARTUP_TRACE_CAPACITY = 64 };
extern const char* g_startup_trace[STARTUP_TRACE_CAPACITY];
extern int g_startup_trace_count;
void app_trace_step(const char* name);
// Called with each step's name once the step has run, when set (tests look at what each step
// did before the next one runs).
extern void (*g_startup_observer)(const char* step);
