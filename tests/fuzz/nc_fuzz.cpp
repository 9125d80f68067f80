// Fuzz target: the NC block interpreter over a whole program as a run steps it, under the
// controller file and tool table that come with the program. The input is a small container of
// four parts separated by NUL bytes:
//   controller file (.CTL) \0 tool table (.ttl) \0 program \0 subprogram file
// The controller file is read as the program reads it at start, so its dialect, text
// substitutions, character check, block skip, stop strings, look-ahead and memory run (the
// pre-scan) all act on the program; the subprogram file is found under the names a call by
// number (O12, O0007) or by name (SUBNAME) looks for. The run: pre-scan, then nc_next_move and
// the resolution of each move, with the stop test a run makes after each block. Checked on
// every step: every executed end point and tool position finite; every delivered block one line
// of at most 255 characters and its newline; a block that block skip passes over is never
// delivered; a block holds no character the character check refuses unless the check reported
// it; the stop test stops exactly where the controller's stop strings are found.
#include <cstring>
#include <string>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "fuzz/fuzz_support.h"
#include "nc/interpreter.h"
#include "nc/trace.h"
#include "shell/files.h"

namespace {
// Enough for every seed program; a loop without end is cut here (and by the time limit).
constexpr long STEP_LIMIT = 20000;

std::string take_part(std::string* rest) {
  std::string part, tail;
  fuzz_split(reinterpret_cast<const uint8_t*>(rest->data()), rest->size(), &part, &tail);
  *rest = tail;
  return part;
}

void load_controller(const std::string& text) {
  std::string path = fuzz_write("control.CTL", text.data(), text.size());
  def_init_controller(&g_controller);  // the texts of the last input were released at its end
  def_set_file_path(DEF_FILE_CTL, path.c_str());
  fuzz_require(def_load_controller_file() == 1, "a readable controller file is refused");
  def_free_nc_prescan();  // as after every controller load
}

// The delivered block: one line, its newline last, at most 255 characters before it.
void require_block_shape(void) {
  size_t n = strnlen(g_nc_line, sizeof g_nc_line);
  fuzz_require(n < sizeof g_nc_line, "a block without its terminator");
  fuzz_require(n >= 1 && n <= size_t{NC_LINE_CHARS} + 1 && g_nc_line[n - 1] == '\n',
               "a block that is not one line of at most 255 characters");
  fuzz_require(memchr(g_nc_line, '\n', n - 1) == nullptr, "a block of more than one line");
}

// Block skip: a line starting (after blanks) with "/" or "/n" whose level is on.
bool skipped_by_controller(const char* line) {
  const ControllerDef& c = g_controller;
  if (!c.block_skip_any) return false;
  const char* p = line;
  while (*p == ' ' || *p == '\t') p++;
  if (*p != '/') return false;
  if (p[1] >= '2' && p[1] <= '9') return c.block_skip[p[1] - '0'] != 0;
  return c.block_skip[0] || c.block_skip[1];
}

// The character check: outside comments only digits and the listed characters.
bool holds_refused_character(const char* line) {
  const ControllerDef& c = g_controller;
  if (c.allowed_char_count <= 0 || !c.allowed_chars) return false;
  std::string allowed(c.allowed_chars, static_cast<size_t>(c.allowed_char_count));
  bool comment = false;
  for (const char* p = line; *p && *p != '\r' && *p != '\n'; p++) {
    if (comment) {
      comment = *p != ')';
      continue;
    }
    if (*p == '(') comment = true;
    if ((*p >= '0' && *p <= '9') || allowed.find(*p) != std::string::npos) continue;
    return true;
  }
  return false;
}

void require_stop_test(void) {
  const ControllerDef& c = g_controller;
  int stop = nc_should_stop_here(0);
  fuzz_require(stop == 0 || stop == 1, "the stop test returns no decision");
  if (c.lookahead_blocks != 0) return;  // it looks at the block queued ahead, not the one shown
  if (c.stop_mode == STOP_SINGLE_BLOCK) fuzz_require(stop == 1, "single block does not stop");
  if (c.stop_mode == STOP_NONE) fuzz_require(stop == 0, "a run without stops stops");
  if (c.stop_mode == STOP_DEFINED) {
    std::string line(g_nc_line);
    bool found = false;
    for (int i = 0; i < c.stop_string_count && i < CTL_MAX_STOP_STRINGS; i++)
      if (c.stop_strings[i][0] && line.find(c.stop_strings[i]) != std::string::npos) found = true;
    fuzz_require(stop == (found ? 1 : 0), "the stop test misses a stop string or stops without one");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string rest(reinterpret_cast<const char*>(data), size);
  std::string controller = take_part(&rest), tools = take_part(&rest), program = take_part(&rest);
  fuzz_load_tool_table(tools, std::string());
  load_controller(controller);
  for (const char* name : {"O12", "O0007", "SUBNAME"}) fuzz_write(name, rest.data(), rest.size());
  std::string path = fuzz_write("O1000", program.data(), program.size());

  NcModalState* m = &g_nc_modal;
  snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
  g_nc_file = app_open_file(path.c_str(), "rb");
  fuzz_require(g_nc_file != nullptr, "the program cannot be opened");
  nc_set_nc_dir(path.c_str());
  nc_clear_prescan_time();  // the file was written anew, possibly within the same second
  nc_prescan_program();
  memset(m->current_position, 0, sizeof m->current_position);
  nc_reset_modal_state();
  for (long steps = 0; steps < STEP_LIMIT && m->end_state < NC_ENDED && !m->error; steps++) {
    nc_trace_step();
    fuzz_require(fuzz_finite(g_nc_move.exec_end, 3) && fuzz_finite(g_nc_move.exec_start, 3),
                 "a move with a non-finite end point");
    fuzz_require(fuzz_finite(m->current_position, 3), "a non-finite tool position");
    if (m->end_state != NC_RUNNING) continue;  // the program's end: no block was delivered
    require_block_shape();
    if (m->error != NC_ERROR_INVALID_CHAR && m->error != NC_ERROR_DOUBLE_POINT) {
      fuzz_require(!skipped_by_controller(g_nc_line), "a block that block skip passes over is run");
      fuzz_require(!holds_refused_character(g_nc_line), "a refused character passes the character check");
    }
    if (!m->error) require_stop_test();
  }
  nc_reset_levels();
  fclose(g_nc_file);
  g_nc_file = nullptr;
  def_free_nc_prescan();
  def_free_replace_table();  // as at exit
  def_free_allowed_chars();
  return 0;
}
