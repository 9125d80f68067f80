// plugins.h - the plug-in libraries, their bound entry points and the calling interface.
//
// Optional libraries beside the program extend it in eight kinds: NC readers, simulators, model
// loaders, modifiers and savers (up to three of each, "multi" kinds) and one each of NC-comment
// tools, editor driver and synchronisation partner. Libraries are loaded only from the program's
// own folder by full path, never through the system's search (current directory, PATH).
//
//   life        app_load_plugins (start-up, before the command line), app_init_plugins (main
//               window creation: INIT, kind names, menu items), app_release_plugins (window
//               destruction: FREE), app_unload_plugins (after the message loop),
//               app_drop_editor_plugin (the editor link, when another editor is chosen)
//   core steps  app_load_plugins_from (a folder), app_init_plugin_libraries (INIT and texts,
//               the menu items to insert), app_free_editor_plugin,
//               app_set_active_reader_plugin
//   bounded     app_plugin_text_end, app_plugin_clamp: every text and count a plug-in writes is
//               cut to its buffer or range before the system uses it
//
// Every entry is cdecl; every argument is a pointer. Buffers handed to a plug-in are at least
// the sizes below and end with a NUL the caller forces after each call. A slot whose handle is
// null is empty (never loaded, refused, or dropped after its INIT said no): callers test the
// handle or the entry before a call. All calls happen on the user-interface thread.
#pragma once
#include <cstddef>
#include <cstdint>

enum PluginKind {
  PLUGIN_READER = 0,
  PLUGIN_SIMULATOR = 1,
  PLUGIN_LOADER = 2,
  PLUGIN_MODIFIER = 3,
  PLUGIN_SAVER = 4,
  PLUGIN_NCCOM = 5,
  PLUGIN_EDITOR = 6,
  PLUGIN_SYNC = 7,
  PLUGIN_KIND_COUNT = 8
};

enum {
  PLUGIN_MAX_SLOTS = 3,          // accepted libraries of one multi kind
  PLUGIN_NAMES_TRIED = 4,        // pdread, pdread1, pdread2, pdread3
  PLUGIN_SUFFIX_SIZE = 10,       // suffix list: ".abc" or ".a;.b", NUL-terminated
  PLUGIN_TEXT_SIZE = 50,         // kind names and menu texts
  PLUGIN_MAX_PATH_TYPES = 10,    // reader path colours / path types 0..9
  PLUGIN_PATH_RECORD_SIZE = 800, // the reader's own data per path record
  PLUGIN_PATH_AREA_SIZE = 24,    // an out-area of PDREADPATH the system never reads
  PLUGIN_TOOL_NAME_SIZE = 256,   // tool name text of PDREADTOOL and DAZORUVTOOL
  PLUGIN_EDITOR_TEXT_SIZE = 256  // EXEC_PROGRAM / EXEC_OPTION texts rewritten in place
};

// Command ids of the plug-in menu items.
enum {
  PLUGIN_CMD_MODIFIER = 32911,   // + modifier slot
  PLUGIN_CMD_NCCOM = 32931,
  PLUGIN_CMD_SIMULATOR = 32941   // + simulator slot
};

// ---- entry-point types ----
typedef void (*PluginVoidFn)(void);
typedef void (*PluginOkFn)(int32_t* ok);                         // INIT, PARAMETER, START
typedef void (*PluginTextFn)(char* buffer);                      // SUFFIX; editor EXEC texts
typedef void (*PluginKindTextFn)(int32_t* english, char* text);  // KIND, MENUITEM
typedef void (*PluginPathColorFn)(int32_t* count, uint32_t* colours);
typedef void (*PluginTotalBlockFn)(char* nc_path, int32_t* total);
typedef void (*PluginPointFn)(double* xyz);                      // PDREADSTARTPOINT
typedef void (*PluginReadPathFn)(int32_t* line, int32_t* kind, void* area, double* end,
                                 double* centre, int32_t* plane, double* feed, void* record,
                                 int32_t* path_type, int32_t* more);
// The tool-parameter list (the name text only for PDREADTOOL).
typedef void (*PluginReadToolFn)(int32_t* code, float* diameter, float* radius_pair, float* e,
                                 float* f, float* bottom_pair, float* side_pair, float* extra_pair,
                                 float* cutting_height, char* name, float* shift, int32_t* pen);
typedef void (*PluginSimToolFn)(int32_t* code, float* diameter, float* radius_pair, float* e,
                                float* f, float* bottom_pair, float* side_pair, float* extra_pair,
                                float* cutting_height, float* shift, int32_t* pen);
// The tool-length list.
typedef void (*PluginLengthFn)(int32_t* mode, float* stick_out, float* neck_start,
                               float* neck_length, float* triple);
// The arbor list.
typedef void (*PluginArborFn)(int32_t* defined, int32_t* form, int32_t* count, float* diameters,
                              float* lengths, int32_t* taper_flags);
