// Fuzz target: the .DMF work model file (and the .DMFZ that the same loaders expand) through
// every reader of it:
//   - the load as the workpiece: it either fails with the model as it was or gives a
//     consistent model; a file whose length is not what its header's grid needs is refused
//     without allocating the grid it claims (the largest allocation of the load is watched);
//   - the row reader, after a plain load: its rows are the heights the load gave;
//   - the base-model and merge-model loads onto a work grid (the file's own grid, or a fixed
//     grid of another origin, size and pitch, picked by the input's size): they leave the work
//     model as it was, give a grid of finite heights (when they fail: the base model loaded
//     before as it was, no merge grid), and the merge keeps the higher or the lower surface
//     cell for cell;
//   - the base-model load from a loader plug-in whose answers (corners, pitch, grid size and
//     heights) are the input's bytes: the same contract;
//   - the tilted load by one of three swings (picked by the input's size);
//   - after a plain load, the writers: the model written as a .DMF and as a .DMFZ and loaded
//     again is the model; a write that fails (the disk full from its first, second or third
//     write on) returns the write failure with its message ("Disk Over?", "Write Error"), leaves
//     the model and the previous file at the path byte for byte and no scratch file beside it.
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "work/axis_swing.h"
#include "work/base_model.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "shell/log.h"
#include "work/work_model.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace {
// A file of a few bytes may truthfully describe a grid of up to 2^32 cells (one uniform
// height); filling one costs the machine's time and memory, not the reader's care (a failed
// allocation is tested in the ordinary tests). Such grids of more cells than a full 64 KiB
// input holds are not loaded here.
constexpr uint64_t CELL_LIMIT = uint64_t{1} << 16;
// What a load may allocate before it has found the file too short or too long for its header:
// stream buffers, never the grid.
constexpr size_t REFUSED_LOAD_ALLOCATION = size_t{1} << 20;

// The largest allocation while watched.
bool g_watching = false;
size_t g_largest = 0;
void on_malloc(const volatile void*, size_t n) {
  if (g_watching && n > g_largest) g_largest = n;
}
void on_free(const volatile void*) {}

// What a plain .DMF input's header claims, by the file layout.
struct Claim {
  bool plain;      // a .DMF, not a .DMFZ, with a whole header
  uint64_t cells;  // nx * ny of the header (0 when either is not positive)
  bool exact;      // the file is as long as the header's grid needs
};

uint32_t get_u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

Claim claim_of(const uint8_t* data, size_t size) {
  Claim c = {false, 0, false};
  if (size < DMF_HEADER_SIZE || data[0] == DMFZ_FIRST_BYTE) return c;
  c.plain = true;
  int32_t nx = (int32_t)get_u32(data + 112), ny = (int32_t)get_u32(data + 116);
  int32_t code = (int32_t)get_u32(data + 148), uniform = (int32_t)get_u32(data + 152);
  if (nx > 0 && ny > 0) c.cells = uint64_t(nx) * uint64_t(ny);
  if (code != DMF_LAYERS_HEIGHTS && code != DMF_LAYERS_ATTR && code != DMF_LAYERS_ALL) return c;
  if (uniform != 0 && uniform != 1) return c;
  uint64_t cell_bytes = code == DMF_LAYERS_HEIGHTS ? 4 : code == DMF_LAYERS_ATTR ? 5 : 9;
  uint64_t data_bytes = cell_bytes * (uniform ? 1 : c.cells);
  c.exact = c.cells > 0 && DMF_HEADER_SIZE + data_bytes + DMF_TRAILER_SIZE == size;
  return c;
}

