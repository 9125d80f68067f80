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
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"

namespace {

int write_stl_triangle(int kind, FILE* stream, const float* a, const float* b, const float* c,
                       uint32_t* counter);

// The export in progress: the output (a scratch file put in place whole at the end, out.f its
// stream), its kind and what it has written.
struct Export {
  AppOutputFile out;
  int kind;
  uint32_t facets;
  int ok;  // 0 after the first failed write; later writes are skipped
};

int stl_kind(int kind) {
  return kind == MODEL_STL_ASCII || kind == MODEL_STL_BINARY || kind == MODEL_STL_BINARY_SWAPPED;
}

void put(Export* e, const void* p, size_t n) {
  if (e->ok && fwrite(p, 1, n, e->out.f) != n) e->ok = 0;
}

void text(Export* e, const char* format, ...) __attribute__((format(printf, 2, 3)));
void text(Export* e, const char* format, ...) {
  if (!e->ok) return;
  va_list args;
  va_start(args, format);
  if (vfprintf(e->out.f, format, args) < 0) e->ok = 0;
  va_end(args);
}

// A node's height in the exported solid: never below the bottom. A cut through a thin block
// leaves heights below it, and a reader of the file takes the solid between the top surface
// and the bottom face: a top below that face would turn the solid inside out there.
inline float h(int32_t ix, int32_t iy) {
  float v = g_work.heights[(size_t)iy * g_work.nx + ix], b = (float)g_work.bottom_z;
  return v < b ? b : v;
}
inline float h_at(long index) { return h((int32_t)(index % g_work.nx), (int32_t)(index / g_work.nx)); }
inline float node_x(int32_t ix) { return (float)(g_work.origin_x + g_work.pitch * ix); }
inline float node_y(int32_t iy) { return (float)(g_work.origin_y + g_work.pitch * iy); }

void quad(Export* e, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
          float y2, float z2, float x3, float y3, float z3) {
  const float q[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
  if (e->ok && !work_write_stl_quad(e->kind, e->out.f, q, &e->facets)) e->ok = 0;
}

struct Point {
  float p[3];
};

void triangle(Export* e, const Point& a, const Point& b, const Point& c) {
  if (e->ok && !write_stl_triangle(e->kind, e->out.f, a.p, b.p, c.p, &e->facets)) e->ok = 0;
}

Point node_point(int32_t ix, int32_t iy) { return Point{{node_x(ix), node_y(iy), h(ix, iy)}}; }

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

// The VRML face set's top: each rectangle as one face (or two triangles when twisted).
void vrml_top_surface(Export* e, uint8_t* cover) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  for (int32_t i = 0; i < ny - 1 && e->ok; i++) {
    for (int32_t o = 0; o < nx - 1; o++) {
      if (cover[(size_t)i * nx + o]) continue;
      int32_t x, n;
      widen(cover, o, i, &x, &n);
      for (int32_t r = i; r < n; r++) memset(cover + (size_t)r * nx + o, 1, (size_t)(x - o));
      vrml_top(e, o, i, x, n);
    }
  }
}

// ---- STL: a closed mesh without T-junctions ----
//
// The merged rectangles tile the top, but the side of a rectangle may pass nodes where its
// neighbours have corners. Every corner of every rectangle is therefore a vertex of the mesh
// (the corner flags): each rectangle is triangulated over the corners on its outline, each wall
// over the corners along its edge, and the bottom over the points where a wall comes down to
// it. Every edge is then shared by exactly two facets. A rectangle with no other corner on its
// outline stays the two triangles of its quad, so an untouched block is still 12 facets.

// Scratch of the export: cover and corner flags, and point lists as long as an outline.
struct Mesh {
  uint8_t* cover;
  uint8_t* corner;
  Point* a;  // outline chains, wall tops
  Point* b;
  Point* c;
  Point* c2;
  int32_t* stack;  // wall pieces: pending (start, end, first, last) index quadruples
  size_t points;
};

inline int is_corner(const Mesh* m, int32_t ix, int32_t iy) {
  return m->corner[(size_t)iy * g_work.nx + ix];
}

// Visits the rectangles of the top in the order of their emission; fn(o, i, x, n).
template <typename Fn>
void each_rectangle(uint8_t* cover, Fn fn) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  memset(cover, 0, w->cell_count);
  for (int32_t i = 0; i < ny - 1; i++) {
    for (int32_t o = 0; o < nx - 1; o++) {
      if (cover[(size_t)i * nx + o]) continue;
      int32_t x, n;
      widen(cover, o, i, &x, &n);
      for (int32_t r = i; r < n; r++) memset(cover + (size_t)r * nx + o, 1, (size_t)(x - o));
      fn(o, i, x, n);
    }
  }
}

