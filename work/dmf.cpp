// dmf.cpp - writing and reading .DMF work model files.
//
// Writing goes to a scratch file made new beside the target (app_begin_output); every
// write and the close are checked and only a complete file replaces the target. Reading checks
// the header (sizes, pitch, codes), the file's length against what the header promises, and
// every height and the bottom before anything of g_work changes, so that a bad file is refused
// with the model untouched; sizes are computed in 64 bits.
#include "work/dmf.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "shell/files.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "work/axis_swing.h"
#include "work/dmfz.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the layers are written and read as little-endian memory images"
#endif

const char DMF_SIGNATURE[17] = "PALDEX          ";

enum { DMF_STREAM_BUFFER = 1 << 20 };

int g_work_fail_write_after = 0;
int g_work_fail_write_limit = 0;
int g_work_fail_read_after = 0;
static int s_writes_failed;

// ---- byte encoding ----

static void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static void put_f64(uint8_t* p, double d) {
  uint64_t v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static uint32_t get_u32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static int32_t get_i32(const uint8_t* p) { return (int32_t)get_u32(p); }
static double get_f64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= (uint64_t)p[i] << (8 * i);
  double d;
  memcpy(&d, &v, 8);
  return d;
}

// ---- writing ----

static size_t work_fwrite(const void* data, size_t size, size_t n, FILE* f) {
  if (g_work_fail_write_after > 0 && --g_work_fail_write_after == 0) {
    // Fails from here on (a full disk), or only limit times.
    s_writes_failed++;
    if (g_work_fail_write_limit == 0 || s_writes_failed < g_work_fail_write_limit)
      g_work_fail_write_after = 1;
    else
      s_writes_failed = 0;
    errno = ENOSPC;
    return 0;
  }
  return fwrite(data, size, n, f);
}

// Writes n items, retrying in the chunk size the stream last managed.
static int work_write_items(const void* data, size_t item, size_t n, FILE* f, size_t first_chunk) {
  const uint8_t* p = (const uint8_t*)data;
  size_t done = work_fwrite(p, item, n, f);
  if (done == n) return 1;
  size_t chunk = done ? done : first_chunk;
  while (done < n) {
    size_t want = n - done < chunk ? n - done : chunk;
    size_t got = work_fwrite(p + done * item, item, want, f);
    if (got == 0) return 0;
    done += got;
    if (got < chunk) chunk = got;
  }
  return 1;
}

int work_write_int32s(const void* data, size_t count, FILE* stream) {
  return work_write_items(data, 4, count, stream, 100);
}

int work_write_bytes(const void* data, size_t count, FILE* stream) {
  return work_write_items(data, 1, count, stream, 400);
}

// h scaled by inv = 1/u, rounded half away from zero; out-of-range values saturate, NaN gives 0.
static inline int32_t work_dmf_round_scaled(double h, double inv) {
  double x = h * inv;
  double r = h > 0 ? x + 0.5 : x - 0.5;
  if (r > -2147483649.0 && r < 2147483648.0) return (int32_t)r;  // the cast truncates
  if (r != r) return 0;
  return r > 0 ? INT32_MAX : INT32_MIN;
}

int32_t work_dmf_int_height(double h, float u) { return work_dmf_round_scaled(h, 1.0 / (double)u); }

static int work_dmf_layer_code(void) {
  const WorkModel* w = &g_work;
  if (w->save_level <= SAVE_SHAPE || w->save_level > SAVE_LINES) return DMF_LAYERS_HEIGHTS;
  if (w->save_level == SAVE_ATTRS || !w->keep_line_numbers || !w->line_numbers)
    return DMF_LAYERS_ATTR;
  return DMF_LAYERS_ALL;
}

// A height value as stored: the float's bits, or the integer in the Z unit.
static uint32_t work_dmf_height_word(double h) {
  if (g_work.write_int_heights) return (uint32_t)work_dmf_int_height(h, g_work.z_unit);
  float f = (float)h;
  uint32_t v;
  memcpy(&v, &f, 4);
  return v;
}

static int work_write_dmf_header(FILE* f, int code, int uniform) {
  WorkModel* w = &g_work;
  uint8_t b[DMF_HEADER_SIZE];
  memcpy(b, DMF_SIGNATURE, 16);
  w->placement.e[9] = w->origin_x;
  w->placement.e[10] = w->origin_y;
  w->placement.e[11] = 0.0;
  for (int i = 0; i < 12; i++) put_f64(b + 16 + 8 * i, w->placement.e[i]);
  put_u32(b + 112, (uint32_t)w->nx);
  put_u32(b + 116, (uint32_t)w->ny);
  put_u32(b + 120, DMF_VERSION);
  put_f64(b + 124, w->pitch);
  put_f64(b + 132, w->pitch);
  put_f64(b + 140, w->write_int_heights ? (double)w->z_unit : 0.0);
  put_u32(b + 148, (uint32_t)code);
  put_u32(b + 152, (uint32_t)uniform);
  return work_write_bytes(b, sizeof b, f);
}

static int work_write_dmf_uniform(FILE* f, int code) {
  const WorkModel* w = &g_work;
  uint8_t b[9];
  size_t n = 4;
  put_u32(b, work_dmf_height_word(w->heights[0]));
  if (code >= 1) b[n++] = w->attrs[0];
  if (code >= 2) {
    put_u32(b + n, (uint32_t)w->line_numbers[0]);
    n += 4;
  }
  return work_write_bytes(b, n, f);
}