// A grid that is not the input's: 23 x 17 nodes, pitch 0.75, from (-3.5, 2.25).
const std::string& fixed_grid_path(void) {
  static std::string path;
  if (!path.empty()) return path;
  const int32_t nx = 23, ny = 17;
  std::vector<uint8_t> b(DMF_HEADER_SIZE + 4 * nx * ny + DMF_TRAILER_SIZE, 0);
  auto put = [&](size_t at, const void* v, size_t n) { memcpy(b.data() + at, v, n); };
  put(0, DMF_SIGNATURE, 16);
  const double placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -3.5, 2.25, 0};
  put(16, placement, sizeof placement);
  const int32_t size[3] = {nx, ny, DMF_VERSION};
  put(112, size, sizeof size);
  const double pitch = 0.75, unit = 0.0;
  put(124, &pitch, 8);
  put(132, &pitch, 8);
  put(140, &unit, 8);
  for (int32_t i = 0; i < nx * ny; i++) {
    float h = (float)(5.0 + 3.0 * std::sin(0.4 * (i % nx)) * std::cos(0.3 * (i / nx)));
    put(DMF_HEADER_SIZE + 4 * (size_t)i, &h, 4);
  }
  const int32_t trailer[2] = {0, 1};
  const float bottom = -2.0f;
  put(b.size() - 12, trailer, 8);
  put(b.size() - 4, &bottom, 4);
  path = fuzz_write("fixed.DMF", b.data(), b.size());
  return path;
}

// The turned grid of a tilted load is known only after a pass over the file; the same holds
// for it.
bool tilted_grid_too_large(const std::string& path) {
  WorkModel saved = g_work;
  bool large = false;
  if (work_open_dmf(path.c_str()) == 1) {
    large = work_read_dmf_tilted_extents() == 1 && g_work.cell_count > CELL_LIMIT;
    work_close_dmf();
  }
  g_work = saved;
  return large;
}

int load(const std::string& path, int tilted, const Claim& claim) {
  if (tilted && tilted_grid_too_large(path)) return DMF_LOAD_BAD_DATA;
  FuzzModelSnapshot before = fuzz_snapshot_model();
  g_largest = 0;
  g_watching = true;
  int rc = work_load_dmf(path.c_str(), tilted);
  g_watching = false;
  fuzz_require_model_load(rc, before);
  if (claim.plain && !claim.exact) {
    fuzz_require(rc != DMF_LOAD_DONE, "a file not as long as its header's grid needs is loaded");
    if (__sanitizer_install_malloc_and_free_hooks)
      fuzz_require(g_largest <= REFUSED_LOAD_ALLOCATION,
                   "a file too short for its header allocated the grid it claims");
  }
  return rc;
}

// After a plain load of path: the row reader gives the loaded heights, row by row and in
// blocks of rows.
void check_rows(const std::string& path) {
  const WorkModel& w = g_work;
  std::vector<float> loaded(w.heights, w.heights + w.cell_count);
  int32_t nx = w.nx, ny = w.ny;
  WorkModel saved = g_work;
  double ox, oy, oz;
  int32_t fnx, fny;
  fuzz_require(work_open_dmf(path.c_str()) == 1 && work_read_dmf_header(&ox, &oy, &oz, &fnx, &fny) == 1 &&
                   fnx == nx && fny == ny,
               "a file just loaded cannot be read again");
  int32_t block = 1 + (int32_t)(loaded.size() % 3);
  std::vector<float> rows((size_t)nx * (size_t)block);
  for (int32_t first = 0; first < ny; first += block) {
    int32_t count = first + block <= ny ? block : ny - first;
    fuzz_require(work_read_dmf_rows(first, count, rows.data()) == 1, "the rows of a loaded file cannot be read");
    fuzz_require(memcmp(rows.data(), loaded.data() + (size_t)first * nx, 4 * (size_t)count * nx) == 0,
                 "the row reader's heights are not those of the load");
  }
  fuzz_require(work_read_dmf_rows(ny - 1, 2, rows.data()) != 1, "the row reader reads past the last row");
  work_close_dmf();
  g_work.z_unit = saved.z_unit;  // the row reader takes the file's unit, as the loads do
  g_work.read_int_heights = saved.read_int_heights;
}

