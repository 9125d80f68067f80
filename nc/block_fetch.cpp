// block_fetch.cpp - delivers the next block line and applies the line filters.
//
// A block comes from the held line (resume after a pause), the main NC file (level 0), a
// subprogram in the pre-scanned text (memory level) or a subprogram file. On the way a line is
// counted, substituted (once: memory lines were substituted by the pre-scan), checked for
// invalid characters and, with block skip on, passed over when skipped. Every delivered line
// ends in exactly one newline and holds at most NC_LINE_CHARS characters before it: a longer
// line goes on as the next blocks (line_pieces.cpp), which keep its line number and its
// block-skip decision.
// The end of a subprogram (its file end, or the end of its indexed text) goes on at the calling
// level within the same call.
#include <cassert>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/editor_follow.h"
#include "nc/interpreter.h"
#include "shell/log.h"

static int lower(int ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

static int matches_at(const char* text, int pos, int length, const TextSubstitution* t) {
  if (pos + t->pattern_length > length) return 0;
  for (int k = 0; k < t->pattern_length; k++)
    if (lower((unsigned char)text[pos + k]) != lower((unsigned char)t->pattern[k])) return 0;
  return 1;
}

void nc_splice_substitution(char* place, int matched, const char* replacement, int replacement_length) {
  // The rest after the match moves to the end of the replacement (terminator included).
  memmove(place + replacement_length, place + matched, strlen(place + matched) + 1);
  memcpy(place, replacement, (size_t)replacement_length);
}

// All hits are found on the unchanged text (text itself stays untouched until the end); the
// character right after a hit never starts another one. Each hit is spliced into the working
// copy at its place moved by the length changes of the earlier ones.
int nc_apply_substitutions(int* length, char* text, int size) {
  char work[4 * NC_LINE_SIZE];
  int n = *length, grown = 0, count = g_controller.substitution_count;
  int newline = n > 0 && text[n - 1] == '\n';
  n -= newline;
  if (n > (int)sizeof work - 1) n = (int)sizeof work - 1;
  memcpy(work, text, (size_t)n);
  work[n] = 0;
  if (count > CTL_MAX_SUBSTITUTIONS) count = CTL_MAX_SUBSTITUTIONS;
  for (int pos = 0; pos < n;) {
    const TextSubstitution* hit = nullptr;
    for (int k = 0; k < count && !hit; k++)
      if (matches_at(text, pos, n, &g_controller.substitutions[k])) hit = &g_controller.substitutions[k];
    if (!hit) {
      pos++;
      continue;
    }
    int change = hit->replacement_length - hit->pattern_length;
    if (n + grown + change >= (int)sizeof work) break;  // no room: the rest keeps its text
    nc_splice_substitution(work + pos + grown, hit->pattern_length, hit->replacement, hit->replacement_length);
    grown += change;
    pos += hit->pattern_length + 1;
  }
  // Characters text holds before its newline and terminator; the working copy never holds fewer
  // than none, so both counts are sizes.
  size_t limit = size > 2 ? (size_t)(size - 2) : 0;
  if (limit > NC_LINE_CHARS) limit = NC_LINE_CHARS;
  assert(n + grown >= 0);
  size_t body = n + grown > 0 ? (size_t)(n + grown) : 0;
  if (body > limit) {
    app_log_condition("NC line longer than 255 characters after REPLACE: cut\n");
    body = limit;
  }
  memcpy(text, work, body);
  if (newline) text[body++] = '\n';
  text[body] = 0;
  *length = (int)body;
  return 1;
}

static int char_allowed(int ch) {
  if (ch >= '0' && ch <= '9') return 1;
  if (g_controller.allowed_char_count <= 0 || !g_controller.allowed_chars) return 1;
  return memchr(g_controller.allowed_chars, ch, (size_t)g_controller.allowed_char_count) != nullptr;
}

int nc_check_characters(const char* text, int* column) {
  int n = (int)strlen(text);
  for (int k = 0; k < 2 && n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'); k++) n--;
  int points = 0, in_comment = 0;
  for (int i = 0; i < n; i++) {
    int ch = (unsigned char)text[i];
    if (in_comment && ch != ')') continue;
    in_comment = 0;
    if (ch == '(') in_comment = 1;
    if ((ch >= 'A' && ch <= 'Z') || ch == '#') points = 0;
    if (!char_allowed(ch)) {
      *column = i + 1;
      g_nc_modal.bad_column = i + 1, g_nc_modal.bad_char = (char)ch;
      g_nc_modal.error = NC_ERROR_INVALID_CHAR;
      return 1;
    }
    if (ch == '.' && ++points > 1) {
      *column = i + 1;
      g_nc_modal.bad_column = i + 1, g_nc_modal.bad_char = (char)ch;
      g_nc_modal.error = NC_ERROR_DOUBLE_POINT;
      return 1;
    }
  }
  return 0;
}

int nc_is_block_skipped(void) {
  const char* p = g_nc_line;
  while (*p == ' ' || *p == '\t') p++;
  if (*p != '/') return 0;
  int d = (unsigned char)p[1];
  if (d >= '2' && d <= '9') return g_controller.block_skip[d - '0'] != 0;
  return g_controller.block_skip[0] || g_controller.block_skip[1];
}

NcEditorHooks g_nc_editor;

static void normalise_line_end(void) {
  int n = g_nc_line_length;
  if (n > 0 && g_nc_line[n - 1] == '\n') n--;
  if (n > 0 && g_nc_line[n - 1] == '\r') n--;
  g_nc_line[n] = '\n';
  g_nc_line[n + 1] = 0;
  g_nc_line_length = n + 1;
}

static int end_of_program(void) {
  g_nc_modal.incremental = 0;
  g_nc_modal.end_state = (g_nc_cycle_points.count > 0 || nc_cycle_holes_waiting()) ? NC_ENDING : NC_ENDED;
  return 0;
}

static void count_line(void) {
  if (g_nc_modal.comp_phase == NC_COMP_OFF) g_nc_modal.counted_line++;
}

// The block at the read offset of a memory level: the next piece of its line in the text.
// *continued when the piece goes on a line begun before.
static void read_memory_piece(NcLevel* l, int at, int* continued) {
  const NcSubprogramIndex* s = &g_nc_subprograms;
  const char* t = s->text + at;
  int n = (int)strnlen(t, (size_t)(s->text_size - at));
  *continued = l->read_offset > 0 && at > 0 && s->text[at - 1] != 0;
  int resume;
  int take = nc_cut_long_line(t, n, &resume);
  int next = resume >= 0 ? resume : n;
  if (resume == NC_PIECE_PASS_COMMENT) {
    const char* close = (const char*)memchr(t + take, ')', (size_t)(n - take));
    next = close ? (int)(close - t) + 1 : n;
  }
  memcpy(g_nc_line, t, (size_t)take);
  if (resume == NC_PIECE_PASS_COMMENT) g_nc_line[take - 1] = ')';  // as the file reader does
  g_nc_line[take] = '\n';
  g_nc_line[take + 1] = 0;
  g_nc_line_length = take + 1;
  // One past the terminator when the line is done; the rest of a long line is the next block.
  l->read_offset += next < n ? next : n + 1;
}

// Reads one block of the current level into g_nc_line: 1 read, 0 end of the program.
// *continued when the block goes on the line of the previous block of its level.
static int read_one_line(int* substitute, int* continued) {
  NcLevels* L = &g_nc_levels;
  nc_enter_called_level();
  for (;;) {
    NcLevel* l = &L->levels[L->level];
    if (L->level == 0) {
      int n = nc_read_line_piece(g_nc_file, &l->pieces, g_nc_line, continued);
      if (n < 0) return 0;
      g_nc_line_length = n;
      if (!*continued) {
        g_nc_modal.main_line++;
        count_line();
        if (g_nc_editor.main_line) g_nc_editor.main_line(g_nc_modal.main_line);
      }
      *substitute = 1;
      return 1;
    }
    if (l->from_memory) {
      const NcSubprogramIndex* s = &g_nc_subprograms;
      int at = s->offset[l->index] + l->read_offset;
      if (!s->text || at >= s->end_offset[l->index] || at >= s->text_size) {
        nc_return_from_subprogram();  // a subprogram whose return was not executed ends here
        continue;
      }
      int first = l->read_offset == 0;
      read_memory_piece(l, at, continued);
      if (!*continued) {
        l->line_counter++;
        g_nc_modal.shown_line = l->line_counter;
        count_line();
        if (g_nc_editor.subprogram_line) g_nc_editor.subprogram_line(l->line_counter, first);
      }
      *substitute = 0;
      return 1;
    }
    int n = nc_read_line_piece(l->file, &l->pieces, g_nc_line, continued);
    if (n < 0) {
      nc_return_from_subprogram();
      continue;
    }
    g_nc_line_length = n;
    if (!*continued) {
      l->line_counter++;
      g_nc_modal.shown_line = l->line_counter;
      count_line();
    }
    *substitute = 1;
    return 1;
  }
}

static int filtered_line(int* continued) {
  int substitute = 0;
  if (!read_one_line(&substitute, continued)) return 0;
  if (substitute && g_controller.substitution_count > 0)
    nc_apply_substitutions(&g_nc_line_length, g_nc_line, NC_LINE_SIZE);
  return 1;
}

// Whether the block just read is passed over: the later blocks of a long line follow the
// decision of its first block, whose "/" they do not carry.
static int block_skipped(int continued) {
  NcLinePieces* p = &g_nc_levels.levels[g_nc_levels.level].pieces;
  if (!continued) p->skipped = g_controller.block_skip_any && nc_is_block_skipped();
  return p->skipped;
}

int nc_fetch_block(void) {
  if (g_nc_run.line_held) {
    g_nc_run.line_held = 0;
    return 1;
  }
  if (g_controller.lookahead_blocks != 0 && nc_lookahead_fetch_held()) return 1;
  if (g_nc_reader_plugin_active) {
    if (!nc_plugin_read_path()) return end_of_program();
    return 1;
  }
  int continued = 0;
  do {
    if (!filtered_line(&continued)) return end_of_program();
    if (g_controller.code_check || g_controller.allowed_char_count > 0) {
      int column;
      if (nc_check_characters(g_nc_line, &column)) {
        normalise_line_end();
        return 0;
      }
    }
  } while (block_skipped(continued));
  normalise_line_end();
  return 1;
}

static int last_m_value(const char* text, int* found) {
  int n = (int)strlen(text) - 1, value = -1;
  *found = 0;
  for (int pos = 0; pos < n;) {
    char ch = text[pos];
    if (ch == '(') {
      nc_skip_comment(&pos, text);
    } else if (ch == 'M') {
      pos++;
      value = nc_read_int_word(&pos, text);
      *found = 1;
    } else {
      pos++;
    }
  }
  return value;
}

int nc_match_stop_condition(const char* text) {
  int found, m;
  switch (g_controller.stop_mode) {
    case STOP_M00:
      if (g_nc_reader_plugin_active || !strstr(text, "M0")) return 0;
      m = last_m_value(text, &found);
      return found && m == 0;
    case STOP_M00_M01:
      if (g_nc_reader_plugin_active || !strchr(text, 'M')) return 0;
      m = last_m_value(text, &found);
      return found && (m == 0 || m == 1);
    case STOP_SINGLE_BLOCK: return 1;
    case STOP_DEFINED:
      if (g_nc_reader_plugin_active) return 0;
      for (int i = 0; i < g_controller.stop_string_count && i < CTL_MAX_STOP_STRINGS; i++)
        if (g_controller.stop_strings[i][0] && strstr(text, g_controller.stop_strings[i])) return 1;
      return 0;
    default: return 0;
  }
}

int nc_should_stop_here(int pause_request) {
  if (pause_request) return 1;
  const char* queued = g_controller.lookahead_blocks != 0 ? nc_lookahead_stop_text() : nullptr;
  return nc_match_stop_condition(queued ? queued : g_nc_line);
}

int nc_find_tool_by_name(const char* name, int length) {
  if (!g_tool_table.tools) return 0;
  for (int n = 1; n <= g_tool_table.max_magazine; n++) {
    const ToolEntry* t = &g_tool_table.tools[n];
    if (!t->defined || !t->name || (int)strlen(t->name) != length) continue;
    int k = 0;
    while (k < length && lower((unsigned char)t->name[k]) == lower((unsigned char)name[k])) k++;
    if (k == length) return n;
  }
  return 0;
}