// Triangulates a convex outline given as two chains from one corner A to the opposite corner
// C, c1 anticlockwise and c2 clockwise as seen from the side the facets face, each of at least
// three points, no point of c1 but A and C on a side of c2 or the reverse. The first triangle
// cuts off A, the last C; between them each triangle joins a step of one chain to a point of
// the other, all of them chords of the convex outline. flip turns every facet over.
void fan_outline(Export* e, const Point* c1, int n1, const Point* c2, int n2, int flip) {
  auto emit = [&](const Point& p, const Point& q, const Point& r) {
    if (flip)
      triangle(e, p, r, q);
    else
      triangle(e, p, q, r);
  };
  emit(c1[0], c1[1], c2[1]);
  int i = 1, j = 1;
  while (i < n1 - 2 || j < n2 - 2) {
    int step1 = j >= n2 - 2 || (i < n1 - 2 && (double)i / (n1 - 2) <= (double)j / (n2 - 2));
    if (step1) {
      emit(c1[i], c1[i + 1], c2[j]);
      i++;
    } else {
      emit(c1[i], c2[j + 1], c2[j]);
      j++;
    }
  }
  emit(c1[n1 - 2], c1[n1 - 1], c2[n2 - 2]);
}

void stl_rectangle(Export* e, Mesh* m, int32_t o, int32_t i, int32_t x, int32_t n) {
  int extra = 0;
  for (int32_t c = o + 1; c < x && !extra; c++) extra = is_corner(m, c, i) || is_corner(m, c, n);
  for (int32_t r = i + 1; r < n && !extra; r++) extra = is_corner(m, o, r) || is_corner(m, x, r);
  if (!extra) {
    float xo = node_x(o), xx = node_x(x), yi = node_y(i), yn = node_y(n);
    quad(e, xo, yi, h(o, i), xx, yi, h(x, i), xo, yn, h(o, n), xx, yn, h(x, n));
    return;
  }
  // A rectangle with corners on its sides is flat or sloped one way: every node of its outline
  // lies in its plane.
  int n1 = 0, n2 = 0;
  m->a[n1++] = node_point(o, i);
  for (int32_t c = o + 1; c <= x; c++)
    if (is_corner(m, c, i)) m->a[n1++] = node_point(c, i);
  for (int32_t r = i + 1; r <= n; r++)
    if (is_corner(m, x, r)) m->a[n1++] = node_point(x, r);
  m->b[n2++] = node_point(o, i);
  for (int32_t r = i + 1; r <= n; r++)
    if (is_corner(m, o, r)) m->b[n2++] = node_point(o, r);
  for (int32_t c = o + 1; c <= x; c++)
    if (is_corner(m, c, n)) m->b[n2++] = node_point(c, n);
  fan_outline(e, m->a, n1, m->b, n2, 0);
}

void stl_top_surface(Export* e, Mesh* m) {
  const WorkModel* w = &g_work;
  memset(m->corner, 0, w->cell_count);
  each_rectangle(m->cover, [&](int32_t o, int32_t i, int32_t x, int32_t n) {
    m->corner[(size_t)i * w->nx + o] = m->corner[(size_t)i * w->nx + x] = 1;
    m->corner[(size_t)n * w->nx + o] = m->corner[(size_t)n * w->nx + x] = 1;
  });
  each_rectangle(m->cover, [&](int32_t o, int32_t i, int32_t x, int32_t n) {
    if (e->ok) stl_rectangle(e, m, o, i, x, n);
  });
}

