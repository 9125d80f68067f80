// fuzz_support.cpp - files and contract checks of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "shell/message_file.h"
#include "work/dmf.h"
#include "work/work_model.h"

// The path is built on the first call and kept for the life of the process, so the returned
// reference stays valid. With TMPDIR unset or empty and process id 4711 it is
// "/tmp/paldex-fuzz-4711/".
const std::string& fuzz_dir(void) {
  static std::string dir;
  if (dir.empty()) {
    const char* base = getenv("TMPDIR");
    dir = std::string(base && *base ? base : "/tmp") + "/paldex-fuzz-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    dir += "/";
  }
  return dir;
}

// Opening with "wb" empties a file of the same name, so nothing of a longer earlier input remains
// behind a shorter one. The file is closed before its path is returned, so a reader finds all the
// bytes on disk.
std::string fuzz_write(const char* name, const void* data, size_t size) {
  std::string path = fuzz_dir() + name;
  FILE* f = fopen(path.c_str(), "wb");
  fuzz_require(f != nullptr, "the input file cannot be written");
  // An empty input still leaves an empty file; its data pointer may be null and is not passed on.
  if (size) fuzz_require(fwrite(data, 1, size, f) == size, "the input file cannot be written");
  fclose(f);
  return path;
}

std::string fuzz_read(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  fuzz_require(f != nullptr, "a file the reader wrote cannot be read");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// "a\0b\0c" gives "a" and "b\0c", so a caller can split the rest again to take further parts.
// Neither output may be the string that owns data, because the first assignment would change the
// bytes the second one reads.
void fuzz_split(const uint8_t* data, size_t size, std::string* first, std::string* second) {
  const void* nul = size ? memchr(data, 0, size) : nullptr;
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  first->assign(reinterpret_cast<const char*>(data), n);
  if (nul) second->assign(reinterpret_cast<const char*>(data) + n + 1, size - n - 1);
  else second->clear();
}

// The prefix decides what counts: "model.DMFZ." finds scratch files but not the finished
// "model.DMFZ", which lacks the last dot.
int fuzz_files_starting(const std::string& prefix) {
  int found = 0;
  DIR* d = opendir(fuzz_dir().c_str());
  fuzz_require(d != nullptr, "the fuzz folder cannot be listed");
  while (dirent* e = readdir(d))
    if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) found++;
  closedir(d);
  return found;
}

void fuzz_load_tool_table(const std::string& table, const std::string& arbor) {
  // A static initializer runs once per process, so later inputs reuse the same table instead of
  // allocating one each time.
  static const int allocated = def_alloc_tool_table(14);
  (void)allocated;
  std::string path = fuzz_write("tools.ttl", table.data(), table.size());
  std::string arbor_path = fuzz_write("a.atl", arbor.data(), arbor.size());
  // Settings and machine are reset before each load, so that values set by an earlier input cannot
  // influence this one.
  g_tool_settings = DefToolSettings{};
  def_init_machine(&g_machine);
  g_english_ui = 1;
  g_work.pitch = 0.5;
  def_set_file_path(DEF_FILE_TTL, path.c_str());
  def_set_file_path(DEF_FILE_ATL, arbor_path.c_str());
  int rc = def_load_tool_file();
  fuzz_require(rc == DEF_DONE || rc == DEF_FAILED, "the tool table loader returns no result code");
}

// Unlike assert, this check also runs in builds that define NDEBUG.
void fuzz_require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "reader contract broken: %s\n", what);
  abort();
}

bool fuzz_finite(const double* v, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

bool fuzz_finite(const float* v, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Only the address of the height layer is kept, not a copy, so the digest is what reveals heights
// overwritten in place.
FuzzModelSnapshot fuzz_snapshot_model(void) {
  FuzzModelSnapshot s;
  memset(&s, 0, sizeof s);
  s.nx = g_work.nx;
  s.ny = g_work.ny;
  s.cell_count = g_work.cell_count;
  s.pitch = g_work.pitch;
  s.origin[0] = g_work.origin_x;
  s.origin[1] = g_work.origin_y;
  s.origin[2] = g_work.bottom_z;
  s.top[0] = g_work.max_x;
  s.top[1] = g_work.max_y;
  s.top[2] = g_work.top_z;
  s.heights = g_work.heights;
  s.allocated = g_work.allocated;
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the height words
  // Without a height layer the digest stays at its start value, so two snapshots of an absent
  // model agree.
  if (g_work.heights && g_work.allocated) {
    for (size_t i = 0; i < g_work.cell_count; i++) {
      uint32_t word;
      // Copying the bits avoids any float conversion: 0.0 and -0.0 give different words, and a NaN
      // gives the same word each time.
      memcpy(&word, g_work.heights + i, 4);
      h = (h ^ word) * 1099511628211ull;
    }
  }
  s.digest = h;
  return s;
}

// Comparing bits lets an unchanged NaN equal itself and tells 0.0 from -0.0; == would do neither.
static bool same_double(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

bool fuzz_same_model(const FuzzModelSnapshot& a, const FuzzModelSnapshot& b) {
  if (a.nx != b.nx || a.ny != b.ny || a.cell_count != b.cell_count || a.heights != b.heights ||
      a.digest != b.digest || !same_double(a.pitch, b.pitch))
    return false;
  for (int i = 0; i < 3; i++)
    if (!same_double(a.origin[i], b.origin[i]) || !same_double(a.top[i], b.top[i])) return false;
  return true;
}

// The order matters: grid size, layer pointer and capacity are checked first, because the last
// check reads cell_count heights.
void fuzz_require_consistent_model(void) {
  const WorkModel& w = g_work;
  fuzz_require(w.nx >= 2 && w.ny >= 2, "a loaded model has fewer than 2 x 2 nodes");
  // The product is taken in 64 bits: 65536 x 65536 nodes would wrap to 0 in 32 bits and match a
  // cell count of 0.
  fuzz_require(uint64_t{w.cell_count} == uint64_t(w.nx) * uint64_t(w.ny),
               "a loaded model's cell count is not nx * ny");
  fuzz_require(w.allocated && w.heights != nullptr, "a loaded model has no height layer");
  fuzz_require(uint64_t{w.cell_count} <= w.cap_cells, "a loaded model is larger than its layers");
  fuzz_require(std::isfinite(w.pitch) && w.pitch > 0, "a loaded model's pitch is not finite and positive");
  double corners[] = {w.origin_x, w.origin_y, w.bottom_z, w.max_x, w.max_y, w.top_z};
  fuzz_require(fuzz_finite(corners, 6), "a loaded model's corners are not finite");
  fuzz_require(fuzz_finite(w.heights, w.cell_count), "a loaded model holds a non-finite height");
}

// The caller must take the snapshot before starting the load.
void fuzz_require_model_load(int result, const FuzzModelSnapshot& before) {
  if (result == DMF_LOAD_DONE) {
    fuzz_require_consistent_model();
    return;
  }
  fuzz_require(result == DMF_LOAD_CANNOT_OPEN || result == DMF_LOAD_BAD_DATA ||
                   result == DMF_LOAD_NO_MEMORY || result == DMF_LOAD_BAD_SWING ||
                   result == DMF_LOAD_NO_CODEC,
               "a model load returns no result code");
  // Having no model after a failure is accepted if there was none before, or if memory ran out.
  if (!g_work.allocated) {
    fuzz_require(!before.allocated || result == DMF_LOAD_NO_MEMORY, "a refused load threw the model away");
    return;
  }
  fuzz_require(fuzz_same_model(before, fuzz_snapshot_model()), "a failed load changed the model");
}
