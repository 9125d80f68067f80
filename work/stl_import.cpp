// stl_import.cpp - reading STL files and sampling their facets into height grids.
//
// Sampling visits, per facet, the nodes of its bounding box row by row and leaves a row as soon
// as the inside test has been inside and comes out again (a triangle meets a row in one run of
// nodes); each node keeps the highest plane height. Cost: the nodes of each facet's box.
#include "work/stl_import.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/files.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/work_model.h"

StlImportSettings g_stl_import = {0, 0, 0};

namespace {

enum {
  STL_SNIFF_SIZE = 256,
  STL_FACET_SEARCH = 250,   // "facet" must start before this offset
  STL_LINE_SIZE = 256,      // 255 characters and the terminator
  STL_BATCH_FACETS = 4096,  // binary facets read at once
  STL_PROGRESS_BYTES = 1 << 16,
  STL_PUMP_NODES = 7999999  // facets with more nodes pump after each row
};
// A node within this fraction of the pitch of a facet's outline counts as covered, with the
// height of the facet's nearest point: nodes on the edge between two facets are never lost to
// rounding, and no node takes a height from beyond the facet.
const double STL_COVER_TOLERANCE = 1e-4;
const double STL_EXTENT_START = 9999999.0;

uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

float word_float(const uint8_t* p, int swapped) {
  uint32_t v = le32(p);
  if (swapped) v = swap32(v);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

// Counts read bytes into the progress display, refreshing it every STL_PROGRESS_BYTES.
struct Progress {
  int on;
  uint32_t pending;
};

void progress_add(Progress* p, uint32_t n) {
  if (!p->on) return;
  p->pending += n;
  if (p->pending < STL_PROGRESS_BYTES) return;
  app_add_progress(p->pending);
  app_update_progress();
  p->pending = 0;
}

void progress_flush(Progress* p) {
  if (!p->on || !p->pending) return;
  app_add_progress(p->pending);
  app_update_progress();
  p->pending = 0;
}

// ---- ASCII ----

// The keyword of a line: from its first character among "efsovEFSOV".
enum AsciiKeyword { KW_NONE, KW_FACET, KW_OUTER, KW_VERTEX, KW_ENDLOOP, KW_ENDFACET, KW_ENDSOLID };

int starts_with(const char* s, const char* word) {
  for (; *word; s++, word++)
    if (tolower((unsigned char)*s) != *word) return 0;
  return 1;
}

AsciiKeyword ascii_keyword(const char* line, const char** at) {
  const char* p = strpbrk(line, "efsovEFSOV");
  *at = p;
  if (!p) return KW_NONE;
  if (starts_with(p, "facet")) return KW_FACET;
  if (starts_with(p, "outer")) return KW_OUTER;
  if (starts_with(p, "vertex")) return KW_VERTEX;
  if (starts_with(p, "endloop") || starts_with(p, "end loop")) return KW_ENDLOOP;
  if (starts_with(p, "endfacet") || starts_with(p, "end facet")) return KW_ENDFACET;
  if (starts_with(p, "endsolid") || starts_with(p, "end solid")) return KW_ENDSOLID;
  return KW_NONE;
}

// Three numbers from 6 characters past the keyword: each at the next of "1234567890-.\n"
// (so a "+" is skipped), the next searched from the blank or tab after it; missing ones are 0.
void ascii_numbers(const char* keyword, double out[3]) {
  const char* p = keyword;
  for (int i = 0; i < 6 && *p; i++) p++;
  for (int k = 0; k < 3; k++) {
    out[k] = 0.0;
    if (!p) continue;
    p = strpbrk(p, "1234567890-.\n");
    if (!p || *p == '\n') {
      p = nullptr;
      continue;
    }
    out[k] = strtod(p, nullptr);
    p = strpbrk(p, " \t");
  }
}

int64_t read_ascii(FILE* f, Progress* prog, StlVertexFn vertex, StlFacetFn facet, void* arg) {
  char line[STL_LINE_SIZE];
  StlFacet cur;
  memset(&cur, 0, sizeof cur);
  int count = 0;
  int64_t facets = 0;
  while (fgets(line, sizeof line, f)) {
    progress_add(prog, (uint32_t)strlen(line));
    const char* at;
    AsciiKeyword k = ascii_keyword(line, &at);
    if (k == KW_NONE) continue;
    if (k == KW_ENDSOLID) break;
    if (k == KW_FACET) {
      ascii_numbers(at, cur.normal);
    } else if (k == KW_OUTER) {
      count = 0;
    } else if (k == KW_VERTEX) {
      double p[3];
      ascii_numbers(at, p);
      if (vertex) vertex(arg, p);
      if (count < 3) memcpy(cur.v[count++], p, sizeof p);
    } else if (k == KW_ENDLOOP) {
      if (facet) facet(arg, &cur);
      facets++;
    }
    app_pump_messages();
  }
  return facets;
}

// ---- binary ----

void decode_facet(const uint8_t* r, int swapped, StlFacet* out) {
  for (int i = 0; i < 3; i++) out->normal[i] = word_float(r + 4 * i, swapped);
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 3; i++) out->v[k][i] = word_float(r + 12 + 12 * k + 4 * i, swapped);
}

int64_t read_binary(FILE* f, int swapped, Progress* prog, StlVertexFn vertex, StlFacetFn facet,
                    void* arg) {
  uint8_t head[84];
  if (fread(head, 1, sizeof head, f) != sizeof head) return 0;
  progress_add(prog, 84);
  uint32_t n = le32(head + 80);
  if (swapped) n = swap32(n);
  uint8_t* batch = (uint8_t*)malloc(50 * STL_BATCH_FACETS);
  if (!batch) return 0;
  StlFacet cur;
  cur.from_floats = 1;
  int64_t facets = 0;
  for (uint32_t left = n; left > 0;) {
    size_t want = left < (uint32_t)STL_BATCH_FACETS ? left : (uint32_t)STL_BATCH_FACETS;
    size_t got = fread(batch, 50, want, f);  // a short file ends the loop at its end
    for (size_t i = 0; i < got; i++) {
      decode_facet(batch + 50 * i, swapped, &cur);
      if (vertex)
        for (int k = 0; k < 3; k++) vertex(arg, cur.v[k]);
      if (facet) facet(arg, &cur);
      progress_add(prog, 50);
      app_pump_messages();
    }
    facets += (int64_t)got;
    if (got < want) break;
    left -= (uint32_t)got;
  }
  free(batch);
  return facets;
}

// ---- extents ----

struct Extents {
  double min[3], max[3];
  int swing;
  int64_t vertices;
};

void widen_extents(void* arg, const double point[3]) {
  Extents* e = (Extents*)arg;
  double p[3] = {point[0], point[1], point[2]};
  if (e->swing) work_tilt_point(p);
  for (int i = 0; i < 3; i++) {
    if (p[i] < e->min[i]) e->min[i] = p[i];
    if (p[i] > e->max[i]) e->max[i] = p[i];
  }
  e->vertices++;
}

// ---- sampling ----

struct Raster {
  float* grid;
  int swing;
};

void cross_normal(const double p1[3], const double p2[3], const double p3[3], double n[3]) {
  double u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  double v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
  double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0)
    for (int i = 0; i < 3; i++) n[i] /= len;
}

