// ctl_rewrite.cpp - the rewrite of the controller file's offset and work-coordinate lines.
//
// The file is read whole in binary mode and split at "\n"; a line keeps its own end ("\r\n",
// "\n", or none for a last line without one), so CRLF and LF files and a missing final line end
// all come back byte for byte wherever a line is not taken.
//
// A line is taken when the controller reader would apply it to the table being written:
//   offsets   "MEMORY D05= ..." (any case, blanks and "=" after MEMORY) and the plain "D5=..."
//             form, for the kind's letter; written back in the same form
//   work      "MEMORY WKn= (...)" and "MEMORY G5n= (...)" (entry n - 3); written back in the same
//             form
// Entry numbers outside the tables, and lines too long for the reader's line buffer (which it
// reads in pieces), are copied unchanged. A taken line is replaced by the entry's current value,
// or dropped when that value is zero, so every line that defines an entry carries the same value
// and the order of the lines no longer matters when the file is read again. Where a line copied
// unchanged still sets an entry (an EXOFS line, a piece of a long line), the entry's lines after
// it are kept even when zero, and the entry is appended even when zero: the last line that sets
// it then carries its current value.
//
// Each write goes to a scratch file of its own beside its target (a unique name: two copies
// rewriting at once never share one), and the old contents are kept in "<path>.bak":
//   1. the old contents are written to a scratch file, which then replaces .bak
//   2. the new contents are written to a scratch file, which then replaces the controller file
//   3. the new write time is recorded, so that the watcher does not reload our own write
// A failure in 1 leaves both files untouched; a failure in 2 puts the previous .bak back (or
// removes it when there was none). Replacing is atomic on both builds.
#include "definitions/ctl_rewrite.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "definitions/controller.h"
#include "definitions/tokenizers.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/os.h"

namespace {

enum { OFFSET_ENTRIES = CTL_TABLE_SIZE, WORK_ENTRIES = CTL_WORK_COORD_COUNT };

// One line of the file: its text without the line end, and the end itself.
struct CtlLine {
  std::string body;
  std::string end;
};

int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }
int is_digit(int ch) { return ch >= '0' && ch <= '9'; }

std::vector<CtlLine> split_lines(const std::string& text) {
  std::vector<CtlLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t stop = nl == std::string::npos ? text.size() : nl;
    size_t body_end = stop > start && text[stop - 1] == '\r' && nl != std::string::npos ? stop - 1 : stop;
    CtlLine line;
    line.body = text.substr(start, body_end - start);
    line.end = nl == std::string::npos ? "" : text.substr(body_end, nl + 1 - body_end);
    lines.push_back(line);
    start = nl == std::string::npos ? text.size() : nl + 1;
  }
  return lines;
}

// The file's own line end: that of its first line, LF when it has none.
std::string file_line_end(const std::vector<CtlLine>& lines) {
  if (!lines.empty() && !lines[0].end.empty()) return lines[0].end;
  return "\n";
}

// The line as the reader sees it (body and "\n"); empty when the reader would split it.
std::string reader_text(const CtlLine& line) {
  if (line.body.size() + 1 >= (size_t)DEF_LINE_SIZE) return std::string();
  return line.body + "\n";
}

// Entry number read at pos, truncated toward zero; -1 outside lo..hi.
int entry_at(const char* text, int pos, int lo, int hi) {
  float n = 0.0f;
  def_next_float(&pos, text, &n);
  if (!(n > (float)lo - 1.0f && n < (float)hi + 1.0f)) return -1;
  int v = (int)n;
  return v >= lo && v <= hi ? v : -1;
}

// Position after "MEMORY", blanks and "="; -1 when the line is no MEMORY line.
int memory_value_position(const char* text) {
  if (!def_key_matches(text, "MEMORY")) return -1;
  int pos = 6;
  def_skip_blanks_equals(&pos, text);
  return pos;
}

// ---- the forms of the lines ----