// The NC-comment tools: the line text (or NC file path) first, the answer code last.
typedef void (*PluginComToolFn)(char* text, int32_t* code, float* diameter, float* radius_pair,
                                float* e, float* f, float* bottom_pair, float* side_pair,
                                float* extra_pair, float* cutting_height, char* name, float* shift,
                                int32_t* pen, int32_t* answer);
typedef void (*PluginComLengthFn)(char* text, int32_t* mode, float* stick_out, float* neck_start,
                                  float* neck_length, float* triple, int32_t* answer);
typedef void (*PluginComArborFn)(char* text, int32_t* defined, int32_t* form, int32_t* count,
                                 float* diameters, float* lengths, int32_t* taper_flags,
                                 int32_t* answer);
typedef void (*PluginPathTypeFn)(int32_t* whole_arcs, int32_t* whole_other_planes,
                                 int32_t* whole_helical);
// The work model in place: upper corner (max X, max Y, top Z), origin (X, Y, bottom Z), pitch,
// nx, ny, the height, attribute and line-number layers, ok.
typedef void (*PluginWorkFn)(double* upper, double* origin, double* pitch, int32_t* nx,
                             int32_t* ny, float* heights, uint8_t* attributes, int32_t* lines,
                             int32_t* ok);
typedef void (*PluginCutWorkFn)(int32_t* line, int32_t* kind, double* start, double* end,
                                double* centre, int32_t* plane, double* feed, void* record,
                                int32_t* result);
typedef void (*PluginLoadStartFn)(int32_t* flag, double* xyz);
typedef void (*PluginWorkSizeFn)(char* path, double* upper, double* origin, double* pitch);
typedef void (*PluginLoadWorkFn)(char* path, double* pitch, int32_t* nx, int32_t* ny,
                                 float* heights, uint8_t* attributes, int32_t* lines);
typedef void (*PluginBaseModelFn)(float* base_heights);
typedef void (*PluginSaveLevelFn)(int32_t* level);
typedef void (*PluginSaveWorkFn)(char* path, double* upper, double* origin, double* pitch,
                                 int32_t* nx, int32_t* ny, float* heights, uint8_t* attributes,
                                 int32_t* lines);
typedef void (*PluginFindWindowFn)(char* nc_path, int32_t* open);
typedef void (*PluginIntFn)(int32_t* value);                     // editor DOWN, JUMP and their 2s
typedef void (*PluginExitFn)(int32_t editor_kind);               // by value
typedef void (*PluginSyncNameFn)(char* machine_name, int32_t* enabled);
typedef void (*PluginSyncTablesFn)(float* d_offsets, float* d_wear, float* h_offsets,
                                   float* h_wear, float* work_coords, int32_t* changed);

// ---- the table ----
// Every record of a slot starts with its library handle.
struct PluginReaderSlot {
  void* handle;
  struct {
    PluginTextFn suffix;
    PluginOkFn init;
    PluginKindTextFn kind;
    PluginPathColorFn path_color;
    PluginTotalBlockFn total_block;
    PluginTextFn open;
    PluginReadToolFn tool;
    PluginLengthFn tool_len;
    PluginArborFn arbor;
    PluginPointFn start_point;
    PluginReadPathFn path;
    PluginVoidFn close;
    PluginVoidFn free;
  } fn;
  char suffix[PLUGIN_SUFFIX_SIZE];
  char kind_name[PLUGIN_TEXT_SIZE];
  int32_t path_types;                          // 0..10
  uint32_t path_colours[PLUGIN_MAX_PATH_TYPES];
};

struct PluginSimulatorSlot {
  void* handle;
  struct {
    PluginKindTextFn menu_item;
    PluginOkFn init;
    PluginOkFn parameter;
    PluginPathTypeFn path_type;
    PluginWorkFn get_work;
    PluginOkFn start;
    PluginSimToolFn get_tool;
    PluginLengthFn get_tool_len;
    PluginArborFn get_arbor;
    PluginCutWorkFn cut_work;
    PluginVoidFn end;
    PluginVoidFn free;
  } fn;
  char menu_text[PLUGIN_TEXT_SIZE];
};

struct PluginLoaderSlot {
  void* handle;
  struct {
    PluginTextFn suffix;
    PluginOkFn init;
    PluginKindTextFn kind;
    PluginOkFn parameter;
    PluginLoadStartFn start_point;
    PluginWorkSizeFn get_work_size;
    PluginLoadWorkFn load_work;
    PluginVoidFn free;
  } fn;
  char suffix[PLUGIN_SUFFIX_SIZE];
  char kind_name[PLUGIN_TEXT_SIZE];
};

struct PluginModifierSlot {
  void* handle;
  struct {
    PluginKindTextFn menu_item;
    PluginOkFn init;
    PluginOkFn parameter;
    PluginBaseModelFn get_basic_model;
    PluginWorkFn mod_work;
    PluginVoidFn free;
  } fn;
  char menu_text[PLUGIN_TEXT_SIZE];
};

