// Fuzz target: the cutting report's template ("verify_form.def"). The input is the template;
// the report is written from fixed figures of a check pass (every key's value distinct) and
// compared byte for byte with what an expander of this file's own makes of the template by the
// template's rules:
//   - the template is read in lines of at most 1023 characters; at each "$" the keys are tried
//     in their fixed order, case-insensitively over each key's whole length within the line,
//     the first that matches writes its value and the scan goes on behind it;
//   - a "$" that starts no key is dropped with the character after it;
//   - when what a key or a dropped "$" consumes reaches the end of the line as read, a line end
//     is written in its place;
//   - "$GCODEW" is a key in the NORMAL dialect only and takes G54-G59 out of a later "$GCODE";
//   - "$G5" and "$WK" take five characters from their "$" (the number, "-" and digits, is read
//     whole): "$G5" writes G5n for n 4 to 9, "$WK" WKn for n 0 to 200; other numbers write nothing.
// The dialect and the rapid feed limit follow the input's size. Out-of-bounds reads and writes
// are ASan's.
//
// Before each report the check pass that decides whether a report is written runs over the NC
// program: it returns 0, records exactly the G and M codes the program reads (earlier marks
// cleared), and puts back the tool position and the work offset it moved; the report's code
// keys are written from that record. Once at start: a missing program gives 1, a program with
// an NC error gives that error.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "fuzz/fuzz_support.h"
#include "nc/check_pass.h"
#include "nc/interpreter.h"
#include "runs/cutting_report.h"
#include "runs/run.h"
#include "runs/run_outputs.h"
#include "shell/message_file.h"
#include "work/backup.h"