// trunc((value - origin) / pitch + 0.1) kept within [-1, limit + 1] before it becomes an int.
int32_t node_index(double value, double origin, double pitch, int32_t limit) {
  double k = std::trunc((value - origin) / pitch + 0.1);
  if (!(k > -1.0)) return -1;
  if (k > limit + 1.0) return limit + 1;
  return (int32_t)k;
}

void sample_facet(void* arg, const StlFacet* in) {
  const Raster* r = (const Raster*)arg;
  const WorkModel* w = &g_work;
  double t[3][3], n[3];
  memcpy(t, in->v, sizeof t);
  if (work_is_degenerate_triangle(t)) return;
  if (r->swing)
    for (int k = 0; k < 3; k++) work_tilt_point(t[k]);
  if ((t[0][0] == t[1][0] && t[0][0] == t[2][0]) || (t[0][1] == t[1][1] && t[0][1] == t[2][1]))
    return;
  // The facet's own plane, from its vertices: a stored normal, rounded or wrong, would put
  // material where the facet is not.
  cross_normal(t[0], t[1], t[2], n);
  if (std::fabs(n[2]) < 1e-8) return;  // vertical
  double mn[3], mx[3];
  for (int i = 0; i < 3; i++) {
    mn[i] = std::fmin(t[0][i], std::fmin(t[1][i], t[2][i]));
    mx[i] = std::fmax(t[0][i], std::fmax(t[1][i], t[2][i]));
  }
  int32_t c0 = node_index(mn[0], w->origin_x, w->pitch, w->last_ix);
  int32_t c1 = node_index(mx[0], w->origin_x, w->pitch, w->last_ix);
  int32_t r0 = node_index(mn[1], w->origin_y, w->pitch, w->last_iy);
  int32_t r1 = node_index(mx[1], w->origin_y, w->pitch, w->last_iy);
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > w->last_ix) c1 = w->last_ix;
  if (r1 > w->last_iy) r1 = w->last_iy;
  if (c0 > c1 || r0 > r1) return;
  int pump_rows = (double)(c1 - c0 + 1) * (double)(r1 - r0 + 1) > STL_PUMP_NODES;
  double tolerance = STL_COVER_TOLERANCE * w->pitch;
  for (int32_t iy = r0; iy <= r1; iy++) {
    double y = w->origin_y + iy * w->pitch;
    float* row = r->grid + (size_t)iy * (size_t)w->nx;
    int covered = 0;
    for (int32_t ix = c0; ix <= c1; ix++) {
      double x = w->origin_x + ix * w->pitch, z;
      if (work_facet_height(t, x, y, tolerance, &z) == 0) {
        if (covered) break;
        continue;
      }
      covered = 1;
      float fz = (float)z;
      if (fz > row[ix]) row[ix] = fz;
    }
    if (pump_rows) app_pump_messages();
  }
}

