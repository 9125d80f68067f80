// editor_link.cpp - the external text editor link: detection, parameters, window search, jumps,
// steps and the close command. The system calls go through g_editor_ops.
//
// States: no window (kind set or not) -> started (parameters handed over, open flag 0) -> open
// (window found, open flag 1, last path set) -> closed by the program (window forgotten). A window
// the user closed is noticed at the next opening, which tests that it still exists.
#include "shell/editor_link.h"

#include <stdio.h>

#include <initializer_list>
#include <string.h>
#include <strings.h>

#include "nc/editor_follow.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "shell/progress.h"
#include "shell/settings.h"

EditorLink g_editor;
EditorOps g_editor_ops;

namespace {

const char k_hidemaru_suffix[] = " - 秀丸";
const char k_hidemaru_application[] = "秀丸エディタ";
const char k_k2_modified[] = "[変更]";
const char k_k2_jump_message[] = "K2EDITOR LINEJUMP";

enum { HIDEMARU_TOP = 23, HIDEMARU_DOWN = 15, HIDEMARU_CLOSE = 10, K2_CLOSE = 17 };
enum { TERAPAD_CLOSE_NEW = 31, TERAPAD_CLOSE_OLD = 42, TERAPAD_NEW_YEAR = 2023 };

// 1 when text ends, without regard to case, in word or in word and four more characters.
int ends_in_word(const char* text, const char* word) {
  size_t n = strlen(text), w = strlen(word);
  if (n >= w && strcasecmp(text + n - w, word) == 0) return 1;
  return n >= w + 4 && strncasecmp(text + n - w - 4, word, w) == 0;
}

// Copies with a cut at size; 1 when it fitted whole.
int copy_fits(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n >= size) {
    out[0] = 0;
    return 0;
  }
  memcpy(out, text, n + 1);
  return 1;
}

// out := the parts one after another, cut to size.
void join3(char* out, size_t size, const char* a, const char* b, const char* c, const char* d = "") {
  size_t n = 0;
  for (const char* part : {a, b, c, d})
    for (const char* p = part; *p && n + 1 < size; p++) out[n++] = *p;
  out[n] = 0;
}

// The name.ext part and the drive and folder part (with its final separator) of a path.
const char* file_part(const char* path) {
  const char* back = app_find_last_char(path, '\\');
  const char* slash = app_find_last_char(path, '/');
  const char* last = back > slash ? back : slash;
  return last ? last + 1 : path;
}

void dir_part(const char* path, char* out, size_t size) {
  size_t n = (size_t)(file_part(path) - path);
  if (n >= size) n = size - 1;
  memcpy(out, path, n);
  out[n] = 0;
}

void hidemaru_titles(EditorLink* e, const char* nc_path, int maruo) {
  join3(e->primary_title, sizeof e->primary_title, nc_path, " ", "");
  join3(e->secondary_title, sizeof e->secondary_title, file_part(nc_path), " ", "");
  const char* suffix = maruo ? " - Maruo" : k_hidemaru_suffix;
  copy_fits(e->suffix, sizeof e->suffix, suffix);
  e->suffix_length = (int32_t)strlen(suffix);
  e->suffix_compared = maruo ? 8 : 3;  // Hidemaru: only " - " of " - 秀丸"
  copy_fits(e->application, sizeof e->application, maruo ? "Maruo" : k_hidemaru_application);
}

// The two-character option (as left by a first start) becomes the kind's jump form.
void two_character_option(char* option, const char* form) {
  if (strlen(option) == 2) copy_fits(option, EDITOR_PATH_SIZE, form);
}

int send_to_editor(unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (!g_editor.window || !g_editor_ops.send) return 0;
  return g_editor_ops.send(g_editor.window, message, wparam, lparam);
}

// A step of a run that follows the program: handed over without waiting for the answer (a
// round trip to the editor's process for every line would slow the run down). It still comes
// before any later jump or close, which are sent the same way and waited for.
void notify_editor(unsigned message, uintptr_t wparam, intptr_t lparam) {
  if (!g_editor.window) return;
  if (g_editor_ops.notify) g_editor_ops.notify(g_editor.window, message, wparam, lparam);
  else send_to_editor(message, wparam, lparam);
}

unsigned k2_jump_message(void) {
  if (!g_editor.k2_message && g_editor_ops.register_message)
    g_editor.k2_message = g_editor_ops.register_message(k_k2_jump_message);
  return g_editor.k2_message;
}

const PluginEditorSlot* editor_plugin(void) { return g_plugins.editor.handle ? &g_plugins.editor : nullptr; }

