// stl_export.cpp - STL and VRML export of the work model.
//
// Cost: one pass over the cells for the top rectangles (each cell is covered once), one pass
// over each edge for the walls; memory: one cover byte per cell.
#include "work/stl_export.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "shell/files.h"
#include "shell/os.h"
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"

namespace {

// The export in progress: the stream, its kind and what it has written.
struct Export {
  FILE* f;
  int kind;
  uint32_t facets;
  int ok;  // 0 after the first failed write; later writes are skipped
};

int stl_kind(int kind) {
  return kind == MODEL_STL_ASCII || kind == MODEL_STL_BINARY || kind == MODEL_STL_BINARY_SWAPPED;
}

void put(Export* e, const void* p, size_t n) {
  if (e->ok && fwrite(p, 1, n, e->f) != n) e->ok = 0;
}

void text(Export* e, const char* format, ...) __attribute__((format(printf, 2, 3)));
void text(Export* e, const char* format, ...) {
  if (!e->ok) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(e->f, format, args) < 0) e->ok = 0;
  va_end(args);
}

inline float h(int32_t ix, int32_t iy) { return g_work.heights[(size_t)iy * g_work.nx + ix]; }
inline float node_x(int32_t ix) { return (float)(g_work.origin_x + g_work.pitch * ix); }
inline float node_y(int32_t iy) { return (float)(g_work.origin_y + g_work.pitch * iy); }

void quad(Export* e, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
          float y2, float z2, float x3, float y3, float z3) {
  const float q[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
  if (e->ok && !work_write_stl_quad(e->kind, e->f, q, &e->facets)) e->ok = 0;
}

// ---- top surface ----

// Widens the rectangle that starts at cell (o, i) as far as its kind allows; *x and *n are the
// node column and row of its far corner.
void widen(const uint8_t* cover, int32_t o, int32_t i, int32_t* x_out, int32_t* n_out) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  float z00 = h(o, i), z10 = h(o + 1, i), z01 = h(o, i + 1), z11 = h(o + 1, i + 1);
  int32_t x = o + 1, n = i + 1;
  if (z00 == z10 && z00 == z01 && z00 == z11) {
    float v = z00;
    while (x < nx - 1 && !cover[(size_t)i * nx + x] && h(x + 1, i) == v && h(x + 1, i + 1) == v)
      x++;
    for (;;) {
      if (n >= ny - 1) break;
      int32_t c = o;
      while (c <= x && h(c, n + 1) == v) c++;
      if (c <= x) break;
      n++;
    }
  } else if (z00 == z10 && z01 == z11) {
    while (x < nx - 1 && !cover[(size_t)i * nx + x] && h(x + 1, i) == z00 &&
           h(x + 1, i + 1) == z01)
      x++;
  } else if (z00 == z01 && z10 == z11) {
    while (n < ny - 1 && h(o, n + 1) == z00 && h(o + 1, n + 1) == z10) n++;
  }
  *x_out = x;
  *n_out = n;
}

void vrml_top(Export* e, int32_t o, int32_t i, int32_t x, int32_t n) {
  int32_t nx = g_work.nx;
  float a = h(o, i), b = h(x, i), c = h(o, n), d = h(x, n);
  long p00 = (long)i * nx + o, p10 = (long)i * nx + x, p01 = (long)n * nx + o,
       p11 = (long)n * nx + x;
  if ((a == b && c == d) || (a == c && b == d)) {
    text(e, "  %ld %ld %ld %ld -1,\n", p00, p10, p11, p01);
  } else {
    text(e, "  %ld %ld %ld -1,\n", p00, p10, p01);
    text(e, "  %ld %ld %ld -1,\n", p11, p01, p10);
  }
}