// Twice the signed XY area of (a, b, p), positive with p left of a -> b. It is computed from
// the lower of the two end points whichever way round the edge is taken, so the two facets on
// either side of a shared edge get exactly opposite values and never both leave a node out.
double edge_side(const double* a, const double* b, double x, double y) {
  int swap = a[0] > b[0] || (a[0] == b[0] && a[1] > b[1]);
  const double* u = swap ? b : a;
  const double* v = swap ? a : b;
  double s = (v[0] - u[0]) * (y - u[1]) - (v[1] - u[1]) * (x - u[0]);
  return swap ? -s : s;
}

// The point of segment a-b nearest to (x, y) in XY: its squared distance, its height, and
// whether it is an end point.
double nearest_on_segment(const double* a, const double* b, double x, double y, double* z,
                          int* at_end) {
  double ex = b[0] - a[0], ey = b[1] - a[1];
  double len2 = ex * ex + ey * ey;
  double s = len2 > 0.0 ? ((x - a[0]) * ex + (y - a[1]) * ey) / len2 : 0.0;
  *at_end = s <= 0.0 || s >= 1.0;
  s = s < 0.0 ? 0.0 : s > 1.0 ? 1.0 : s;
  double dx = a[0] + s * ex - x, dy = a[1] + s * ey - y;
  *z = a[2] + s * (b[2] - a[2]);
  return dx * dx + dy * dy;
}

void open_progress(void* window, const char* path, const char* japanese, const char* english) {
  if (g_stl_import.progress_bar)
    app_open_progress(window, PROGRESS_FILE_SIZE, 0, path, japanese, english);
}

void close_progress(void) {
  if (g_stl_import.progress_bar) app_close_progress();
}

}  // namespace

// ---- kind ----

StlKind work_detect_stl_kind(const char* path) {
  FILE* f = app_open_file(path, "rb");
  if (!f) return STL_NONE;
  uint8_t b[STL_SNIFF_SIZE + 1];
  memset(b, 0, sizeof b);
  size_t got = fread(b, 1, STL_SNIFF_SIZE, f);
  int64_t size = app_stream_size(f);
  fclose(f);
  (void)got;
  if (size <= 0) return STL_NONE;
  // The size says how many whole facets the file can hold; a count that fits it, either way
  // round, is binary. A count of 0 is no mesh at all.
  uint64_t expected = ((uint64_t)(size < 84 ? 84 : size) - 84) / 50;
  uint32_t n = le32(b + 80);
  if (n >= 1 && n == expected) return STL_BINARY;
  if (swap32(n) >= 1 && swap32(n) == expected) return STL_BINARY_SWAPPED;
  for (int i = 0; i < STL_FACET_SEARCH; i++)
    if (starts_with((const char*)b + i, "facet")) return STL_ASCII;
  // A binary file with bytes after its last facet.
  if (n != 0 && expected != 0 && n <= expected) return STL_BINARY;
  return STL_NONE;
}

// ---- reading ----