static int work_write_dmf_heights(FILE* f) {
  WorkModel* w = &g_work;
  if (!w->write_int_heights) return work_write_int32s(w->heights, w->cell_count, f);
  int32_t* row = w->file_row;
  int32_t* own = nullptr;
  if (!row || w->cap_row < w->nx) {  // the size changed without a reallocation
    own = (int32_t*)malloc(4 * (size_t)w->nx);
    if (!own) {
      errno = ENOMEM;
      return 0;
    }
    row = own;
  }
  int ok = 1;
  double inv = 1.0 / (double)w->z_unit;
  for (int32_t iy = 0; iy < w->ny && ok; iy++) {
    const float* src = w->heights + (size_t)iy * (size_t)w->nx;
    for (int32_t ix = 0; ix < w->nx; ix++) row[ix] = work_dmf_round_scaled(src[ix], inv);
    ok = work_write_int32s(row, (size_t)w->nx, f);
  }
  free(own);
  return ok;
}

static int work_write_dmf_stream(FILE* f) {
  const WorkModel* w = &g_work;
  int code = work_dmf_layer_code();
  int uniform = w->state == WORK_UNIFORM ? 1 : 0;  // 2 - state
  if (!work_write_dmf_header(f, code, uniform)) return 0;
  if (uniform) {
    if (!work_write_dmf_uniform(f, code)) return 0;
  } else {
    if (!work_write_dmf_heights(f)) return 0;
    if (code >= 1 && !work_write_bytes(w->attrs, w->cell_count, f)) return 0;
    if (code >= 2 && !work_write_int32s(w->line_numbers, w->cell_count, f)) return 0;
  }
  uint8_t t[DMF_TRAILER_SIZE];
  put_u32(t, 0);
  put_u32(t + 4, 1);
  put_u32(t + 8, work_dmf_height_word(w->file_bottom_z));
  if (!work_write_bytes(t, sizeof t, f)) return 0;
  return fflush(f) == 0;
}

DmfWriteResult work_commit_model_output(AppOutputFile* out) {
  AppOutputResult rc = app_commit_output(out);
  return rc == APP_OUTPUT_DONE ? DMF_WRITE_DONE : rc == APP_OUTPUT_IN_USE ? DMF_WRITE_IN_USE : DMF_WRITE_FAILED;
}

static DmfWriteResult work_write_failure(void) { return errno == ENOMEM ? DMF_WRITE_NO_RESOURCES : DMF_WRITE_FAILED; }

DmfWriteResult work_write_dmf(const char* path) {
  WorkModel* w = &g_work;
  if (w->state == WORK_NONE || !w->heights || !w->attrs || w->nx < 1 || w->ny < 1 ||
      w->cap_cells < (uint64_t)w->nx * (uint64_t)w->ny)
    return DMF_WRITE_FAILED;
  AppOutputFile out;
  FILE* f = app_begin_output(&out, path, APP_OUTPUT_REPLACE, 1, nullptr, 0);
  if (!f) return DMF_WRITE_FAILED;
  w->model_file = f;
  // Rows are written one by one: a large stream buffer turns them into few system writes.
  char* buffer = (char*)malloc(DMF_STREAM_BUFFER);
  if (buffer) setvbuf(f, buffer, _IOFBF, DMF_STREAM_BUFFER);
  errno = 0;
  DmfWriteResult rc = work_write_dmf_stream(f) ? DMF_WRITE_DONE : work_write_failure();
  w->model_file = nullptr;
  if (rc != DMF_WRITE_DONE) {
    app_discard_output(&out);
  } else {
    rc = work_commit_model_output(&out);
    if (rc == DMF_WRITE_FAILED) rc = work_write_failure();
  }
  free(buffer);  // the stream is closed
  return rc;
}

// ---- reading ----

static DmfHeader s_pending;  // header of the open file, checked, not yet applied
static int s_pending_valid;

static char s_expanded[1024];  // temporary .DMF expanded from a .DMFZ, removed on close

DmfLoadResult work_expand_dmfz(const char* path, char* out, size_t size) {
  if (!app_os_temp_file(out, size)) {
    if (size) out[0] = 0;
    return DMF_LOAD_CANNOT_OPEN;
  }
  if (work_decompress_file(path, out) == DMFZ_DONE) return DMF_LOAD_DONE;
  app_os_remove_file(out);
  out[0] = 0;
  switch (work_dmfz_last_error()) {
    case DMFZ_ERROR_NO_CODEC:
      return DMF_LOAD_NO_CODEC;
    case DMFZ_ERROR_NO_MEMORY:
      return DMF_LOAD_NO_MEMORY;
    case DMFZ_ERROR_READ:
      return DMF_LOAD_CANNOT_OPEN;
    default:
      return DMF_LOAD_BAD_DATA;
  }
}

DmfLoadResult work_open_dmf(const char* path) {
  work_close_dmf();
  if (work_is_compressed_dmf(path)) {
    DmfLoadResult rc = work_expand_dmfz(path, s_expanded, sizeof s_expanded);
    if (rc != DMF_LOAD_DONE) return rc;
    path = s_expanded;
  }
  g_work.model_file = app_open_file(path, "rb");
  if (g_work.model_file) return DMF_LOAD_DONE;
  work_close_dmf();
  return DMF_LOAD_CANNOT_OPEN;
}

void work_close_dmf(void) {
  if (g_work.model_file) fclose(g_work.model_file);
  g_work.model_file = nullptr;
  s_pending_valid = 0;
  if (s_expanded[0]) app_os_remove_file(s_expanded);
  s_expanded[0] = 0;
}

static int work_read_exact(void* p, size_t n, FILE* f) {
  if (g_work_fail_read_after > 0 && --g_work_fail_read_after == 0) return 0;
  return fread(p, 1, n, f) == n;
}

static int work_seek(FILE* f, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(f, offset, whence) == 0;
#else
  return fseeko(f, (off_t)offset, whence) == 0;
#endif
}

static int64_t work_tell(FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return (int64_t)ftello(f);
#endif
}

static int64_t work_file_size(FILE* f) {
  int64_t here = work_tell(f);
  if (here < 0 || !work_seek(f, 0, SEEK_END)) return -1;
  int64_t size = work_tell(f);
  if (!work_seek(f, here, SEEK_SET)) return -1;
  return size;
}