void top_surface(Export* e, uint8_t* cover) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  for (int32_t i = 0; i < ny - 1 && e->ok; i++) {
    for (int32_t o = 0; o < nx - 1; o++) {
      if (cover[(size_t)i * nx + o]) continue;
      int32_t x, n;
      widen(cover, o, i, &x, &n);
      for (int32_t r = i; r < n; r++) memset(cover + (size_t)r * nx + o, 1, (size_t)(x - o));
      if (e->kind == MODEL_VRML_FACES) {
        vrml_top(e, o, i, x, n);
      } else {
        float xo = node_x(o), xx = node_x(x), yi = node_y(i), yn = node_y(n);
        quad(e, xo, yi, h(o, i), xx, yi, h(x, i), xo, yn, h(o, n), xx, yn, h(x, n));
      }
    }
  }
}

// ---- walls and bottom (STL) ----

// One wall: edge nodes 0..k with heights z(l); emit(s, e) writes the strip from node s to e.
// A strip ends where the height changes, at the last node, or before a change.
template <typename Height, typename Emit>
void wall(int32_t k, Height z, Emit emit) {
  int32_t s = 0;
  for (int32_t l = 0; l < k; l++) {
    int32_t e = l + 1;
    if (z(s) != z(e) || e == k || z(e) != z(e + 1)) {
      emit(s, e);
      s = e;
    }
  }
}

void stl_walls(Export* e) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  float b = (float)w->bottom_z;
  float y0 = (float)w->origin_y, y1 = (float)w->max_y, x0 = (float)w->origin_x,
        x1 = (float)w->max_x;
  auto front = [&](int32_t ix) { return h(ix, 0); };
  wall(nx - 1, front, [&](int32_t s, int32_t t) {
    quad(e, node_x(s), y0, h(s, 0), node_x(s), y0, b, node_x(t), y0, h(t, 0), node_x(t), y0, b);
  });
  auto right = [&](int32_t iy) { return h(nx - 1, iy); };
  wall(ny - 1, right, [&](int32_t s, int32_t t) {
    quad(e, x1, node_y(s), h(nx - 1, s), x1, node_y(s), b, x1, node_y(t), h(nx - 1, t), x1,
         node_y(t), b);
  });
  auto back = [&](int32_t ix) { return h(ix, ny - 1); };
  wall(nx - 1, back, [&](int32_t s, int32_t t) {
    quad(e, node_x(t), y1, h(t, ny - 1), node_x(t), y1, b, node_x(s), y1, h(s, ny - 1),
         node_x(s), y1, b);
  });
  auto left = [&](int32_t iy) { return h(0, iy); };
  wall(ny - 1, left, [&](int32_t s, int32_t t) {
    quad(e, x0, node_y(t), h(0, t), x0, node_y(t), b, x0, node_y(s), h(0, s), x0, node_y(s), b);
  });
  quad(e, x0, y0, b, x0, y1, b, x1, y0, b, x1, y1, b);
}

// ---- VRML face set ----

void vrml_color(Export* e, uint32_t color) {
  text(e, "   diffuseColor %f %f %f\n", (color & 0xFF) * (1.0 / 255),
       ((color >> 8) & 0xFF) * (1.0 / 255), ((color >> 16) & 0xFF) * (1.0 / 255));
}

void vrml_start(Export* e, uint32_t color) {
  const WorkModel* w = &g_work;
  text(e, "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n");
  vrml_color(e, color);
  text(e, "  }\n }\n  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n");
  for (int32_t iy = 0; iy < w->ny && e->ok; iy++)
    for (int32_t ix = 0; ix < w->nx; ix++)
      text(e, "        %f %f %f,\n", node_x(ix), node_y(iy), h(ix, iy));
  double xe = w->origin_x + w->last_ix * w->pitch, ye = w->origin_y + w->last_iy * w->pitch;
  float b = (float)w->bottom_z;
  float ox = (float)w->origin_x, oy = (float)w->origin_y, fx = (float)xe, fy = (float)ye;
  text(e, "        %f %f %f,\n", ox, oy, b);
  text(e, "        %f %f %f,\n", fx, oy, b);
  text(e, "        %f %f %f,\n", ox, fy, b);
  text(e, "        %f %f %f\n", fx, fy, b);
  text(e, "      ]\n    }\n    coordIndex [\n");
}

