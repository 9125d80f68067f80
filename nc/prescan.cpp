// prescan.cpp - the subprogram index of a memory run and the stack of program levels.
//
// With "RUN TYPE MEMORY" the whole NC file is read once into g_nc_subprograms.text (after text
// substitution, each line ended by a NUL) and every subprogram after the main program's end is
// indexed by its O number with the offsets of its O line and of the line after its return.
// Level 0 is the main program; levels 1-4 read a subprogram from that text or from a file in the
// NC file's folder. The text grows as needed, so substitutions that lengthen lines never
// overflow it; a failed allocation leaves no index ("memory over": a memory call is then a
// program not found, the NC error that stops the run at the call).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definitions/controller.h"
#include "nc/editor_follow.h"
#include "nc/interpreter.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/os.h"

NcSubprogramIndex g_nc_subprograms;
NcLevels g_nc_levels;

enum ScanState { SCAN_MAIN = 0, SCAN_IN_SUB = 1, SCAN_AFTER_MAIN = 2 };

void nc_clear_prescan_time(void) { g_nc_subprograms.file_time = 0; }

void nc_reset_levels(void) {
  for (int i = 1; i <= NC_MAX_LEVEL; i++) {
    NcLevel* l = &g_nc_levels.levels[i];
    if (l->file) fclose(l->file);
    l->file = nullptr;
    l->from_memory = 0, l->index = 0, l->read_offset = 0, l->line_counter = 0;
    l->pieces = NcLinePieces{};
  }
  g_nc_levels.level = 0;
  g_nc_levels.entering = 0;
}

void nc_enter_called_level(void) {
  NcLevels* L = &g_nc_levels;
  if (!L->entering) return;
  L->entering = 0;
  L->level++;
}

void def_free_nc_prescan(void) {
  NcSubprogramIndex* s = &g_nc_subprograms;
  free(s->text);
  s->text = nullptr;
  s->text_size = 0;
  s->count = 0;
  s->main_bytes = 0;
  s->file_time = 0;
  s->file_path[0] = 0;
  nc_reset_levels();
  for (NcLevel& l : g_nc_levels.levels) l.name[0] = 0;
  g_nc_levels.sub_path[0] = 0;
  g_nc_levels.nc_dir[0] = 0;
}

void nc_set_nc_dir(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  const char* last = a > b ? a : b;
  size_t n = last ? (size_t)(last - path + 1) : 0;
  if (n >= sizeof g_nc_levels.nc_dir) n = 0;
  memcpy(g_nc_levels.nc_dir, path, n);
  g_nc_levels.nc_dir[n] = 0;
}

int nc_find_subprogram(int number) {
  for (int i = 0; i < g_nc_subprograms.count; i++)
    if (g_nc_subprograms.number[i] == number) return i;
  return -1;
}

// Appends bytes and a NUL to the text, growing it; 0 when memory is exhausted.
static int append_text(int* capacity, const char* line, int length) {
  NcSubprogramIndex* s = &g_nc_subprograms;
  if (s->text_size + length + 1 > *capacity) {
    int grown = *capacity * 2 + length + 1;
    char* t = app_os_fault_due(APP_OS_FAULT_ALLOC) ? nullptr : (char*)realloc(s->text, (size_t)grown);
    if (!t) return 0;
    s->text = t;
    *capacity = grown;
  }
  memcpy(s->text + s->text_size, line, (size_t)length);
  s->text_size += length;
  s->text[s->text_size++] = 0;
  return 1;
}

static int read_code_after(const char* p) {
  int pos = 0;
  return nc_read_int_word(&pos, p);
}

