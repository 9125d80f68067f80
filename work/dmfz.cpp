// dmfz.cpp - .DMFZ files: the Compression API's buffer container with LZMS blocks.
//
// The reader checks the container as the system's Decompress does and refuses, with error
// 605 (bad compression buffer), a wrong magic, check byte or algorithm, a zero total, a zero
// or oversized block size, a zero or oversized block length, truncation and trailing bytes.
// Both directions stream block by block, so memory stays at two block buffers whatever the
// model's size. A target is written to a scratch file made new beside it and replaces the
// target only when complete.
#include "work/dmfz.h"

#include <cstdlib>
#include <cstring>

#include "shell/files.h"
#include "shell/log.h"
#include "shell/os.h"
#include "work/dmf.h"
#include "work/dmfz_system.h"

const uint8_t DMFZ_MAGIC[6] = {0x0A, 0x51, 0xE5, 0xC0, 0x18, 0x00};

int g_work_dmfz_hide_codec = 0;
uint64_t g_work_dmfz_lzms_blocks = 0;

namespace {

int s_api_state = -1;  // system API: -1 not yet tested, 1 available, 0 missing
int s_last_error = DMFZ_OK;

// ---- CRC-32 (IEEE, reflected, polynomial 0xEDB88320) for the check byte ----

uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t n) {
  static uint32_t table[256];
  static int ready = 0;
  if (!ready) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = 1;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; i++) p[i] = (uint8_t)(v >> (8 * i));
}
uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= (uint64_t)p[i] << (8 * i);
  return v;
}
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
uint32_t get_u32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// ---- wimlib, loaded at run time ----

enum { WIMLIB_LZMS = 3 };

struct WimCodec {
  void* lib;
  int (*create_compressor)(int ctype, size_t max_block, unsigned level, void** out);
  size_t (*compress)(const void* in, size_t n, void* out, size_t avail, void* c);
  void (*free_compressor)(void* c);
  int (*create_decompressor)(int ctype, size_t max_block, void** out);
  int (*decompress)(const void* in, size_t n, void* out, size_t out_n, void* d);
  void (*free_decompressor)(void* d);
};
WimCodec s_wim;
int s_wim_state = -1;

#ifdef _WIN32
const char* const WIMLIB_NAME = "libwim-15.dll";
#else
const char* const WIMLIB_NAME = "libwim.so.15";
#endif
char s_wim_missing[1200];  // why the codec is not there, for the log

template <typename F>
int find_symbol(void* lib, const char* name, F* out) {
  void* p = app_os_find_symbol(lib, name);
  if (!p) return 0;
  memcpy(out, &p, sizeof p);  // an object pointer into a function pointer, without a cast warning
  return 1;
}

// Windows takes the DLL from the program's folder only: by its bare name the current folder and
// PATH would be searched too, and a file of that name beside an opened model would run its
// code. Elsewhere the system's library is found by the dynamic linker, which never looks in the
// current folder.
void* wim_open_library(void) {
#ifdef _WIN32
  char folder[1024];
  void* lib = app_os_load_program_library(WIMLIB_NAME, folder, sizeof folder);
  if (!lib)
    snprintf(s_wim_missing, sizeof s_wim_missing, "%s is not in the program's folder %s",
             WIMLIB_NAME, folder[0] ? folder : "(unknown)");
  return lib;
#else
  void* lib = app_os_load_system_library(WIMLIB_NAME);
  if (!lib) snprintf(s_wim_missing, sizeof s_wim_missing, "%s is not installed", WIMLIB_NAME);
  return lib;
#endif
}

int wim_load(void) {
  if (g_work_dmfz_hide_codec > 0) {
    snprintf(s_wim_missing, sizeof s_wim_missing, "%s is hidden", WIMLIB_NAME);
    return 0;
  }
  if (s_wim_state >= 0) return s_wim_state;
  s_wim_state = 0;
  void* lib = wim_open_library();
  if (!lib) return 0;
  WimCodec c;
  c.lib = lib;
  if (!find_symbol(lib, "wimlib_create_compressor", &c.create_compressor) ||
      !find_symbol(lib, "wimlib_compress", &c.compress) ||
      !find_symbol(lib, "wimlib_free_compressor", &c.free_compressor) ||
      !find_symbol(lib, "wimlib_create_decompressor", &c.create_decompressor) ||
      !find_symbol(lib, "wimlib_decompress", &c.decompress) ||
      !find_symbol(lib, "wimlib_free_decompressor", &c.free_decompressor)) {
    app_os_free_library(lib);
    snprintf(s_wim_missing, sizeof s_wim_missing, "%s lacks wimlib's compression functions",
             WIMLIB_NAME);
    return 0;
  }
  s_wim = c;
  s_wim_state = 1;
  return 1;
}

