// Fuzz target: the .DMFZ container decoder (header, check byte, stored and LZMS blocks) that
// every .DMF reader passes a .DMFZ through. It gives DMFZ_OK with exactly the header's total
// size written, or one of its errors.
//
// The check byte covers the header only, so a mutated header is mostly refused there: each
// input is decoded as it is and, when its check byte is wrong, once more with the check byte
// made right, so that mutated sizes reach the blocks and the LZMS decoder. The seeds hold LZMS
// blocks (tests/data/work/*.DMFZ); at its end the target says how many blocks the LZMS decoder
// ran on, and fails when it ran on none.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "work/dmfz.h"

namespace {

void report_lzms_blocks(void) {
  fprintf(stderr, "dmfz_fuzz: the LZMS decoder ran on %llu blocks\n",
          (unsigned long long)g_work_dmfz_lzms_blocks);
  if (g_work_dmfz_lzms_blocks == 0) {
    fprintf(stderr, "dmfz_fuzz: contract broken: no input reached the LZMS decoder\n");
    fflush(stderr);
    _Exit(1);
  }
}

void decode_one(const uint8_t* data, size_t size) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_load_compression_api();
    fuzz_require(work_lzms_codec_available(), "no LZMS codec (libwim.so.15) to fuzz");
    atexit(report_lzms_blocks);
    ready = 1;
  }
  decode_one(data, size);
  if (size >= DMFZ_HEADER_SIZE && data[6] != work_dmfz_check_byte(data)) {
    std::vector<uint8_t> fixed(data, data + size);
    fixed[6] = work_dmfz_check_byte(fixed.data());
    decode_one(fixed.data(), size);
  }
  return 0;
}
