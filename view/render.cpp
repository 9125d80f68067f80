// render.cpp - full renders, the mesh and the incremental redraw over a ViewCanvas.
//
// Painter's order: the decimated quads are visited back to front (g_view.draw_order), rows
// outside and columns inside for the azimuth classes 0, 1, 5, 6, 7, 11, the other way round for
// 2, 3, 4, 8, 9, 10, so that a nearer quad is always drawn after every farther one it can cover.
// A quad is split along P10-P01:
//
//     P01 ---- P11        triangle 1: P00, P10, P01
//      |  \  2  |         triangle 2: P11, P01, P10
//      | 1  \   |         (one 4-point polygon when both face the viewer with one brush)
//     P00 ---- P10
//
// Both renders batch polygons of one brush into one canvas call of up to about 300 points, and
// draw neighbouring quads of one brush as one polygon (a run, see the batch below): GDI's cost
// goes with the edges it is given. The incremental redraw visits the quads near a rectangle with
// the same order, the same triangle order and the same walls, so that it gives the pixels of a
// full render.
#include "view/render.h"

#include <stdlib.h>
#include <string.h>

#include "cutting/cut.h"
#include "view/projection.h"
#include "view/shading.h"
#include "view/view_state.h"
#include "work/work_model.h"

ViewRenderStats g_view_render_stats;

// ---- quads ----

struct Quad {
  int32_t i, j, di, dj;
  ViewPoint p00, p10, p01, p11;
};

static ViewPoint screen_point(size_t k) {
  const WorkModel* w = &g_work;
  ViewPoint p = {w->screen_points[k], w->screen_points[k + w->cell_count]};
  return p;
}

static void load_quad(Quad* q, int32_t i, int32_t j, int32_t di, int32_t dj) {
  size_t nx = (size_t)g_work.nx;
  size_t k = (size_t)j * nx + (size_t)i;
  q->i = i, q->j = j, q->di = di, q->dj = dj;
  q->p00 = screen_point(k);
  q->p10 = screen_point(k + (size_t)di);
  q->p01 = screen_point(k + (size_t)dj * nx);
  q->p11 = screen_point(k + (size_t)dj * nx + (size_t)di);
}

static int rows_outside(int cls) { return cls == 0 || cls == 1 || cls == 5 || cls == 6 || cls == 7 || cls == 11; }
// Triangle 2 is drawn first for the classes 0-4, triangle 1 for 5-11 (both renders).
static int triangle2_first(int cls) { return cls <= 4; }

static int all_left(const Quad* q, int32_t x) { return q->p00.x < x && q->p10.x < x && q->p01.x < x && q->p11.x < x; }
static int all_right(const Quad* q, int32_t x) { return q->p00.x > x && q->p10.x > x && q->p01.x > x && q->p11.x > x; }
static int all_above(const Quad* q, int32_t y) { return q->p00.y < y && q->p10.y < y && q->p01.y < y && q->p11.y < y; }
static int all_below(const Quad* q, int32_t y) { return q->p00.y > y && q->p10.y > y && q->p01.y > y && q->p11.y > y; }

// ---- the batch of one brush ----
//
// Polygons of one brush are handed over together and filled as their union (winding rule). A
// quad that follows the last quad of the batch and shares its far edge does not become a polygon
// of its own: it extends that one, a run of quads drawn as one polygon through their nodes
//
//     upper[0] -- upper[1] -- ... -- upper[m]
//        |          |                  |        the polygon: lower[0..m], then upper[m..0]
//     lower[0] -- lower[1] -- ... -- lower[m]   (the inner edges are left out)
//
// A closed run stays open to the run of the next line: when that run's one node line is the
// closed run's other one, the two become one polygon, a stack of runs
//
//     top[m] ... top[0]               the polygon: base[0..m], right[0..k-1], top[m..0],
//     right[k-1]      left[k-1]       left[k-1..0]; each merge moves the ends of the old top
//     ...             ...             into right and left and the new run's far line into top
//     right[0]        left[0]
//     base[0] ... base[m]
//
// A run or stack covers exactly the pixels of its quads: its edges are theirs, less the pairs
// shared by two quads, which cancel in the winding sum. GDI's cost goes with the edges it is
// given, and a call never holds more than VIEW_BATCH_CAPACITY points.
enum { RUN_NODES = VIEW_BATCH_CAPACITY / 2 };