// ---- walls and bottom (STL) ----

// A wall's top: the corner nodes along one edge of the grid, in the order of `along` (0 X, 1
// Y). A node whose height is at or below the bottom is where the wall comes down to the
// bottom; the wall splits into pieces there and the bottom takes that node as a vertex.
struct Wall {
  const Point* top;
  int count;
  int along;
  int out_axis;   // the axis the wall faces
  float out_dir;  // +1 or -1 along it
  float bottom;
};

int wall_down(const Wall* wl, int k) { return wl->top[k].p[2] <= wl->bottom; }

// The point of the bottom below top point k (the node itself where the wall comes down).
Point wall_foot(const Wall* wl, int k) {
  Point p = wl->top[k];
  if (!wall_down(wl, k)) p.p[2] = wl->bottom;
  return p;
}

void wall_triangle(Export* e, const Wall* wl, const Point& p, const Point& q, const Point& r) {
  int a = wl->along, z = 2;
  // The facet's normal lies along out_axis; its sign in the wall's (along, z) plane.
  double cross = ((double)q.p[a] - p.p[a]) * ((double)r.p[z] - p.p[z]) -
                 ((double)q.p[z] - p.p[z]) * ((double)r.p[a] - p.p[a]);
  // Along X the anticlockwise (along, z) order faces -Y; along Y it faces +X.
  double facing = (a == 0 ? -cross : cross) * wl->out_dir;
  if (facing > 0)
    triangle(e, p, q, r);
  else if (facing < 0)
    triangle(e, p, r, q);
}

// One piece of a wall: top points first..last, every one between them above the bottom.
// The region under the top down to the bottom is cut as follows: the base runs from the foot
// of the first point to the foot of the last; the top point lowest above the base line joins
// both ends of the base in a triangle, and the two parts beside it are cut the same way with
// that triangle's sides as their bases. The lowest point lies strictly above the base line and
// every other point of its part strictly above each new side, so no cut passes through a
// point and every facet has area.
void wall_piece(Export* e, Mesh* m, const Wall* wl, int first, int last) {
  const int FOOT_FIRST = -1, FOOT_LAST = -2;
  Point foot0 = wall_foot(wl, first), foot1 = wall_foot(wl, last);
  auto at = [&](int k) -> const Point& {
    return k == FOOT_FIRST ? foot0 : k == FOOT_LAST ? foot1 : wl->top[k];
  };
  int32_t* st = m->stack;
  size_t sp = 0;
  auto push = [&](int s, int t, int lo, int hi) {
    st[sp++] = s, st[sp++] = t, st[sp++] = lo, st[sp++] = hi;
  };
  push(wall_down(wl, first) ? first : FOOT_FIRST, wall_down(wl, last) ? last : FOOT_LAST, first,
       last);
  int a = wl->along;
  while (sp > 0 && e->ok) {
    sp -= 4;
    int s = st[sp], t = st[sp + 1], lo = st[sp + 2], hi = st[sp + 3];
    const Point& ps = at(s);
    const Point& pt = at(t);
    if (hi - lo >= 2) {
      int best = -1;
      double best_d = 0.0;
      for (int k = lo + 1; k < hi; k++) {
        const Point& q = wl->top[k];
        double d = ((double)pt.p[a] - ps.p[a]) * ((double)q.p[2] - ps.p[2]) -
                   ((double)pt.p[2] - ps.p[2]) * ((double)q.p[a] - ps.p[a]);
        if (best < 0 || d < best_d) best = k, best_d = d;
      }
      wall_triangle(e, wl, ps, pt, wl->top[best]);
      push(s, best, lo, best);
      push(best, t, best, hi);
      continue;
    }
    // No point between: the base, and the top segment above it where it is not the base.
    const Point& top_hi = wl->top[hi];
    const Point& top_lo = wl->top[lo];
    int has_hi = t != hi, has_lo = s != lo;
    if (has_hi && has_lo) {
      wall_triangle(e, wl, ps, pt, top_hi);
      wall_triangle(e, wl, ps, top_hi, top_lo);
    } else if (has_hi) {
      wall_triangle(e, wl, ps, pt, top_hi);
    } else if (has_lo) {
      wall_triangle(e, wl, ps, pt, top_lo);
    }
  }
}