enum LineForm { FORM_NONE = 0, FORM_MEMORY, FORM_PLAIN, FORM_WK, FORM_G5 };

struct Taken {
  int form;   // LineForm; FORM_NONE: copy the line unchanged
  int entry;
};

Taken take_offset_line(const CtlLine& line, char letter) {
  std::string t = reader_text(line);
  if (t.empty()) return {FORM_NONE, 0};
  const char* text = t.c_str();
  int pos = memory_value_position(text);
  if (pos >= 0) {
    if (upper((unsigned char)text[pos]) != letter) return {FORM_NONE, 0};
    int n = entry_at(text, pos + 1, 0, OFFSET_ENTRIES - 1);
    return n < 0 ? Taken{FORM_NONE, 0} : Taken{FORM_MEMORY, n};
  }
  // The plain form: the letter in the first column, a digit right after it.
  if (upper((unsigned char)text[0]) != letter || !is_digit((unsigned char)text[1])) return {FORM_NONE, 0};
  int n = entry_at(text, 1, 0, OFFSET_ENTRIES - 1);
  return n < 0 ? Taken{FORM_NONE, 0} : Taken{FORM_PLAIN, n};
}

Taken take_work_line(const CtlLine& line) {
  std::string t = reader_text(line);
  if (t.empty()) return {FORM_NONE, 0};
  const char* text = t.c_str();
  int pos = memory_value_position(text);
  if (pos < 0) return {FORM_NONE, 0};
  const char* v = text + pos;
  if (def_key_matches(v, "D") || def_key_matches(v, "H") || def_key_matches(v, "F") ||
      def_key_matches(v, "EXOFS"))
    return {FORM_NONE, 0};
  if (def_key_matches(v, "WK")) {
    int n = entry_at(text, pos + 2, 0, WORK_ENTRIES - 1);
    return n < 0 ? Taken{FORM_NONE, 0} : Taken{FORM_WK, n};
  }
  if (def_key_matches(v, "G5")) {
    int n = entry_at(text, pos + 2, 3, WORK_ENTRIES + 2);
    return n < 0 ? Taken{FORM_NONE, 0} : Taken{FORM_G5, n - 3};
  }
  return {FORM_NONE, 0};
}

// The line of an offset entry in the given form; empty when the entry is not written (zero),
// unless keep_zero.
std::string offset_line(const ControllerDef* c, int kind, int form, int n, int keep_zero) {
  const float* value = kind == DEF_REWRITE_D ? c->d_offsets : c->h_offsets;
  const float* wear = kind == DEF_REWRITE_D ? c->d_wear : c->h_wear;
  const char* prefix = form == FORM_PLAIN ? "" : "MEMORY ";
  char letter = kind == DEF_REWRITE_D ? 'D' : 'H';
  char text[160];
  if (c->offset_memory_type > OFFSET_MEMORY_A) {
    if (value[n] == 0.0f && wear[n] == 0.0f && !keep_zero) return std::string();
    snprintf(text, sizeof text, "%s%c%02d= %f,%f", prefix, letter, n, (double)value[n], (double)wear[n]);
  } else {
    if (value[n] == 0.0f && !keep_zero) return std::string();
    snprintf(text, sizeof text, "%s%c%02d= %f", prefix, letter, n, (double)value[n]);
  }
  return text;
}

std::string work_line(const ControllerDef* c, int form, int n, int keep_zero) {
  const WorkCoord& w = c->work_coords[n];
  if (w.x == 0.0 && w.y == 0.0 && w.z == 0.0 && !keep_zero) return std::string();
  char text[400];
  if (form == FORM_G5)
    snprintf(text, sizeof text, "MEMORY G5%d= (%f,%f,%f)", n + 3, w.x, w.y, w.z);
  else
    snprintf(text, sizeof text, "MEMORY WK%d= (%f,%f,%f)", n, w.x, w.y, w.z);
  return text;
}