struct Batch {
  ViewPoint points[VIEW_BATCH_CAPACITY];  // closed polygons
  int32_t counts[VIEW_BATCH_CAPACITY];
  int npoints, npolygons, brush;
  ViewPoint lower[RUN_NODES], upper[RUN_NODES];  // the open run
  int nrun;                                      // points on each of its lines; 0 when none
  ViewPoint base[RUN_NODES], top[RUN_NODES], left[VIEW_BATCH_CAPACITY], right[VIEW_BATCH_CAPACITY];
  int nstack, nsides;  // points on base and top (0: no stack), on left and right
};
static Batch g_batch;

static int same_point(ViewPoint a, ViewPoint b) { return a.x == b.x && a.y == b.y; }

static int stack_points(void) { return g_batch.nstack ? 2 * (g_batch.nstack + g_batch.nsides) : 0; }
static int closed_points(void) { return g_batch.npoints + stack_points(); }
// Points of the batch, the open run included.
static int batch_points(void) { return closed_points() + 2 * g_batch.nrun; }
static int batch_empty(void) { return g_batch.npolygons == 0 && g_batch.nrun == 0 && g_batch.nstack == 0; }

static void batch_reset(void) {
  Batch* b = &g_batch;
  b->npoints = b->npolygons = b->nrun = b->nstack = b->nsides = 0;
}

// The stack's polygon joins the closed polygons.
static void write_stack(void) {
  Batch* b = &g_batch;
  int m = b->nstack, k = b->nsides;
  if (m == 0) return;
  ViewPoint* out = b->points + b->npoints;
  int n = 0;
  for (int i = 0; i < m; i++) out[n++] = b->base[i];
  for (int i = 0; i < k; i++) out[n++] = b->right[i];
  for (int i = m - 1; i >= 0; i--) out[n++] = b->top[i];
  for (int i = k - 1; i >= 0; i--) out[n++] = b->left[i];
  b->npoints += n;
  b->counts[b->npolygons++] = n;
  b->nstack = b->nsides = 0;
}

// Draws the closed polygons; the stack and the open run stay.
static void draw_closed(const ViewCanvas* cv) {
  Batch* b = &g_batch;
  if (b->npolygons > 0) {
    cv->polygons(cv->target, b->brush, b->points, b->counts, b->npolygons);
    g_view_render_stats.calls++;
    g_view_render_stats.points += b->npoints;
  }
  b->npoints = b->npolygons = 0;
}

static int chains_equal(const ViewPoint* a, const ViewPoint* c, int n, int reversed) {
  for (int i = 0; i < n; i++)
    if (!same_point(a[i], c[reversed ? n - 1 - i : i])) return 0;
  return 1;
}

// A chain pair walked the other way round: the same polygon.
static void flip_lines(ViewPoint* one, ViewPoint* other, int n) {
  for (int i = 0; i < n; i++) {
    ViewPoint t = one[i];
    one[i] = other[n - 1 - i];
    other[n - 1 - i] = t;
  }
}

// Merges the open run into the stack when the run's one line is the stack's top.
static int merge_run(void) {
  Batch* b = &g_batch;
  int n = b->nrun;
  if (b->nstack != n || closed_points() + 2 > VIEW_BATCH_CAPACITY) return 0;
  // A stack of one run may be walked either way round; a taller one grows at its top only.
  for (int turn = 0; turn < (b->nsides == 0 ? 2 : 1); turn++) {
    if (turn) flip_lines(b->base, b->top, n);
    if (chains_equal(b->lower, b->top, n, 0)) {
    } else if (chains_equal(b->upper, b->top, n, 1)) {
      flip_lines(b->lower, b->upper, n);
    } else {
      continue;
    }
    b->right[b->nsides] = b->top[n - 1];
    b->left[b->nsides] = b->top[0];
    b->nsides++;
    for (int i = 0; i < n; i++) b->top[i] = b->upper[i];
    b->nrun = 0;
    return 1;
  }
  return 0;
}

// The open run ends: it grows the stack, or the stack is closed and the run becomes the stack.
// The closed polygons are drawn first when the run would not fit beside them.
static void close_run(const ViewCanvas* cv) {
  Batch* b = &g_batch;
  int n = b->nrun;
  if (n == 0 || merge_run()) return;
  write_stack();
  if (b->npoints + 2 * n > VIEW_BATCH_CAPACITY) draw_closed(cv);
  for (int i = 0; i < n; i++) b->base[i] = b->lower[i], b->top[i] = b->upper[i];
  b->nstack = n;
  b->nsides = 0;
  b->nrun = 0;
}

