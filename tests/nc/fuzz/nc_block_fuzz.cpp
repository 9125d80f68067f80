// libFuzzer target for the block interpreter: each input is an NC program run through
// nc_next_move and nc_resolve_move under the three dialects; no input may crash, touch memory
// outside a buffer or produce a non-finite executed point.
//   clang++ -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/nc/fuzz/nc_block_fuzz.cpp \
//     <core libraries> ; seed corpus: tests/data/nc/*.nc
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "definitions/controller.h"
#include "nc/interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int dialects[] = {NC_DIALECT_NORMAL, NC_DIALECT_OSP, NC_DIALECT_HEIDENHAIN};
  FILE* f = tmpfile();
  if (!f) return 0;
  fwrite(data, 1, size, f);
  for (int d : dialects) {
    def_init_controller(&g_controller);
    g_controller.dialect = d;
    g_controller.product_heidenhain = d == NC_DIALECT_HEIDENHAIN;
    g_controller.rapid_mode = size % 2 ? RAPID_ASYNC1 : RAPID_UNKNOWN;
    rewind(f);
    g_nc_file = f;
    nc_reset_modal_state();
    for (int steps = 0; steps < 20000 && g_nc_modal.end_state < NC_ENDED && !g_nc_modal.error; steps++) {
      nc_next_move();
      nc_resolve_move();
      for (double v : g_nc_move.exec_end)
        if (!std::isfinite(v)) abort();
    }
    nc_reset_levels();
  }
  g_nc_file = nullptr;
  fclose(f);
  return 0;
}