static void work_dmf_origin(const DmfPlacement* p, double out[3]) {
  static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  int is_identity = 1;
  for (int i = 0; i < 9; i++)
    if (p->e[i] != identity[i]) is_identity = 0;
  out[0] = is_identity ? p->e[9] : p->e[3];
  out[1] = is_identity ? p->e[10] : p->e[7];
  out[2] = p->e[11];
}

static void work_parse_dmf_header(const uint8_t* b, DmfHeader* h) {
  for (int i = 0; i < 12; i++) h->placement.e[i] = get_f64(b + 16 + 8 * i);
  h->nx = get_i32(b + 112);
  h->ny = get_i32(b + 116);
  h->version = get_i32(b + 120);
  h->pitch_first = get_f64(b + 124);
  h->pitch = get_f64(b + 132);
  h->z_unit = get_f64(b + 140);
  h->layer_code = get_i32(b + 148);
  h->uniform = get_i32(b + 152);
  work_dmf_origin(&h->placement, h->origin);
}

// The header's Z unit is the float-heights marker: +0.0 exactly, not -0.0.
static int work_dmf_float_heights(const DmfHeader* h) { return h->z_unit == 0.0 && !std::signbit(h->z_unit); }

static int work_dmf_cell_bytes(int code) { return 4 + (code >= 1 ? 1 : 0) + (code >= 2 ? 4 : 0); }

// Bytes the file must hold for this header.
static uint64_t work_dmf_expected_size(const DmfHeader* h) {
  uint64_t c = (uint64_t)h->nx * (uint64_t)h->ny;
  uint64_t data = (uint64_t)work_dmf_cell_bytes(h->layer_code) * (h->uniform ? 1 : c);
  return DMF_HEADER_SIZE + data + DMF_TRAILER_SIZE;
}

static int work_dmf_header_sound(const DmfHeader* h, int64_t file_size) {
  if (h->nx < 2 || h->ny < 2) return 0;
  if ((uint64_t)h->nx * (uint64_t)h->ny > 0xFFFFFFFFu) return 0;
  if (!std::isfinite(h->pitch) || !(h->pitch > 0.0)) return 0;
  // 0.0 marks float heights; any other unit must be a finite positive float, the type it is
  // used in: 1e39 becomes an infinite float and -0.0 a unit of no size, and either turns every
  // integer height into an infinity or a NaN.
  if (!work_dmf_float_heights(h)) {
    float u = (float)h->z_unit;
    if (!std::isfinite(u) || !(u > 0.0f)) return 0;
  }
  if (h->layer_code != DMF_LAYERS_HEIGHTS && h->layer_code != DMF_LAYERS_ATTR &&
      h->layer_code != DMF_LAYERS_ALL)
    return 0;
  if (h->uniform != 0 && h->uniform != 1) return 0;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(h->origin[i])) return 0;
  // The header, the layers and the trailer fix the length: a file of any other length (a
  // damaged nx, a cut or appended tail) would load sheared.
  if (file_size < 0 || (uint64_t)file_size != work_dmf_expected_size(h)) return 0;
  // The far corner must be a number too: the view and the engine work from it.
  if (!std::isfinite(h->origin[0] + (h->nx - 1) * h->pitch) ||
      !std::isfinite(h->origin[1] + (h->ny - 1) * h->pitch))
    return 0;
  return 1;
}

// Reads and checks the header of the open file into s_pending.
static DmfLoadResult work_take_dmf_header(void) {
  FILE* f = g_work.model_file;
  s_pending_valid = 0;
  if (!f) return DMF_LOAD_BAD_DATA;
  int64_t size = work_file_size(f);
  uint8_t b[DMF_HEADER_SIZE];
  if (!work_read_exact(b, sizeof b, f)) return DMF_LOAD_BAD_DATA;
  work_parse_dmf_header(b, &s_pending);
  if (!work_dmf_header_sound(&s_pending, size)) return DMF_LOAD_BAD_DATA;
  s_pending_valid = 1;
  return DMF_LOAD_DONE;
}

DmfLoadResult work_read_dmf_header(double* origin_x, double* origin_y, double* origin_z, int32_t* nx,
                         int32_t* ny) {
  DmfLoadResult rc = work_take_dmf_header();
  if (rc != DMF_LOAD_DONE) return rc;
  if (!work_grid_fits(s_pending.nx, s_pending.ny)) {
    s_pending_valid = 0;
    return DMF_LOAD_NO_MEMORY;
  }
  *origin_x = s_pending.origin[0];
  *origin_y = s_pending.origin[1];
  *origin_z = s_pending.origin[2];
  *nx = s_pending.nx;
  *ny = s_pending.ny;
  return DMF_LOAD_DONE;
}

// The header of a base or merge model: only the file's own grid of floats has to fit, since it
// is read beside the work model, not in its place.
DmfLoadResult work_read_dmf_grid_header(double* origin_x, double* origin_y, int32_t* nx, int32_t* ny) {
  DmfLoadResult rc = work_take_dmf_header();
  if (rc != DMF_LOAD_DONE) return rc;
  uint64_t c = (uint64_t)s_pending.nx * (uint64_t)s_pending.ny;
  if (c > 0xFFFFFFFFu || 4.0 * (double)c > (double)SIZE_MAX) {
    s_pending_valid = 0;
    return DMF_LOAD_NO_MEMORY;
  }
  *origin_x = s_pending.origin[0];
  *origin_y = s_pending.origin[1];
  *nx = s_pending.nx;
  *ny = s_pending.ny;
  return DMF_LOAD_DONE;
}

// Converts stored height words of the pending file into floats.
struct DmfHeightReader {
  int int_heights;
  float unit;
};

static DmfHeightReader work_dmf_height_reader(const DmfHeader* h) {
  DmfHeightReader r;
  r.int_heights = h->z_unit != 0.0;
  r.unit = r.int_heights ? (float)h->z_unit : g_work.z_unit;
  return r;
}