void tell(const char* english, const char* japanese, const char* detail) {
  char text[EDITOR_PARAMETER_SIZE + 200];
  snprintf(text, sizeof text, "%s\n%s", g_english_ui ? english : japanese, detail);
  app_log_once(text);
  app_message_box(app_message_box_owner(), text, "PALDEX2000", APP_BOX_ERROR);
}

}  // namespace

// ---- parts ----

int app_editor_same_path(const char* a, const char* b) { return a[0] && strcasecmp(a, b) == 0; }

int app_editor_parameter_line(int picked_line, int main_line) {
  int line = picked_line != 0 ? (picked_line < 0 ? -picked_line : picked_line) : main_line;
  return line < 1 ? 1 : line;
}

int app_detect_editor(EditorLink* e, const EditorRequest* r, int* drop_plugin, char* option) {
  const char* program = r->program;
  const char* path = r->nc_path;
  const char* name = file_part(path);
  *drop_plugin = 0;
  copy_fits(option, EDITOR_PATH_SIZE, r->option);
  if (ends_in_word(program, "maruo") || ends_in_word(program, "hidemaru")) {
    int maruo = ends_in_word(program, "maruo");
    e->kind = EDITOR_HIDEMARU;
    hidemaru_titles(e, path, maruo);
    *drop_plugin = 1;
    two_character_option(option, "/j%2 %1");
  } else if (ends_in_word(program, "terapad")) {
    e->kind = EDITOR_TERAPAD;
    join3(e->primary_title, sizeof e->primary_title, name, " - TeraPad", "");
    join3(e->secondary_title, sizeof e->secondary_title, name, " * - TeraPad", "");
    int year = g_editor_ops.file_year ? g_editor_ops.file_year(program) : 0;
    // A program whose date cannot be read is taken for a current one.
    e->terapad_close = year == 0 || year >= TERAPAD_NEW_YEAR ? TERAPAD_CLOSE_NEW : TERAPAD_CLOSE_OLD;
    *drop_plugin = 1;
    two_character_option(option, "/j=%2 %1");
  } else if (ends_in_word(program, "K2editor")) {
    char dir[EDITOR_PATH_SIZE];
    dir_part(path, dir, sizeof dir);
    e->kind = EDITOR_K2EDITOR;
    join3(e->primary_title, sizeof e->primary_title, path, " - K2Editor", "");
    join3(e->secondary_title, sizeof e->secondary_title, name, " - K2Editor", "");
    join3(e->bracket_title, sizeof e->bracket_title, name, "[", dir, "] - K2Editor");
    join3(e->modified_bracket_title, sizeof e->modified_bracket_title, k_k2_modified, e->bracket_title, "");
    *drop_plugin = 1;
    two_character_option(option, "/j%2 %1");
  } else if (ends_in_word(program, "MIW")) {
    e->miw_quoting = 1;
  } else if (ends_in_word(program, "notepad")) {
    e->kind = EDITOR_NONE;
    *drop_plugin = 1;
  }
  return e->kind;
}

int app_build_editor_parameters(const char* option, const char* nc_path, int line, int miw_quoting, char* out,
                                size_t size) {
  int blank = strchr(nc_path, ' ') != nullptr;
  size_t n = 0;
  auto put = [&](const char* text) {
    size_t k = strlen(text);
    if (n + k >= size) return 0;
    memcpy(out + n, text, k);
    n += k;
    return 1;
  };
  char number[16];
  int ok = 1;
  for (const char* p = option; *p && ok; p++) {
    if (p[0] == '%' && p[1] == '1') {
      ok = (!blank || put("\"")) && put(nc_path) && (!blank || miw_quoting || put("\""));
      p++;
    } else if (p[0] == '%' && p[1] == '2') {
      snprintf(number, sizeof number, "%d", line);
      ok = put(number);
      p++;
    } else {
      char c[2] = {*p, 0};
      ok = put(c);
    }
  }
  if (ok && miw_quoting && blank) ok = put("\"");
  out[ok ? n : 0] = 0;
  return ok;
}

int app_editor_macro_command(int n, int current) {
  if (n == -1) return 283;
  if (n <= 15) return n + 145;
  if (n <= 30) return n + 189;
  if (n <= 80) return n + 203;
  return current;
}

void app_set_editor_macro_command(int macro_no) {
  g_editor.macro_command = app_editor_macro_command(macro_no, g_editor.macro_command);
}