static void flush(const ViewCanvas* cv) {
  close_run(cv);
  write_stack();
  draw_closed(cv);
  batch_reset();
}

static void add(const ViewCanvas* cv, int brush, const ViewPoint* p, int n) {
  Batch* b = &g_batch;
  close_run(cv);
  write_stack();
  for (int k = 0; k < n; k++) b->points[b->npoints + k] = p[k];
  b->npoints += n;
  b->counts[b->npolygons++] = n;
  b->brush = brush;
}

// Extends the open run by quad c (its points in polygon order) when c shares the run's far edge
// lower[m] -> upper[m], walked the other way; a run of one quad may turn to any of its edges.
static int extend_run(const ViewPoint c[4]) {
  Batch* b = &g_batch;
  int m = b->nrun;
  if (m == 0 || m >= RUN_NODES) return 0;
  int turns = m == 2 ? 4 : 1;
  for (int turn = 0; turn < turns; turn++) {
    for (int t = 0; t < 4; t++) {
      if (!same_point(c[t], b->upper[m - 1]) || !same_point(c[(t + 1) & 3], b->lower[m - 1])) continue;
      b->lower[m] = c[(t + 2) & 3];
      b->upper[m] = c[(t + 3) & 3];
      b->nrun = m + 1;
      return 1;
    }
    if (m == 2) {
      // The single quad lower[0], lower[1], upper[1], upper[0] turned by one edge (four turns
      // give it back as it was).
      ViewPoint q[4] = {b->lower[1], b->upper[1], b->upper[0], b->lower[0]};
      b->lower[0] = q[0], b->lower[1] = q[1], b->upper[1] = q[2], b->upper[0] = q[3];
    }
  }
  return 0;
}

static void quad_polygon(const Quad* q, ViewPoint out[4]) {
  out[0] = q->p00, out[1] = q->p10, out[2] = q->p11, out[3] = q->p01;
}
static void triangle(const Quad* q, int which, ViewPoint out[3]) {
  if (which == 1) out[0] = q->p00, out[1] = q->p10, out[2] = q->p01;
  else out[0] = q->p11, out[1] = q->p01, out[2] = q->p10;
}

static void batch_quad(const ViewCanvas* cv, const Quad* q, const int brush[2]) {
  Batch* b = &g_batch;
  if (brush[0] >= 0 && brush[0] == brush[1]) {
    ViewPoint p[4];
    quad_polygon(q, p);
    if (!batch_empty() && b->brush != brush[0]) flush(cv);
    if (extend_run(p)) return;
    close_run(cv);
    b->lower[0] = p[0], b->lower[1] = p[1], b->upper[0] = p[3], b->upper[1] = p[2];
    b->nrun = 2;
    b->brush = brush[0];
    return;
  }
  int first = triangle2_first(g_view.azimuth_class) ? 2 : 1, second = 3 - first;
  int fb = brush[first - 1], sb = brush[second - 1];
  if ((!batch_empty() && b->brush != fb) || fb < 0 || batch_points() >= VIEW_BATCH_POINTS) flush(cv);
  ViewPoint p[3];
  if (fb >= 0) {
    triangle(q, first, p);
    add(cv, fb, p, 3);
    flush(cv);
  }
  if (sb >= 0) {
    triangle(q, second, p);
    add(cv, sb, p, 3);
  }
}

void view_draw_cell_quad(const ViewCanvas* cv, int32_t i, int32_t j, int32_t di, int32_t dj) {
  Quad q;
  load_quad(&q, i, j, di, dj);
  int brush[2];
  float f1, f2;
  view_cell_brush_index(i, j, di, dj, brush, &f1, &f2);
  g_view_render_stats.quads++;
  if (brush[0] >= 0 && brush[0] == brush[1]) {
    ViewPoint p[4];
    quad_polygon(&q, p);
    int32_t n = 4;
    cv->polygons(cv->target, brush[0], p, &n, 1);
    g_view_render_stats.calls++;
    return;
  }
  int first = triangle2_first(g_view.azimuth_class) ? 2 : 1;
  for (int t = first, k = 0; k < 2; k++, t = 3 - t) {
    if (brush[t - 1] < 0) continue;
    ViewPoint p[3];
    triangle(&q, t, p);
    int32_t n = 3;
    cv->polygons(cv->target, brush[t - 1], p, &n, 1);
    g_view_render_stats.calls++;
  }
}

// ---- the loops ----

