// Fuzz target: the .DMFZ container decoder (header, check byte, stored and LZMS blocks) that
// every .DMF reader passes a .DMFZ through. It gives DMFZ_OK with exactly the header's total
// size written, or one of its errors.
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "work/dmfz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_load_compression_api();
    ready = 1;
  }
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  fuzz_require(in && out, "no temporary files");
  if (size) fwrite(data, 1, size, in);
  rewind(in);
  int rc = work_dmfz_decode(in, size, out);
  fuzz_require(rc == DMFZ_OK || rc == DMFZ_ERROR_NO_MEMORY || rc == DMFZ_ERROR_WRITE ||
                   rc == DMFZ_ERROR_READ || rc == DMFZ_ERROR_NO_CODEC || rc == DMFZ_ERROR_BAD_DATA,
               "the decoder returns no result code");
  if (rc == DMFZ_OK) {
    uint64_t total;
    fuzz_require(size >= DMFZ_HEADER_SIZE, "a container shorter than its header decoded");
    memcpy(&total, data + 8, 8);
    fflush(out);
    fuzz_require(fseek(out, 0, SEEK_END) == 0 && uint64_t(ftell(out)) == total,
                 "a decoded container is not its total size");
  }
  fclose(in);
  fclose(out);
  return 0;
}