void vrml_walls(Export* e) {
  const WorkModel* w = &g_work;
  long nx = w->nx, ny = w->ny, c = (long)w->cell_count;
  for (long ix = nx - 1; ix >= 0; ix--) text(e, "%ld,\n", ix);
  text(e, "%ld %ld -1,\n", c + 0, c + 1);
  for (long iy = ny - 1; iy >= 0; iy--) text(e, "%ld,\n", iy * nx + nx - 1);
  text(e, "%ld %ld -1,\n", c + 1, c + 3);
  for (long ix = 0; ix < nx; ix++) text(e, "%ld,\n", (ny - 1) * nx + ix);
  text(e, "%ld %ld -1,\n", c + 3, c + 2);
  for (long iy = 0; iy < ny; iy++) text(e, "%ld,\n", iy * nx);
  text(e, "%ld %ld -1,\n", c + 2, c + 0);
  text(e, "%ld %ld %ld %ld -1\n", c + 0, c + 2, c + 3, c + 1);
  text(e, "    ]\n  }\n}\n");
}

// ---- files ----

int model_ready(void) {
  const WorkModel* w = &g_work;
  return w->state != WORK_NONE && w->heights && w->nx >= 2 && w->ny >= 2 &&
         w->cap_cells >= (uint64_t)w->nx * (uint64_t)w->ny;
}

int begin(Export* e, int kind, const char* path, const char* mode, char* tmp, size_t size) {
  e->kind = kind;
  e->facets = 0;
  e->ok = 1;
  e->f = nullptr;
  if ((size_t)snprintf(tmp, size, "%s.tmp", path) >= size) return 0;
  e->f = app_open_file(tmp, mode);
  return e->f != nullptr;
}

int finish(Export* e, const char* tmp, const char* path) {
  int ok = e->ok && fflush(e->f) == 0;
  if (fclose(e->f) != 0) ok = 0;
  if (ok && !app_os_replace_file(tmp, path)) ok = 0;
  if (!ok) app_os_remove_file(tmp);
  return ok ? DMF_WRITE_DONE : DMF_WRITE_FAILED;
}

void binary_count(Export* e) {
  uint32_t n = e->facets;
  if (e->kind == MODEL_STL_BINARY_SWAPPED) work_swap_bytes32(&n, 1);
  uint8_t b[4] = {(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
  if (e->ok && fseek(e->f, STL_HEADER_SIZE, SEEK_SET) != 0) e->ok = 0;
  put(e, b, 4);
}

}  // namespace

void work_stl_binary_header(const char* path, char header[STL_HEADER_SIZE]) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  memset(header, ' ', STL_HEADER_SIZE);
  size_t at = 0;
  int solid = 1;
  for (int i = 0; i < 5 && solid; i++)
    if (tolower((unsigned char)name[i]) != "solid"[i]) solid = 0;
  if (solid) {
    memcpy(header, "STL ", 4);
    at = 4;
  }
  size_t n = strlen(name);
  if (n > STL_HEADER_SIZE - at) n = STL_HEADER_SIZE - at;
  memcpy(header + at, name, n);
}