// Cell and span of decimated quad index c along an axis.
static void quad_cells(int32_t c, int32_t nodes, int32_t cells, int32_t* cell, int32_t* span) {
  int32_t step = g_display_grid.step;
  *cell = c * step;
  *span = c >= nodes - 2 ? cells - 1 - *cell : step;
}

typedef void (*QuadVisit)(const ViewCanvas* cv, const Quad* q, const void* arg);

// ---- tile boxes ----
//
// The incremental redraw must find the few quads near a small rectangle among all visible ones.
// The decimated quads are grouped in tiles of 16 x 16; each tile keeps the screen box of its
// nodes' points, and a tile whose box misses the rectangle is skipped whole. The boxes are
// rebuilt after every grid projection and full render, and for every tile a redraw visited. A
// node moved by a cut lies in the changed rectangle with its old point (the engine grows the
// rectangle with both), so the tile's box, which still holds the old point, meets it: the tile is
// visited, and its box renewed.
enum { TILE_QUADS = VIEW_TILE_QUADS };

struct TileBox {
  int32_t x0, y0, x1, y1;  // inclusive; a tile without points has x0 > x1
};

struct TileSet {
  TileBox* boxes;
  int32_t* stamps;  // redraw that last renewed the tile
  int32_t nx, ny, capacity;
  int32_t dnx, dny, step, cells;  // the grid they were built for
  int32_t stamp;
  int valid;
};
static TileSet g_tiles;

static void tile_build(int32_t tx, int32_t ty) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  TileBox b = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int32_t c1 = tx * TILE_QUADS + TILE_QUADS, r1 = ty * TILE_QUADS + TILE_QUADS;
  if (c1 > g->dnx - 1) c1 = g->dnx - 1;
  if (r1 > g->dny - 1) r1 = g->dny - 1;
  for (int32_t r = ty * TILE_QUADS; r <= r1; r++) {
    size_t row = (size_t)view_node_cell(r, g->dny, w->ny) * (size_t)w->nx;
    for (int32_t c = tx * TILE_QUADS; c <= c1; c++) {
      ViewPoint p = screen_point(row + (size_t)view_node_cell(c, g->dnx, w->nx));
      if (p.x < b.x0) b.x0 = p.x;
      if (p.x > b.x1) b.x1 = p.x;
      if (p.y < b.y0) b.y0 = p.y;
      if (p.y > b.y1) b.y1 = p.y;
    }
  }
  g_tiles.boxes[(size_t)ty * g_tiles.nx + tx] = b;
}

// Every tile box from the current points; 0 when there is no room for them.
static int tiles_build_all(void) {
  const DisplayGrid* g = &g_display_grid;
  TileSet* t = &g_tiles;
  int32_t nx = (g->dnx - 2) / TILE_QUADS + 1, ny = (g->dny - 2) / TILE_QUADS + 1;
  int64_t n = (int64_t)nx * ny;
  if (n > t->capacity) {
    TileBox* b = (TileBox*)realloc(t->boxes, (size_t)n * sizeof *b);
    if (b) t->boxes = b;
    int32_t* s = (int32_t*)realloc(t->stamps, (size_t)n * sizeof *s);
    if (s) t->stamps = s;
    if (!b || !s) {
      t->valid = 0;
      return 0;
    }
    t->capacity = (int32_t)n;
  }
  t->nx = nx, t->ny = ny;
  for (int32_t ty = 0; ty < ny; ty++)
    for (int32_t tx = 0; tx < nx; tx++) tile_build(tx, ty);
  memset(t->stamps, 0, (size_t)n * sizeof *t->stamps);
  t->dnx = g->dnx, t->dny = g->dny, t->step = g->step, t->cells = (int32_t)g_work.cell_count;
  t->valid = 1;
  return 1;
}

void view_invalidate_tiles(void) { g_tiles.valid = 0; }

static int tiles_ready(void) {
  const DisplayGrid* g = &g_display_grid;
  const TileSet* t = &g_tiles;
  if (t->valid && t->dnx == g->dnx && t->dny == g->dny && t->step == g->step &&
      t->cells == (int32_t)g_work.cell_count)
    return 1;
  return tiles_build_all();
}

int view_tiles_ready(void) { return tiles_ready(); }

int view_tile_holds_point(int32_t c, int32_t r, int32_t x, int32_t y) {
  const TileBox* b = &g_tiles.boxes[(size_t)(r / TILE_QUADS) * g_tiles.nx + c / TILE_QUADS];
  return x >= b->x0 && x <= b->x1 && y >= b->y0 && y <= b->y1;
}