namespace {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  char text[512];
  va_list args;
  va_start(args, f);
  vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

int rounded(double v) { return (int)(v + 0.5); }

std::string duration(double seconds) {
  int s = rounded(seconds);
  return format(s / 3600 < 100 ? " %02d:%02d:%02d" : " %d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

std::string code_list(int first, int last, const std::vector<int>& used) {
  std::string out;
  for (int c : used)
    if (c >= first && c <= last) out += (out.empty() ? "" : ",") + format("%02d", c);
  return out.empty() ? "None" : out;
}

std::string coords(double x, double y, double z) { return format("(%9.3f,%9.3f,%9.3f)", x, y, z); }

// The figures the report is written from.
const std::vector<int> D_USED = {1, 5, 150}, H_USED = {2}, M_USED = {3, 30}, TOOLS_USED = {3, 14};
const std::vector<int> G_USED = {0, 1, 54, 56, 59, 90};
const int TOOL_USES[] = {5, 12, 150};
const double MAX_ALL[3] = {10.5, 20.25, 30.125}, MIN_ALL[3] = {-1.5, -2.5, -3.5};
const double MAX_CUT[3] = {9.0, 19.0, 29.0}, MIN_CUT[3] = {-0.5, -1.0, -2.0};
const float RAPID_RATE[3] = {10000.0f, 12000.5f, 8000.0f};
// The program reads exactly the codes of G_USED and M_USED.
const char NC_TEXT[] = "G90 G54 G00 X0 Y0 Z0\nG56 G01 X1. F100\nG59 M03 S1000\nM30\n";
double work_coordinate(int n, int axis) { return axis == 0 ? n + 0.25 : axis == 1 ? -2.0 * n : 3.0; }

// The figures of a check pass; with codes also the G and M codes it recorded.
void set_figures(bool codes = true) {
  CheckStatistics* s = &g_check_stats;
  memset(s, 0, sizeof *s);
  s->rapid_length = 1234.4, s->feed_length = 567.6, s->rapid_class_length = 11.5, s->cut_class_length = 22.49;
  s->rapid_time = 3700.4, s->feed_time = 59.5, s->rapid_class_time = 360000.2, s->cut_class_time = 7.0;
  s->tool_use_count = 3;
  for (int i = 0; i < 3; i++) {
    s->tool_use_tool[i] = TOOL_USES[i];
    s->tool_use_cut_length[i] = 100.5 * (i + 1);
    s->tool_use_length[i] = 1000.25 * (i + 1);
    s->tool_use_time[i] = 4000.0 * (i + 1);
  }
  for (int a = 0; a < 3; a++) {
    s->max_all[a] = MAX_ALL[a], s->min_all[a] = MIN_ALL[a];
    s->max_cut[a] = MAX_CUT[a], s->min_cut[a] = MIN_CUT[a];
  }
  s->max_feed = 5000.0, s->max_cut_feed = 1200.4, s->min_feed = 10.6, s->max_spindle = 12000.0;
  for (int c : D_USED) s->d_used[c] = 1;
  for (int c : H_USED) s->h_used[c] = 1;
  s->line_count = 321;
  memset(g_tool_table.used, 0, (size_t)g_tool_table.max_magazine + 1);
  for (int t : TOOLS_USED) g_tool_table.used[t] = 1;
  for (int a = 0; a < 3; a++) g_machine.rapid_rate[a] = RAPID_RATE[a];
  for (int n = 0; n < CTL_WORK_COORD_COUNT; n++) {
    WorkCoord& w = g_controller.work_coords[n];
    w.x = work_coordinate(n, 0), w.y = work_coordinate(n, 1), w.z = work_coordinate(n, 2);
  }
  if (!codes) return;
  memset(g_nc_modal.g_used, 0, sizeof g_nc_modal.g_used);
  memset(g_nc_modal.m_used, 0, sizeof g_nc_modal.m_used);
  for (int c : G_USED) g_nc_modal.g_used[c] = 1;
  for (int c : M_USED) g_nc_modal.m_used[c] = 1;
}

// ---- the expander of the template's rules ----

struct Key {
  std::string text;
  std::string value;  // empty for the keys computed at their place
};

std::vector<Key> keys(bool normal_dialect, bool rapid_limit) {
  const CheckStatistics& s = g_check_stats;
  std::vector<Key> k;
  auto add = [&](const std::string& text, const std::string& value) { k.push_back({text, value}); };
  add("$DCODE", code_list(1, 999, D_USED));
  add("$HCODE", code_list(1, 999, H_USED));
  add("$TCODE", code_list(1, g_tool_table.max_magazine, TOOLS_USED));
  if (normal_dialect) add("$GCODEW", "");
  add("$GCODE", "");
  add("$MCODE", code_list(0, 199, M_USED));
  add("$NC", g_nc_path);
  add("$TTL", g_def_files[DEF_FILE_TTL].path);
  add("$CTL", g_def_files[DEF_FILE_CTL].path);
  add("$MTL", g_def_files[DEF_FILE_MTL].path);
  add("$LENR", format("%7d", rounded(s.rapid_class_length)));
  add("$LENF", format("%7d", rounded(s.cut_class_length)));
  add("$LEN1", format("%7d", rounded(s.rapid_length)));
  add("$LEN2", format("%7d", rounded(s.feed_length)));
  add("$LEN", format("%7d", rounded(s.rapid_length) + rounded(s.feed_length)));
  std::string info, summary;
  for (int i = 0; i < 3; i++) {
    std::string head = format(TOOL_USES[i] < 100 ? "%3d | T%02d  |" : "%3d | T%3d |", i + 1, TOOL_USES[i]);
    info += head + duration(s.tool_use_time[i]) + "\n";
    summary += head + format(" %8d | %8d |", rounded(s.tool_use_cut_length[i]), rounded(s.tool_use_length[i])) +
               duration(s.tool_use_time[i]) + "\n";
  }
  add("$EP_INFO", info);
  add("$EP_SUMMERY", summary);
  double total = rounded(s.rapid_time) + rounded(s.feed_time);
  add("$TIMER", format("%7d", rounded(s.rapid_class_time)));
  add("$TIMEF", format("%7d", rounded(s.cut_class_time)));
  add("$TIME1", format("%7d", rounded(s.rapid_time)));
  add("$TIME2", format("%7d", rounded(s.feed_time)));
  add("$TIME", format("%7d", (int)total));
  add("$TIMR", duration(s.rapid_class_time));
  add("$TIMF", duration(s.cut_class_time));
  add("$TIM1", duration(s.rapid_time));
  add("$TIM2", duration(s.feed_time));
  add("$TIM", duration(total));
  const char* axes = "XYZ";
  for (int maximum = 1; maximum >= 0; maximum--) {
    for (int a = 0; a < 3; a++) {
      std::string name = std::string(maximum ? "$MAX" : "$MIN") + axes[a];
      double all = maximum ? MAX_ALL[a] : MIN_ALL[a], cut = maximum ? MAX_CUT[a] : MIN_CUT[a];
      double e = work_coordinate(0, a);
      add(name + "2E", format("%9.3f", cut - e));
      add(name + "2", format("%9.3f", cut));
      add(name + "E", format("%9.3f", all - e));
      add(name, format("%9.3f", all));
    }
    if (maximum) add("$MAXS", format("%8d", rounded(s.max_spindle)));
  }
  add("$MAXF2", format("%7d", rounded(s.max_cut_feed)));
  add("$MAXF", format("%7d", rounded(s.max_feed)));
  add("$MINF", format("%7d", rounded(s.min_feed)));
  add("$RAPIDFEEDRATE", rapid_limit ? format("%7d", rounded(g_run_settings.rapid_feed_limit)) : "NO");
  for (int a = 0; a < 3; a++) add(std::string("$RAPIDF") + axes[a], format("%7d", rounded(RAPID_RATE[a])));
  add("$SIZE", format("%9u", (unsigned)(sizeof NC_TEXT - 1)));
  add("$LINES", format("%8d", s.line_count));
  add("$EXOFS", coords(work_coordinate(0, 0), work_coordinate(0, 1), work_coordinate(0, 2)));
  add("$G5", "");
  add("$WK", "");
  add("$VOLUME", format("%.3f", work_removed_volume()));
  return k;
}

bool starts_key(const std::string& line, size_t at, const std::string& key) {
  if (line.size() - at < key.size()) return false;
  for (size_t i = 0; i < key.size(); i++)
    if (toupper((unsigned char)line[at + i]) != (unsigned char)key[i]) return false;
  return true;
}

// "-" and digits at line[*pos]; false (nothing taken) without a digit.
bool take_number(const std::string& line, size_t* pos, long* value) {
  size_t p = *pos;
  bool negative = p < line.size() && line[p] == '-';
  if (negative) p++;
  if (p >= line.size() || !isdigit((unsigned char)line[p])) return false;
  long v = 0;
  for (; p < line.size() && isdigit((unsigned char)line[p]); p++)
    if (v < 100000) v = v * 10 + (line[p] - '0');
  *value = negative ? -v : v;
  *pos = p;
  return true;
}

std::string expected_report(const std::string& templ, bool normal_dialect, bool rapid_limit) {
  std::vector<Key> table = keys(normal_dialect, rapid_limit);
  std::vector<int> g_used = G_USED;
  std::string out;
  size_t start = 0;
  while (start < templ.size()) {
    // One line as read: up to its newline, at most 1023 characters; a NUL ends what is seen.
    size_t n = 0;
    while (start + n < templ.size() && n < 1023 && (n == 0 || templ[start + n - 1] != '\n')) n++;
    std::string line = templ.substr(start, n);
    start += n;
    line = line.substr(0, strnlen(line.c_str(), line.size()));
    size_t pos = 0;
    while (pos < line.size()) {
      size_t at = line.find('$', pos);
      if (at == std::string::npos) {
        out += line.substr(pos);
        break;
      }
      out += line.substr(pos, at - pos);
      const Key* key = nullptr;
      for (const Key& k : table)
        if (!key && starts_key(line, at, k.text)) key = &k;
      if (!key) {
        pos = at + 2 < line.size() ? at + 2 : line.size();
      } else {
        pos = at + key->text.size();
        long v = 0;
        if (key->text == "$GCODEW") {
          out += code_list(54, 59, g_used);
          std::vector<int> rest;
          for (int c : g_used)
            if (c < 54 || c > 59) rest.push_back(c);
          g_used = rest;
        } else if (key->text == "$GCODE") {
          out += code_list(0, 199, g_used);
        } else if (key->text == "$G5") {
          bool read = take_number(line, &pos, &v);
          pos = at + 5 < line.size() ? at + 5 : line.size();
          if (read && v >= 4 && v <= 9)
            out += coords(work_coordinate(v - 3, 0), work_coordinate(v - 3, 1), work_coordinate(v - 3, 2));
        } else if (key->text == "$WK") {
          bool read = take_number(line, &pos, &v);
          pos = at + 5 < line.size() ? at + 5 : line.size();
          if (read && v >= 0 && v <= 200)
            out += coords(work_coordinate(v, 0), work_coordinate(v, 1), work_coordinate(v, 2));
        } else {
          out += key->value;
        }
      }
      if (pos >= line.size()) {
        out += "\n";
        break;
      }
    }
  }
  return out;
}

// Without a template: the fixed text, in English.
std::string expected_fallback(void) {
  const CheckStatistics& s = g_check_stats;
  const int* a = g_controller.axis_slots;
  return format("<<< \"%s\" Cutting Information >>>\n", g_nc_path) +
         "\x81\xa6:\"verify_form.def\" is not found.\n" +
         format("Length of Rapid Path:%7d\n", rounded(s.rapid_length)) +
         format("Length of Feed Path:%7d\n", rounded(s.feed_length)) +
         format("Time:%7d\n", rounded(s.rapid_time) + rounded(s.feed_time)) +
         format("Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", MAX_ALL[a[0]], MAX_ALL[a[1]], MAX_ALL[a[2]]) +
         format("Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n", MIN_ALL[a[0]], MIN_ALL[a[1]], MIN_ALL[a[2]]);
}

// The codes of a record, for comparison.
std::vector<int> codes_of(const uint8_t* flags) {
  std::vector<int> codes;
  for (int c = 0; c < NC_CODE_FLAGS; c++)
    if (flags[c]) codes.push_back(c);
  return codes;
}

// The check pass of the report over the program at g_nc_path; returns its result after checking
// what it must leave: the record of the codes cleared before the pass, the tool position and the
// work offset as before it, the recording switched off.
int check_pass(void) {
  NcModalState* m = &g_nc_modal;
  const double position[3] = {12.5, -3.25, 40.0}, offset[3] = {1.5, 2.5, -0.5};
  memcpy(m->current_position, position, sizeof position);
  memcpy(m->work_offset, offset, sizeof offset);
  m->g_used[100] = m->m_used[99] = 1;  // a record of an earlier pass
  int rc = run_check_for_report(nullptr);
  fuzz_require(memcmp(m->current_position, position, sizeof position) == 0 &&
                   memcmp(m->work_offset, offset, sizeof offset) == 0,
               "the check pass did not put the tool position and work offset back");
  fuzz_require(m->check_data == 0, "the check pass left the code recording on");
  fuzz_require(!m->g_used[100] && !m->m_used[99], "the check pass kept the record of an earlier pass");
  return rc;
}

// Once at start: a program that cannot be opened gives 1, one with an NC error (a peck depth of
// 0) that error.
void check_failing_passes(const std::string& nc) {
  std::string missing = fuzz_dir() + "O1001";
  remove(missing.c_str());
  snprintf(g_nc_path, sizeof g_nc_path, "%s", missing.c_str());
  fuzz_require(check_pass() == 1, "a check pass without its program does not give 1");
  static const char BAD[] = "G90 G00 X0 Y0 Z0\nG83 X0 Y0 Z-5. R2. Q0 F100\nM30\n";
  std::string bad = fuzz_write("O1002", BAD, sizeof BAD - 1);
  snprintf(g_nc_path, sizeof g_nc_path, "%s", bad.c_str());
  int rc = check_pass();
  fuzz_require(rc == NC_ERROR_PECK_DEPTH && g_nc_modal.error == rc,
               "a check pass over a program with an NC error does not give that error");
  snprintf(g_nc_path, sizeof g_nc_path, "%s", nc.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string report_path;
  if (report_path.empty()) {
    // The template is looked for in the current folder, then in the program's: the process's
    // own folder stands for the program's (jobs run side by side in one current folder).
    FILE* stray = fopen("verify_form.def", "r");
    fuzz_require(stray == nullptr, "a verify_form.def in the current folder would be read instead of the input");
    fuzz_require(def_alloc_tool_table(14) == DEF_DONE, "no tool table for the check pass");
    def_init_machine(&g_machine);
    std::string nc = fuzz_write("O1000", NC_TEXT, sizeof NC_TEXT - 1);
    snprintf(g_nc_path, sizeof g_nc_path, "%s", nc.c_str());
    def_set_file_path(DEF_FILE_TTL, "C:\\tools\\MILL.ttl");
    def_set_file_path(DEF_FILE_CTL, "C:\\ctl\\MILL.CTL");
    def_set_file_path(DEF_FILE_MTL, "C:\\mtl\\MILL.mtl");
    RunOutputSettings* o = &g_run_output_settings;
    snprintf(o->verify_dir, sizeof o->verify_dir, "%s", fuzz_dir().c_str());
    snprintf(o->verify_suffix, sizeof o->verify_suffix, "txt");
    o->verify_auto_name = 0, o->verify_append = 0;
    snprintf(o->program_dir, sizeof o->program_dir, "%s", fuzz_dir().c_str());
    g_run_batch.unattended = 1;
    report_path = fuzz_dir() + "verify.txt";
    def_init_controller(&g_controller);
    def_build_axis_plane_table(&g_controller);
    g_english_ui = 1;
    set_figures();
    remove((fuzz_dir() + "verify_form.def").c_str());
    fuzz_require(run_write_cutting_report(nullptr, 1) == 1, "the report without a template was not written");
    fuzz_require(fuzz_read(report_path) == expected_fallback(), "the report without a template is not the fixed text");
    check_failing_passes(nc);
  }
  bool normal = size % 2 == 0, rapid_limit = size % 3 != 0;
  g_controller.dialect = normal ? NC_DIALECT_NORMAL : NC_DIALECT_OSP;
  g_run_settings.rapid_feed_limit = rapid_limit ? 8000.4 : 999999999.0;
  fuzz_require(check_pass() == 0, "the check pass refuses the program");
  fuzz_require(codes_of(g_nc_modal.g_used) == G_USED && codes_of(g_nc_modal.m_used) == M_USED,
               "the check pass did not record exactly the program's G and M codes");
  set_figures(false);  // the report's other figures: fixed, each distinct
  std::string templ(reinterpret_cast<const char*>(data), size);
  fuzz_write("verify_form.def", data, size);
  fuzz_require(run_write_cutting_report(nullptr, 1) == 1, "the report was not written");
  std::string got = fuzz_read(report_path);
  fuzz_require(got == expected_report(templ, normal, rapid_limit), "the report is not the template's expansion");
  fuzz_require(memcmp(g_nc_modal.g_used + 54, "\1\0\1\0\0\1", 6) == 0, "the report changed the interpreter's G code record");
  return 0;
}