// A height written as an integer in the unit u and read back: h / u rounded half away from
// zero (saturated to the 32-bit range, NaN as 0), times u as a float.
float through_int_unit(float h, float u) {
  double x = (double)h * (1.0 / (double)u);
  double r = h > 0 ? x + 0.5 : x - 0.5;
  int32_t n = r != r ? 0 : r >= 2147483648.0 ? INT32_MAX : r <= -2147483649.0 ? INT32_MIN : (int32_t)r;
  return (float)n * u;
}

// After a plain load: the model written as a .DMF and loaded again is the same model, height for
// height; with integer heights (picked by the input's size), each height as its integer gives it.
void check_round_trip(bool int_heights) {
  FuzzModelSnapshot loaded = fuzz_snapshot_model();
  WorkModel* w = &g_work;
  std::vector<float> expected(w->heights, w->heights + w->cell_count);
  float unit = w->z_unit;
  if (int_heights) {
    for (float& h : expected) h = through_int_unit(h, unit);
    for (float h : expected)
      if (!std::isfinite(h)) return;  // the unit cannot carry these heights
  }
  int before = w->write_int_heights;
  w->write_int_heights = int_heights;
  std::string copy = fuzz_dir() + "copy.DMF";
  int rc = work_write_dmf(copy.c_str());
  w->write_int_heights = before;
  fuzz_require(rc == DMF_WRITE_DONE, "a loaded model cannot be written");
  fuzz_require(work_load_dmf(copy.c_str(), 0) == DMF_LOAD_DONE, "a written model cannot be loaded");
  FuzzModelSnapshot back = fuzz_snapshot_model();
  fuzz_require(back.nx == loaded.nx && back.ny == loaded.ny && back.pitch == loaded.pitch,
               "a written and loaded model has another grid");
  fuzz_require(memcmp(expected.data(), w->heights, 4 * expected.size()) == 0,
               "a written and loaded model has other heights");
  back.heights = loaded.heights;  // the layers may be made anew
  fuzz_require(int_heights || fuzz_same_model(loaded, back), "a written and loaded model is not the model");
  if (int_heights) w->z_unit = unit;  // the copy's unit is the one it was written in
}

// A write of the model to path that fails at its nth write and every later one (a full disk),
// as a .DMF or as a .DMFZ (whose .DMF is written first): the previous file at path, the model
// and the folder stay as they were, and the failure has its message.
void check_failed_write(const std::string& path, const char* name, bool compressed, int nth) {
  FuzzModelSnapshot model = fuzz_snapshot_model();
  std::string previous = fuzz_read(path);
  g_work_fail_write_after = nth;
  g_work_fail_write_limit = 0;
  int rc = compressed ? work_save_dmfz(path.c_str()) : work_write_dmf(path.c_str());
  g_work_fail_write_after = 0;
  fuzz_require(rc == DMF_WRITE_FAILED, "a write onto a full disk does not fail");
  fuzz_require(fuzz_read(path) == previous, "a failed write changed the previous file");
  fuzz_require(fuzz_files_starting(std::string(name) + ".") == 0, "a failed write left its scratch file");
  fuzz_require(fuzz_same_model(model, fuzz_snapshot_model()), "a failed write changed the model");
  WorkMessage m = {nullptr, nullptr};
  fuzz_require(work_dmf_write_message(rc, &m) == 1 && strcmp(m.text, "Disk Over?") == 0 &&
                   strcmp(m.caption, "Write Error") == 0,
               "a failed write is not told as a full disk");
}