static float work_dmf_height(const DmfHeightReader* r, uint32_t word) {
  if (r->int_heights) return (float)(int32_t)word * r->unit;
  float f;
  memcpy(&f, &word, 4);
  return f;
}

// Reads one stored height (4 bytes) of the open file; 0 also for a height that is not a finite
// float (a NaN or infinite word, an integer beyond the float range in its unit): such a file
// is damaged, and the engine and the view must never see the value.
static int work_read_height(const DmfHeightReader* r, float* out) {
  uint8_t b[4];
  if (!work_read_exact(b, 4, g_work.model_file)) return 0;
  *out = work_dmf_height(r, get_u32(b));
  return std::isfinite(*out);
}

// Reads a row of n heights into out (floats), through the int32 scratch when integer; 0 as
// work_read_height.
static int work_read_height_row(const DmfHeightReader* r, float* out, int32_t* scratch, int32_t n) {
  FILE* f = g_work.model_file;
  if (r->int_heights) {
    if (!work_read_exact(scratch, 4 * (size_t)n, f)) return 0;
    for (int32_t i = 0; i < n; i++) out[i] = (float)scratch[i] * r->unit;
  } else if (!work_read_exact(out, 4 * (size_t)n, f)) {
    return 0;
  }
  for (int32_t i = 0; i < n; i++)
    if (!std::isfinite(out[i])) return 0;
  return 1;
}

static void work_apply_z_unit(const DmfHeader* h) {
  if (h->z_unit != 0.0) {
    g_work.z_unit = (float)h->z_unit;
    g_work.read_int_heights = 1;
  } else {
    g_work.read_int_heights = 0;
  }
}

static int work_read_dmf_uniform_body(const DmfHeightReader* r, int code) {
  WorkModel* w = &g_work;
  FILE* f = w->model_file;
  float h;
  if (!work_read_height(r, &h)) return 0;
  for (uint32_t i = 0; i < w->cell_count; i++) w->heights[i] = h;
  w->top_z = h;
  uint8_t attr = 0;
  if (code >= 1 && !work_read_exact(&attr, 1, f)) return 0;
  memset(w->attrs, attr, w->cell_count);
  uint8_t lb[4] = {0, 0, 0, 0};
  if (code >= 2 && !work_read_exact(lb, 4, f)) return 0;
  if (w->keep_line_numbers && w->line_numbers) {
    int32_t line = get_i32(lb);
    for (uint32_t i = 0; i < w->cell_count; i++) w->line_numbers[i] = line;
  }
  return 1;
}

static int work_read_dmf_full_body(const DmfHeightReader* r, int code) {
  WorkModel* w = &g_work;
  FILE* f = w->model_file;
  size_t c = w->cell_count;
  double top = w->top_z;
  for (int32_t iy = 0; iy < w->ny; iy++) {
    float* row = w->heights + (size_t)iy * (size_t)w->nx;
    if (!work_read_height_row(r, row, w->file_row, w->nx)) return 0;
    for (int32_t ix = 0; ix < w->nx; ix++)
      if (row[ix] > top) top = row[ix];
  }
  w->top_z = top;
  if (code >= 1) {
    if (!work_read_exact(w->attrs, c, f)) return 0;
  } else {
    memset(w->attrs, 0, c);
  }
  if (w->keep_line_numbers && w->line_numbers) {
    if (code >= 2) {
      if (!work_read_exact(w->line_numbers, 4 * c, f)) return 0;
    } else {
      memset(w->line_numbers, 0, 4 * c);
    }
  } else if (code >= 2) {
    if (!work_seek(f, 4 * (int64_t)c, SEEK_CUR)) return 0;
  }
  return 1;
}

// Skips the trailer's first 8 bytes and reads the bottom.
static int work_read_dmf_bottom(const DmfHeightReader* r, float* bottom) {
  uint8_t skip[8];
  if (!work_read_exact(skip, 8, g_work.model_file)) return 0;
  return work_read_height(r, bottom);
}

// Reads every stored height of the open file from the data offset on, skips the other layers
// and reads the trailer's bottom, each height checked as work_read_height does; visit (when
// given) sees each row of heights as it is read (the one height of a uniform file as row -1).
// 1, or 0 for a damaged or unreadable file. The stream is left after the trailer.
typedef void (*DmfRowVisit)(void* ctx, const float* row, int32_t iy);

static int work_scan_dmf(const DmfHeader* h, const DmfHeightReader* r, DmfRowVisit visit, void* ctx,
                         float* bottom) {
  FILE* f = g_work.model_file;
  if (!f || !work_seek(f, DMF_HEADER_SIZE, SEEK_SET)) return 0;
  int64_t cells = h->uniform ? 1 : (int64_t)h->nx * h->ny;
  if (h->uniform) {
    float v;
    if (!work_read_height(r, &v)) return 0;
    if (visit) visit(ctx, &v, -1);
  } else {
    // Rows are read a block of about 64K heights at a time: the scan costs the reading only.
    int32_t per_block = h->nx >= 65536 ? 1 : 65536 / h->nx;
    if (per_block > h->ny) per_block = h->ny;
    size_t n = (size_t)h->nx * (size_t)per_block;
    float* rows = (float*)malloc(4 * n);
    int32_t* words = (int32_t*)malloc(4 * n);
    int ok = rows && words;
    for (int32_t iy = 0; iy < h->ny && ok; iy += per_block) {
      int32_t k = h->ny - iy < per_block ? h->ny - iy : per_block;
      ok = work_read_height_row(r, rows, words, h->nx * k);
      for (int32_t j = 0; ok && visit && j < k; j++) visit(ctx, rows + (size_t)j * (size_t)h->nx, iy + j);
    }
    free(rows);
    free(words);
    if (!ok) return 0;
  }
  return work_seek(f, (int64_t)h->layer_code * cells, SEEK_CUR) && work_read_dmf_bottom(r, bottom);
}