int app_editor_macro_path(const char* program, const char* macro_name, char* out) {
  if (strchr(macro_name, '\\')) return copy_fits(out, EDITOR_PATH_SIZE, macro_name);
  size_t n = strlen(program), cut;
  if (n >= 8 && strcasecmp(program + n - 8, "hidemaru") == 0) cut = 8;
  else if (n >= 12 && strncasecmp(program + n - 12, "hidemaru", 8) == 0) cut = 12;
  else if (n >= 5 && strcasecmp(program + n - 5, "maruo") == 0) cut = 5;
  else cut = n >= 9 ? 9 : n;  // a "maruo" with its extension
  if (n - cut + strlen(macro_name) >= EDITOR_PATH_SIZE) {
    out[0] = 0;
    return 0;
  }
  memcpy(out, program, n - cut);
  strcpy(out + n - cut, macro_name);
  return 1;
}

int app_write_editor_jump_macro(int kind, int line, const char* program, const char* macro_name) {
  if (kind != EDITOR_HIDEMARU) return 0;
  char path[EDITOR_PATH_SIZE];
  if (!app_editor_macro_path(program, macro_name, path)) return 0;
  // Put in place whole: the editor, which reads it at once, never finds half a macro, and a
  // failed write leaves the previous one.
  AppOutputFile out;
  FILE* f = app_open_output_file(&out, 0, path, nullptr, 0);
  if (!f) return 0;
  if (fprintf(f, "moveto 0,%d;\n", line > 0 ? line - 1 : 0) <= 0) {
    app_discard_output(&out);
    return 0;
  }
  return app_commit_output(&out) == APP_OUTPUT_DONE;
}

int app_editor_can_jump(int kind) {
  const PluginEditorSlot* p = editor_plugin();
  if (p && p->fn.jump) return 1;
  return kind == EDITOR_HIDEMARU || kind == EDITOR_TERAPAD || kind == EDITOR_K2EDITOR;
}

// The title's last suffix_length bytes begin with the compared part of the suffix; the title
// begins with the primary or secondary title, or (long paths, which the editor shortens) ends,
// before the suffix, with the secondary title.
int app_hidemaru_candidate(const EditorLink* e, const char* title, size_t nc_path_length) {
  size_t n = strlen(title), s = (size_t)e->suffix_length;
  if (n < s || strncmp(title + n - s, e->suffix, (size_t)e->suffix_compared) != 0) return 0;
  size_t p = strlen(e->primary_title), q = strlen(e->secondary_title);
  if (strncmp(title, e->primary_title, p) == 0 || strncmp(title, e->secondary_title, q) == 0) return 1;
  if (nc_path_length <= 63) return 0;
  size_t body = n - s;
  return body >= q && strncmp(title + body - q, e->secondary_title, q) == 0;
}

void* app_pick_hidemaru_window(const EditorLink* e, const EditorWindowInfo* windows, int count,
                               size_t nc_path_length) {
  void* best = nullptr;
  void* application = nullptr;
  uint64_t best_time = 0;
  size_t a = strlen(e->application);
  for (int k = 0; k < count; k++) {
    const EditorWindowInfo& w = windows[k];
    size_t n = strlen(w.title);
    if (n == 0) continue;
    if (n <= a && strncmp(e->application, w.title, n) == 0) application = w.window;
    if (!app_hidemaru_candidate(e, w.title, nc_path_length)) continue;
    if (!best || w.process_created > best_time) {
      best = w.window;
      best_time = w.process_created;
    }
  }
  if (best && application) {
    for (int k = 0; k < count; k++)
      if (windows[k].window == application && windows[k].parent == best) return nullptr;
  }
  return best;
}

// ---- the link ----

// A run follows the program in the editor while the editor is open.
static int following(void) { return g_editor.open && run_is_active(); }

static void follow_main_line(int line) {
  if (following()) app_editor_step_line(g_editor.kind, line);
}

static void follow_subprogram_line(int line, int first) {
  if (!following() || !g_editor.can_jump) return;
  if (first) app_editor_jump_to_line(g_editor.kind, line, 0);
  else app_editor_step_line(g_editor.kind, line);
}

static void follow_return(int line, int memory_level) {
  if (!following() || !g_editor.can_jump) return;
  if (memory_level || g_nc_levels.level == 0) app_editor_jump_to_line(g_editor.kind, line, 0);
}

static void follow_resume(int line, int record) {
  if (g_editor.open && g_editor.can_jump) app_editor_jump_to_line(g_editor.kind, line, record);
}

void app_editor_init(int settings_kind) {
  app_install_editor_ops();
  g_editor.kind = settings_kind == EDITOR_PLUGIN ? EDITOR_PLUGIN : EDITOR_NONE;
  g_nc_editor = NcEditorHooks{follow_main_line, follow_subprogram_line, follow_return, follow_resume};
}