// After a plain load: the model saved as a .DMFZ and loaded again is the model; then a .DMF and
// a .DMFZ write that fail. The container's codec is the DMFZ target's; here the blocks are
// stored (the codec hidden), which every reader reads.
void check_saves(size_t size) {
  FuzzModelSnapshot loaded = fuzz_snapshot_model();
  std::vector<float> heights(g_work.heights, g_work.heights + g_work.cell_count);
  std::string z = fuzz_dir() + "copy.DMFZ";
  g_work_dmfz_hide_codec = 1;
  int rc = work_save_dmfz(z.c_str());
  fuzz_require(rc == DMF_WRITE_DONE, "a loaded model cannot be saved as .DMFZ");
  WorkMessage m;
  fuzz_require(work_dmf_write_message(rc, &m) == 0, "a done write has a message");
  fuzz_require(work_is_compressed_dmf(z.c_str()) == 1, "a .DMFZ save wrote no container");
  fuzz_require(work_load_dmf(z.c_str(), 0) == DMF_LOAD_DONE, "a saved .DMFZ cannot be loaded");
  FuzzModelSnapshot back = fuzz_snapshot_model();
  fuzz_require(memcmp(heights.data(), g_work.heights, 4 * heights.size()) == 0,
               "a .DMFZ saved and loaded has other heights");
  back.heights = loaded.heights;  // the layers may be made anew
  fuzz_require(fuzz_same_model(loaded, back), "a .DMFZ saved and loaded is not the model");
  int nth = 1 + (int)(size % 3);  // the header, the first layer or uniform cell, the next
  check_failed_write(fuzz_dir() + "copy.DMF", "copy.DMF", false, nth);
  check_failed_write(z, "copy.DMFZ", true, nth);
  g_work_dmfz_hide_codec = 0;
}

// The base model's bytes (empty when there is none): a refused base-model load keeps them.
std::vector<uint8_t> base_bytes(void) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(g_work.base_heights);
  return b ? std::vector<uint8_t>(b, b + 4 * (size_t)g_work.base_cell_count) : std::vector<uint8_t>();
}

bool finite_grid(const float* g, uint32_t n) {
  for (uint32_t i = 0; i < n; i++)
    if (!std::isfinite(g[i])) return false;
  return true;
}

// The merge of grid into the work, against the rule cell by cell.
void check_merge(float* grid, int direction) {
  WorkModel* w = &g_work;
  std::vector<float> expected(w->heights, w->heights + w->cell_count);
  for (uint32_t i = 0; i < w->cell_count; i++) {
    float m = grid[i], h = expected[i];
    if (direction > 0 ? m > h : m < h && m >= w->bottom_z) expected[i] = m;
  }
  w->merge_heights = grid;
  work_merge_model(direction);
  w->merge_heights = nullptr;
  fuzz_require(memcmp(expected.data(), w->heights, 4 * expected.size()) == 0,
               "the merge does not keep the higher (lower) surface");
  float top = -999999.0f;
  for (float h : expected) top = h > top ? h : top;
  fuzz_require(direction <= 0 || w->top_z >= top, "the merge leaves the top below a height");
}

void base_and_merge(const std::string& path, size_t size) {
  if (size & 1) {
    Claim none = {false, 0, false};
    fuzz_require(load(fixed_grid_path(), 0, none) == DMF_LOAD_DONE, "the fixed grid cannot be loaded");
  }
  if (!g_work.allocated) return;
  FuzzModelSnapshot before = fuzz_snapshot_model();
  std::vector<uint8_t> base = base_bytes();
  int ok = work_load_base_model(nullptr, path.c_str(), 0, nullptr);
  fuzz_require(ok == 0 || ok == 1, "the base-model load returns no result");
  fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "the base-model load changed the work");
  if (ok) {
    fuzz_require(g_work.base_heights && g_work.base_cell_count == g_work.cell_count,
                 "a loaded base model does not cover the work grid");
    fuzz_require(finite_grid(g_work.base_heights, g_work.cell_count), "a base model holds a non-finite height");
  } else {
    fuzz_require(base_bytes() == base, "a failed base-model load changed the base model loaded before");
  }
  float* grid = reinterpret_cast<float*>(1);
  ok = work_load_base_model(nullptr, path.c_str(), 1, &grid);
  fuzz_require(ok == 0 || ok == 1, "the merge-model load returns no result");
  fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "the merge-model load changed the work");
  if (!ok) {
    fuzz_require(grid == nullptr, "a failed merge-model load delivered a grid");
    return;
  }
  fuzz_require(grid != nullptr, "a merge-model load delivered no grid");
  fuzz_require(finite_grid(grid, g_work.cell_count), "a merge model holds a non-finite height");
  check_merge(grid, size & 2 ? MERGE_HIGHER : MERGE_LOWER);
  work_free_scratch(grid);
}

