// plugins.cpp - loading, binding, initialising, releasing and unloading the plug-in libraries.
//
// Life of one library slot:
//
//   empty --load + probe + required entries--> bound --INIT ok (or no INIT)--> initialised
//     ^            | refused                     | INIT answers 0                 |
//     +------------+-----------------------------+                               | FREE at window
//     (library freed, handle and every entry of the slot cleared)                v destruction
//                                                                              released
//                                                                                 | unload
//                                                                                 v
//                                                                               empty
//
// A refused library is freed at once and its slot cleared, so that no later walk over the
// slots (release, unload, a caller testing an entry) can reach code that was never initialised
// or is already gone. Slot numbers count accepted libraries: a refused pdread1 makes pdread2
// slot 1 (or slot 0 when pdread was refused too).
//
// Binding: every entry of the kind is looked up in the form the probe was found in (plain, or
// with a leading underscore); a library exporting "_PDSIMMENUITEM" but a plain "PDSIMGETWORK"
// is bound in the underscore form and lacks GETWORK.
#include "shell/plugins.h"

#include <ctype.h>
#include <string.h>

#include "shell/os.h"

PluginTable g_plugins;
int g_active_reader_plugin = -1;
int32_t g_plugin_result;

namespace {

// One entry name and where its pointer goes inside the slot record.
struct EntryName {
  const char* name;
  size_t offset;
};

#define ENTRY(record, field, name) {name, offsetof(record, fn.field)}

const EntryName k_reader_entries[] = {
    ENTRY(PluginReaderSlot, suffix, "PDREADSUFFIX"),
    ENTRY(PluginReaderSlot, init, "PDREADINIT"),
    ENTRY(PluginReaderSlot, kind, "PDREADKIND"),
    ENTRY(PluginReaderSlot, path_color, "PDREADPATHCOLOR"),
    ENTRY(PluginReaderSlot, total_block, "PDREADTOTALBLOCK"),
    ENTRY(PluginReaderSlot, open, "PDREADOPEN"),
    ENTRY(PluginReaderSlot, tool, "PDREADTOOL"),
    ENTRY(PluginReaderSlot, tool_len, "PDREADTOOLLEN"),
    ENTRY(PluginReaderSlot, arbor, "PDREADARBOR"),
    ENTRY(PluginReaderSlot, start_point, "PDREADSTARTPOINT"),
    ENTRY(PluginReaderSlot, path, "PDREADPATH"),
    ENTRY(PluginReaderSlot, close, "PDREADCLOSE"),
    ENTRY(PluginReaderSlot, free, "PDREADFREE"),
};
const EntryName k_simulator_entries[] = {
    ENTRY(PluginSimulatorSlot, menu_item, "PDSIMMENUITEM"),
    ENTRY(PluginSimulatorSlot, init, "PDSIMINIT"),
    ENTRY(PluginSimulatorSlot, parameter, "PDSIMPARAMETER"),
    ENTRY(PluginSimulatorSlot, path_type, "PDSIMPATHTYPE"),
    ENTRY(PluginSimulatorSlot, get_work, "PDSIMGETWORK"),
    ENTRY(PluginSimulatorSlot, start, "PDSIMSTART"),
    ENTRY(PluginSimulatorSlot, get_tool, "PDSIMGETTOOL"),
    ENTRY(PluginSimulatorSlot, get_tool_len, "PDSIMGETTOOLLEN"),
    ENTRY(PluginSimulatorSlot, get_arbor, "PDSIMGETARBOR"),
    ENTRY(PluginSimulatorSlot, cut_work, "PDSIMCUTWORK"),
    ENTRY(PluginSimulatorSlot, end, "PDSIMEND"),
    ENTRY(PluginSimulatorSlot, free, "PDSIMFREE"),
};
const EntryName k_loader_entries[] = {
    ENTRY(PluginLoaderSlot, suffix, "PDLOADSUFFIX"),
    ENTRY(PluginLoaderSlot, init, "PDLOADINIT"),
    ENTRY(PluginLoaderSlot, kind, "PDLOADKIND"),
    ENTRY(PluginLoaderSlot, parameter, "PDLOADPARAMETER"),
    ENTRY(PluginLoaderSlot, start_point, "PDLOADSTARTPOINT"),
    ENTRY(PluginLoaderSlot, get_work_size, "PDLOADGETWORKSIZE"),
    ENTRY(PluginLoaderSlot, load_work, "PDLOADLOADWORK"),
    ENTRY(PluginLoaderSlot, free, "PDLOADFREE"),
};
const EntryName k_modifier_entries[] = {
    ENTRY(PluginModifierSlot, menu_item, "PDMODMENUITEM"),
    ENTRY(PluginModifierSlot, init, "PDMODINIT"),
    ENTRY(PluginModifierSlot, parameter, "PDMODPARAMETER"),
    ENTRY(PluginModifierSlot, get_basic_model, "PDMODGETBASICMODEL"),
    ENTRY(PluginModifierSlot, mod_work, "PDMODMODWORK"),
    ENTRY(PluginModifierSlot, free, "PDMODFREE"),
};
const EntryName k_saver_entries[] = {
    ENTRY(PluginSaverSlot, suffix, "PDSAVESUFFIX"),
    ENTRY(PluginSaverSlot, init, "PDSAVEINIT"),
    ENTRY(PluginSaverSlot, kind, "PDSAVEKIND"),
    ENTRY(PluginSaverSlot, parameter, "PDSAVEPARAMETER"),
    ENTRY(PluginSaverSlot, get_basic_model, "PDSAVEGETBASICMODEL"),
    ENTRY(PluginSaverSlot, get_save_level, "PDSAVEGETSAVELEVEL"),
    ENTRY(PluginSaverSlot, save_work, "PDSAVESAVEWORK"),
    ENTRY(PluginSaverSlot, free, "PDSAVEFREE"),
};
const EntryName k_nccom_entries[] = {
    ENTRY(PluginNccomSlot, tool, "DAZORUVTOOL"),
    ENTRY(PluginNccomSlot, tool_f, "DAZORUVTOOLF"),
    ENTRY(PluginNccomSlot, init, "DAZORUVINIT"),
    ENTRY(PluginNccomSlot, tool_len, "DAZORUVTOOLLEN"),
    ENTRY(PluginNccomSlot, tool_len_f, "DAZORUVTOOLLENF"),
    ENTRY(PluginNccomSlot, arbor, "DAZORUVARBOR"),
    ENTRY(PluginNccomSlot, arbor_f, "DAZORUVARBORF"),
    ENTRY(PluginNccomSlot, free, "DAZORUVFREE"),
};
const EntryName k_editor_entries[] = {
    ENTRY(PluginEditorSlot, find_window, "PDEDITORFINDWINDOW"),
    ENTRY(PluginEditorSlot, exec_program, "PDEDITOREXECPROGRAM"),
    ENTRY(PluginEditorSlot, exec_option, "PDEDITOREXECOPTION"),
    ENTRY(PluginEditorSlot, top, "PDEDITORTOP"),
    ENTRY(PluginEditorSlot, down, "PDEDITORDOWN"),
    ENTRY(PluginEditorSlot, down2, "PDEDITORDOWN2"),
    ENTRY(PluginEditorSlot, jump, "PDEDITORJUMP"),
    ENTRY(PluginEditorSlot, jump2, "PDEDITORJUMP2"),
    ENTRY(PluginEditorSlot, exit, "PDEDITOREXIT"),
};
const EntryName k_sync_entries[] = {
    ENTRY(PluginSyncSlot, init, "PDSYNCINIT"),
    ENTRY(PluginSyncSlot, get_name, "PDSYNCGETNAME"),
    ENTRY(PluginSyncSlot, get, "PDSYNCGET"),
    ENTRY(PluginSyncSlot, put, "PDSYNCPUT"),
    ENTRY(PluginSyncSlot, free, "PDSYNCFREE"),
};
#undef ENTRY

#define COUNT(a) (int)(sizeof(a) / sizeof((a)[0]))

// What identifies and completes a library of one kind, and where its slots are.
struct KindInfo {
  const char* names[PLUGIN_NAMES_TRIED];  // null after the last
  const char* probes[2];                  // either identifies the kind; null when one
  const char* required[3];                // null after the last; the probe counts for single kinds
  const EntryName* entries;
  int entry_count;
  int max_slots;
  size_t slot_size;
  char* slots;                            // the first slot record
  int* count;                             // accepted libraries (multi kinds), or null
};

KindInfo kind_info(int kind) {
  PluginTable* t = &g_plugins;
  switch (kind) {
    case PLUGIN_READER:
      return {{"pdread", "pdread1", "pdread2", "pdread3"}, {"PDREADSUFFIX", nullptr},
              {"PDREADKIND", "PDREADPATH", nullptr}, k_reader_entries, COUNT(k_reader_entries),
              PLUGIN_MAX_SLOTS, sizeof(PluginReaderSlot), (char*)t->readers, &t->reader_count};
    case PLUGIN_SIMULATOR:
      return {{"pdsim", "pdsim1", "pdsim2", "pdsim3"}, {"PDSIMMENUITEM", nullptr},
              {"PDSIMGETWORK", "PDSIMCUTWORK", nullptr}, k_simulator_entries,
              COUNT(k_simulator_entries), PLUGIN_MAX_SLOTS, sizeof(PluginSimulatorSlot),
              (char*)t->simulators, &t->simulator_count};
    case PLUGIN_LOADER:
      return {{"pdload", "pdload1", "pdload2", "pdload3"}, {"PDLOADSUFFIX", nullptr},
              {"PDLOADKIND", "PDLOADGETWORKSIZE", "PDLOADLOADWORK"}, k_loader_entries,
              COUNT(k_loader_entries), PLUGIN_MAX_SLOTS, sizeof(PluginLoaderSlot),
              (char*)t->loaders, &t->loader_count};
    case PLUGIN_MODIFIER:
      return {{"pdmod", "pdmod1", "pdmod2", "pdmod3"}, {"PDMODMENUITEM", nullptr},
              {"PDMODMODWORK", nullptr}, k_modifier_entries, COUNT(k_modifier_entries),
              PLUGIN_MAX_SLOTS, sizeof(PluginModifierSlot), (char*)t->modifiers,
              &t->modifier_count};
    case PLUGIN_SAVER:
      return {{"pdsave", "pdsave1", "pdsave2", "pdsave3"}, {"PDSAVESUFFIX", nullptr},
              {"PDSAVEKIND", "PDSAVESAVEWORK", nullptr}, k_saver_entries,
              COUNT(k_saver_entries), PLUGIN_MAX_SLOTS, sizeof(PluginSaverSlot),
              (char*)t->savers, &t->saver_count};
    case PLUGIN_NCCOM:
      return {{"pdnccom", nullptr}, {"DAZORUVTOOL", "DAZORUVTOOLF"}, {nullptr},
              k_nccom_entries, COUNT(k_nccom_entries), 1, sizeof(PluginNccomSlot),
              (char*)&t->nccom, nullptr};
    case PLUGIN_EDITOR:
      return {{"pdeditor", nullptr}, {"PDEDITORFINDWINDOW", nullptr}, {nullptr},
              k_editor_entries, COUNT(k_editor_entries), 1, sizeof(PluginEditorSlot),
              (char*)&t->editor, nullptr};
    default:
      return {{"pdsync", nullptr}, {"PDSYNCGET", "PDSYNCPUT"}, {nullptr}, k_sync_entries,
              COUNT(k_sync_entries), 1, sizeof(PluginSyncSlot), (char*)&t->sync, nullptr};
  }
}

char* slot_record(const KindInfo& k, int slot) { return k.slots + (size_t)slot * k.slot_size; }
void*& slot_handle(const KindInfo& k, int slot) { return *(void**)slot_record(k, slot); }

void* entry_of(const KindInfo& k, int slot, const char* name) {
  for (int i = 0; i < k.entry_count; i++) {
    if (strcmp(k.entries[i].name, name) == 0) {
      void* p;
      memcpy(&p, slot_record(k, slot) + k.entries[i].offset, sizeof p);
      return p;
    }
  }
  return nullptr;
}

// Frees the slot's library and clears the whole record (handle, entries, texts).
void clear_slot(const KindInfo& k, int slot) {
  void*& h = slot_handle(k, slot);
  if (h) app_os_free_library(h);
  memset(slot_record(k, slot), 0, k.slot_size);
}

// Looks a name up in the form chosen; an entry whose plain name exists only with the other
// form stays empty.
void* find(void* lib, const char* name, bool underscore) {
  if (!underscore) return app_os_find_symbol(lib, name);
  char decorated[64];
  size_t n = strlen(name);
  if (n + 2 > sizeof decorated) return nullptr;
  decorated[0] = '_';
  memcpy(decorated + 1, name, n + 1);
  return app_os_find_symbol(lib, decorated);
}

// Which form the library exports its probe in: 0 plain, 1 underscore, -1 neither.
int probe_form(const KindInfo& k, void* lib) {
  for (int form = 0; form < 2; form++) {
    for (const char* p : k.probes) {
      if (p && find(lib, p, form == 1)) return form;
    }
  }
  return -1;
}

// Binds every entry of the kind; true when the required ones (for the single kinds: one of the
// probes) are all there.
bool bind(const KindInfo& k, int slot, void* lib, bool underscore) {
  char* rec = slot_record(k, slot);
  for (int i = 0; i < k.entry_count; i++) {
    void* p = find(lib, k.entries[i].name, underscore);
    memcpy(rec + k.entries[i].offset, &p, sizeof p);
  }
  for (const char* r : k.required) {
    if (r && !entry_of(k, slot, r)) return false;
  }
  if (k.count) return true;
  for (const char* p : k.probes) {
    if (p && entry_of(k, slot, p)) return true;
  }
  return false;
}

// folder + name + ".dll" into out; false when it does not fit.
bool library_path(const char* folder, const char* name, char* out, size_t size) {
  size_t f = strlen(folder);
  bool sep = f > 0 && (folder[f - 1] == '\\' || folder[f - 1] == '/');
  size_t need = f + (sep ? 0 : 1) + strlen(name) + 4 + 1;
  if (need > size) return false;
  memcpy(out, folder, f);
  size_t n = f;
  if (!sep) out[n++] = '\\';
  strcpy(out + n, name);
  strcat(out + n, ".dll");
  return true;
}

// Absolute: "X:\" or "X:/", a UNC or root path, or a POSIX root.
bool is_absolute(const char* path) {
  if (!path || !path[0]) return false;
  if (path[0] == '\\' || path[0] == '/') return true;
  return path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Tries the kind's names in order, each into the next free slot, up to the kind's limit.
void load_kind(int kind, const char* folder) {
  KindInfo k = kind_info(kind);
  int accepted = 0;
  for (int n = 0; n < PLUGIN_NAMES_TRIED && k.names[n] && accepted < k.max_slots; n++) {
    char path[1024];
    if (!library_path(folder, k.names[n], path, sizeof path)) continue;
    void* lib = app_os_file_exists(path) ? app_os_load_library(path) : nullptr;
    if (!lib) continue;
    int form = probe_form(k, lib);
    slot_handle(k, accepted) = lib;
    if (form < 0 || !bind(k, accepted, lib, form == 1)) {
      clear_slot(k, accepted);
      continue;
    }
    if (kind == PLUGIN_MODIFIER) g_plugins.modifier_by_name[n] = accepted + 1;
    accepted++;
  }
  if (k.count) *k.count = accepted;
}

int slot_count(const KindInfo& k) { return k.count ? *k.count : 1; }

}  // namespace

void app_plugin_text_end(char* buffer, size_t size) {
  if (buffer && size) buffer[size - 1] = 0;
}

int app_plugin_clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

int app_plugin_suffix_listed(const char* path, const char* list) {
  const char* dot = strrchr(path, '.');
  if (!dot || strchr(dot, '\\') || strchr(dot, '/')) return 0;
  size_t n = strlen(dot);
  for (const char* p = list; *p;) {
    const char* end = strchr(p, ';');
    size_t len = end ? (size_t)(end - p) : strlen(p);
    size_t i = 0;
    while (len == n && i < n && tolower((unsigned char)p[i]) == tolower((unsigned char)dot[i])) i++;
    if (len == n && i == n) return 1;
    if (!end) break;
    p = end + 1;
  }
  return 0;
}

// The values the load step asks of readers, loaders and savers, bounded at once.
static void ask_load_values(void) {
  for (int i = 0; i < g_plugins.reader_count; i++) {
    PluginReaderSlot* r = &g_plugins.readers[i];
    r->fn.suffix(r->suffix);
    app_plugin_text_end(r->suffix, sizeof r->suffix);
    if (r->fn.path_color) {
      int32_t count = 0;
      r->fn.path_color(&count, r->path_colours);
      r->path_types = app_plugin_clamp(count, 0, PLUGIN_MAX_PATH_TYPES);
    }
  }
  for (int i = 0; i < g_plugins.loader_count; i++) {
    PluginLoaderSlot* l = &g_plugins.loaders[i];
    l->fn.suffix(l->suffix);
    app_plugin_text_end(l->suffix, sizeof l->suffix);
  }
  for (int i = 0; i < g_plugins.saver_count; i++) {
    PluginSaverSlot* s = &g_plugins.savers[i];
    s->fn.suffix(s->suffix);
    app_plugin_text_end(s->suffix, sizeof s->suffix);
  }
}

void app_load_plugins_from(const char* folder) {
  memset(&g_plugins, 0, sizeof g_plugins);
  g_active_reader_plugin = -1;
  if (!is_absolute(folder)) return;
  for (int kind = 0; kind < PLUGIN_KIND_COUNT; kind++) load_kind(kind, folder);
  ask_load_values();
}

void app_load_plugins(void) {
  char program[1024];
  if (!app_os_module_path(program, sizeof program)) {
    app_load_plugins_from("");
    return;
  }
  char* cut = nullptr;
  for (char* p = program; *p; p++) {
    if (*p == '\\' || *p == '/') cut = p;
  }
  if (cut) cut[1] = 0;
  app_load_plugins_from(cut ? program : "");
}

// INIT of one slot: a missing entry counts as ok 1; ok 0 frees the library and clears the slot.
static bool init_slot(int kind, int slot, PluginOkFn init) {
  KindInfo k = kind_info(kind);
  if (!slot_handle(k, slot)) return false;
  if (!init) return true;
  g_plugin_result = 1;
  init(&g_plugin_result);
  if (g_plugin_result != 0) return true;
  clear_slot(k, slot);
  return false;
}

static void ask_text(PluginKindTextFn fn, int english, char* text, size_t size) {
  if (!fn) return;
  int32_t flag = english ? 1 : 0;
  fn(&flag, text);
  app_plugin_text_end(text, size);
}

static PluginMenuItem* add_item(PluginMenuItem* items, int* n, int menu, int position, int command,
                                int enabled, const char* text, const char* hint) {
  PluginMenuItem* m = &items[(*n)++];
  m->menu = menu;
  m->position = position;
  m->command = command;
  m->enabled = enabled;
  size_t t = strlen(text);
  memcpy(m->text, text, t + 1);
  if (hint) memcpy(m->text + t, hint, strlen(hint) + 1);
  return m;
}

int app_init_plugin_libraries(int english, PluginMenuItem* items) {
  PluginTable* t = &g_plugins;
  int n = 0;
  for (int i = 0; i < t->reader_count; i++) {
    PluginReaderSlot* r = &t->readers[i];
    if (init_slot(PLUGIN_READER, i, r->fn.init)) ask_text(r->fn.kind, english, r->kind_name, sizeof r->kind_name);
  }
  static const char* const hints_en[] = {" or F8", " or F9"};
  static const char* const hints_ja[] = {" or F8キー", " or F9キー"};
  for (int i = 0; i < t->simulator_count; i++) {
    PluginSimulatorSlot* s = &t->simulators[i];
    if (!init_slot(PLUGIN_SIMULATOR, i, s->fn.init)) continue;
    ask_text(s->fn.menu_item, english, s->menu_text, sizeof s->menu_text);
    const char* hint = i < 2 ? (english ? hints_en[i] : hints_ja[i]) : nullptr;
    add_item(items, &n, 2, 6 + i, PLUGIN_CMD_SIMULATOR + i, 0, s->menu_text, hint);
  }
  for (int i = 0; i < t->loader_count; i++) {
    PluginLoaderSlot* l = &t->loaders[i];
    if (init_slot(PLUGIN_LOADER, i, l->fn.init)) ask_text(l->fn.kind, english, l->kind_name, sizeof l->kind_name);
  }
  for (int i = 0; i < t->modifier_count; i++) {
    PluginModifierSlot* m = &t->modifiers[i];
    if (!init_slot(PLUGIN_MODIFIER, i, m->fn.init)) continue;
    ask_text(m->fn.menu_item, english, m->menu_text, sizeof m->menu_text);
    add_item(items, &n, 1, 13 + i, PLUGIN_CMD_MODIFIER + i, 0, m->menu_text, nullptr);
  }
  for (int i = 0; i < t->saver_count; i++) {
    PluginSaverSlot* s = &t->savers[i];
    if (init_slot(PLUGIN_SAVER, i, s->fn.init)) ask_text(s->fn.kind, english, s->kind_name, sizeof s->kind_name);
  }
  if (init_slot(PLUGIN_NCCOM, 0, t->nccom.fn.init)) {
    add_item(items, &n, 3, 0, PLUGIN_CMD_NCCOM, 1,
             english ? "Disable dazoruv.dll(&N)" : "dazoruv.dllの無効化(&N)", nullptr);
  }
  init_slot(PLUGIN_SYNC, 0, t->sync.fn.init);
  return n;
}

// FREE of every library still loaded, kind by kind; a slot cleared earlier has no entries.
void app_release_plugins(void) {
  PluginTable* t = &g_plugins;
  for (int i = 0; i < t->reader_count; i++) {
    if (t->readers[i].handle && t->readers[i].fn.free) t->readers[i].fn.free();
  }
  for (int i = 0; i < t->simulator_count; i++) {
    if (t->simulators[i].handle && t->simulators[i].fn.free) t->simulators[i].fn.free();
  }
  for (int i = 0; i < t->loader_count; i++) {
    if (t->loaders[i].handle && t->loaders[i].fn.free) t->loaders[i].fn.free();
  }
  for (int i = 0; i < t->modifier_count; i++) {
    if (t->modifiers[i].handle && t->modifiers[i].fn.free) t->modifiers[i].fn.free();
  }
  for (int i = 0; i < t->saver_count; i++) {
    if (t->savers[i].handle && t->savers[i].fn.free) t->savers[i].fn.free();
  }
  if (t->nccom.handle && t->nccom.fn.free) t->nccom.fn.free();
  if (t->sync.handle && t->sync.fn.free) t->sync.fn.free();
}

void app_unload_plugins(void) {
  for (int kind = 0; kind < PLUGIN_KIND_COUNT; kind++) {
    KindInfo k = kind_info(kind);
    for (int i = 0; i < slot_count(k); i++) clear_slot(k, i);
  }
  memset(&g_plugins, 0, sizeof g_plugins);
  g_active_reader_plugin = -1;
}

void app_free_editor_plugin(void) { clear_slot(kind_info(PLUGIN_EDITOR), 0); }

void app_set_active_reader_plugin(int slot) {
  bool usable = slot >= 0 && slot < g_plugins.reader_count && g_plugins.readers[slot].handle;
  g_active_reader_plugin = usable ? slot : -1;
}