static int tile_misses(int32_t tx, int32_t ty, const ViewBox* r) {
  const TileBox* b = &g_tiles.boxes[(size_t)ty * g_tiles.nx + tx];
  return b->x1 < r->left || b->x0 > r->right || b->y1 < r->top || b->y0 > r->bottom;
}

// Renews the box of every tile the last visit with `stamp` passed through.
static void tiles_renew(int32_t stamp) {
  TileSet* t = &g_tiles;
  for (int32_t ty = 0; ty < t->ny; ty++)
    for (int32_t tx = 0; tx < t->nx; tx++)
      if (t->stamps[(size_t)ty * t->nx + tx] == stamp) tile_build(tx, ty);
}

// Visits every quad of the clipped decimated range in painter's order. With `near`, quads of
// tiles whose box misses it are skipped, and the tiles passed through are stamped.
static void visit_quads_near(const ViewCanvas* cv, QuadVisit visit, const void* arg, const ViewBox* near,
                             int32_t stamp) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  const DrawOrder* ox = &g_view.draw_order[0];
  const DrawOrder* oy = &g_view.draw_order[1];
  int rows = rows_outside(g_view.azimuth_class);
  const DrawOrder* outer = rows ? oy : ox;
  const DrawOrder* inner = rows ? ox : oy;
  for (int32_t a = outer->clip_first;; a += outer->direction) {
    for (int32_t b = inner->clip_first;; b += inner->direction) {
      int32_t cx = rows ? b : a, cy = rows ? a : b;
      if (near) {
        int32_t tx = cx / TILE_QUADS, ty = cy / TILE_QUADS;
        if (tile_misses(tx, ty, near)) {
          // On to the last quad of this tile in the inner direction.
          int32_t t = b / TILE_QUADS;
          int32_t end = inner->direction > 0 ? t * TILE_QUADS + TILE_QUADS - 1 : t * TILE_QUADS;
          if (inner->direction > 0 ? end >= inner->clip_last : end <= inner->clip_last) break;
          b = end;
          continue;
        }
        g_tiles.stamps[(size_t)ty * g_tiles.nx + tx] = stamp;
      }
      int32_t i, di, j, dj;
      quad_cells(cx, g->dnx, w->nx, &i, &di);
      quad_cells(cy, g->dny, w->ny, &j, &dj);
      Quad q;
      load_quad(&q, i, j, di, dj);
      visit(cv, &q, arg);
      if (b == inner->clip_last) break;
    }
    if (a == outer->clip_last) break;
  }
}

static void visit_quads(const ViewCanvas* cv, QuadVisit visit, const void* arg) {
  visit_quads_near(cv, visit, arg, nullptr, 0);
}

struct FullVisit {
  int all_inside;
};

static void visit_full(const ViewCanvas* cv, const Quad* q, const void* arg) {
  const FullVisit* fv = (const FullVisit*)arg;
  const ViewRect* r = &g_view_rect;
  if (q->p00.x == q->p10.x && q->p00.x == q->p01.x && q->p00.x == q->p11.x) return;
  if (q->p00.y == q->p10.y && q->p00.y == q->p01.y && q->p00.y == q->p11.y) return;
  const ViewAreaOrigin* o = &g_view_area_origin;
  if (!fv->all_inside && (all_left(q, o->x) || all_right(q, r->right) || all_above(q, o->y) || all_below(q, r->bottom)))
    return;
  int brush[2];
  float f1, f2;
  view_cell_brush_index(q->i, q->j, q->di, q->dj, brush, &f1, &f2);
  g_view_render_stats.quads++;
  batch_quad(cv, q, brush);
}

// The incremental redraw batches like the full render: the same polygons in the same order.
static void visit_rect(const ViewCanvas* cv, const Quad* q, const void* arg) {
  const ViewBox* r = (const ViewBox*)arg;
  if (all_left(q, r->left) || all_right(q, r->right) || all_above(q, r->top) || all_below(q, r->bottom)) return;
  int brush[2];
  float f1, f2;
  view_cell_brush_index(q->i, q->j, q->di, q->dj, brush, &f1, &f2);
  g_view_render_stats.quads++;
  batch_quad(cv, q, brush);
}

// ---- walls ----

static void draw_wall(const ViewCanvas* cv, const ViewPoint* p, int32_t n, float nx, float ny) {
  int32_t count = n;
  cv->polygons(cv->target, view_wall_brush(nx, ny, 0.0f), p, &count, 1);
  g_view_render_stats.calls++;
}