void stl_wall(Export* e, Mesh* m, const Wall* wl) {
  int first = 0;
  for (int k = 1; k < wl->count; k++) {
    if (k == wl->count - 1 || wall_down(wl, k)) {
      wall_piece(e, m, wl, first, k);
      first = k;
    }
  }
}

// The corner nodes along an edge into pts: count nodes from (ix, iy) stepping by (dx, dy).
int edge_corners(const Mesh* m, int32_t ix, int32_t iy, int32_t dx, int32_t dy, int32_t count,
                 Point* pts) {
  int n = 0;
  for (int32_t k = 0; k < count; k++, ix += dx, iy += dy)
    if (is_corner(m, ix, iy)) pts[n++] = node_point(ix, iy);
  return n;
}

void stl_walls_and_bottom(Export* e, Mesh* m) {
  const WorkModel* w = &g_work;
  int32_t nx = w->nx, ny = w->ny;
  float b = (float)w->bottom_z;
  // The four walls: front (row 0, facing -Y), right (column nx - 1, +X), back (row ny - 1,
  // +Y), left (column 0, -X); the far ones stand at the last nodes.
  struct Edge {
    int32_t ix, iy, dx, dy, count;
    int along, out_axis;
    float out_dir;
  } edges[4] = {{0, 0, 1, 0, nx, 0, 1, -1.0f},
                {nx - 1, 0, 0, 1, ny, 1, 0, 1.0f},
                {0, ny - 1, 1, 0, nx, 0, 1, 1.0f},
                {0, 0, 0, 1, ny, 1, 0, -1.0f}};
  // The bottom's outline through the feet of the walls' ends and of the corner nodes where a
  // wall comes down to it: chain 1 along the front and up the right side, chain 2 up the left
  // side and along the back (m->c holds the back's part until the left is done).
  int n1 = 0, n2 = 0, nc = 0;
  for (int k = 0; k < 4 && e->ok; k++) {
    const Edge& g = edges[k];
    int count = edge_corners(m, g.ix, g.iy, g.dx, g.dy, g.count, m->a);
    Wall wl = {m->a, count, g.along, g.out_axis, g.out_dir, b};
    stl_wall(e, m, &wl);
    for (int i = 0; i < count; i++) {
      int end = i == 0 || i == count - 1;
      if (!end && !wall_down(&wl, i)) continue;
      Point foot = wall_foot(&wl, i);
      if (k == 0 || (k == 1 && i > 0)) m->b[n1++] = foot;
      if (k == 2 && i > 0) m->c[nc++] = foot;
      if (k == 3) m->c2[n2++] = foot;
    }
  }
  for (int i = 0; i < nc; i++) m->c2[n2++] = m->c[i];
  if (e->ok) fan_outline(e, m->b, n1, m->c2, n2, 1);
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
  // The walls are not convex where the top edge is cut: VRML readers must not fan them.
  text(e, "  }\n }\n  geometry IndexedFaceSet {\n    convex FALSE\n    coord Coordinate {\n      point [\n");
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

// One wall polygon: its top nodes in the order written (index first + k * step, k = 0 to
// count - 1), then the bottom corners below the last and the first. Where a node of the edge
// stands at or below the bottom, the polygon would touch its own bottom side there, which VRML
// readers cannot fill; the wall is then written as one polygon between each two such nodes,
// the node itself in place of a bottom corner.
void vrml_wall(Export* e, long first, long step, long count, long foot_first, long foot_last) {
  const float b = (float)g_work.bottom_z;
  auto down = [&](long k) { return h_at(first + k * step) <= b; };
  long start = 0;
  for (long k = 1; k < count; k++) {
    if (k < count - 1 && !down(k)) continue;
    int has_first = start == 0 && !down(0), has_last = k == count - 1 && !down(k);
    if (k - start + 1 + has_first + has_last >= 3) {
      for (long i = start; i <= k; i++) text(e, "%ld,\n", first + i * step);
      if (has_last && has_first)
        text(e, "%ld %ld -1,\n", foot_last, foot_first);
      else if (has_last || has_first)
        text(e, "%ld -1,\n", has_last ? foot_last : foot_first);
      else
        text(e, "-1,\n");
    }
    start = k;
  }
}

// The bottom's outline along one edge, from its first corner up to (not including) the next:
// the corner's foot, or the corner node itself where it stands at the bottom, then every node
// of the edge at the bottom, where a wall polygon ends on it. Without those nodes the bottom's
// long side would pass the wall polygons' corners and the face set would not close there.
void vrml_bottom_side(Export* e, long first, long step, long count, long foot_first) {
  const float b = (float)g_work.bottom_z;
  text(e, "%ld ", h_at(first) <= b ? first : foot_first);
  for (long k = 1; k < count - 1; k++)
    if (h_at(first + k * step) <= b) text(e, "%ld ", first + k * step);
}

void vrml_walls(Export* e) {
  const WorkModel* w = &g_work;
  long nx = w->nx, ny = w->ny, c = (long)w->cell_count;
  vrml_wall(e, nx - 1, -1, nx, c + 1, c + 0);                // front: row 0 from the right
  vrml_wall(e, (ny - 1) * nx + nx - 1, -nx, ny, c + 3, c + 1);  // right: from the back
  vrml_wall(e, (ny - 1) * nx, 1, nx, c + 2, c + 3);          // back: from the left
  vrml_wall(e, 0, nx, ny, c + 0, c + 2);                     // left: from the front
  // The bottom, facing down: up the left side, along the back, down the right, along the front.
  vrml_bottom_side(e, 0, nx, ny, c + 0);
  vrml_bottom_side(e, (ny - 1) * nx, 1, nx, c + 2);
  vrml_bottom_side(e, (ny - 1) * nx + nx - 1, -nx, ny, c + 3);
  vrml_bottom_side(e, nx - 1, -1, nx, c + 1);
  text(e, "-1\n");
  text(e, "    ]\n  }\n}\n");
}

// ---- files ----

int model_ready(void) {
  const WorkModel* w = &g_work;
  return w->state != WORK_NONE && w->heights && w->nx >= 2 && w->ny >= 2 &&
         w->cap_cells >= (uint64_t)w->nx * (uint64_t)w->ny;
}

int begin(Export* e, int kind, const char* path, int binary) {
  e->kind = kind;
  e->facets = 0;
  e->ok = 1;
  return app_begin_output(&e->out, path, APP_OUTPUT_REPLACE, binary, nullptr, 0) != nullptr;
}

// Puts the file in place; after a failed write, or when the target stays held by another
// program, the previous file keeps its bytes.
DmfWriteResult finish(Export* e) {
  if (!e->ok) {
    app_discard_output(&e->out);
    return DMF_WRITE_FAILED;
  }
  return work_commit_model_output(&e->out);
}

void binary_count(Export* e) {
  uint32_t n = e->facets;
  if (e->kind == MODEL_STL_BINARY_SWAPPED) work_swap_bytes32(&n, 1);
  uint8_t b[4] = {(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
  if (e->ok && fseek(e->out.f, STL_HEADER_SIZE, SEEK_SET) != 0) e->ok = 0;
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

namespace {

// One facet (a, b, c), its normal from the vertex order; a facet without area is left out.
int write_stl_triangle(int kind, FILE* stream, const float* a, const float* b, const float* c,
                       uint32_t* counter) {
  double u[3] = {(double)b[0] - a[0], (double)b[1] - a[1], (double)b[2] - a[2]};
  double v[3] = {(double)c[0] - a[0], (double)c[1] - a[1], (double)c[2] - a[2]};
  double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len == 0.0) return 1;
  float fn[3] = {(float)(n[0] / len), (float)(n[1] / len), (float)(n[2] / len)};
  if (kind == MODEL_STL_ASCII) {
    if (fprintf(stream,
                "  facet normal %f %f %f\n    outer loop\n      vertex %f %f %f\n"
                "      vertex %f %f %f\n      vertex %f %f %f\n    endloop\n  endfacet\n",
                fn[0], fn[1], fn[2], a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]) < 0)
      return 0;
  } else {
    uint8_t rec[STL_FACET_SIZE];
    memcpy(rec, fn, 12);
    memcpy(rec + 12, a, 12);
    memcpy(rec + 24, b, 12);
    memcpy(rec + 36, c, 12);
    if (kind == MODEL_STL_BINARY_SWAPPED) work_swap_bytes32(rec, 12);
    rec[48] = rec[49] = 0;
    if (fwrite(rec, 1, sizeof rec, stream) != sizeof rec) return 0;
  }
  (*counter)++;
  return 1;
}

}  // namespace

int work_write_stl_quad(int kind, FILE* stream, const float q[12], uint32_t* counter) {
  if (!write_stl_triangle(kind, stream, q, q + 3, q + 6, counter)) return 0;
  return write_stl_triangle(kind, stream, q + 9, q + 6, q + 3, counter);
}

namespace {

// The scratch of an STL export; 1 done, 0 no memory.
int mesh_alloc(Mesh* m) {
  const WorkModel* w = &g_work;
  m->points = 2 * ((size_t)w->nx + (size_t)w->ny) + 8;
  m->cover = (uint8_t*)calloc(w->cell_count, 1);
  m->corner = (uint8_t*)calloc(w->cell_count, 1);
  m->a = (Point*)malloc(m->points * sizeof(Point));
  m->b = (Point*)malloc(m->points * sizeof(Point));
  m->c = (Point*)malloc(m->points * sizeof(Point));
  m->c2 = (Point*)malloc(m->points * sizeof(Point));
  m->stack = (int32_t*)malloc(4 * m->points * sizeof(int32_t));
  return m->cover && m->corner && m->a && m->b && m->c && m->c2 && m->stack;
}

void mesh_free(Mesh* m) {
  free(m->cover);
  free(m->corner);
  free(m->a);
  free(m->b);
  free(m->c);
  free(m->c2);
  free(m->stack);
}

}  // namespace

DmfWriteResult work_export_model(int kind, const char* path, uint32_t work_color) {
  if ((!stl_kind(kind) && kind != MODEL_VRML_FACES) || !model_ready()) return DMF_WRITE_FAILED;
  Mesh m;
  if (!mesh_alloc(&m)) {
    mesh_free(&m);
    return DMF_WRITE_NO_RESOURCES;
  }
  Export e;
  if (!begin(&e, kind, path, 1)) {
    mesh_free(&m);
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
  if (kind == MODEL_VRML_FACES) {
    vrml_top_surface(&e, m.cover);
    vrml_walls(&e);
  } else {
    stl_top_surface(&e, &m);
    stl_walls_and_bottom(&e, &m);
  }
  mesh_free(&m);
  if (kind == MODEL_STL_ASCII)
    text(&e, "endsolid\n");
  else if (kind != MODEL_VRML_FACES)
    binary_count(&e);
  return finish(&e);
}

DmfWriteResult work_export_vrml_grid(const char* path, uint32_t work_color) {
  const WorkModel* w = &g_work;
  if (!model_ready()) return DMF_WRITE_FAILED;
  Export e;
  // Written in binary mode like every model export (the ASCII STL and the face set): the files
  // go to other programs, and both VRML forms end their lines alike, with LF on every system.
  if (!begin(&e, MODEL_VRML_GRID, path, 1)) return DMF_WRITE_FAILED;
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
  return finish(&e);
}