// Logs that LZMS blocks cannot be coded, naming what is missing (what: the operation).
void log_missing_codec(const char* what) {
  char line[1500];
  snprintf(line, sizeof line,
           "DMFZ: %s: no LZMS codec: %s, and the system has no Compression API (cabinet.dll).\n",
           what, s_wim_missing[0] ? s_wim_missing : WIMLIB_NAME);
  app_log_once(line);
}

// ---- stream helpers ----

int read_exact(FILE* f, void* p, size_t n) { return fread(p, 1, n, f) == n; }
int write_exact(FILE* f, const void* p, size_t n) { return fwrite(p, 1, n, f) == n; }

// Opens a scratch file beside the target for writing.
FILE* open_partial(const char* target, AppOutputFile* out) {
  return app_begin_output(out, target, APP_OUTPUT_REPLACE, 1, nullptr, 0);
}

// Closes the partial file of a conversion that ended with rc: on success it replaces the target,
// else it is removed. The conversion's result: a target that cannot be replaced is a write error,
// DMFZ_ERROR_IN_USE when another process held it.
int finish_partial(AppOutputFile* out, int rc) {
  if (rc != DMFZ_OK) {
    app_discard_output(out);
    return rc;
  }
  switch (app_commit_output(out)) {
    case APP_OUTPUT_DONE: return DMFZ_OK;
    case APP_OUTPUT_IN_USE: return DMFZ_ERROR_IN_USE;
    default: return DMFZ_ERROR_WRITE;
  }
}

}  // namespace

uint8_t work_dmfz_check_byte(const uint8_t header[DMFZ_HEADER_SIZE]) {
  uint32_t crc = crc32_update(0, header, 6);
  crc = crc32_update(crc, header + 7, DMFZ_HEADER_SIZE - 7);
  return (uint8_t)crc;
}

int work_is_compressed_dmf(const char* path) {
  FILE* f = app_open_file(path, "rb");
  if (!f) return 0;
  uint8_t b[8] = {0};
  size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  return n >= 1 && b[0] == DMFZ_FIRST_BYTE;
}

int work_system_compression_api(void) {
  if (s_api_state < 0) s_api_state = work_system_api_probe();
  return s_api_state;
}

int work_load_compression_api(void) {
  work_system_compression_api();
  return 1;
}

int work_lzms_codec_available(void) { return wim_load(); }

int work_dmfz_last_error(void) { return s_last_error; }

// ---- the container ----

namespace {

// One lane of the encoder: a compressor with its two block buffers. Lanes compress
// consecutive blocks at the same time; the blocks are written in order.
struct EncodeLane {
  void* compressor;  // null: blocks are stored
  uint8_t* src;
  uint8_t* dst;
  size_t n;          // bytes of the block in src
  size_t c;          // compressed bytes in dst, 0 when the block is stored
};

unsigned encode_lane(void* arg) {
  EncodeLane* l = (EncodeLane*)arg;
  // A block that does not shrink is stored; wimlib answers 0 for that.
  l->c = l->compressor && l->n > 1 ? s_wim.compress(l->src, l->n, l->dst, l->n - 1, l->compressor)
                                   : 0;
  return 0;
}

int encode_lanes_open(EncodeLane* lanes, int count, size_t block) {
  int codec = wim_load();
  if (!codec) log_missing_codec("blocks written stored");
  for (int i = 0; i < count; i++) {
    EncodeLane* l = &lanes[i];
    l->src = (uint8_t*)malloc(block);
    l->dst = (uint8_t*)malloc(block);
    if (!l->src || !l->dst) return 0;
    if (codec && s_wim.create_compressor(WIMLIB_LZMS, block, DMFZ_LZMS_LEVEL, &l->compressor) != 0)
      l->compressor = nullptr;
    if (i == 0 && !l->compressor) return 1;  // no codec: one lane stores every block
  }
  return 1;
}

void encode_lanes_close(EncodeLane* lanes, int count) {
  for (int i = 0; i < count; i++) {
    if (lanes[i].compressor) s_wim.free_compressor(lanes[i].compressor);
    free(lanes[i].src);
    free(lanes[i].dst);
  }
}

}  // namespace