// The plain load reads the file twice: once here, before anything of the model changes, so
// that a damaged height or bottom found after the header refuses the file with the loaded
// model as it was; then into the layers. Leaves the stream at the data.
static DmfLoadResult work_check_dmf_body(void) {
  if (!s_pending_valid) return DMF_LOAD_BAD_DATA;
  DmfHeightReader r = work_dmf_height_reader(&s_pending);
  float bottom;
  if (!work_scan_dmf(&s_pending, &r, nullptr, nullptr, &bottom)) return DMF_LOAD_BAD_DATA;
  return work_seek(g_work.model_file, DMF_HEADER_SIZE, SEEK_SET) ? DMF_LOAD_DONE : DMF_LOAD_BAD_DATA;
}

DmfLoadResult work_read_dmf_body(void) {
  WorkModel* w = &g_work;
  const DmfHeader* h = &s_pending;
  uint64_t c = (uint64_t)h->nx * (uint64_t)h->ny;
  if (!s_pending_valid || !w->model_file || w->nx != h->nx || w->ny != h->ny ||
      w->cap_cells < c || !w->primary_heights || !w->primary_attrs || !w->file_row ||
      w->cap_row < w->nx || !w->coord_table || w->cap_coords < (w->nx > w->ny ? w->nx : w->ny))
    return DMF_LOAD_BAD_DATA;
  w->heights = w->primary_heights;
  w->attrs = w->primary_attrs;
  w->cell_count = (uint32_t)c;
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  DmfHeightReader r = work_dmf_height_reader(h);
  w->top_z = -99999.0;
  int ok = h->uniform ? work_read_dmf_uniform_body(&r, h->layer_code)
                      : work_read_dmf_full_body(&r, h->layer_code);
  float bottom = 0.0f;
  if (!ok || !work_read_dmf_bottom(&r, &bottom)) return DMF_LOAD_BAD_DATA;
  // Read whole: only now the file's pitch, placement and Z unit become the model's.
  w->placement = h->placement;
  w->pitch = h->pitch;
  int32_t m = w->nx > w->ny ? w->nx : w->ny;
  for (int32_t i = 0; i < m; i++) w->coord_table[i] = i * w->pitch;
  w->cell_area = w->pitch * w->pitch;
  work_apply_z_unit(h);
  w->state = w->share_mode ? WORK_MODIFIED : 2 - h->uniform;
  w->max_x = w->last_ix * w->pitch + w->origin_x;
  w->max_y = w->last_iy * w->pitch + w->origin_y;
  w->file_bottom_z = w->block_min[2] = w->bottom_z = bottom;
  w->block_max[0] = w->max_x;
  w->block_max[1] = w->max_y;
  w->block_max[2] = w->top_z;
  return DMF_LOAD_DONE;
}

DmfLoadResult work_read_dmf_into_grid(int32_t nx, int32_t ny, double* pitch, float* grid) {
  const DmfHeader* h = &s_pending;
  if (!s_pending_valid || !g_work.model_file || nx != h->nx || ny != h->ny || !grid)
    return DMF_LOAD_BAD_DATA;
  *pitch = h->pitch;
  DmfHeightReader r = work_dmf_height_reader(h);
  size_t c = (size_t)nx * (size_t)ny;
  int ok = 1;
  if (h->uniform) {
    float v;
    ok = work_read_height(&r, &v);
    for (size_t i = 0; ok && i < c; i++) grid[i] = v;
  } else {
    int32_t* row = (int32_t*)malloc(4 * (size_t)nx);
    if (!row) return DMF_LOAD_NO_MEMORY;
    for (int32_t iy = 0; iy < ny && ok; iy++)
      ok = work_read_height_row(&r, grid + (size_t)iy * (size_t)nx, row, nx);
    free(row);
  }
  // The bottom is not used, but a damaged one marks the file as damaged, as for the workpiece.
  float bottom;
  int64_t layers = (int64_t)h->layer_code * (h->uniform ? 1 : (int64_t)c);
  if (!ok || !work_seek(g_work.model_file, layers, SEEK_CUR) || !work_read_dmf_bottom(&r, &bottom))
    return DMF_LOAD_BAD_DATA;
  // Only a file read whole passes its Z unit on: a refused one leaves the model's as it was.
  work_apply_z_unit(h);
  return DMF_LOAD_DONE;
}

DmfLoadResult work_read_dmf_rows(int32_t first, int32_t count, float* out) {
  const DmfHeader* h = &s_pending;
  if (!s_pending_valid || !g_work.model_file || first < 0 || count < 0 || first + count > h->ny)
    return DMF_LOAD_BAD_DATA;
  work_apply_z_unit(h);
  DmfHeightReader r = work_dmf_height_reader(h);
  size_t n = (size_t)h->nx * (size_t)count;
  if (h->uniform) {
    float v;
    if (!work_seek(g_work.model_file, DMF_HEADER_SIZE, SEEK_SET) || !work_read_height(&r, &v))
      return DMF_LOAD_BAD_DATA;
    for (size_t i = 0; i < n; i++) out[i] = v;
    return DMF_LOAD_DONE;
  }
  if (!work_seek(g_work.model_file, DMF_HEADER_SIZE + 4 * (int64_t)first * h->nx, SEEK_SET))
    return DMF_LOAD_BAD_DATA;
  int32_t* row = (int32_t*)malloc(4 * (size_t)h->nx);
  if (!row) return DMF_LOAD_NO_MEMORY;
  int ok = 1;
  for (int32_t i = 0; i < count && ok; i++)
    ok = work_read_height_row(&r, out + (size_t)i * (size_t)h->nx, row, h->nx);
  free(row);
  return ok ? DMF_LOAD_DONE : DMF_LOAD_BAD_DATA;
}