// What one rewrite writes: the table it owns.
struct RewriteJob {
  int work;  // 0 offsets, 1 work coordinates
  int kind;  // DefRewriteKind for the offsets
};

std::string entry_line(const ControllerDef* c, const RewriteJob& job, int form, int n, int keep_zero) {
  return job.work ? work_line(c, form, n, keep_zero) : offset_line(c, job.kind, form, n, keep_zero);
}

Taken take_line(const RewriteJob& job, const CtlLine& line) {
  return job.work ? take_work_line(line) : take_offset_line(line, job.kind == DEF_REWRITE_D ? 'D' : 'H');
}

// Marks the entries of the job's table that a line copied unchanged still sets when the file is
// read again: an EXOFS line sets work system 0, and a line too long for the reader's buffer
// arrives in pieces, each of which the reader takes as a line of its own.
void mark_copied_entries(const RewriteJob& job, const CtlLine& line, std::vector<char>* sets) {
  if (job.work) {
    std::string t = line.body + "\n";
    int pos = memory_value_position(t.c_str());
    if (pos >= 0 && def_key_matches(t.c_str() + pos, "EXOFS")) (*sets)[0] = 1;
  }
  if (line.body.size() + 1 < (size_t)DEF_LINE_SIZE) return;
#ifdef _WIN32
  std::string raw = line.body + (line.end.empty() ? "" : "\n");  // read in text mode
#else
  std::string raw = line.body + line.end;
#endif
  const size_t piece = DEF_LINE_SIZE - 1;
  for (size_t at = 0; at < raw.size(); at += piece) {
    CtlLine p;
    p.body = raw.substr(at, piece);
    while (!p.body.empty() && (p.body.back() == '\n' || p.body.back() == '\r')) p.body.pop_back();
    Taken t = take_line(job, p);
    if (t.form != FORM_NONE) (*sets)[(size_t)t.entry] = 1;
  }
}

int append_form(const ControllerDef* c, const RewriteJob& job, int n) {
  if (!job.work) return FORM_MEMORY;
  return n >= 1 && n <= 6 && c->dialect == NC_DIALECT_NORMAL ? FORM_G5 : FORM_WK;
}

// The new contents of the file.
std::string rewrite_text(const ControllerDef* c, const RewriteJob& job, const std::string& old) {
  std::vector<CtlLine> lines = split_lines(old);
  const int entries = job.work ? WORK_ENTRIES : OFFSET_ENTRIES;
  std::vector<char> seen((size_t)entries, 0);
  // Entries a line copied so far still sets: a line of such an entry that became zero is kept
  // with its zeros, since dropping it would let the copied line's value come back.
  std::vector<char> copied((size_t)entries, 0);
  std::string out;
  out.reserve(old.size() + 256);
  for (const CtlLine& line : lines) {
    Taken t = take_line(job, line);
    if (t.form == FORM_NONE) {
      out += line.body;
      out += line.end;
      mark_copied_entries(job, line, &copied);
      continue;
    }
    seen[(size_t)t.entry] = 1;
    std::string text = entry_line(c, job, t.form, t.entry, copied[(size_t)t.entry]);
    if (text.empty()) continue;
    out += text;
    out += line.end;
  }
  const std::string eol = file_line_end(lines);
  for (int n = 1; n < entries; n++) {
    if (seen[(size_t)n]) continue;
    std::string text = entry_line(c, job, append_form(c, job, n), n, copied[(size_t)n]);
    if (text.empty()) continue;
    // A last line without a line end gets one before the first appended line.
    if (!out.empty() && out.back() != '\n') out += eol;
    out += text;
    out += eol;
  }
  return out;
}

// ---- files ----

// Reads the whole file; 0 when it cannot be opened or read.
int read_whole(const char* path, std::string* out) {
  FILE* f = app_os_fopen(path, "rb");
  if (!f) return 0;
  out->clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  int ok = !ferror(f);
  fclose(f);
  return ok;
}