// A loader plug-in that answers with the input: the corners and pitch from its first 56 bytes,
// then a grid size and the heights. It claims paths ending in ".PLG".
struct PluginAnswer {
  const uint8_t* data;
  size_t size;
};
PluginAnswer g_answer;

double answer_double(size_t at) {
  double v = 0.0;
  if (at + 8 <= g_answer.size) memcpy(&v, g_answer.data + at, 8);
  return v;
}

int plugin_matches(int slot, const char* path) {
  size_t n = strlen(path);
  return slot == 1 && n >= 4 && strcmp(path + n - 4, ".PLG") == 0;
}

void plugin_size(int, const char*, double* max_corner, double* min_corner, double* pitch) {
  for (int i = 0; i < 3; i++) {
    max_corner[i] = answer_double(8 * (size_t)i);
    min_corner[i] = answer_double(24 + 8 * (size_t)i);
  }
  *pitch = answer_double(48);
}

void plugin_load(int, const char*, double* pitch, int32_t* nx, int32_t* ny, float* heights, uint8_t* attrs) {
  // A plug-in fills the grid it was given, and may answer another size and pitch.
  size_t cells = size_t(*nx) * size_t(*ny);
  for (size_t i = 0; i < cells; i++) {
    size_t at = 64 + 4 * i;
    heights[i] = 0.0f;
    if (at + 4 <= g_answer.size) memcpy(&heights[i], g_answer.data + at, 4);
    if (!std::isfinite(heights[i])) heights[i] = 0.0f;
    attrs[i] = 0;
  }
  if (g_answer.size > 60 && g_answer.data[56] == 'S') {
    int32_t grow[2];
    memcpy(grow, g_answer.data + 57, 4);
    *nx = grow[0] & 0xFFFF, *ny = (grow[0] >> 16) & 0xFFFF;
    *pitch = answer_double(48) * 0.5;
  }
}

void plugin_base(const uint8_t* data, size_t size) {
  if (!g_work.allocated || g_work.cell_count > CELL_LIMIT) return;
  g_answer = {data, size};
  double mx[3], mn[3], pitch;
  plugin_size(1, "", mx, mn, &pitch);
  if (pitch == 0.0) pitch = g_work.pitch;
  // A grid of any size is the plug-in's to fill; one larger than a 64 KiB answer is not asked.
  if (!(pitch > 0.0) || !(std::fabs(mx[0] - mn[0]) / pitch < 256.0) || !(std::fabs(mx[1] - mn[1]) / pitch < 256.0))
    return;
  g_work_loader_plugins = {plugin_matches, plugin_size, plugin_load};
  FuzzModelSnapshot before = fuzz_snapshot_model();
  std::vector<uint8_t> base = base_bytes();
  int ok = work_load_base_model(nullptr, "plugin.PLG", 0, nullptr);
  g_work_loader_plugins = {nullptr, nullptr, nullptr};
  fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "a plug-in base-model load changed the work");
  fuzz_require(ok ? g_work.base_heights && finite_grid(g_work.base_heights, g_work.cell_count) : base_bytes() == base,
               "a plug-in base model holds a non-finite height, or its failed load changed the one before");
}