int work_dmfz_encode(FILE* in, uint64_t total, FILE* out) {
  if (total == 0) return DMFZ_ERROR_BAD_DATA;  // the API refuses empty input
  uint64_t block = total < (uint64_t)DMFZ_BLOCK_SIZE ? total : (uint64_t)DMFZ_BLOCK_SIZE;
  uint8_t h[DMFZ_HEADER_SIZE];
  memcpy(h, DMFZ_MAGIC, 6);
  h[7] = DMFZ_ALGORITHM_LZMS;
  put_u64(h + 8, total);
  put_u64(h + 16, block);
  h[6] = work_dmfz_check_byte(h);
  if (!write_exact(out, h, sizeof h)) return DMFZ_ERROR_WRITE;

  EncodeLane lanes[DMFZ_ENCODE_LANES];
  memset(lanes, 0, sizeof lanes);
  uint64_t blocks = total / block + (total % block ? 1 : 0);
  int count = app_os_processor_count();
  if (count > DMFZ_ENCODE_LANES) count = DMFZ_ENCODE_LANES;
  if (count < 1) count = 1;
  if ((uint64_t)count > blocks) count = (int)blocks;
  int rc = encode_lanes_open(lanes, count, (size_t)block) ? DMFZ_OK : DMFZ_ERROR_NO_MEMORY;
  if (!lanes[0].compressor) count = 1;
  for (uint64_t done = 0; rc == DMFZ_OK && done < total;) {
    int used = 0;
    for (; used < count && done < total; used++) {
      EncodeLane* l = &lanes[used];
      l->n = (size_t)(total - done < block ? total - done : block);
      if (!read_exact(in, l->src, l->n)) {
        rc = DMFZ_ERROR_READ;
        break;
      }
      done += l->n;
    }
    if (rc != DMFZ_OK) break;
    AppThread threads[DMFZ_ENCODE_LANES];
    int started[DMFZ_ENCODE_LANES] = {0};
    for (int i = 1; i < used; i++)
      started[i] = app_os_thread_start(&threads[i], encode_lane, &lanes[i], 1 << 18);
    encode_lane(&lanes[0]);
    for (int i = 1; i < used; i++) {
      if (started[i]) {
        app_os_thread_wait(&threads[i], 0xFFFFFFFFu);
        app_os_thread_close(&threads[i]);
      } else {
        encode_lane(&lanes[i]);  // no thread to be had: this one compresses it
      }
    }
    for (int i = 0; i < used && rc == DMFZ_OK; i++) {
      const EncodeLane* l = &lanes[i];
      uint8_t len[4];
      put_u32(len, (uint32_t)(l->c ? l->c : l->n));
      if (!write_exact(out, len, 4) || !write_exact(out, l->c ? l->dst : l->src, l->c ? l->c : l->n))
        rc = DMFZ_ERROR_WRITE;
    }
  }
  encode_lanes_close(lanes, DMFZ_ENCODE_LANES);
  return rc;
}

int work_dmfz_decode(FILE* in, uint64_t in_size, FILE* out) {
  uint8_t h[DMFZ_HEADER_SIZE];
  if (in_size < DMFZ_HEADER_SIZE || !read_exact(in, h, sizeof h)) return DMFZ_ERROR_BAD_DATA;
  if (memcmp(h, DMFZ_MAGIC, 6) != 0 || h[6] != work_dmfz_check_byte(h) ||
      h[7] != DMFZ_ALGORITHM_LZMS)
    return DMFZ_ERROR_BAD_DATA;
  uint64_t total = get_u64(h + 8), block = get_u64(h + 16);
  if (total == 0 || block == 0 || block > total || block > DMFZ_MAX_BLOCK_SIZE)
    return DMFZ_ERROR_BAD_DATA;
  // Every block costs at least its 4-byte length: a total the file cannot hold is refused
  // before any memory is taken for it.
  uint64_t blocks = total / block + (total % block ? 1 : 0);
  if (blocks > (in_size - DMFZ_HEADER_SIZE) / 5) return DMFZ_ERROR_BAD_DATA;

  // A block's payload never exceeds the file; the output buffer is taken at the first
  // compressed block, so a file of stored blocks needs one buffer only.
  uint64_t left = in_size - DMFZ_HEADER_SIZE;
  uint8_t* src = (uint8_t*)malloc((size_t)(block < left ? block : left));
  uint8_t* dst = nullptr;
  void* decompressor = nullptr;
  int rc = src ? DMFZ_OK : DMFZ_ERROR_NO_MEMORY;
  for (uint64_t done = 0; rc == DMFZ_OK && done < total;) {
    size_t n = (size_t)(total - done < block ? total - done : block);
    uint8_t len[4];
    if (left < 4 || !read_exact(in, len, 4)) {
      rc = DMFZ_ERROR_BAD_DATA;
      break;
    }
    left -= 4;
    uint32_t c = get_u32(len);
    if (c == 0 || c > n || c > left || !read_exact(in, src, c)) {
      rc = DMFZ_ERROR_BAD_DATA;
      break;
    }
    left -= c;
    const uint8_t* data = src;
    if (c < n) {
      if (!decompressor) {
        if (!wim_load()) {
          log_missing_codec("compressed blocks cannot be read");
          rc = DMFZ_ERROR_NO_CODEC;
          break;
        }
        dst = (uint8_t*)malloc((size_t)block);
        if (!dst || s_wim.create_decompressor(WIMLIB_LZMS, (size_t)block, &decompressor) != 0) {
          decompressor = nullptr;
          rc = DMFZ_ERROR_NO_MEMORY;
          break;
        }
      }
      g_work_dmfz_lzms_blocks++;
      if (s_wim.decompress(src, c, dst, n, decompressor) != 0) {
        rc = DMFZ_ERROR_BAD_DATA;
        break;
      }
      data = dst;
    }
    if (!write_exact(out, data, n)) rc = DMFZ_ERROR_WRITE;
    done += n;
  }
  if (rc == DMFZ_OK && left != 0) rc = DMFZ_ERROR_BAD_DATA;  // trailing bytes
  if (decompressor) s_wim.free_decompressor(decompressor);
  free(src);
  free(dst);
  return rc;
}