struct PluginSaverSlot {
  void* handle;
  struct {
    PluginTextFn suffix;
    PluginOkFn init;
    PluginKindTextFn kind;
    PluginOkFn parameter;
    PluginBaseModelFn get_basic_model;
    PluginSaveLevelFn get_save_level;
    PluginSaveWorkFn save_work;
    PluginVoidFn free;
  } fn;
  char suffix[PLUGIN_SUFFIX_SIZE];
  char kind_name[PLUGIN_TEXT_SIZE];
};

struct PluginNccomSlot {
  void* handle;
  struct {
    PluginComToolFn tool;
    PluginComToolFn tool_f;
    PluginOkFn init;
    PluginComLengthFn tool_len;
    PluginComLengthFn tool_len_f;
    PluginComArborFn arbor;
    PluginComArborFn arbor_f;
    PluginVoidFn free;
  } fn;
};

struct PluginEditorSlot {
  void* handle;
  struct {
    PluginFindWindowFn find_window;
    PluginTextFn exec_program;
    PluginTextFn exec_option;
    PluginVoidFn top;
    PluginIntFn down;
    PluginIntFn down2;
    PluginIntFn jump;
    PluginIntFn jump2;
    PluginExitFn exit;
  } fn;
};

struct PluginSyncSlot {
  void* handle;
  struct {
    PluginOkFn init;
    PluginSyncNameFn get_name;
    PluginSyncTablesFn get;
    PluginSyncTablesFn put;
    PluginVoidFn free;
  } fn;
};

// The one plug-in table. Counts never change after loading; a slot below the count with a null
// handle was dropped.
struct PluginTable {
  PluginReaderSlot readers[PLUGIN_MAX_SLOTS];
  int reader_count;
  PluginSimulatorSlot simulators[PLUGIN_MAX_SLOTS];
  int simulator_count;
  PluginLoaderSlot loaders[PLUGIN_MAX_SLOTS];
  int loader_count;
  PluginModifierSlot modifiers[PLUGIN_MAX_SLOTS];
  int modifier_count;
  PluginSaverSlot savers[PLUGIN_MAX_SLOTS];
  int saver_count;
  // Per candidate name pdmod, pdmod1, pdmod2, pdmod3: slot + 1 of the library accepted from it,
  // 0 when none (the command line's modifier request names the library).
  int modifier_by_name[PLUGIN_NAMES_TRIED];
  PluginNccomSlot nccom;
  PluginEditorSlot editor;
  PluginSyncSlot sync;
};

extern PluginTable g_plugins;
// The reader slot in use for the current NC file, -1 when NC text is read directly.
extern int g_active_reader_plugin;
// The result word passed by address to every entry that answers; keeps the last answer.
extern int32_t g_plugin_result;

// ---- life ----
// Loads the libraries of the program's folder and binds their entry points.
void app_load_plugins(void);
// Initialises the loaded plug-ins for the main window and inserts their menu items (the
// window's creation handler calls this; the window side builds it).
void app_init_plugins(void* main_window);
// Calls the release entry of every library still loaded.
void app_release_plugins(void);
// Frees every library still loaded and empties the table.
void app_unload_plugins(void);
// Frees the editor library, empties its entries and reads the editor option text again from
// the settings file (the editor link calls it when the user chooses another editor).
void app_drop_editor_plugin(void);

// ---- core steps ----
// Loads and binds from folder (ending in a separator or not); each library is opened as
// folder + name + ".dll". A folder that is not absolute loads nothing.
void app_load_plugins_from(const char* folder);

// One menu item a plug-in asks for: inserted by position into a top-level menu.
struct PluginMenuItem {
  int menu;       // index of the top-level menu
  int position;   // position inside it
  int command;    // command id
  int enabled;    // 0: inserted greyed
  char text[PLUGIN_TEXT_SIZE + 16];
};
enum { PLUGIN_MAX_MENU_ITEMS = 2 * PLUGIN_MAX_SLOTS + 1 };
// INIT of every loaded library (a library whose INIT answers 0 is freed and its slot emptied),
// then its kind name or menu text. Fills items (at least PLUGIN_MAX_MENU_ITEMS) in insertion
// order and returns their number.
int app_init_plugin_libraries(int english, PluginMenuItem* items);

// Frees the editor library and empties its entries (the first half of app_drop_editor_plugin).
void app_free_editor_plugin(void);

// The NC file selection's choice of reader: slot, or -1 for NC text read directly (a slot that
// holds no library counts as -1).
void app_set_active_reader_plugin(int slot);

// ---- bounded values ----
// Forces a NUL into the last byte of a buffer a plug-in wrote.
void app_plugin_text_end(char* buffer, size_t size);
// value limited to lo..hi.
int app_plugin_clamp(int value, int lo, int hi);
// 1 when the suffix of path (after its last dot, in its last component) is one of a plug-in's
// suffix list (".abc" or ".a;.b"), without regard to case.
int app_plugin_suffix_listed(const char* path, const char* list);