// A wall polygon (top points p[0..m-1], then the bottom corners under the last and the first
// top point) drawn for the columns of `near` only. The first top points are left out together
// with the corner under the first point where all of them lie on one side of those columns
// (wholly left or wholly right), and the last ones with the corner under the last: each part
// left out is a closed loop (its top points, its corner and the new edge between them) that lies
// wholly beside the columns, so within them the polygon shrunk this way has the edges, the
// winding and the pixels of the whole one. The two points after the kept range stand in for the
// corners while it is drawn.
static void draw_wall_near(const ViewCanvas* cv, ViewPoint* p, int32_t n, float nx, float ny, const ViewBox* near) {
  int32_t m = n - 2;
  if (!near || m < 2) {
    draw_wall(cv, p, n, nx, ny);
    return;
  }
  const int32_t left = near->left - 2, right = near->right + 2;
  auto side = [left, right](const ViewPoint& q) { return q.x < left ? -1 : q.x > right ? 1 : 0; };
  ViewPoint last_corner = p[m], first_corner = p[m + 1];
  int32_t a = 0, b = m - 1;
  int first_side = side(first_corner), last_side = side(last_corner);
  // Wholly beside the columns: nothing of it is drawn there.
  int beside = first_side != 0 && first_side == last_side;
  for (int32_t k = 0; k < m && beside; k++) beside = side(p[k]) == first_side;
  if (beside) return;
  if (first_side)
    while (a + 2 < m && side(p[a]) == first_side && side(p[a + 1]) == first_side) a++;
  if (last_side)
    while (b - 1 > a && side(p[b]) == last_side && side(p[b - 1]) == last_side) b--;
  if (a == 0 && b == m - 1) {
    draw_wall(cv, p, n, nx, ny);
    return;
  }
  ViewPoint kept[2] = {p[b + 1], p[b + 2]};
  p[b + 1] = last_corner, p[b + 2] = first_corner;
  draw_wall(cv, p + a, b - a + 3, nx, ny);
  p[b + 1] = kept[0], p[b + 2] = kept[1];
}

// The near side wall (x = 0 or xmax) and then the near front wall (y = 0 or ymax), by class;
// with `visible_only` only where the visible range reaches that edge (the full render); with
// `near` (the incremental redraw) only for the columns of that box.
static void draw_walls(const ViewCanvas* cv, int visible_only, const ViewBox* near) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  if (!g->walls_valid) return;
  view_refresh_wall_tops();
  int cls = g_view.azimuth_class;
  if (cls >= 1 && cls <= 5 && (!visible_only || g->visible_min_x == 0))
    draw_wall_near(cv, view_wall_y(), g->dny + 2, -1.0f, 0.0f, near);
  else if (cls >= 7 && cls <= 11 && (!visible_only || g->visible_max_x == w->nx - 1))
    draw_wall_near(cv, view_wall_y(), g->dny + 2, 1.0f, 0.0f, near);
  if ((cls <= 2 || cls >= 10) && (!visible_only || g->visible_min_y == 0))
    draw_wall_near(cv, view_wall_x(), g->dnx + 2, 0.0f, -1.0f, near);
  else if (cls >= 4 && cls <= 8 && (!visible_only || g->visible_max_y == w->ny - 1))
    draw_wall_near(cv, view_wall_x(), g->dnx + 2, 0.0f, 1.0f, near);
}

// ---- full renders ----

static int grid_ready(void) {
  const DisplayGrid* g = &g_display_grid;
  return view_model_exists() && g->dnx >= 2 && g->dny >= 2 && g->dnx <= g_work.nx && g->dny <= g_work.ny;
}

static void begin_full(const ViewCanvas* cv, const ViewBox* back) {
  cv->clear(cv->target, back);
  ViewBox v = {g_view_area_origin.x, g_view_area_origin.y, g_view_rect.right, g_view_rect.bottom};
  cv->clip(cv->target, &v);
}

static int corner_inside(size_t k) {
  const ViewRect* r = &g_view_rect;
  ViewPoint p = screen_point(k);
  return p.x > g_view_area_origin.x && p.x < r->right && p.y > g_view_area_origin.y && p.y < r->bottom;
}

void view_render_work_grid(const ViewCanvas* cv, const ViewBox* back) {
  if (view_display_off() || !grid_ready()) return;
  begin_full(cv, back);
  if (g_view.mesh) {
    view_draw_mesh(cv);
    return;
  }
  const WorkModel* w = &g_work;
  size_t nx = (size_t)w->nx, last = (size_t)w->cell_count - 1;
  FullVisit fv;
  fv.all_inside = corner_inside(0) && corner_inside(nx - 1) && corner_inside(last - (nx - 1)) && corner_inside(last);
  batch_reset();
  visit_quads(cv, visit_full, &fv);
  flush(cv);
  draw_walls(cv, 1, nullptr);
  view_invalidate_tiles();
  cv->clip(cv->target, nullptr);
}