// 1 when the text is one argument in double quotes already (a second pair would undo the first).
static int quoted_whole(const char* text) {
  size_t n = strlen(text);
  return n >= 2 && text[0] == '"' && text[n - 1] == '"' && !memchr(text + 1, '"', n - 2);
}

int app_shell_open_program(void* owner, const char* program, const char* parameters) {
  (void)owner;
  if (!g_editor_ops.shell_open) return 0;
  const char* quoted_editors[] = {"MIW", "K2Editor", "Terapad", "WZEDITOR"};
  int quote = 0;
  if (parameters && strchr(parameters, ' ') && !quoted_whole(parameters))
    for (const char* w : quoted_editors) quote |= ends_in_word(program, w);
  if (!quote) return g_editor_ops.shell_open(program, parameters ? parameters : "");
  char text[EDITOR_PARAMETER_SIZE + 2];
  if (strlen(parameters) + 3 > sizeof text) return 0;
  snprintf(text, sizeof text, "\"%s\"", parameters);
  return g_editor_ops.shell_open(program, text);
}

int app_open_file_in_program(void* owner, const char* program, const char* path) {
  if (!program || !program[0] || !path || !path[0]) return 0;
  char argument[EDITOR_PARAMETER_SIZE];
  if (!app_quote_path_argument(path, argument, sizeof argument)) return 0;
  if (app_shell_open_program(owner, program, argument)) return 1;
  tell("The editor could not be started:", "エディタを起動できません:", program);
  return 0;
}

static void* find_by_titles(const char* const* titles, int count) {
  for (int k = 0; k < count; k++) {
    if (!titles[k][0]) continue;
    void* w = g_editor_ops.find_window(titles[k]);
    if (w) return w;
  }
  return nullptr;
}

static void* search_once(const char* nc_path) {
  EditorLink* e = &g_editor;
  if (e->kind == EDITOR_TERAPAD) {
    const char* titles[] = {e->primary_title, e->secondary_title};
    return find_by_titles(titles, 2);
  }
  if (e->kind == EDITOR_K2EDITOR) {
    const char* titles[] = {e->bracket_title, e->primary_title, e->secondary_title, e->modified_bracket_title};
    return find_by_titles(titles, 4);
  }
  static EditorWindowInfo windows[EDITOR_MAX_WINDOWS];
  int n = g_editor_ops.list_windows(windows, EDITOR_MAX_WINDOWS);
  return app_pick_hidemaru_window(e, windows, n, strlen(nc_path));
}

// The built-in search: an attempt every EDITOR_SEARCH_PAUSE_MS, keeping the window alive, for
// at most EDITOR_SEARCH_LIMIT_MS.
static void* search_editor_window(const char* nc_path) {
  EditorLink* e = &g_editor;
  e->window = nullptr;
  if (e->kind < EDITOR_HIDEMARU || e->kind > EDITOR_K2EDITOR) return nullptr;
  if (!g_editor_ops.find_window || !g_editor_ops.list_windows || !g_editor_ops.pause || !g_editor_ops.tick)
    return nullptr;
  uint32_t start = g_editor_ops.tick();
  for (;;) {
    g_editor_ops.pause(EDITOR_SEARCH_PAUSE_MS);
    void* w = search_once(nc_path);
    if (w) return w;
    if (g_editor_ops.tick() - start >= EDITOR_SEARCH_LIMIT_MS) return nullptr;
  }
}