// Every reader on one file.
void run_readers(const uint8_t* data, size_t size) {
  Claim claim = claim_of(data, size);
  bool large = claim.exact && claim.cells > CELL_LIMIT;  // a truthful grid too large to fill here
  std::string path = fuzz_write("work.DMF", data, size);
  if (large) return;
  if (load(path, 0, claim) == DMF_LOAD_DONE) {
    check_rows(path);
    check_round_trip(size % 4 == 1);
    check_saves(size);
  }
  base_and_merge(path, size);
  plugin_base(data, size);
  if (size % 5 == 0) {
    // The same bytes as a base model named .STL: the STL reader lays them onto the work grid.
    std::string stl = fuzz_write("second.STL", data, size);
    FuzzModelSnapshot before = fuzz_snapshot_model();
    if (g_work.allocated && g_work.cell_count <= CELL_LIMIT) {
      int ok = work_load_base_model(nullptr, stl.c_str(), 0, nullptr);
      fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "an STL base-model load changed the work");
      fuzz_require(!ok || finite_grid(g_work.base_heights, g_work.cell_count),
                   "an STL base model holds a non-finite height");
    }
  }
  static const struct {
    int axis;
    double angle, pivot[3];
  } swings[] = {{SWING_X, 30.0, {0, 0, 0}}, {SWING_Y, -45.0, {5, 5, 0}}, {SWING_X, 90.0, {1, 2, 3}}};
  const auto& s = swings[size % 3];
  g_axis_swing.axis = s.axis;
  for (int i = 0; i < 3; i++) g_axis_swing.pivot[i] = s.pivot[i];
  g_axis_swing.angle = s.angle;
  work_set_axis_swing_angle(s.angle);
  load(path, 1, claim);
}

// The length a plain input's header asks for, when its layer code and uniform flag are valid
// and its grid is small; 0 otherwise.
size_t wanted_length(const uint8_t* data, size_t size) {
  if (size < DMF_HEADER_SIZE || data[0] == DMFZ_FIRST_BYTE) return 0;
  int32_t nx = (int32_t)get_u32(data + 112), ny = (int32_t)get_u32(data + 116);
  int32_t code = (int32_t)get_u32(data + 148), uniform = (int32_t)get_u32(data + 152);
  if (nx < 1 || ny < 1 || uint64_t(nx) * uint64_t(ny) > CELL_LIMIT || (uniform != 0 && uniform != 1)) return 0;
  if (code != DMF_LAYERS_HEIGHTS && code != DMF_LAYERS_ATTR && code != DMF_LAYERS_ALL) return 0;
  size_t cell_bytes = code == DMF_LAYERS_HEIGHTS ? 4 : code == DMF_LAYERS_ATTR ? 5 : 9;
  return DMF_HEADER_SIZE + cell_bytes * (uniform ? 1 : size_t(nx) * size_t(ny)) + DMF_TRAILER_SIZE;
}
}  // namespace

// A mutated header mostly asks for another length than the file has and is refused there:
// each input is read as it is and, when its header asks for another length of a small grid,
// once more cut or padded (repeating its body) to that length, so that mutated headers and
// bodies reach the body readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int ready = 0;
  if (!ready) {
    work_init_model();  // the model's settings at their defaults, as before a settings file
    g_log_file = fopen("/dev/null", "w");  // the hidden codec is logged on every save
    if (__sanitizer_install_malloc_and_free_hooks) __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    ready = 1;
  }
  run_readers(data, size);
  size_t wanted = wanted_length(data, size);
  if (wanted && wanted != size) {
    std::vector<uint8_t> fixed(data, data + (wanted < size ? wanted : size));
    size_t body = size - DMF_HEADER_SIZE;
    for (size_t i = 0; fixed.size() < wanted; i++)
      fixed.push_back(body ? data[DMF_HEADER_SIZE + i % body] : 0);
    run_readers(fixed.data(), fixed.size());
  }
  return 0;
}