// ---- whole files ----

namespace {

// The system API over the whole file, as its buffer mode requires one call for all of it.
int system_convert_file(int compress, FILE* in, int64_t size, FILE* out) {
  if (size < 0 || (uint64_t)size >= ((uint64_t)1 << 32)) return DMFZ_ERROR_BAD_DATA;
  uint8_t* buffer = (uint8_t*)malloc(size ? (size_t)size : 1);
  if (!buffer) return DMFZ_ERROR_NO_MEMORY;
  if (!read_exact(in, buffer, (size_t)size)) {
    free(buffer);
    return DMFZ_ERROR_READ;
  }
  void* result = nullptr;
  size_t result_size = 0;
  int error = 0;
  int rc = work_system_api_convert(compress, buffer, (size_t)size, 0, &result, &result_size,
                                   &error);
  free(buffer);
  if (rc != 1) return error ? error : DMFZ_ERROR_BAD_DATA;
  int ok = write_exact(out, result, result_size);
  free(result);
  return ok ? DMFZ_OK : DMFZ_ERROR_WRITE;
}

DmfzFileResult convert_file(int compress, const char* source, const char* target) {
  FILE* in = app_open_file(source, "rb");
  if (!in) {
    s_last_error = DMFZ_ERROR_READ;
    return DMFZ_FAILED;
  }
  int64_t size = app_stream_size(in);
  AppOutputFile partial;
  FILE* out = size >= 0 ? open_partial(target, &partial) : nullptr;
  if (!out) {
    fclose(in);
    s_last_error = size >= 0 ? DMFZ_ERROR_WRITE : DMFZ_ERROR_READ;
    return DMFZ_FAILED;
  }
  int rc;
  if (work_system_compression_api())
    rc = system_convert_file(compress, in, size, out);
  else if (compress)
    rc = (uint64_t)size >= ((uint64_t)1 << 32) ? DMFZ_ERROR_BAD_DATA
                                               : work_dmfz_encode(in, (uint64_t)size, out);
  else
    rc = work_dmfz_decode(in, (uint64_t)size, out);
  fclose(in);
  rc = finish_partial(&partial, rc);
  s_last_error = rc;
  return rc == DMFZ_OK ? DMFZ_DONE : DMFZ_FAILED;
}

}  // namespace

int work_compress_file(const char* source, const char* target) {
  return convert_file(1, source, target);
}

int work_decompress_file(const char* source, const char* target) {
  int rc = convert_file(0, source, target);
  if (rc == DMFZ_FAILED && s_last_error != DMFZ_ERROR_WRITE && s_last_error != DMFZ_ERROR_IN_USE &&
      s_last_error != DMFZ_ERROR_READ)
    printf("Cannot decompress data: %d.\n", s_last_error);
  return rc;
}

DmfWriteResult work_save_dmfz(const char* path) {
  char tmp[1024];
  if (!app_os_temp_file(tmp, sizeof tmp)) return DMF_WRITE_FAILED;
  DmfWriteResult rc = work_write_dmf(tmp);
  if (rc == DMF_WRITE_DONE && work_compress_file(tmp, path) != DMFZ_DONE)
    rc = s_last_error == DMFZ_ERROR_NO_MEMORY ? DMF_WRITE_NO_RESOURCES
         : s_last_error == DMFZ_ERROR_IN_USE   ? DMF_WRITE_IN_USE
                                               : DMF_WRITE_FAILED;
  app_os_remove_file(tmp);
  return rc;
}
