// Fuzz target: the .DMFZ container decoder (header, check byte, stored and LZMS blocks) that
// every .DMF reader passes a .DMFZ through, and the encoder on what it decoded. The decoder gives
// DMFZ_OK with exactly the header's total size written, or one of its errors.
//
// The check byte covers the header only, so a mutated header is mostly refused there: each
// input is decoded as it is and, when its check byte is wrong, once more with the check byte
// made right, so that mutated sizes reach the blocks and the LZMS decoder. The seeds hold LZMS
// blocks (tests/data/work/*.DMFZ); at its end the target says how many blocks the LZMS decoder
// ran on, and fails when it ran on none.
//
// What decodes (of at most REENCODE_LIMIT bytes) is encoded again, with the LZMS codec and with
// the codec hidden, and the encoding decoded: the same bytes come back. The encoding is the
// container as the writer lays it out: magic, right check byte, LZMS, the total, a block size of
// min(total, DMFZ_BLOCK_SIZE), no block longer than its bytes; without the codec every block is
// stored, and the decoder reads those without a codec too, but refuses compressed ones. The
// whole-file compression does the same through files, and one whose scratch file cannot be made
// or swapped in fails with the previous target kept byte for byte and no scratch file left.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/log.h"
#include "shell/os.h"
#include "work/dmfz.h"

