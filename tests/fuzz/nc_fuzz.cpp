// Fuzz target: the NC block interpreter over a whole program as a run steps it: pre-scan, then
// nc_next_move and the resolution of each move, under each dialect (the input's first byte picks
// it and the rapid mode; the program follows). Every executed end point handed on must be finite.
#include <cstring>

#include "definitions/controller.h"
#include "fuzz/fuzz_support.h"
#include "nc/interpreter.h"
#include "nc/trace.h"
#include "shell/files.h"

namespace {
// Enough for every seed program; a loop without end is cut here (and by the time limit).
constexpr long STEP_LIMIT = 20000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int dialects[] = {NC_DIALECT_NORMAL, NC_DIALECT_OSP, NC_DIALECT_HEIDENHAIN};
  uint8_t pick = size ? data[0] : 0;
  std::string path = fuzz_write("O1000", size ? data + 1 : data, size ? size - 1 : 0);
  def_free_controller_texts(&g_controller);
  def_init_controller(&g_controller);
  int dialect = dialects[pick % 3];
  g_controller.dialect = dialect;
  g_controller.product_heidenhain = dialect == NC_DIALECT_HEIDENHAIN;
  g_controller.rapid_mode = pick & 4 ? RAPID_ASYNC1 : RAPID_UNKNOWN;

  NcModalState* m = &g_nc_modal;
  snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
  g_nc_file = app_open_file(path.c_str(), "rb");
  fuzz_require(g_nc_file != nullptr, "the program cannot be opened");
  nc_set_nc_dir(path.c_str());
  nc_prescan_program();
  memset(m->current_position, 0, sizeof m->current_position);
  nc_reset_modal_state();
  for (long steps = 0; steps < STEP_LIMIT && m->end_state < NC_ENDED && !m->error; steps++) {
    nc_trace_step();
    fuzz_require(fuzz_finite(g_nc_move.exec_end, 3) && fuzz_finite(g_nc_move.exec_start, 3),
                 "a move with a non-finite end point");
    fuzz_require(fuzz_finite(m->current_position, 3), "a non-finite tool position");
  }
  nc_reset_levels();
  fclose(g_nc_file);
  g_nc_file = nullptr;
  def_free_nc_prescan();
  return 0;
}