int64_t work_read_stl_facets(StlKind kind, const char* path, int progress, StlVertexFn vertex,
                             StlFacetFn facet, void* arg) {
  if (kind != STL_ASCII && kind != STL_BINARY && kind != STL_BINARY_SWAPPED) return -1;
  FILE* f = app_open_file(path, "rb");
  if (!f) return -1;
  char* buffer = (char*)malloc(1 << 20);
  if (buffer) setvbuf(f, buffer, _IOFBF, 1 << 20);
  Progress prog = {progress, 0};
  int64_t n = kind == STL_ASCII ? read_ascii(f, &prog, vertex, facet, arg)
                                : read_binary(f, kind == STL_BINARY_SWAPPED, &prog, vertex,
                                              facet, arg);
  progress_flush(&prog);
  fclose(f);
  free(buffer);
  return n;
}

DmfLoadResult work_scan_stl_extents(void* window, StlKind kind, const char* path, int swing) {
  WorkModel* w = &g_work;
  Extents e;
  for (int i = 0; i < 3; i++) {
    e.min[i] = STL_EXTENT_START;
    e.max[i] = -STL_EXTENT_START;
  }
  e.swing = swing;
  e.vertices = 0;
  open_progress(window, path, "最大最小チェック", "Checking Min-Max");
  int64_t n = work_read_stl_facets(kind, path, g_stl_import.progress_bar, widen_extents,
                                   nullptr, &e);
  close_progress();
  if (n < 0) return DMF_LOAD_CANNOT_OPEN;
  if (e.vertices == 0) return DMF_LOAD_BAD_DATA;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(e.min[i]) || !std::isfinite(e.max[i])) return DMF_LOAD_BAD_DATA;

  // The pitch is chosen on the new box; nothing of the model changes until the grid is known
  // to fit.
  WorkModel saved = *w;
  for (int i = 0; i < 3; i++) {
    w->block_min[i] = e.min[i];
    w->block_max[i] = e.max[i];
  }
  work_choose_pitch();
  double p = w->pitch;
  double gx = std::trunc((e.max[0] - e.min[0]) / p + 1.001);
  double gy = std::trunc((e.max[1] - e.min[1]) / p + 1.001);
  if (!(p > 0.0) || !(gx < 2147483647.0) || !(gy < 2147483647.0) ||
      !work_grid_fits(gx < 2 ? 2 : (int64_t)gx, gy < 2 ? 2 : (int64_t)gy)) {
    *w = saved;
    return DMF_LOAD_NO_MEMORY;
  }
  w->cell_area = p * p;
  w->origin_x = e.min[0];
  w->origin_y = e.min[1];
  w->nx = gx < 2 ? 2 : (int32_t)gx;
  w->ny = gy < 2 ? 2 : (int32_t)gy;
  w->bottom_z = e.min[2];
  w->top_z = e.max[2];
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  w->cell_count = (uint32_t)((uint64_t)w->nx * (uint64_t)w->ny);
  w->max_x = w->block_max[0] = w->origin_x + w->last_ix * p;
  w->max_y = w->block_max[1] = w->origin_y + w->last_iy * p;
  return DMF_LOAD_DONE;
}

void work_rasterize_stl(void* window, StlKind kind, const char* path, float* grid,
                        float initial, int swing) {
  for (uint32_t i = 0; i < g_work.cell_count; i++) grid[i] = initial;
  Raster r = {grid, swing};
  work_read_stl_facets(kind, path, g_stl_import.progress_bar, nullptr, sample_facet, &r);
}

void work_stl_to_work(void* window, StlKind kind, const char* path, int swing) {
  WorkModel* w = &g_work;
  open_progress(window, path, "Z値算出", "Calculating Z-Value");
  work_rasterize_stl(window, kind, path, w->heights, (float)w->bottom_z, swing);
  close_progress();
  w->file_bottom_z = w->bottom_z;
  w->state = WORK_MODIFIED;
}

void work_stl_to_base(void* window, float* grid, StlKind kind, const char* path, int merge,
                      int swing) {
  if (merge)
    open_progress(window, path, "マージZ値算出", "Calculating Merge Z-Value");
  else
    open_progress(window, path, "基準Z値算出", "Calculating Basic Z-Value");
  float initial = merge ? (float)g_work.bottom_z : (float)NO_HEIGHT;
  work_rasterize_stl(window, kind, path, grid, initial, swing);
  close_progress();
}

