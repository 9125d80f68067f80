// Fuzz target: the rewrite of the controller file's offset and work-coordinate lines. The input
// is read as the controller file, its D, H and work-coordinate tables are written back into it
// (all three in one rewrite, or one of them, by the input's size) and the file is read again: every entry of the three tables comes
// back, exactly or as the six decimals of the written line give it (the wear only where the
// offset memory type keeps it). Every line that is no table line (one that starts neither with
// "MEMORY" nor with a D or H and a digit) is in the rewritten file byte for byte, in its order
// (a last line without its line end may have gained one). The ".bak" file holds the input byte
// for byte and no ".new" file remains.
//
// Then the same rewrite again, failing at one of its steps (picked by the input's size): the
// file cannot be read, nor its old backup; ".new" cannot be made, written or closed, or not
// renamed into place, for the backup copy or the new contents; or the file changed on disk since
// its load. The rewrite fails, the controller file and its backup keep their bytes, no ".new"
// remains, the user is told once, and the tables in memory stay in effect.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "definitions/controller.h"
#include "definitions/ctl_rewrite.h"
#include "definitions/def_files.h"
#include "definitions/tokenizers.h"
#include "doubles/gui_double.h"
#include "fuzz/fuzz_support.h"
#include "shell/log.h"
#include "shell/os.h"

namespace {

// The value v as read back from its "%f" text.
double six_decimals(double v) {
  char text[400];
  snprintf(text, sizeof text, "%f\n", v);
  int pos = 0;
  double back = 0.0;
  def_next_double(&pos, text, &back);
  return back;
}

bool same_float(float before, float after) {
  return after == before || after == (float)six_decimals(before);
}

bool same_double(double before, double after) { return after == before || after == six_decimals(before); }

ControllerDef g_first, g_back;  // large: kept off the stack

// The lines of a text, each with its line end.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

bool table_line(const std::string& line) {
  static const char memory[] = "MEMORY";
  bool is_memory = line.size() >= 6;
  for (size_t i = 0; i < 6 && is_memory; i++) is_memory = toupper((unsigned char)line[i]) == memory[i];
  int letter = line.empty() ? 0 : toupper((unsigned char)line[0]);
  return is_memory || ((letter == 'D' || letter == 'H') && line.size() > 1 && isdigit((unsigned char)line[1]));
}

// Every other line of before, in order, among the lines of after.
void require_other_lines_kept(const std::string& before, const std::string& after) {
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(before))
    if (!table_line(line)) kept.push_back(line);
  size_t k = 0;
  for (const std::string& line : lines_of(after)) {
    if (k == kept.size()) break;
    const std::string& want = kept[k];
    bool last_without_end = want.back() != '\n' && (line == want + "\n" || line == want + "\r\n");
    if (line == want || last_without_end) k++;
  }
  fuzz_require(k == kept.size(), "a line that is no table line was changed, moved or dropped");
}