namespace {

// Larger outputs (a few input bytes may claim megabytes) are not encoded again: LZMS at the
// writer's level costs about a millisecond per 10 KiB.
constexpr uint64_t REENCODE_LIMIT = uint64_t{1} << 18;

void report_lzms_blocks(void) {
  fprintf(stderr, "dmfz_fuzz: the LZMS decoder ran on %llu blocks\n",
          (unsigned long long)g_work_dmfz_lzms_blocks);
  if (g_work_dmfz_lzms_blocks == 0) {
    fprintf(stderr, "dmfz_fuzz: contract broken: no input reached the LZMS decoder\n");
    fflush(stderr);
    _Exit(1);
  }
}

std::string stream_bytes(FILE* f) {
  std::string bytes;
  fflush(f);
  rewind(f);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  return bytes;
}

FILE* stream_of(const void* data, size_t size) {
  FILE* f = tmpfile();
  fuzz_require(f != nullptr, "no temporary files");
  if (size) fwrite(data, 1, size, f);
  rewind(f);
  return f;
}

uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// Decodes a container; DMFZ_OK with its bytes in *decoded, or the decoder's error.
int decode_one(const uint8_t* data, size_t size, std::string* decoded) {
  FILE* in = stream_of(data, size);
  FILE* out = tmpfile();
  fuzz_require(out != nullptr, "no temporary files");
  int rc = work_dmfz_decode(in, size, out);
  fuzz_require(rc == DMFZ_OK || rc == DMFZ_ERROR_NO_MEMORY || rc == DMFZ_ERROR_WRITE ||
                   rc == DMFZ_ERROR_READ || rc == DMFZ_ERROR_NO_CODEC || rc == DMFZ_ERROR_BAD_DATA,
               "the decoder returns no result code");
  if (rc == DMFZ_OK) {
    fuzz_require(size >= DMFZ_HEADER_SIZE, "a container shorter than its header decoded");
    uint64_t total = get_u64(data + 8);
    fflush(out);
    fuzz_require(fseek(out, 0, SEEK_END) == 0 && uint64_t(ftell(out)) == total,
                 "a decoded container is not its total size");
    if (decoded) *decoded = total <= REENCODE_LIMIT ? stream_bytes(out) : std::string();
  }
  fclose(in);
  fclose(out);
  return rc;
}

// The writer's layout of the encoding of `total` bytes; stored: every block as it is.
void require_writer_layout(const std::string& enc, uint64_t total, bool stored) {
  const uint8_t* e = reinterpret_cast<const uint8_t*>(enc.data());
  fuzz_require(enc.size() >= DMFZ_HEADER_SIZE && memcmp(e, DMFZ_MAGIC, 6) == 0 &&
                   e[6] == work_dmfz_check_byte(e) && e[7] == DMFZ_ALGORITHM_LZMS,
               "the encoder's header is not the container's");
  uint64_t block = total < uint64_t{DMFZ_BLOCK_SIZE} ? total : uint64_t{DMFZ_BLOCK_SIZE};
  fuzz_require(get_u64(e + 8) == total && get_u64(e + 16) == block,
               "the encoder's header gives another total or block size");
  size_t at = DMFZ_HEADER_SIZE;
  for (uint64_t done = 0; done < total;) {
    uint64_t n = total - done < block ? total - done : block;
    fuzz_require(enc.size() - at >= 4, "the encoding ends inside a block length");
    uint32_t c = e[at] | e[at + 1] << 8 | e[at + 2] << 16 | uint32_t{e[at + 3]} << 24;
    fuzz_require(c > 0 && c <= n && enc.size() - at - 4 >= c, "an encoded block is longer than its bytes");
    fuzz_require(!stored || c == n, "a block is compressed without a codec");
    at += 4 + c;
    done += n;
  }
  fuzz_require(at == enc.size(), "bytes follow the last encoded block");
}

// Encodes the bytes (with the codec or with it hidden), checks the layout and decodes them back.
void encode_and_decode(const std::string& bytes, bool hide_codec) {
  g_work_dmfz_hide_codec = hide_codec;
  FILE* in = stream_of(bytes.data(), bytes.size());
  FILE* out = tmpfile();
  fuzz_require(out != nullptr, "no temporary files");
  int rc = work_dmfz_encode(in, bytes.size(), out);
  fuzz_require(rc == DMFZ_OK, "decoded bytes cannot be encoded");
  std::string enc = stream_bytes(out);
  fclose(in);
  fclose(out);
  require_writer_layout(enc, bytes.size(), hide_codec);
  std::string back;
  const uint8_t* e = reinterpret_cast<const uint8_t*>(enc.data());
  rc = decode_one(e, enc.size(), &back);
  fuzz_require(rc == DMFZ_OK, "the decoder refuses the encoder's container");
  fuzz_require(back == bytes, "encoded and decoded bytes are not the bytes");
  if (!hide_codec) {
    // Without the codec a container of compressed blocks cannot be read; one of stored blocks can.
    size_t blocks = (bytes.size() + DMFZ_BLOCK_SIZE - 1) / DMFZ_BLOCK_SIZE;
    bool compressed = enc.size() != DMFZ_HEADER_SIZE + bytes.size() + 4 * blocks;
    g_work_dmfz_hide_codec = 1;
    rc = decode_one(e, enc.size(), nullptr);
    fuzz_require(rc == (compressed ? DMFZ_ERROR_NO_CODEC : DMFZ_OK),
                 "compressed blocks are read without a codec, or stored ones are not");
  }
  g_work_dmfz_hide_codec = 0;
}

// The whole-file compression of the bytes, then one that fails at the given step.
void compress_files(const std::string& bytes) {
  g_work_dmfz_hide_codec = 1;  // the stream check above ran the codec; the files need not
  std::string source = fuzz_write("model.DMF", bytes.data(), bytes.size());
  std::string target = fuzz_dir() + "model.DMFZ", back = fuzz_dir() + "back.DMF";
  fuzz_require(work_compress_file(source.c_str(), target.c_str()) == DMFZ_DONE, "a file cannot be compressed");
  fuzz_require(work_decompress_file(target.c_str(), back.c_str()) == DMFZ_DONE,
               "a compressed file cannot be decompressed");
  fuzz_require(fuzz_read(back) == bytes, "a compressed and decompressed file is not the file");
  // The scratch file cannot be made (the second open, after the source's), or it cannot be
  // swapped in: the target of the last compression stays as it was.
  static const struct {
    int kind, nth;
  } faults[] = {{APP_OS_FAULT_OPEN, 2}, {APP_OS_FAULT_REPLACE, 1}};
  std::string previous = fuzz_read(target);
  for (const auto& f : faults) {
    app_os_inject_fault(f.kind, f.nth);
    int rc = work_compress_file(back.c_str(), target.c_str());
    app_os_inject_fault(f.kind, 0);
    fuzz_require(rc == DMFZ_FAILED, "a compression whose target cannot be written succeeds");
    fuzz_require(work_dmfz_last_error() == DMFZ_ERROR_WRITE, "a target that cannot be written is no write fault");
    fuzz_require(fuzz_read(target) == previous, "a failed compression changed the previous target");
    fuzz_require(fuzz_files_starting("model.DMFZ.") == 0, "a failed compression left its scratch file");
  }
  g_work_dmfz_hide_codec = 0;
}

void check(const uint8_t* data, size_t size) {
  std::string decoded;
  if (decode_one(data, size, &decoded) != DMFZ_OK || decoded.empty()) return;
  encode_and_decode(decoded, false);
  encode_and_decode(decoded, true);
  compress_files(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_load_compression_api();
    fuzz_require(work_lzms_codec_available(), "no LZMS codec (libwim.so.15) to fuzz");
    fuzz_require(!work_system_compression_api(), "the system's Compression API would take the files");
    g_log_file = fopen("/dev/null", "w");  // the hidden codec is logged on every encoding
    atexit(report_lzms_blocks);
    ready = 1;
  }
  check(data, size);
  if (size >= DMFZ_HEADER_SIZE && data[6] != work_dmfz_check_byte(data)) {
    std::vector<uint8_t> fixed(data, data + size);
    fixed[6] = work_dmfz_check_byte(fixed.data());
    check(fixed.data(), size);
  }
  return 0;
}
