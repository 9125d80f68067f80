// Fuzz target: the controller file (.CTL), read into a fresh record; its work offsets go to the
// interpreter, so they must be finite.
#include "definitions/controller.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("control.CTL", data, size);
  ControllerDef c;
  def_init_controller(&c);
  ControllerNcStart start;
  int rc = def_load_controller_from(path.c_str(), &c, &start);
  fuzz_require(rc == 1, "a readable controller file is refused");
  for (int k = 0; k <= 200; k++) {
    double offset[3];
    fuzz_require(def_active_work_offset(&c, k, offset) == 1, "a work offset cannot be looked up");
    fuzz_require(fuzz_finite(offset, 3), "a non-finite work offset");
  }
  def_free_controller_texts(&c);
  return 0;
}