static ViewPoint corner_node(int32_t i, int32_t j) { return screen_point((size_t)j * (size_t)g_work.nx + (size_t)i); }
static ViewPoint bottom_corner(int k) {
  ViewPoint p = {g_display_grid.bottom_corners[k][0], g_display_grid.bottom_corners[k][1]};
  return p;
}

void view_render_block_work(const ViewCanvas* cv, const ViewBox* back) {
  if (view_display_off() || !grid_ready()) return;
  begin_full(cv, back);
  if (g_view.mesh) {
    view_draw_mesh(cv);
    return;
  }
  const WorkModel* w = &g_work;
  int32_t lx = w->nx - 1, ly = w->ny - 1;
  int offset = VIEW_RAMP_WORK;
  if (w->attrs[0] == CELL_PAINTED) offset = VIEW_RAMP_PAINT;
  else if (g_discoloration_band.on && w->heights[0] >= g_discoloration_band.lower &&
           w->heights[0] <= g_discoloration_band.upper)
    offset = VIEW_RAMP_WORK2;
  ViewPoint top[4] = {corner_node(0, 0), corner_node(lx, 0), corner_node(lx, ly), corner_node(0, ly)};
  int32_t four = 4;
  cv->polygons(cv->target, offset + view_flat_shade(), top, &four, 1);
  int cls = g_view.azimuth_class;
  if (cls >= 1 && cls <= 5) {
    ViewPoint s[4] = {corner_node(0, 0), corner_node(0, ly), bottom_corner(1), bottom_corner(0)};
    draw_wall(cv, s, 4, -1.0f, 0.0f);
  } else if (cls >= 7 && cls <= 11) {
    ViewPoint s[4] = {corner_node(lx, 0), corner_node(lx, ly), bottom_corner(3), bottom_corner(2)};
    draw_wall(cv, s, 4, 1.0f, 0.0f);
  }
  if (cls <= 2 || cls >= 10) {
    ViewPoint f[4] = {corner_node(0, 0), corner_node(lx, 0), bottom_corner(2), bottom_corner(0)};
    draw_wall(cv, f, 4, 0.0f, -1.0f);
  } else if (cls >= 4 && cls <= 8) {
    ViewPoint f[4] = {corner_node(0, ly), corner_node(lx, ly), bottom_corner(3), bottom_corner(1)};
    draw_wall(cv, f, 4, 0.0f, 1.0f);
  }
  cv->clip(cv->target, nullptr);
}

int view_render_work(const ViewCanvas* cv, const ViewBox* back) {
  if (!grid_ready()) return 0;
  if (g_work.state == WORK_MODIFIED || g_work.paint_state == PAINT_MIXED) view_render_work_grid(cv, back);
  else view_render_block_work(cv, back);
  return 1;
}

// ---- mesh ----

// One mesh line per decimated row (along X) or column (along Y) inside the visible range,
// through its nodes inside the visible range.
static void draw_mesh_lines(const ViewCanvas* cv, ViewPoint* line, int along_x) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  int32_t lines = along_x ? g->dny : g->dnx, nodes = along_x ? g->dnx : g->dny;
  int32_t line_cells = along_x ? w->ny : w->nx, node_cells = along_x ? w->nx : w->ny;
  int32_t lmin = along_x ? g->visible_min_y : g->visible_min_x, lmax = along_x ? g->visible_max_y : g->visible_max_x;
  int32_t nmin = along_x ? g->visible_min_x : g->visible_min_y, nmax = along_x ? g->visible_max_x : g->visible_max_y;
  for (int32_t l = 0; l < lines; l++) {
    int32_t a = view_node_cell(l, lines, line_cells);
    if (a < lmin || a > lmax) continue;
    int n = 0;
    for (int32_t c = 0; c < nodes; c++) {
      int32_t b = view_node_cell(c, nodes, node_cells);
      if (b >= nmin && b <= nmax) line[n++] = along_x ? corner_node(b, a) : corner_node(a, b);
    }
    if (n >= 2) cv->polyline(cv->target, VIEW_PEN_WORK, line, n);
  }
}