DmfMatch work_check_dmf_compatible(const char* path) {
  if (work_open_dmf(path) != 1) return DMF_CANNOT_OPEN;
  uint8_t b[DMF_HEADER_SIZE];
  FILE* f = g_work.model_file;
  DmfMatch result = DMF_CANNOT_OPEN;
  if (work_read_exact(b, 112, f)) {
    DmfHeader h;
    memset(&h, 0, sizeof h);
    for (int i = 0; i < 12; i++) h.placement.e[i] = get_f64(b + 16 + 8 * i);
    work_dmf_origin(&h.placement, h.origin);
    if (!(std::fabs(g_work.origin_x - h.origin[0]) <= 0.001) ||
        !(std::fabs(g_work.origin_y - h.origin[1]) <= 0.001)) {
      result = DMF_ORIGIN_DIFFERS;
    } else if (!work_read_exact(b + 112, 12, f) || get_i32(b + 112) != g_work.nx ||
               get_i32(b + 116) != g_work.ny) {
      result = DMF_SIZE_DIFFERS;
    } else if (work_read_exact(b + 124, 16, f) && get_f64(b + 132) == g_work.pitch) {
      result = DMF_MATCHES;
    } else {
      result = DMF_PITCH_DIFFERS;
    }
  }
  work_close_dmf();
  return result;
}

// ---- tilted load ----
//
// Pass 1 reads every node of the file (and the bottom corners), turns it and takes the box;
// the grid is sized from the box. Pass 2 rereads the file and scan-converts each turned row
// profile (swing about Y) or column profile (about X) into the new grid, keeping the highest
// z per cell. Only segments running towards +X (+Y) are used: the upper envelope of the
// closed profile.

struct DmfTiltSource {
  DmfHeader header;
  DmfHeightReader reader;
  double x0, y0, bottom;
};
static DmfTiltSource s_tilt;
static int s_tilt_valid;

static void work_widen_box(double box_min[3], double box_max[3], double x, double y, double z) {
  double p[3] = {x, y, z};
  work_tilt_point(p);
  for (int i = 0; i < 3; i++) {
    if (p[i] < box_min[i]) box_min[i] = p[i];
    if (p[i] > box_max[i]) box_max[i] = p[i];
  }
}

static void work_widen_corners(double mn[3], double mx[3], double x0, double x1, double y0,
                               double y1, double z) {
  work_widen_box(mn, mx, x0, y0, z);
  work_widen_box(mn, mx, x0, y1, z);
  work_widen_box(mn, mx, x1, y0, z);
  work_widen_box(mn, mx, x1, y1, z);
}

struct DmfTiltBox {
  const DmfTiltSource* source;
  double* mn;
  double* mx;
};

// Every node of a row (of the uniform file: its four top corners) turned into the box.
static void work_tilt_widen_row(void* ctx, const float* row, int32_t iy) {
  const DmfTiltBox* b = (const DmfTiltBox*)ctx;
  const DmfTiltSource* t = b->source;
  const DmfHeader* h = &t->header;
  double p = h->pitch;
  if (iy < 0) {
    work_widen_corners(b->mn, b->mx, t->x0, t->x0 + (h->nx - 1) * p, t->y0, t->y0 + (h->ny - 1) * p, row[0]);
    return;
  }
  for (int32_t ix = 0; ix < h->nx; ix++) work_widen_box(b->mn, b->mx, t->x0 + ix * p, t->y0 + iy * p, row[ix]);
}

DmfLoadResult work_read_dmf_tilted_extents(void) {
  s_tilt_valid = 0;
  if (g_axis_swing.axis != SWING_X && g_axis_swing.axis != SWING_Y) return DMF_LOAD_BAD_SWING;
  DmfLoadResult rc = work_take_dmf_header();
  if (rc != DMF_LOAD_DONE) return rc;
  DmfTiltSource* t = &s_tilt;
  t->header = s_pending;
  t->reader = work_dmf_height_reader(&t->header);
  t->x0 = t->header.origin[0];
  t->y0 = t->header.origin[1];
  double mn[3] = {9999999, 9999999, 9999999}, mx[3] = {-9999999, -9999999, -9999999};
  float bottom;
  DmfTiltBox box = {t, mn, mx};
  if (!work_scan_dmf(&t->header, &t->reader, work_tilt_widen_row, &box, &bottom)) return DMF_LOAD_BAD_DATA;
  t->bottom = bottom;
  const DmfHeader* h = &t->header;
  double p = h->pitch;
  work_widen_corners(mn, mx, t->x0, t->x0 + (h->nx - 1) * p, t->y0, t->y0 + (h->ny - 1) * p,
                     bottom);
  // Turned heights are stored as floats: a turn that lifts a node beyond their range (a huge
  // pitch or origin) cannot be held.
  if (!(std::fabs(mn[2]) <= FLT_MAX && std::fabs(mx[2]) <= FLT_MAX)) return DMF_LOAD_BAD_DATA;
  double gx = std::trunc((mx[0] - mn[0]) * (1.0 / p) + 1.5);
  double gy = std::trunc((mx[1] - mn[1]) * (1.0 / p) + 1.5);
  if (!(gx < 2147483647.0) || !(gy < 2147483647.0)) return DMF_LOAD_NO_MEMORY;
  int32_t nx = gx < 2 ? 2 : (int32_t)gx, ny = gy < 2 ? 2 : (int32_t)gy;
  if (!work_grid_fits(nx, ny)) return DMF_LOAD_NO_MEMORY;

  // Everything checked: the turned grid's size becomes the model's. Its pitch and placement
  // follow once the second pass has read the file whole.
  WorkModel* w = &g_work;
  w->origin_x = t->x0;
  w->origin_y = t->y0;
  w->state = WORK_MODIFIED;
  w->bottom_z = bottom;
  for (int i = 0; i < 3; i++) {
    w->block_min[i] = mn[i];
    w->block_max[i] = mx[i];
  }
  w->file_bottom_z = mn[2];
  w->nx = nx;
  w->ny = ny;
  w->cell_count = (uint32_t)((uint64_t)nx * (uint64_t)ny);
  w->last_ix = nx - 1;
  w->last_iy = ny - 1;
  w->block_max[0] = mn[0] + w->last_ix * p;
  w->block_max[1] = mn[1] + w->last_iy * p;
  s_tilt_valid = 1;
  return DMF_LOAD_DONE;
}