int work_write_stl_quad(int kind, FILE* stream, const float q[12], uint32_t* counter) {
  static const int order[2][3] = {{0, 1, 2}, {3, 2, 1}};
  float swapped[12];
  if (kind == MODEL_STL_BINARY_SWAPPED) {
    memcpy(swapped, q, sizeof swapped);
    work_swap_bytes32(swapped, 12);
  }
  for (const int* t : order) {
    const float* a = q + 3 * t[0];
    const float* b = q + 3 * t[1];
    const float* c = q + 3 * t[2];
    double u[3] = {(double)b[0] - a[0], (double)b[1] - a[1], (double)b[2] - a[2]};
    double v[3] = {(double)c[0] - a[0], (double)c[1] - a[1], (double)c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0) continue;
    float fn[3] = {(float)(n[0] / len), (float)(n[1] / len), (float)(n[2] / len)};
    if (kind == MODEL_STL_ASCII) {
      if (fprintf(stream,
                  "  facet normal %f %f %f\n    outer loop\n      vertex %f %f %f\n"
                  "      vertex %f %f %f\n      vertex %f %f %f\n    endloop\n  endfacet\n",
                  fn[0], fn[1], fn[2], a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1],
                  c[2]) < 0)
        return 0;
    } else {
      uint8_t rec[STL_FACET_SIZE];
      const float* src = kind == MODEL_STL_BINARY_SWAPPED ? swapped : q;
      if (kind == MODEL_STL_BINARY_SWAPPED) work_swap_bytes32(fn, 3);
      memcpy(rec, fn, 12);
      for (int k = 0; k < 3; k++) memcpy(rec + 12 + 12 * k, src + 3 * t[k], 12);
      rec[48] = rec[49] = 0;
      if (fwrite(rec, 1, sizeof rec, stream) != sizeof rec) return 0;
    }
    (*counter)++;
  }
  return 1;
}

int work_export_model(int kind, const char* path, uint32_t work_color) {
  const WorkModel* w = &g_work;
  if ((!stl_kind(kind) && kind != MODEL_VRML_FACES) || !model_ready()) return DMF_WRITE_FAILED;
  uint8_t* cover = (uint8_t*)calloc(w->cell_count, 1);
  if (!cover) return DMF_WRITE_NO_RESOURCES;
  Export e;
  char tmp[1024];
  if (!begin(&e, kind, path, "wb", tmp, sizeof tmp)) {
    free(cover);
    return DMF_WRITE_FAILED;
  }
  if (kind == MODEL_STL_ASCII) {
    text(&e, "solid\n");
  } else if (kind == MODEL_VRML_FACES) {
    vrml_start(&e, work_color);
  } else {
    char header[STL_HEADER_SIZE];
    work_stl_binary_header(path, header);
    put(&e, header, sizeof header);
    const uint8_t zero[4] = {0, 0, 0, 0};
    put(&e, zero, 4);
  }
  top_surface(&e, cover);
  free(cover);
  if (kind == MODEL_VRML_FACES)
    vrml_walls(&e);
  else
    stl_walls(&e);
  if (kind == MODEL_STL_ASCII)
    text(&e, "endsolid\n");
  else if (kind != MODEL_VRML_FACES)
    binary_count(&e);
  return finish(&e, tmp, path);
}

int work_export_vrml_grid(const char* path, uint32_t work_color) {
  const WorkModel* w = &g_work;
  if (!model_ready()) return DMF_WRITE_FAILED;
  Export e;
  char tmp[1024];
  if (!begin(&e, MODEL_VRML_GRID, path, "w", tmp, sizeof tmp)) return DMF_WRITE_FAILED;
  text(&e, "#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n");
  vrml_color(&e, work_color);
  text(&e, "  }\n }\n geometry ElevationGrid {\n");
  text(&e, "  xDimension %d\n  zDimension %d\n", (int)w->nx, (int)w->ny);
  text(&e, "  xSpacing %f\n  zSpacing %f\n", w->pitch, w->pitch);
  text(&e, "  height[\n");
  for (int32_t iy = w->ny - 1; iy >= 0 && e.ok; iy--)
    for (int32_t ix = 0; ix < w->nx; ix++)
      text(&e, iy == 0 && ix == w->nx - 1 ? "  %f\n" : "  %f,\n", h(ix, iy));
  text(&e, "  ]\n }\n}\n");
  return finish(&e, tmp, path);
}