// Looks at the first word of a line (after one optional N word) for the O, end and return codes.
static void classify_line(const char* line, int offset, int line_number, int* state) {
  NcSubprogramIndex* s = &g_nc_subprograms;
  const char* p = strpbrk(line, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz(;\n");
  if (!p) return;
  if (*p == 'N' || *p == 'n') {
    p++;
    while (*p && !nc_is_word_end((unsigned char)*p)) p++;
    if (!*p) return;
  }
  static int pending_offset, pending_line;
  if (*p == 'O' && *state != SCAN_MAIN) {
    if (s->count >= NC_MAX_SUBPROGRAMS) {
      app_log_condition("NC pre-scan: more than 1000 subprograms, the rest are not indexed\n");
      return;
    }
    s->number[s->count] = read_code_after(p + 1);
    pending_offset = offset, pending_line = line_number;
    *state = SCAN_IN_SUB;
    return;
  }
  if (*p == 'M') {
    int code = read_code_after(p + 1);
    if (code == 30 || code == 2) {
      *state = SCAN_AFTER_MAIN;
      return;
    }
    if (code != 99) return;
  } else if (!(g_controller.dialect == NC_DIALECT_OSP && strncmp(p, "RTS", 3) == 0)) {
    return;
  }
  if (*state != SCAN_IN_SUB) return;
  s->offset[s->count] = pending_offset;
  s->start_line[s->count] = pending_line - 1;
  s->end_offset[s->count] = s->text_size;
  s->count++;
  *state = SCAN_AFTER_MAIN;
}

// Appends one whole line (length characters at line, room for two more) to the text and
// classifies it. 0 when memory is exhausted.
static int keep_line(int* capacity, char* line, int length, int line_number, int* state) {
  int offset = g_nc_subprograms.text_size;
  if (!append_text(capacity, line, length)) return 0;
  line[length] = '\n', line[length + 1] = 0;
  classify_line(line, offset, line_number, state);
  return 1;
}

void nc_prescan_program(void) {
  NcSubprogramIndex* s = &g_nc_subprograms;
  if (g_nc_reader_plugin_active || !g_controller.subprograms_in_memory) return;
  uint64_t t = 0;
  if (!app_os_file_write_time(g_nc_path, &t)) return;
  // The index is kept while the same file is unchanged. Another file with the same write time
  // (files unpacked or copied together) is scanned anew.
  if (t == s->file_time && s->text && strcmp(s->file_path, g_nc_path) == 0) return;
  FILE* f = app_open_file(g_nc_path, "rb");
  if (!f) return;
  s->file_time = t;
  snprintf(s->file_path, sizeof s->file_path, "%s", g_nc_path);
  app_log_begin_pass();
  free(s->text);
  s->text = nullptr;
  s->text_size = 0, s->count = 0, s->main_bytes = 0;
  nc_set_nc_dir(g_nc_path);
  // A line longer than a block is read as pieces (each substituted as the fetch would) and
  // kept whole: one entry and one line number per line of the file.
  int capacity = 0, state = SCAN_MAIN, line_number = 0, continued;
  char piece[NC_LINE_SIZE + 4];
  NcLinePieces pieces = {};
  char* whole = nullptr;
  int whole_length = 0, whole_capacity = 0, have = 0, ok = 1, n;
  while (ok && (n = nc_read_line_piece(f, &pieces, piece, &continued)) >= 0) {
    if (!continued && have) {
      ok = keep_line(&capacity, whole, whole_length, ++line_number, &state);
      whole_length = 0;
    }
    have = 1;
    if (s->count == 0 && state == SCAN_MAIN) s->main_bytes += n;
    while (n > 0 && (piece[n - 1] == '\n' || piece[n - 1] == '\r')) n--;
    piece[n] = 0;
    if (g_controller.substitution_count > 0) nc_apply_substitutions(&n, piece, NC_LINE_SIZE);
    if (whole_length + n + 2 > whole_capacity) {
      int grown = whole_capacity * 2 + n + 2;
      char* w = (char*)realloc(whole, (size_t)grown);
      if (!w) {
        ok = 0;
        break;
      }
      whole = w, whole_capacity = grown;
    }
    memcpy(whole + whole_length, piece, (size_t)n);
    whole_length += n;
  }
  if (ok && have) ok = keep_line(&capacity, whole, whole_length, ++line_number, &state);
  free(whole);
  fclose(f);
  if (!ok) {
    app_log_condition("NC pre-scan: memory over\n");
    free(s->text);
    s->text = nullptr, s->text_size = 0;
  }
  if (!s->text) s->count = 0;
}

int nc_innermost_line(void) {
  const NcLevels* L = &g_nc_levels;
  return L->level == 0 ? g_nc_modal.main_line : L->levels[L->level].line_counter;
}

void nc_set_line_error(int code) {
  NcModalState* m = &g_nc_modal;
  if (m->error) return;
  m->error = code;
  m->error_line = nc_innermost_line();
}

// A called program the run cannot find: the machine would stop here with an alarm, so the run
// does too, rather than go on without the program's moves.
static int program_not_found(void) {
  nc_set_line_error(NC_ERROR_NO_PROGRAM);
  return 0;
}

static int enter_memory_level(int index) {
  NcLevels* L = &g_nc_levels;
  nc_enter_called_level();
  if (L->level >= NC_MAX_LEVEL) return 0;
  NcLevel* l = &L->levels[L->level + 1];
  l->from_memory = 1, l->index = index, l->read_offset = 0;
  l->pieces = NcLinePieces{};
  l->line_counter = g_nc_subprograms.start_line[index];
  l->file = nullptr;
  L->entering = 1;
  return 1;
}

int nc_call_memory_subprogram(int number) {
  if (g_nc_levels.level + g_nc_levels.entering >= NC_MAX_LEVEL) return 0;
  // Without the memory run, or with a pre-scan that found no room, nothing is indexed.
  int index = g_controller.subprograms_in_memory && g_nc_subprograms.text ? nc_find_subprogram(number) : -1;
  if (index < 0) return program_not_found();
  return enter_memory_level(index);
}

// The O line of an index entry names its program from the O up to a blank, a comment or the
// line's end (the O line may begin with one N word).
int nc_find_named_subprogram(const char* name, int length) {
  const NcSubprogramIndex* s = &g_nc_subprograms;
  if (!s->text || length <= 0) return -1;
  for (int i = 0; i < s->count; i++) {
    const char* o = strchr(s->text + s->offset[i], 'O');
    if (!o || strncmp(o, name, (size_t)length) != 0) continue;
    char after = o[length];
    if (after == 0 || after == ' ' || after == '\t' || after == '(') return i;
  }
  return -1;
}

// Opens nc_dir + name as the next level; the name is stored in the calling level.
static int open_file_level(const char* name) {
  NcLevels* L = &g_nc_levels;
  nc_enter_called_level();
  size_t dir = strlen(L->nc_dir), n = strlen(name);
  if (n >= NC_LEVEL_NAME_SIZE || dir + n >= NC_PATH_SIZE) {
    app_log_condition("NC subprogram name or path too long: the program cannot be called\n");
    return 0;
  }
  char path[NC_PATH_SIZE];
  memcpy(path, L->nc_dir, dir);
  memcpy(path + dir, name, n + 1);
  FILE* f = app_open_file(path, "rb");
  if (!f) return 0;
  memcpy(L->levels[L->level].name, name, n + 1);
  memcpy(L->sub_path, path, dir + n + 1);
  NcLevel* l = &L->levels[L->level + 1];
  l->file = f, l->from_memory = 0, l->index = 0, l->read_offset = 0, l->line_counter = 0;
  l->pieces = NcLinePieces{};
  L->entering = 1;
  return 1;
}

int nc_call_file_subprogram(int number) {
  if (g_nc_levels.level + g_nc_levels.entering >= NC_MAX_LEVEL) return 0;
  char name[24];
  snprintf(name, sizeof name, "O%d", number);
  if (open_file_level(name)) return 1;
  snprintf(name, sizeof name, "O%04d", number);
  if (number < 1000 && open_file_level(name)) return 1;
  return program_not_found();
}

int nc_call_named_subprogram(const char* name, int length) {
  if (g_nc_levels.level + g_nc_levels.entering >= NC_MAX_LEVEL) return 0;
  if (length <= 0 || length >= NC_LEVEL_NAME_SIZE) {
    app_log_condition("NC subprogram name or path too long: the program cannot be called\n");
    return program_not_found();
  }
  char copy[NC_LEVEL_NAME_SIZE];
  memcpy(copy, name, (size_t)length);
  copy[length] = 0;
  return open_file_level(copy) ? 1 : program_not_found();
}

int nc_call_osp_program(const char* name, int length) {
  if (g_nc_levels.level + g_nc_levels.entering >= NC_MAX_LEVEL) return 0;
  if (g_controller.subprograms_in_memory) {
    if (length > 1 && name[1] >= '0' && name[1] <= '9') {
      int p = 1;
      return nc_call_memory_subprogram(nc_read_int_word(&p, name));
    }
    int index = nc_find_named_subprogram(name, length);
    if (index >= 0) return enter_memory_level(index);
  }
  return nc_call_named_subprogram(name, length);
}

int nc_return_from_subprogram(void) {
  NcLevels* L = &g_nc_levels;
  nc_enter_called_level();
  if (L->level <= 0) return 0;
  NcLevel* left = &L->levels[L->level];
  if (left->file) fclose(left->file);
  left->file = nullptr;
  left->from_memory = 0;
  L->level--;
  g_nc_modal.shown_line = nc_innermost_line();
  if (g_nc_editor.returned) g_nc_editor.returned(g_nc_modal.shown_line, L->level > 0 && L->levels[L->level].from_memory);
  return 1;
}