DmfLoadResult work_load_stl(void* window, const char* path, int swing) {
  WorkModel* w = &g_work;
  StlKind kind = work_detect_stl_kind(path);
  if (kind == STL_NONE) return DMF_LOAD_BAD_DATA;
  DmfLoadResult rc = work_scan_stl_extents(window, kind, path, swing);
  if (rc != DMF_LOAD_DONE) return rc;
  if (!work_alloc_grid(1)) return DMF_LOAD_NO_MEMORY;
  w->allocated = 1;
  w->heights = w->primary_heights;
  w->attrs = w->primary_attrs;
  work_stl_to_work(window, kind, path, swing);
  work_clear_attributes();
  work_clear_line_numbers();
  w->paint_state = PAINT_NONE;
  w->requested_pitch = w->pitch;
  return DMF_LOAD_DONE;
}

void work_fill_stl_pinholes(void) {
  WorkModel* w = &g_work;
  double b = w->bottom_z;
  int32_t nx = w->nx, ny = w->ny;
  auto fill = [b](float* left, float* mid, float* right) {
    if (*left > b + 0.1 && std::fabs(*mid - b) < 0.0001 && *right > b + 0.1)
      *mid = (*left + *right) / 2;
  };
  for (int32_t iy = 0; iy < ny; iy++) {
    float* row = w->heights + (size_t)iy * nx;
    for (int32_t ix = 0; ix + 2 < nx; ix++) fill(row + ix, row + ix + 1, row + ix + 2);
  }
  for (int32_t ix = 0; ix < nx; ix++) {
    float* col = w->heights + ix;
    for (int32_t iy = 0; iy + 2 < ny; iy++)
      fill(col + (size_t)iy * nx, col + (size_t)(iy + 1) * nx, col + (size_t)(iy + 2) * nx);
  }
}

// ---- geometry ----

int work_facet_height(const double t[3][3], double x, double y, double tolerance, double* z) {
  static const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  double area = (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
  if (area == 0.0) return 0;
  double sign = area > 0.0 ? 1.0 : -1.0;
  double side[3];
  int out = 0;
  for (int k = 0; k < 3; k++) {
    const double* a = t[edges[k][0]];
    const double* b = t[edges[k][1]];
    side[k] = sign * edge_side(a, b, x, y);
    if (side[k] < 0.0) {
      double len = std::hypot(b[0] - a[0], b[1] - a[1]);
      if (-side[k] > tolerance * len) return 0;  // beyond this edge's line
      out = 1;
    }
  }
  double lo = std::fmin(t[0][2], std::fmin(t[1][2], t[2][2]));
  double hi = std::fmax(t[0][2], std::fmax(t[1][2], t[2][2]));
  double h;
  int cls;
  if (!out) {
    // Inside or on the outline: the plane through the vertices, as barycentric weights (the
    // side of each edge weighs the vertex opposite it).
    double sum = side[0] + side[1] + side[2];
    if (!(sum > 0.0)) return 0;
    h = (side[1] * t[0][2] + side[2] * t[1][2] + side[0] * t[2][2]) / sum;
    cls = side[0] > 0.0 && side[1] > 0.0 && side[2] > 0.0 ? 3 : 2;
  } else {
    double best = -1.0;
    int best_end = 0;
    h = 0.0;
    for (int k = 0; k < 3; k++) {
      double zk;
      int end;
      double d2 = nearest_on_segment(t[edges[k][0]], t[edges[k][1]], x, y, &zk, &end);
      if (best < 0.0 || d2 < best) best = d2, h = zk, best_end = end;
    }
    if (best > tolerance * tolerance) return 0;
    cls = best_end ? 1 : 2;
  }
  if (z) *z = h < lo ? lo : h > hi ? hi : h;
  return cls;
}

int work_point_in_triangle(const double t[3][3], double x, double y, double tolerance) {
  return work_facet_height(t, x, y, tolerance, nullptr);
}

int work_is_degenerate_facet(const float v[3][3]) {
  auto same = [](const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  return same(v[0], v[1]) || same(v[1], v[2]) || same(v[0], v[2]);
}

int work_is_degenerate_triangle(const double v[3][3]) {
  auto same = [](const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  };
  return same(v[0], v[1]) || same(v[1], v[2]) || same(v[0], v[2]);
}

void work_swap_bytes32(void* words, size_t count) {
  uint8_t* p = (uint8_t*)words;
  for (size_t i = 0; i < count; i++, p += 4) {
    uint8_t a = p[0], b = p[1];
    p[0] = p[3];
    p[1] = p[2];
    p[2] = b;
    p[3] = a;
  }
}