// Puts bytes in the place of target, whole, through a scratch file of its own; 1 done.
int replace_with(const char* target, const std::string& bytes) {
  return app_replace_whole_file(target, bytes.data(), bytes.size(), 1) == APP_REPLACE_DONE;
}

enum RewriteMessage { MESSAGE_UNREADABLE, MESSAGE_CHANGED, MESSAGE_NOT_WRITTEN };

void tell_user(int which, const char* path) {
  static const char* const english[] = {
      "The CTL-file could not be read, so it was not rewritten.",
      "The CTL-file has been changed since it was read, so it was not rewritten.",
      "The CTL-file could not be rewritten; it was left as it was."};
  static const char* const japanese[] = {
      "コントローラー定義ファイルが読み込めないので書き換えませんでした。",
      "コントローラー定義ファイルが読み込み後に変更されているので書き換えませんでした。",
      "コントローラー定義ファイルを書き換えられませんでした。ファイルは元のままです。"};
  const char* text = g_english_ui ? english[which] : japanese[which];
  char line[DEF_PATH_SIZE + 200];
  snprintf(line, sizeof line, "%s (%s)\n", english[which], path);
  app_log_once(line);
  app_message_box(app_message_box_owner(), text, "PALDEX2000", APP_BOX_ERROR);
}

// Applies the jobs in turn to the file's text and swaps the result in once.
DefRewriteResult rewrite_file(const RewriteJob* jobs, int job_count) {
  DefinitionFileState* d = &g_def_files[DEF_FILE_CTL];
  const char* path = d->path;
  char backup[DEF_PATH_SIZE + 8];
  snprintf(backup, sizeof backup, "%s.bak", path);

  // The file must still be the one whose values are in memory: a change on disk since the load
  // (an editor's save the watcher has not reloaded yet) would be overwritten and hidden.
  uint64_t now = 0;
  if (!app_os_file_write_time(path, &now)) {
    tell_user(MESSAGE_UNREADABLE, path);
    return DEF_REWRITE_FAILED;
  }
  if (d->load_state != DEF_FILE_LOADED || now != d->write_time) {
    tell_user(MESSAGE_CHANGED, path);
    return DEF_REWRITE_CHANGED_ON_DISK;
  }
  std::string old, old_backup;
  if (!read_whole(path, &old)) {
    tell_user(MESSAGE_UNREADABLE, path);
    return DEF_REWRITE_FAILED;
  }
  int had_backup = app_os_file_exists(backup);
  if (had_backup && !read_whole(backup, &old_backup)) {
    tell_user(MESSAGE_NOT_WRITTEN, path);
    return DEF_REWRITE_FAILED;
  }
  std::string fresh = old;
  for (int k = 0; k < job_count; k++) fresh = rewrite_text(&g_controller, jobs[k], fresh);

  if (!replace_with(backup, old)) {
    tell_user(MESSAGE_NOT_WRITTEN, path);
    return DEF_REWRITE_FAILED;
  }
  if (!replace_with(path, fresh)) {
    if (had_backup) replace_with(backup, old_backup);
    else app_os_remove_file(backup);
    tell_user(MESSAGE_NOT_WRITTEN, path);
    return DEF_REWRITE_FAILED;
  }
  if (app_os_file_write_time(path, &now)) d->write_time = now;
  return DEF_REWRITE_DONE;
}

}  // namespace

int def_rewrite_ctl_offsets(int kind) {
  const RewriteJob job = {0, kind == DEF_REWRITE_H ? DEF_REWRITE_H : DEF_REWRITE_D};
  return rewrite_file(&job, 1);
}

int def_rewrite_ctl_work_coordinates(void) {
  const RewriteJob job = {1, 0};
  return rewrite_file(&job, 1);
}

int def_rewrite_ctl_all(void) {
  const RewriteJob jobs[3] = {{0, DEF_REWRITE_D}, {0, DEF_REWRITE_H}, {1, 0}};
  return rewrite_file(jobs, 3);
}
