// dmf.h - the .DMF work model file: writer, loaders, grid-match test and tilted load.
//
// Layout (little-endian, IEEE 754):
//
//   0    16  signature "PALDEX" and ten blanks
//   16   96  placement e0..e11 (doubles): identity e0..e8 -> origin (e9, e10, e11),
//            anything else -> origin (e3, e7, e11)
//   112  4   nx        116  4  ny        120  4  version 2
//   124  8   pitch (first copy)          132  8  pitch (second copy, the one readers use)
//   140  8   Z unit: 0.0 float heights, else int32 heights in this unit
//   148  4   layer code: 0 heights, 1 + attribute bytes, 5 + line numbers
//   152  4   uniform flag: 1 one value per layer, 0 full layers
//   156      data: heights [, attribute bytes [, line numbers]] (one value each when uniform)
//   end-12   trailer: int32 0, int32 1, bottom Z (float, or int32 in the Z unit)
//
// The model_file of g_work is the one open model-file stream. Loads validate the whole header,
// the file's size (exactly what the header's grid needs), every height and the bottom before
// g_work is touched, so a bad file leaves the loaded model as it was; the pitch, placement and
// Z unit of the file are taken only once its body has been read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "shell/files.h"
#include "work/work_model.h"

enum DmfLayerCode { DMF_LAYERS_HEIGHTS = 0, DMF_LAYERS_ATTR = 1, DMF_LAYERS_ALL = 5 };
// Result of work_check_dmf_compatible.
enum DmfMatch {
  DMF_MATCHES = 0,
  DMF_CANNOT_OPEN = 1,
  DMF_ORIGIN_DIFFERS = 2,
  DMF_SIZE_DIFFERS = 3,
  DMF_PITCH_DIFFERS = 4
};
// Results of the loaders (1 done).
enum [[nodiscard]] DmfLoadResult {
  DMF_LOAD_DONE = 1,
  DMF_LOAD_CANNOT_OPEN = 0,
  DMF_LOAD_BAD_DATA = -1,   // impossible header, short file, read failure: "Data Destroyed!"
  DMF_LOAD_NO_MEMORY = -2,  // the grid does not fit or could not be allocated: "Memory over!"
  DMF_LOAD_BAD_SWING = -3,  // a swing about Z: not a turn of a height grid
  DMF_LOAD_NO_CODEC = -4    // a .DMFZ with LZMS blocks and no codec to read them
};
// Results of the writer.
// DMF_WRITE_IN_USE: the target stayed held by another process; the previous file is kept.
enum [[nodiscard]] DmfWriteResult { DMF_WRITE_DONE = 1, DMF_WRITE_FAILED = 0, DMF_WRITE_IN_USE = -2, DMF_WRITE_NO_RESOURCES = -9 };
// Puts a model file's complete output in place (app_commit_output): DMF_WRITE_DONE, IN_USE or
// FAILED, the previous file kept on both.
DmfWriteResult work_commit_model_output(AppOutputFile* out);

enum { DMF_HEADER_SIZE = 156, DMF_TRAILER_SIZE = 12, DMF_VERSION = 2 };
extern const char DMF_SIGNATURE[17];  // "PALDEX" and ten blanks

// The header as read, before it is applied to g_work.
struct DmfHeader {
  DmfPlacement placement;
  int32_t nx, ny, version;
  double pitch_first, pitch;   // readers use the second copy
  double z_unit;               // 0.0: float heights
  int32_t layer_code, uniform;
  double origin[3];            // by the identity test
};

// ---- writing ----
// Writes the model at save_level into path through a temporary file in the same folder; the
// previous file survives any failure. 1 written, 0 failed, -9 out of system resources.
DmfWriteResult work_write_dmf(const char* path);
int work_write_int32s(const void* data, size_t count, FILE* stream);  // 1 all written, 0 not
int work_write_bytes(const void* data, size_t count, FILE* stream);
// Stored integer of height h in unit u: nearest, halves away from zero, computed in double.
int32_t work_dmf_int_height(double h, float u);

// ---- reading as the workpiece ----
// Opens path into model_file: 1, or a DmfLoadResult failure. A .DMFZ (first byte 0x0A) is
// expanded into a temporary file first, which work_close_dmf removes; so every reader of
// .DMF files (workpiece, base and merge models, the grid-match test) takes .DMFZ files too.
DmfLoadResult work_open_dmf(const char* path);
void work_close_dmf(void);
// Expands the .DMFZ at path into a fresh file of the system's temporary folder, whose name goes
// into out (size bytes); the caller removes it. 1, or a DmfLoadResult failure (out then empty,
// no file left).
DmfLoadResult work_expand_dmfz(const char* path, char* out, size_t size);
// Reads and checks the header of the open file (kept for the body reader); delivers the origin
// and size. 1, or DMF_LOAD_BAD_DATA.
DmfLoadResult work_read_dmf_header(double* origin_x, double* origin_y, double* origin_z, int32_t* nx,
                         int32_t* ny);
// The same for a base or merge model read beside the work: the memory check counts only the
// file's own grid of floats.
DmfLoadResult work_read_dmf_grid_header(double* origin_x, double* origin_y, int32_t* nx, int32_t* ny);
// Reads the rest of the open file into the allocated layers. 1, or DMF_LOAD_BAD_DATA.
DmfLoadResult work_read_dmf_body(void);
// After work_read_dmf_header: the pitch and heights of the open file into a grid of nx*ny
// floats (base and merge models); the trailer's bottom is checked, not used. 1, or
// DMF_LOAD_BAD_DATA (the grid may then hold part of the file; the model's Z unit is unchanged).
DmfLoadResult work_read_dmf_into_grid(int32_t nx, int32_t ny, double* pitch, float* grid);
// After a header read: count rows of heights from row first into out (nx floats a row), by
// seeking; a uniform file gives its one height everywhere. 1, or a DmfLoadResult failure.
DmfLoadResult work_read_dmf_rows(int32_t first, int32_t count, float* out);
DmfMatch work_check_dmf_compatible(const char* path);
// The two passes of the tilted load over the open file (g_axis_swing); the caller allocates
// between them. Each returns 1 or a DmfLoadResult failure.
DmfLoadResult work_read_dmf_tilted_extents(void);
DmfLoadResult work_read_dmf_tilted_cells(void);

// The whole load of a .DMF as the workpiece: header, size check, allocation, body (or the two
// tilted passes when tilted), close, reset. The caller completes it (the engine's stop cell and
// the view's band for the new block, the tool for the new pitch, backup, paint state, bottom
// filter: app_load_model). On any failure the loaded model is left as it was (cells, pitch,
// placement, Z unit, state), except when the allocation itself fails after the checks, or a
// read fails on the second pass over a file already read whole once: then no model exists.
int work_load_dmf(const char* path, int tilted);

// The message of a failed load (DmfLoadResult, path the file) or save (DmfWriteResult): 1 with
// its texts, 0 when the result needs none. The caller shows it in a box, or logs it in batch
// mode (app_show_message).
struct WorkMessage {
  const char* text;
  const char* caption;
};
int work_dmf_load_message(int result, const char* path, WorkMessage* out);
int work_dmf_write_message(int result, WorkMessage* out);

// Test hooks: when above 0, the n-th following write of the writer fails (counts down), and so
// does every later one (a full disk) unless g_work_fail_write_limit is above 0: then only that
// many fail.
extern int g_work_fail_write_after;
extern int g_work_fail_write_limit;
// Test hook: when above 0, the n-th following read of the model file fails (counts down).
extern int g_work_fail_read_after;