// Scan-converts the segment P -> Q (turned; u along the grid axis, z) into the cells k whose
// node k*p lies within [uP, uQ], keeping the highest z. The ends are widened by a small
// fraction of the pitch: a turned coordinate that should fall on a node (every node of a turn
// by 0 degrees) may round an ulp to either side of k*p, and an exact test would lose that node
// and leave its cell at the bottom.
const double TILT_NODE_TOLERANCE = 1e-6;  // of the pitch

struct TiltTarget {
  float* base;     // cell of index 0 along the line
  size_t stride;   // distance between cells along the line
  int32_t count;   // cells along the line
};

static void work_tilt_fill(const TiltTarget* t, double p, double uP, double zP, double uQ,
                           double zQ) {
  if (!(uP < uQ)) return;
  double tol = p * TILT_NODE_TOLERANCE;
  double kp = std::ceil((uP - tol) / p), kq = std::floor((uQ + tol) / p);
  if (!(kp <= kq)) return;
  if (kp < 0) kp = 0;
  if (kq > t->count - 1) kq = t->count - 1;
  for (int32_t k = (int32_t)kp; k <= (int32_t)kq; k++) {
    double u = k * p;
    if (u < uP - tol || u > uQ + tol) continue;
    u = u < uP ? uP : u > uQ ? uQ : u;  // a node within the tolerance takes the end's height
    double z = ((uQ - u) * zP + (u - uP) * zQ) / (uQ - uP);
    float* cell = t->base + (size_t)k * t->stride;
    if (z > *cell) *cell = (float)z;
  }
}

// One segment between two untilted points, both turned; axis 0 takes X, 1 takes Y.
static void work_tilt_segment(const TiltTarget* t, int along, const double a[3], const double b[3]) {
  const WorkModel* w = &g_work;
  double P[3] = {a[0], a[1], a[2]}, Q[3] = {b[0], b[1], b[2]};
  work_tilt_point(P);
  work_tilt_point(Q);
  double base = w->block_min[along];
  work_tilt_fill(t, s_tilt.header.pitch, P[along] - base, P[2], Q[along] - base, Q[2]);
}

// Swing about Y: each source row keeps its row; its closed profile runs along X.
static void work_tilt_row(const float* src, int32_t src_nx, int32_t iy) {
  const WorkModel* w = &g_work;
  const DmfTiltSource* s = &s_tilt;
  if (iy > w->last_iy) return;
  TiltTarget t = {w->heights + (size_t)iy * (size_t)w->nx, 1, w->nx};
  double p = s->header.pitch, y = s->y0 + iy * p, b = s->bottom;
  double prev[3] = {s->x0, y, b};
  for (int32_t i = 0; i <= src_nx + 1; i++) {
    double cur[3];
    if (i < src_nx) {
      cur[0] = s->x0 + i * p, cur[1] = y, cur[2] = src[i];
    } else if (i == src_nx) {
      cur[0] = s->x0 + (src_nx - 1) * p, cur[1] = y, cur[2] = b;
    } else {
      cur[0] = s->x0, cur[1] = y, cur[2] = b;
    }
    work_tilt_segment(&t, 0, prev, cur);
    memcpy(prev, cur, sizeof prev);
  }
}

// Swing about X: segment r of every source column (r = 0 .. ny + 1) between rows above/below.
static void work_tilt_column_step(const float* before, const float* row, int32_t r) {
  const WorkModel* w = &g_work;
  const DmfTiltSource* s = &s_tilt;
  int32_t src_nx = s->header.nx, src_ny = s->header.ny;
  double p = s->header.pitch, y0 = s->y0, b = s->bottom;
  double ylast = y0 + (src_ny - 1) * p;
  for (int32_t c = 0; c < src_nx && c <= w->last_ix; c++) {
    TiltTarget t = {w->heights + c, (size_t)w->nx, w->ny};
    double x = s->x0 + c * p;
    double P[3] = {x, 0, 0}, Q[3] = {x, 0, 0};
    if (r == 0) {
      P[1] = y0, P[2] = b, Q[1] = y0, Q[2] = row[c];
    } else if (r < src_ny) {
      P[1] = y0 + (r - 1) * p, P[2] = before[c], Q[1] = y0 + r * p, Q[2] = row[c];
    } else if (r == src_ny) {
      P[1] = ylast, P[2] = before[c], Q[1] = ylast, Q[2] = b;
    } else {
      P[1] = ylast, P[2] = b, Q[1] = y0, Q[2] = b;
    }
    work_tilt_segment(&t, 1, P, Q);
  }
}

