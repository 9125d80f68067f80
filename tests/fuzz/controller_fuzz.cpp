// Fuzz target: the controller file (.CTL), read into a fresh record; its work offsets go to the
// interpreter, so they must be finite. The record is then reset as a reload resets it and the
// file read into it again: a reload of the same file gives the same tables (nothing of the
// first read is left over in them, nothing is lost). Two wait markers lie in the current folder
// (the run's own, shared by its jobs): "waitfile", empty, which a read that names it deletes,
// and "waitfull", with contents, which no read deletes. Both are opened for appending, so that
// no job ever sees "waitfull" empty while another makes it.
#include <cstdio>
#include <cstring>

#include "definitions/controller.h"
#include "fuzz/fuzz_support.h"

namespace {
ControllerDef g_first, g_again;  // large: kept off the stack

bool same_tables(const ControllerDef& a, const ControllerDef& b) {
  return memcmp(a.d_offsets, b.d_offsets, sizeof a.d_offsets) == 0 &&
         memcmp(a.d_wear, b.d_wear, sizeof a.d_wear) == 0 &&
         memcmp(a.h_offsets, b.h_offsets, sizeof a.h_offsets) == 0 &&
         memcmp(a.h_wear, b.h_wear, sizeof a.h_wear) == 0 &&
         memcmp(a.feed_table, b.feed_table, sizeof a.feed_table) == 0 &&
         memcmp(a.work_coords, b.work_coords, sizeof a.work_coords) == 0 &&
         memcmp(a.ref_points, b.ref_points, sizeof a.ref_points) == 0 &&
         a.substitution_count == b.substitution_count && a.allowed_char_count == b.allowed_char_count;
}

bool exists(const char* name) {
  FILE* f = fopen(name, "rb");
  if (f) fclose(f);
  return f != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* empty = fopen("waitfile", "ab");
  FILE* full = fopen("waitfull", "ab");
  fuzz_require(empty && full, "the wait markers cannot be made");
  fseek(full, 0, SEEK_END);
  if (ftell(full) == 0) fputs("G00 X0\n", full);
  fclose(empty);
  fclose(full);
  std::string path = fuzz_write("control.CTL", data, size);
  ControllerDef& c = g_first;
  def_init_controller(&c);
  ControllerNcStart start;
  int rc = def_load_controller_from(path.c_str(), &c, &start);
  fuzz_require(rc == 1, "a readable controller file is refused");
  fuzz_require(exists("waitfull"), "a wait marker with contents was deleted");
  for (int k = 0; k <= 200; k++) {
    double offset[3];
    fuzz_require(def_active_work_offset(&c, k, offset) == 1, "a work offset cannot be looked up");
    fuzz_require(fuzz_finite(offset, 3), "a non-finite work offset");
  }
  memcpy(&g_again, &c, sizeof g_again);  // takes over the texts of the first read
  def_reset_controller(&g_again);
  fuzz_require(g_again.substitution_count == 0 && g_again.allowed_chars == nullptr,
               "a reset keeps the texts of the previous read");
  fuzz_require(def_load_controller_from(path.c_str(), &g_again, nullptr) == 1, "a reload is refused");
  // The first read's texts were released by the reset: compare counts, not the texts.
  fuzz_require(same_tables(c, g_again), "a reload of the same file gives other tables");
  def_free_controller_texts(&g_again);
  return 0;
}