void view_draw_mesh(const ViewCanvas* cv) {
  const DisplayGrid* g = &g_display_grid;
  const WorkModel* w = &g_work;
  ViewPoint* line = (ViewPoint*)w->view_span_scratch;
  if (!line) return;
  draw_mesh_lines(cv, line, 1);
  draw_mesh_lines(cv, line, 0);
  ViewPoint box[5] = {bottom_corner(0), bottom_corner(2), bottom_corner(3), bottom_corner(1), bottom_corner(0)};
  cv->polyline(cv->target, VIEW_PEN_WORK, box, 5);
  int32_t lx = w->nx - 1, ly = w->ny - 1;
  const int32_t corners[4][2] = {{0, 0}, {0, ly}, {lx, 0}, {lx, ly}};
  for (int k = 0; k < 4; k++) {
    int32_t i = corners[k][0], j = corners[k][1];
    if (i < g->visible_min_x || i > g->visible_max_x || j < g->visible_min_y || j > g->visible_max_y) continue;
    ViewPoint edge[2] = {corner_node(i, j), bottom_corner(k)};
    cv->polyline(cv->target, VIEW_PEN_WORK, edge, 2);
  }
  cv->clip(cv->target, nullptr);
}

// ---- incremental redraw ----

int32_t view_changed_margin(void) {
  double m = g_display_grid.step * g_work.pitch * g_view.scale;
  if (!(m < (double)VIEW_SCREEN_LIMIT_16)) m = VIEW_SCREEN_LIMIT_16;
  return (int32_t)m + 1;
}

// Widens a box by the screen box of every quad that is not wholly outside the changed area: a
// quad with a changed corner changes its shape and its brush everywhere, not only near the
// corner.
struct QuadSpan {
  ViewBox changed;  // the changed area with its margin
  ViewBox span;     // grown here
};

static void visit_span(const ViewCanvas* cv, const Quad* q, const void* arg) {
  QuadSpan* s = (QuadSpan*)arg;
  const ViewBox* c = &s->changed;
  if (all_left(q, c->left) || all_right(q, c->right) || all_above(q, c->top) || all_below(q, c->bottom)) return;
  const ViewPoint* p[4] = {&q->p00, &q->p10, &q->p01, &q->p11};
  for (int k = 0; k < 4; k++) {
    if (p[k]->x < s->span.left) s->span.left = p[k]->x;
    if (p[k]->y < s->span.top) s->span.top = p[k]->y;
    if (p[k]->x + 1 > s->span.right) s->span.right = p[k]->x + 1;
    if (p[k]->y + 1 > s->span.bottom) s->span.bottom = p[k]->y + 1;
  }
}

static void clamp_to_view(ViewBox* r) {
  const ViewRect* v = &g_view_rect;
  if (r->left < g_view_area_origin.x) r->left = g_view_area_origin.x;
  if (r->top < g_view_area_origin.y) r->top = g_view_area_origin.y;
  if (r->right > v->right) r->right = v->right;
  if (r->bottom > v->bottom) r->bottom = v->bottom;
}

int view_changed_redraw_rect(ViewBox* out) {
  const CutStepResult* c = &g_cut_result;
  if (c->min_x > c->max_x || c->min_y > c->max_y) return 0;
  int32_t m = view_changed_margin();
  QuadSpan s;
  s.changed = ViewBox{c->min_x - m, c->min_y - m, c->max_x + m, c->max_y + m};
  clamp_to_view(&s.changed);
  if (s.changed.left >= s.changed.right || s.changed.top >= s.changed.bottom) return 0;
  s.span = s.changed;
  if (grid_ready() && !g_view.mesh) {
    if (tiles_ready()) visit_quads_near(nullptr, visit_span, &s, &s.changed, -1);
    else visit_quads(nullptr, visit_span, &s);
  }
  clamp_to_view(&s.span);
  *out = s.span;
  return 1;
}

void view_redraw_rect(const ViewCanvas* cv, const ViewBox* r) {
  if (view_display_off() || !grid_ready()) return;
  cv->clip(cv->target, r);
  cv->clear(cv->target, r);
  if (g_view.mesh) {
    view_draw_mesh(cv);
    return;
  }
  batch_reset();
  if (tiles_ready()) {
    int32_t stamp = ++g_tiles.stamp;
    visit_quads_near(cv, visit_rect, r, r, stamp);
    flush(cv);
    tiles_renew(stamp);
  } else {
    visit_quads(cv, visit_rect, r);
    flush(cv);
  }
  draw_walls(cv, 0, r);
  cv->clip(cv->target, nullptr);
}