DmfLoadResult work_read_dmf_tilted_cells(void) {
  WorkModel* w = &g_work;
  const DmfTiltSource* s = &s_tilt;
  const DmfHeader* h = &s->header;
  if (!s_tilt_valid || !w->model_file || !w->primary_heights ||
      w->cap_cells < (uint64_t)w->nx * (uint64_t)w->ny || !w->coord_table)
    return DMF_LOAD_BAD_DATA;
  int32_t n = h->nx;
  float* row = (float*)malloc(4 * (size_t)n);
  float* before = (float*)malloc(4 * (size_t)n);
  int32_t* words = (int32_t*)malloc(4 * (size_t)n);
  if (!row || !before || !words) {
    free(row), free(before), free(words);
    return DMF_LOAD_NO_MEMORY;
  }
  w->heights = w->primary_heights;
  w->attrs = w->primary_attrs;
  int ok = work_seek(w->model_file, DMF_HEADER_SIZE, SEEK_SET);
  float fill = (float)w->file_bottom_z;
  for (uint32_t i = 0; i < w->cell_count; i++) w->heights[i] = fill;
  int32_t m = w->nx > w->ny ? w->nx : w->ny;
  for (int32_t i = 0; i < m && i < w->cap_coords; i++) w->coord_table[i] = i * h->pitch;
  w->state = WORK_MODIFIED;
  float uniform_height = 0.0f;
  if (ok && h->uniform) ok = work_read_height(&s->reader, &uniform_height);
  for (int32_t iy = 0; iy < h->ny && ok; iy++) {
    if (h->uniform) {
      for (int32_t i = 0; i < n; i++) row[i] = uniform_height;
    } else {
      ok = work_read_height_row(&s->reader, row, words, n);
    }
    if (!ok) break;
    if (g_axis_swing.axis == SWING_Y) {
      work_tilt_row(row, n, iy);
    } else {
      work_tilt_column_step(before, row, iy);
    }
    memcpy(before, row, 4 * (size_t)n);
  }
  if (ok && g_axis_swing.axis != SWING_Y) {
    work_tilt_column_step(before, before, h->ny);
    work_tilt_column_step(before, before, h->ny + 1);
  }
  free(row), free(before), free(words);
  if (!ok) return DMF_LOAD_BAD_DATA;
  w->placement = h->placement;
  w->pitch = h->pitch;
  w->cell_area = h->pitch * h->pitch;
  work_apply_z_unit(h);
  w->bottom_z = w->block_min[2];
  w->max_x = w->block_max[0];
  w->max_y = w->block_max[1];
  w->top_z = w->block_max[2];
  w->origin_x = w->block_min[0];
  w->origin_y = w->block_min[1];
  s_tilt_valid = 0;
  return DMF_LOAD_DONE;
}

// ---- the whole load ----

// Each returns DMF_LOAD_DONE or a failure; *committed tells whether g_work was changed on the way.
static DmfLoadResult work_load_dmf_plain(int* committed) {
  WorkModel* w = &g_work;
  double ox, oy, oz;
  int32_t nx, ny;
  DmfLoadResult rc = work_read_dmf_header(&ox, &oy, &oz, &nx, &ny);
  if (rc == DMF_LOAD_DONE) rc = work_check_dmf_body();
  if (rc != DMF_LOAD_DONE) return rc;
  *committed = 1;
  w->origin_x = ox;
  w->origin_y = oy;
  w->bottom_z = oz;
  w->nx = nx;
  w->ny = ny;
  w->block_min[0] = ox;
  w->block_min[1] = oy;
  w->block_min[2] = oz;
  w->cell_count = (uint32_t)((uint64_t)nx * (uint64_t)ny);
  w->last_ix = nx - 1;
  w->last_iy = ny - 1;
  if (!work_alloc_grid(0)) return DMF_LOAD_NO_MEMORY;
  w->allocated = 1;
  rc = work_read_dmf_body();
  if (rc != DMF_LOAD_DONE) return rc;
  work_reset_heights();
  return DMF_LOAD_DONE;
}

static DmfLoadResult work_load_dmf_tilted(int* committed) {
  DmfLoadResult rc = work_read_dmf_tilted_extents();
  if (rc != DMF_LOAD_DONE) return rc;
  *committed = 1;
  if (!work_alloc_grid(0)) return DMF_LOAD_NO_MEMORY;
  g_work.allocated = 1;
  rc = work_read_dmf_tilted_cells();
  if (rc != DMF_LOAD_DONE) return rc;
  work_reset_heights();
  work_clear_line_numbers();
  work_clear_attributes();
  return DMF_LOAD_DONE;
}

int work_load_dmf(const char* path, int tilted) {
  WorkModel* w = &g_work;
  int rc = work_open_dmf(path);
  if (rc != 1) return rc;
  int committed = 0;
  rc = tilted ? work_load_dmf_tilted(&committed) : work_load_dmf_plain(&committed);
  work_close_dmf();
  if (rc != 1) {
    // Refused before anything changed (every height and the bottom have been read and checked
    // by then), the model stands. Past that point only the allocation itself or a read error of
    // the second pass can fail, and they leave no half model behind.
    if (committed) work_free_grid();
    return rc;
  }
  w->requested_pitch = w->pitch;
  if (w->auto_move_pitch) w->move_pitch = w->pitch * w->move_pitch_ratio;
  return 1;
}

// ---- messages ----

int work_dmf_load_message(int result, const char* path, WorkMessage* out) {
  switch (result) {
    case DMF_LOAD_CANNOT_OPEN:
      *out = {g_english_ui ? "The Work data does not exist." : "被切削材データが存在しません", path};
      return 1;
    case DMF_LOAD_BAD_DATA:
      *out = {"Data Destroyed!", "Data error"};
      return 1;
    case DMF_LOAD_NO_MEMORY:
      *out = {"Memory over! Try again!", "Work Size"};
      return 1;
    case DMF_LOAD_NO_CODEC:
      *out = {"Please run on Windows 8 or later.", "Compressed DMF?"};
      return 1;
    case DMF_LOAD_BAD_SWING:
      *out = {g_english_ui ? "A grid work cannot be swung about the Z axis." : "格子データはZ軸回りに回転できません",
              "Rotary Method"};
      return 1;
    default:
      return 0;
  }
}

int work_dmf_write_message(int result, WorkMessage* out) {
  if (result == DMF_WRITE_NO_RESOURCES) {
    *out = {"Please close some applications and try again!", "Resource Over!"};
    return 1;
  }
  if (result == DMF_WRITE_FAILED) {
    *out = {"Disk Over?", "Write Error"};
    return 1;
  }
  if (result == DMF_WRITE_IN_USE) {
    *out = {g_english_ui ? "This file is in use. Please choose another name." : "使用中のファイルです。別の名前を指定して下さい",
            "Write Error"};
    return 1;
  }
  return 0;
}