// The rewrite that fails at the given step leaves both files as they were and says so.
void check_failed_rewrite(size_t size, int kind, const std::string& path, const std::string& input) {
  static const struct {
    int fault, nth;  // fault -1: the file changed on disk since its load
  } steps[] = {
      {APP_OS_FAULT_OPEN, 1},     // reading the file
      {APP_OS_FAULT_OPEN, 2},     // reading the old backup
      {APP_OS_FAULT_OPEN, 3},     // making .new for the backup copy
      {APP_OS_FAULT_WRITE, 1},    // writing the backup copy
      {APP_OS_FAULT_CLOSE, 1},    // closing it
      {APP_OS_FAULT_REPLACE, 1},  // renaming it to .bak
      {APP_OS_FAULT_OPEN, 4},     // making .new for the new contents
      {APP_OS_FAULT_WRITE, 2},    // writing them
      {APP_OS_FAULT_CLOSE, 2},    // closing them
      {APP_OS_FAULT_REPLACE, 2},  // renaming .new to the file
      {-1, 0},
  };
  const auto& s = steps[size % (sizeof steps / sizeof steps[0])];
  DefinitionFileState* d = &g_def_files[DEF_FILE_CTL];
  const std::string rewritten = fuzz_read(path);
  const uint64_t loaded_at = d->write_time;
  if (s.fault < 0) d->write_time = loaded_at - 1;  // as if an editor saved it after the load
  gui_double_reset();
  if (s.fault >= 0) app_os_inject_fault(s.fault, s.nth);
  int rc = kind == 0   ? def_rewrite_ctl_all()
           : kind == 3 ? def_rewrite_ctl_work_coordinates()
                       : def_rewrite_ctl_offsets(kind == 1 ? DEF_REWRITE_D : DEF_REWRITE_H);
  if (s.fault >= 0) app_os_inject_fault(s.fault, 0);
  fuzz_require(rc == (s.fault < 0 ? DEF_REWRITE_CHANGED_ON_DISK : DEF_REWRITE_FAILED),
               "a rewrite that cannot complete does not fail");
  fuzz_require(fuzz_read(path) == rewritten, "a failed rewrite changed the controller file");
  fuzz_require(app_os_file_exists((path + ".bak").c_str()) && fuzz_read(path + ".bak") == input,
               "a failed rewrite changed the backup");
  fuzz_require(!app_os_file_exists((path + ".new").c_str()), "a failed rewrite left its .new file");
  fuzz_require(g_gui_double.boxes.size() == 1 && g_gui_double.boxes[0].caption == "PALDEX2000",
               "the user is not told once that the rewrite failed");
  fuzz_require(d->write_time == (s.fault < 0 ? loaded_at - 1 : loaded_at),
               "a failed rewrite recorded a new write time");
  fuzz_require(memcmp(g_controller.d_offsets, g_first.d_offsets, sizeof g_first.d_offsets) == 0 &&
                   memcmp(g_controller.h_offsets, g_first.h_offsets, sizeof g_first.h_offsets) == 0 &&
                   memcmp(g_controller.work_coords, g_first.work_coords, sizeof g_first.work_coords) == 0,
               "a failed rewrite changed the tables in memory");
  d->write_time = loaded_at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* log = g_log_file = fopen("/dev/null", "w");  // a failed rewrite is logged
  (void)log;
  std::string input(reinterpret_cast<const char*>(data), size);
  remove((fuzz_dir() + "MILL.CTL.bak").c_str());  // the backup of the last input's rewrite
  std::string path = fuzz_write("MILL.CTL", data, size);
  def_set_file_path(DEF_FILE_CTL, path.c_str());
  fuzz_require(def_load_controller_file() == 1, "a readable controller file is refused");
  int kind = (int)(size % 4);
  int rc = kind == 0   ? def_rewrite_ctl_all()
           : kind == 3 ? def_rewrite_ctl_work_coordinates()
                       : def_rewrite_ctl_offsets(kind == 1 ? DEF_REWRITE_D : DEF_REWRITE_H);
  fuzz_require(rc == DEF_REWRITE_DONE, "the controller file just read is not rewritten");
  require_other_lines_kept(input, fuzz_read(path));
  fuzz_require(app_os_file_exists((path + ".bak").c_str()) && fuzz_read(path + ".bak") == input,
               "the backup is not the file as it was");
  fuzz_require(!app_os_file_exists((path + ".new").c_str()), "the rewrite left its .new file");
  memcpy(&g_first, &g_controller, sizeof g_first);  // the tables only are compared; no texts are taken
  def_init_controller(&g_back);
  fuzz_require(def_load_controller_from(path.c_str(), &g_back, nullptr) == 1, "the rewritten file is refused");
  int wear = g_first.offset_memory_type > OFFSET_MEMORY_A;
  fuzz_require(g_back.offset_memory_type == g_first.offset_memory_type, "the offset memory type changed");
  for (int n = 0; n < CTL_TABLE_SIZE; n++) {
    fuzz_require(same_float(g_first.d_offsets[n], g_back.d_offsets[n]), "a D offset did not come back");
    fuzz_require(same_float(g_first.h_offsets[n], g_back.h_offsets[n]), "an H offset did not come back");
    fuzz_require(!wear || same_float(g_first.d_wear[n], g_back.d_wear[n]), "a D wear did not come back");
    fuzz_require(!wear || same_float(g_first.h_wear[n], g_back.h_wear[n]), "an H wear did not come back");
  }
  for (int n = 0; n < CTL_WORK_COORD_COUNT; n++) {
    const WorkCoord &a = g_first.work_coords[n], &b = g_back.work_coords[n];
    fuzz_require(same_double(a.x, b.x) && same_double(a.y, b.y) && same_double(a.z, b.z),
                 "a work coordinate system did not come back");
  }
  def_free_controller_texts(&g_back);
  check_failed_rewrite(size, kind, path, input);
  return 0;
}