void* app_open_nc_in_editor(void* owner, const EditorRequest* r) {
  EditorLink* e = &g_editor;
  if (!r->nc_path || !r->nc_path[0]) return nullptr;
  // The window that shows this very file comes forward; nothing is started.
  if (e->window && g_editor_ops.window_exists && g_editor_ops.window_exists(e->window) &&
      app_editor_same_path(e->last_path, r->nc_path)) {
    if (g_editor_ops.bring_forward) g_editor_ops.bring_forward(e->window);
    return e->window;
  }
  int drop = 0;
  app_detect_editor(e, r, &drop, e->option);
  if (e->kind == EDITOR_HIDEMARU) {
    app_set_editor_macro_command(r->macro_no);
    app_write_editor_jump_macro(e->kind, 1, r->program, r->macro_name);
  }
  if (drop && editor_plugin()) {
    app_drop_editor_plugin();  // reads EXEC_OPTION again from the settings file
    copy_fits(e->option, sizeof e->option, g_settings.exec_option);
    if (e->kind == EDITOR_HIDEMARU || e->kind == EDITOR_K2EDITOR) two_character_option(e->option, "/j%2 %1");
    else if (e->kind == EDITOR_TERAPAD) two_character_option(e->option, "/j=%2 %1");
  }
  int line = app_editor_parameter_line(r->picked_line, r->main_line);
  e->parameters[0] = 0;
  if (!app_build_editor_parameters(e->option, r->nc_path, line, e->miw_quoting, e->parameters,
                                   sizeof e->parameters)) {
    tell("The NC file's path is too long for the editor's command line:",
         "NCファイルのパスが長すぎてエディタに渡せません:", r->nc_path);
    return nullptr;
  }
  // The NC editor's text goes as built: its own quotes are final (no second wrapping).
  if (!g_editor_ops.shell_open || !g_editor_ops.shell_open(r->program, e->parameters)) {
    tell("The editor could not be started:", "エディタを起動できません:", r->program);
    e->open = 0;
    return nullptr;
  }
  e->open = 0;
  e->can_jump = app_editor_can_jump(e->kind);
  const PluginEditorSlot* p = editor_plugin();
  if (p && p->fn.find_window) {
    char path[EDITOR_PATH_SIZE];
    copy_fits(path, sizeof path, r->nc_path);
    int32_t open = 0;
    p->fn.find_window(path, &open);
    e->open = open != 0;
    if (e->open) copy_fits(e->last_path, sizeof e->last_path, r->nc_path);
    return nullptr;
  }
  e->window = search_editor_window(r->nc_path);
  if (!e->window) return nullptr;
  e->open = 1;
  copy_fits(e->last_path, sizeof e->last_path, r->nc_path);
  (void)owner;
  return e->window;
}

void app_editor_jump_to_line(int kind, int line, int record) {
  const PluginEditorSlot* p = editor_plugin();
  if (p && p->fn.jump2) {
    int32_t index = record;
    p->fn.jump2(&index);
    return;
  }
  if (p && p->fn.jump) {
    int32_t args[2] = {line, record};  // the record index follows the line in memory
    p->fn.jump(args);
    return;
  }
  if (!g_editor.window) return;  // a jump needs a window to go to
  if (kind == EDITOR_HIDEMARU) {
    // The command makes the editor run the macro file: only a file just written moves it right.
    if (app_write_editor_jump_macro(kind, line, g_settings.exec_program, g_settings.exec_macro_name))
      send_to_editor(EDITOR_WM_COMMAND, (uintptr_t)g_editor.macro_command, 0);
  } else if (kind == EDITOR_TERAPAD) {
    send_to_editor(EDITOR_TERAPAD_JUMP, (uintptr_t)line, 0);
  } else if (kind == EDITOR_K2EDITOR) {
    if (unsigned m = k2_jump_message()) send_to_editor(m, 1, line);
  }
}

void app_editor_step_line(int kind, int line) {
  const PluginEditorSlot* p = editor_plugin();
  if (p) {
    if (line == 1 && p->fn.top) {
      p->fn.top();
      return;
    }
    if (p->fn.down2) {
      int32_t count = (int32_t)g_progress.counter;
      p->fn.down2(&count);
      return;
    }
    if (p->fn.down) {
      int32_t at = line;
      p->fn.down(&at);
      return;
    }
  }
  if (kind == EDITOR_HIDEMARU) {
    if (line == 1) {
      notify_editor(EDITOR_WM_COMMAND, HIDEMARU_TOP, 0);
      return;
    }
    notify_editor(EDITOR_WM_COMMAND, HIDEMARU_DOWN, 0);
    notify_editor(EDITOR_WM_KEYUP, EDITOR_VK_DOWN, 1);
  } else if (kind == EDITOR_TERAPAD) {
    notify_editor(EDITOR_TERAPAD_JUMP, (uintptr_t)line, 0);
  } else if (kind == EDITOR_K2EDITOR) {
    if (unsigned m = k2_jump_message()) notify_editor(m, 1, line);
  }
}

void app_close_editor(int kind) {
  const PluginEditorSlot* p = editor_plugin();
  if (p) {
    if (p->fn.exit) p->fn.exit(kind);
    return;
  }
  if (!g_editor.window) return;
  if (kind == EDITOR_HIDEMARU) send_to_editor(EDITOR_WM_COMMAND, HIDEMARU_CLOSE, 0);
  else if (kind == EDITOR_TERAPAD) send_to_editor(EDITOR_WM_COMMAND, (uintptr_t)g_editor.terapad_close, 0);
  else if (kind == EDITOR_K2EDITOR) send_to_editor(EDITOR_WM_COMMAND, K2_CLOSE, 0);
  else return;
  g_editor.window = nullptr;
}
