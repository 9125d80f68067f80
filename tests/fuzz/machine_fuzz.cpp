// Fuzz target: the machine file (.mtl), read into a fresh record.
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("machine.mtl", data, size);
  MachineDef m;
  def_init_machine(&m);
  int rc = def_load_machine_from(path.c_str(), &m);
  fuzz_require(rc == DEF_DONE || rc == DEF_FAILED, "the machine loader returns no result code");
  const AttachmentDef* a = def_machine_attachment_in_use(&m);
  (void)a;
  return 0;
}
