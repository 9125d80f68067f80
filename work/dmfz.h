// dmfz.h - .DMFZ compressed work model files: a whole .DMF in the Compression API's buffer
// format with the LZMS algorithm.
//
// Container (little-endian), as the system's Compress writes it in buffer mode:
//
//   0   6  magic 0A 51 E5 C0 18 00 (the last two: header size 24)
//   6   1  check byte: low byte of the CRC-32 (IEEE) of bytes 0-5 followed by bytes 7-23
//   7   1  algorithm, 5 = LZMS
//   8   8  total uncompressed size
//   16  8  block size: uncompressed bytes of every block but the last (at most the total)
//   24     blocks, each: u32 compressed length c, then c bytes covering min(block size,
//          remaining) uncompressed bytes; c equal to that length means stored as is.
//          c is never 0 nor above that length; blocks share no history; nothing follows.
//
// Where the system's Compression API exists (cabinet.dll, Windows 8 on) its Compress and
// Decompress are used. Elsewhere the program's own container code runs, with the LZMS blocks
// coded by wimlib (loaded at run time: libwim.so.15, libwim-15.dll beside the program); without
// wimlib blocks are written stored, and files with compressed blocks cannot be read.
//
//   test       work_is_compressed_dmf, work_load_compression_api, work_lzms_codec_available
//   files      work_compress_file, work_decompress_file
//   streams    work_dmfz_encode, work_dmfz_decode (the container on open files)
//   models     work_save_dmfz (the save command's .DMFZ path); loads go through work_open_dmf
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "work/dmf.h"

enum {
  DMFZ_HEADER_SIZE = 24,
  DMFZ_ALGORITHM_LZMS = 5,
  DMFZ_FIRST_BYTE = 0x0A,
  DMFZ_BLOCK_SIZE = 1 << 20,        // our writer's block size
  DMFZ_MAX_BLOCK_SIZE = 1 << 26,    // largest block size accepted when reading (64 MiB)
  DMFZ_LZMS_LEVEL = 50,             // wimlib's compression level
  DMFZ_ENCODE_LANES = 4             // blocks compressed at the same time (one thread each)
};
extern const uint8_t DMFZ_MAGIC[6];

// Results of work_compress_file and work_decompress_file.
enum [[nodiscard]] DmfzFileResult { DMFZ_DONE = 1, DMFZ_NO_API = -1, DMFZ_FAILED = -2 };

// System error numbers the container code reports (those of the Compression API).
enum DmfzError {
  DMFZ_OK = 0,
  DMFZ_ERROR_NO_MEMORY = 8,              // ERROR_NOT_ENOUGH_MEMORY
  DMFZ_ERROR_WRITE = 29,                 // ERROR_WRITE_FAULT
  DMFZ_ERROR_IN_USE = 32,                // ERROR_SHARING_VIOLATION: the target stayed held
  DMFZ_ERROR_READ = 30,                  // ERROR_READ_FAULT
  DMFZ_ERROR_NO_CODEC = 120,             // ERROR_CALL_NOT_IMPLEMENTED: LZMS blocks, no codec
  DMFZ_ERROR_BAD_DATA = 605              // ERROR_BAD_COMPRESSION_BUFFER
};

// 1 when the file's first byte is 0x0A (a .DMF begins with "P"); 0 otherwise or unreadable.
int work_is_compressed_dmf(const char* path);
// 1 when .DMFZ files can be used: always, since the container code is the program's own
// where the system lacks the API. The system API's presence is cached on the first call.
int work_load_compression_api(void);
// 1 when the system's Compression API (cabinet.dll) was found.
int work_system_compression_api(void);
// 1 when an LZMS codec (wimlib) is loaded: our writer then compresses, and our reader can read
// compressed blocks.
int work_lzms_codec_available(void);

// Whole files, source to target. The target is written to a scratch file made new beside it,
// which replaces the target only when complete; on failure nothing is left. 1, -1 or -2
// (DmfzFileResult). work_decompress_file writes "Cannot decompress data: %d.\n" with the error to the standard
// output when the data is refused; work_dmfz_last_error gives that error afterwards.
int work_compress_file(const char* source, const char* target);
int work_decompress_file(const char* source, const char* target);
int work_dmfz_last_error(void);

// The container over open streams: encode `total` bytes of in; decode in (of in_size bytes)
// into out. DMFZ_OK or a DmfzError.
int work_dmfz_encode(FILE* in, uint64_t total, FILE* out);
int work_dmfz_decode(FILE* in, uint64_t in_size, FILE* out);
// The check byte of a 24-byte header.
uint8_t work_dmfz_check_byte(const uint8_t header[DMFZ_HEADER_SIZE]);

// Saves the model as .DMFZ at path: the .DMF goes to a temporary file of the system's
// temporary folder, is compressed into path and removed. DmfWriteResult (1, 0, -9); the
// previous file at path survives every failure.
DmfWriteResult work_save_dmfz(const char* path);

// Test hook: when above 0 the codec seam pretends wimlib is missing.
extern int g_work_dmfz_hide_codec;
// Blocks handed to the LZMS decoder so far (the fuzz target reports it).
extern uint64_t g_work_dmfz_lzms_blocks;
