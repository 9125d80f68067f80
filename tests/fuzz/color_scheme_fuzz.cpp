// Fuzz target: the colour-scheme file (.ctc) of the colour dialog.
#include "fuzz/fuzz_support.h"
#include "shell/colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("scheme.ctc", data, size);
  ColorEdit before = g_color_edit;
  int rc = app_load_color_scheme(path.c_str());
  fuzz_require(rc == 0 || rc == 1, "the scheme loader returns no result code");
  g_color_edit = before;
  return 0;
}
