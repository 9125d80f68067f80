// sweep.cpp - the sweep kernel's frame (tip placement, sweep radius, choice of case, cell update)
// and the level straight moves.
//
// A level line sweeps the tool's surface along the move: across the motion the surface is the
// tool profile at the distance from the line, along it that height stays constant up to the end
// point and rises around the end over the end cap. A line along an axis is scanned per column
// (row) from the start toward the end, so the running bound passes over the cells the body
// height does not reach; an oblique line takes, per row, the cells whose foot lies on the move
// (0 < t <= 1) within the sweep radius and those of the end cap.
#include <cstring>

#include "cutting/cut_pool_internal.h"
#include "cutting/sweep_internal.h"
#include "cutting/view_link.h"

namespace {

// The partial result of one call on one thread: the same record the main kernel's single slice
// uses, merged into g_cut_result in the same way.
CutSlicePartial s_part;

// The chunk bounds of a move. Its lines differ widely in work: a raster pass cuts on the side of
// the material still standing, most of it on the lines near the tool's axis, and chunks of equal
// line counts would leave most threads waiting for the few that cut the heavy lines. So the bounds
// follow the work of the last move cut along the same lines (rows, or columns) while the pool
// ran: each of its chunks evaluated the surface for so many cells, taken as spread evenly over its
// lines, plus SWEEP_LINE_BASE per line for the scan itself; lines it did not cover count its mean.
// The chunks then carry equal shares of that estimate, at least SWEEP_CHUNK_WORK each, so a move
// with little to cut goes out in fewer chunks, or none (the calling thread cuts it). The bounds
// depend only on what was cut, never on timing, and no result depends on them (the merge gives
// the same for any bounds).
//
// A move over the same lines as the last one keeps its bounds as long as none of its chunks
// carried more than SWEEP_KEEP_SHARE times an even share: each thread then cuts the same lines
// move after move, with their cells in its own cache (a raster pass keeps its lines for hundreds
// of moves, and bounds that moved by a line or two with every move sent those lines' cells from
// one processor to another each time).
enum { SWEEP_LINE_BASE = 8, SWEEP_CHUNK_WORK = 128 };
const double SWEEP_KEEP_SHARE = 1.25;
struct SweepHistory {
  int32_t count;  // chunks of that move; 0: none yet
  int32_t first[CUT_MAX_SLICES], last[CUT_MAX_SLICES];
  double density[CUT_MAX_SLICES];  // estimated work per line
  double mean;
};
SweepHistory s_history[2];  // along rows, along columns

// The estimate of one line; lines are asked in increasing order, *c follows them.
double line_weight(const SweepHistory& h, int32_t line, int32_t* c) {
  while (*c < h.count && h.last[*c] < line) (*c)++;
  if (*c < h.count && h.first[*c] <= line) return h.density[*c];
  return h.mean;
}

// Places n chunks over lines first..last into first_of/last_of and returns n (1: no pool needed).
int32_t plan_chunks(int by_columns, int32_t first, int32_t last, int32_t slices, int32_t* first_of,
                    int32_t* last_of) {
  const SweepHistory& h = s_history[by_columns];
  int32_t lines = last - first + 1;
  if (h.count == 0 || last < h.first[0] || first > h.last[h.count - 1]) {
    // Nothing known of these lines: equal line counts.
    int32_t n = cut_chunk_count(slices, lines);
    for (int32_t k = 0; k < n; k++) {
      first_of[k] = first + (int32_t)((int64_t)lines * k / n);
      last_of[k] = first + (int32_t)((int64_t)lines * (k + 1) / n) - 1;
    }
    return n;
  }
  double total = 0.0;
  int32_t c = 0;
  for (int32_t line = first; line <= last; line++) total += line_weight(h, line, &c);
  int32_t k;
  double most = std::floor(total / SWEEP_CHUNK_WORK);
  int32_t n = slices * CUT_CHUNKS_PER_SLICE;
  if (n > CUT_MAX_SLICES) n = CUT_MAX_SLICES;
  if (n > lines) n = lines;
  if ((double)n > most) n = most < 1.0 ? 1 : (int32_t)most;
  if (h.count == n && h.first[0] == first && h.last[n - 1] == last) {
    double heaviest = 0.0;
    for (k = 0; k < n; k++)
      heaviest = std::fmax(heaviest, h.density[k] * ((double)h.last[k] - h.first[k] + 1));
    if (heaviest <= SWEEP_KEEP_SHARE * total / n) {
      for (k = 0; k < n; k++) first_of[k] = h.first[k], last_of[k] = h.last[k];
      return n;
    }
  }
  first_of[0] = first;
  double done = 0.0;
  k = 0;
  c = 0;
  for (int32_t line = first; line <= last && k < n - 1; line++) {
    done += line_weight(h, line, &c);
    // Chunk k ends here once it has its share, and at the latest where every later chunk still
    // gets a line.
    int32_t left = last - line;
    if ((done >= total * (k + 1) / n && left >= n - 1 - k) || left == n - 1 - k) {
      last_of[k] = line;
      first_of[++k] = line + 1;
    }
  }
  last_of[n - 1] = last;
  return n;
}

// Keeps what the chunks of this move evaluated for the next move along the same lines.
void keep_history(int by_columns, int32_t n, const int32_t* first_of, const int32_t* last_of,
                  const int32_t* evaluated) {
  SweepHistory& h = s_history[by_columns];
  double work = 0.0;
  for (int32_t k = 0; k < n; k++) {
    double lines = (double)last_of[k] - first_of[k] + 1;
    h.first[k] = first_of[k];
    h.last[k] = last_of[k];
    h.density[k] = SWEEP_LINE_BASE + evaluated[k] / lines;
    work += evaluated[k];
  }
  h.count = n;
  h.mean = SWEEP_LINE_BASE + work / ((double)last_of[n - 1] - first_of[0] + 1);
}

// The lines of the case in progress as the pool cuts them: chunk k is lines first[k]..last[k].
struct SweepChunks {
  CutSweep base;
  CutSweepLinesFunction cut;
  const void* ctx;
  int32_t by_columns;
  int32_t first[CUT_MAX_SLICES], last[CUT_MAX_SLICES];
  int32_t evaluated[CUT_MAX_SLICES];  // written by the thread that cut chunk k
};
SweepChunks s_chunks;

void cut_chunk(int32_t k) {
  const SweepChunks& c = s_chunks;
  CutSweep w = c.base;
  CutSlicePartial* p = &g_cut_partials[k];
  cut_reset_partial(p, c.first[k], c.last[k], 1);
  p->by_columns = c.by_columns;
  w.part = p;
  w.evaluated = 0;
  c.cut(c.ctx, &w, c.first[k], c.last[k]);
  s_chunks.evaluated[k] = w.evaluated;
}

void mark_line(CutMarkRow* m, int32_t k) {
  m->cells[k] = 1;
  if (k < m->lo) m->lo = k;
  if (k > m->hi) m->hi = k;
}

// The eight neighbours and the cell itself get CELL_PAINTED. A chunk of columns keeps the marks
// on the columns beside its own in its byte rows, by row (a chunk of rows: the main kernel's
// rule).
void mark_neighbours(CutSweep* w, int32_t i, int32_t j) {
  CutSlicePartial* p = w->part;
  if (!p->by_columns) {
    cut_slice_mark_neighbours(p, i, j);
    return;
  }
  const CutTarget& g = g_cut_target;
  int32_t r0 = j > 0 ? j - 1 : 0, r1 = j < g.last_iy ? j + 1 : g.last_iy;
  for (int32_t ix = i - 1; ix <= i + 1; ix++) {
    if (ix < 0 || ix > g.last_ix) continue;
    CutMarkRow* m = ix < p->first ? &p->below : ix > p->last ? &p->above : nullptr;
    for (int32_t iy = r0; iy <= r1; iy++) {
      if (m) mark_line(m, iy);
      else g.attributes[(size_t)iy * (size_t)g.nx + (size_t)ix] |= CELL_PAINTED;
    }
  }
}

double clamp_index(double v) {
  if (!(v > -1073741824.0)) return -1073741824.0;
  if (v > 1073741824.0) return 1073741824.0;
  return v;
}

int move_finite(const CutSweepMove* m) {
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(m->start[i]) || !std::isfinite(m->end[i]) || !std::isfinite(m->centre[i]))
      return 0;
  return 1;
}

int request_usable(const CutStepRequest* rq, const CutSweepMove* m) {
  if (!rq || !m || !rq->heights || !rq->attributes) return 0;
  if (rq->nx < 1 || rq->ny < 1 || rq->last_ix != rq->nx - 1 || rq->last_iy != rq->ny - 1) return 0;
  if (!(rq->pitch > 0.0) || !std::isfinite(rq->pitch)) return 0;
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(rq->work_offset[i]) || !std::isfinite(rq->position[i])) return 0;
  return move_finite(m);
}

void reset_result(const CutStepRequest* rq) {
  CutStepResult& r = g_cut_result;
  r.volume = 0.0;
  r.torque = 0.0;
  r.over_chip = r.over_length = r.hit_attachment = r.hit_taper = r.hit_arbor = 0;
  r.cut = 0;
  r.work_state = 0;
  // A contact state or direction left by an earlier step would make the run's alarm rule see a
  // contact this move never had.
  r.contact = CUT_CONTACT_NONE;
  r.direction = CUT_NO_DIRECTION;
  if (rq->fresh_rectangle) {
    r.max_x = r.max_y = CUT_RECT_EMPTY_MAX;
    r.min_x = r.min_y = CUT_RECT_EMPTY_MIN;
  }
}

// Tip in grid terms: by role, the work offset added and the work origin (grid X, Y) or the tool
// shift (tool axis) taken off.
void place_point(const double* p, const double* offset, double* out) {
  int32_t slot[3];
  cut_grid_axis_slots(slot);
  double k[3] = {g_work.origin_x, g_work.origin_y, (double)g_active_tool.shift};
  double v[3] = {0.0, 0.0, 0.0};
  for (int role = 0; role < 3; role++) v[slot[role]] = p[slot[role]] + offset[slot[role]] - k[role];
  for (int i = 0; i < 3; i++) out[i] = v[i];
}

// The holder step that reaches below the work top sets the sweep radius when the holder is
// checked; else the cutting radius (holder not checked) or the neck radius.
double sweep_radius(double tip_z) {
  const ActiveTool& t = g_active_tool;
  int mode = g_cut_kernel_step.run.arbor_mode;
  if (mode >= ARBOR_CHECK_CUT && t.arbor.defined) {
    int n = t.arbor.count < ARBOR_MAX_SECTIONS ? t.arbor.count : ARBOR_MAX_SECTIONS;
    for (int i = n; i >= 1; i--) {
      if (!(tip_z + t.holder_z[i - 1] < g_work.top_z)) continue;
      if (t.arbor.form == ARBOR_TRIPLES && t.arbor.taper_flags[i - 1] && i + 1 < HOLDER_STEPS)
        return t.holder_r[i + 1];
      return t.holder_r[i];
    }
  }
  if (mode == ARBOR_CHECK_OFF || mode == ARBOR_CHECK_COMPUTE) return t.blade_top_r;
  return t.shank_r;
}

int is_straight(int kind) { return kind == CUT_MOVE_RAPID || kind == CUT_MOVE_LINEAR; }

int choose_case(CutSweep* w, const CutStepRequest* rq) {
  const double* S = w->S;
  const double* E = w->E;
  if (!is_straight(w->move->kind)) return cut_sweep_arc(w, rq);
  if (S[2] > g_work.top_z && E[2] > g_work.top_z) return 0;
  if (S[2] == E[2]) {
    if (S[0] == E[0]) return cut_sweep_along_axis(w, 1);
    if (S[1] == E[1]) return cut_sweep_along_axis(w, 0);
    return cut_sweep_oblique(w);
  }
  if (S[1] == E[1]) return cut_sweep_ramp_along_axis(w, 0);
  if (S[0] == E[0]) return cut_sweep_ramp_along_axis(w, 1);
  return cut_sweep_ramp_oblique(w);
}

}  // namespace

int32_t cut_sweep_trunc(double v) { return (int32_t)std::trunc(clamp_index(v)); }
int32_t cut_sweep_up(double v) { return (int32_t)std::ceil(clamp_index(v)); }

int cut_sweep_range(double a, double b, double pitch, int32_t n, int32_t* first, int32_t* last) {
  double f = std::ceil(a / pitch), l = std::trunc(b / pitch);
  if (!(f < (double)n) || !(l >= 0.0)) return 0;
  *first = f < 0.0 ? 0 : (int32_t)f;
  *last = l > (double)(n - 1) ? n - 1 : (int32_t)l;
  return 1;
}

void cut_sweep_update(CutSweep* w, int32_t i, int32_t j, float z, double r2) {
  const CutKernelStep& s = g_cut_kernel_step;
  const ActiveTool& t = g_active_tool;
  size_t n = (size_t)j * (size_t)w->nx + (size_t)i;
  float h = w->heights[n];
  CutSlicePartial* p = w->part;
  w->evaluated++;
  if (!(z < h)) return;
  if ((int64_t)n == s.stop_index &&
      (g_cut_stop_cell.height_condition == 0 || g_cut_stop_cell.picked_height == h))
    p->stop_hit = 1;
  w->heights[n] = z;
  if (s.reproject) {
    int32_t step = w->displayed_step;
    int displayed = j == 0 || j == g_cut_target.last_iy || j % step == 0;
    cut_slice_reproject(p, i, j, n, z, displayed);
  }
  CellAttr* a = &g_cut_target.attributes[n];
  *a = t.pen_code;
  // The first line of a chunk: which of its cells the chunk cut, for the marks of the chunk
  // before it.
  if (p->pooled && (p->by_columns ? i : j) == p->first)
    mark_line(&p->first_cut, p->by_columns ? j : i);
  if (s.keep_lines) cut_store_line_number(&g_cut_target.lines[n]);
  if (s.paint_neighbours) mark_neighbours(w, i, j);
  if (w->straight && s.rapid_marks) mark_neighbours(w, i, j);
  p->cut = 1;
  if (!w->holder_test || !(r2 > t.blade_top_r2)) return;
  if (s.run.arbor_mode < ARBOR_CHECK_STOP) {
    *a |= CELL_PAINTED;
    return;
  }
  mark_neighbours(w, i, j);
  if (r2 > t.shank_r2) {
    if (r2 <= t.holder_max_r2) p->hit_arbor = 1;
  } else {
    p->hit_taper = 1;
  }
  p->check_state = 1;
  cut_slice_record_contact(p, r2, z, w->E[2]);
}

void cut_sweep_run_lines(CutSweep* w, int by_columns, int32_t first, int32_t last,
                         CutSweepLinesFunction cut, const void* ctx) {
  if (first > last) return;
  int32_t slices = g_cut_pool.started ? g_cut_pool.slice_count : 0;
  if (slices <= 1) {
    cut(ctx, w, first, last);
    return;
  }
  SweepChunks& c = s_chunks;
  int32_t n = plan_chunks(by_columns, first, last, slices, c.first, c.last);
  if (n > 1 && !cut_ensure_scratch(n)) n = 1;
  if (n <= 1) {
    int32_t before = w->evaluated;
    cut(ctx, w, first, last);
    int32_t evaluated = w->evaluated - before;
    keep_history(by_columns, 1, &first, &last, &evaluated);
    return;
  }
  c.base = *w;
  c.cut = cut;
  c.ctx = ctx;
  c.by_columns = by_columns;
  CutSlicePartial* parts[CUT_MAX_SLICES];
  for (int32_t k = 0; k < n; k++) parts[k] = &g_cut_partials[k];
  cut_pool_run_chunks(n, cut_chunk, CUT_POOL_CELLS_UNKNOWN);
  cut_merge_partial_records(parts, n);
  keep_history(by_columns, n, c.first, c.last, c.evaluated);
}

int cut_sweep_stadium_columns(const CutSweep* w, double y, double radius, int32_t first,
                              int32_t last, int32_t* c0, int32_t* c1) {
  const double Sx = w->S[0], Sy = w->S[1], Ex = w->E[0], Ey = w->E[1];
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  const double ends[2][2] = {{Sx, Sy}, {Ex, Ey}};
  for (int k = 0; k < 2; k++) {
    double dy = y - ends[k][1], q = radius * radius - dy * dy;
    if (!(q >= 0.0)) continue;
    double h = std::sqrt(q);
    lo = std::fmin(lo, ends[k][0] - h);
    hi = std::fmax(hi, ends[k][0] + h);
  }
  // The band between the two end normals, within radius of the line.
  double DX = Ex - Sx, DY = Ey - Sy, L2 = DX * DX + DY * DY, L = std::sqrt(L2);
  double ry = y - Sy;
  double b0 = -HUGE_VAL, b1 = HUGE_VAL;
  if (DY != 0.0) {
    double u = Sx + (ry * DX - radius * L) / DY, v = Sx + (ry * DX + radius * L) / DY;
    b0 = std::fmin(u, v), b1 = std::fmax(u, v);
  } else if (!(std::fabs(ry) <= radius)) {
    b0 = HUGE_VAL;
  }
  if (DX != 0.0) {
    double u = Sx - ry * DY / DX, v = Sx + (L2 - ry * DY) / DX;
    b0 = std::fmax(b0, std::fmin(u, v)), b1 = std::fmin(b1, std::fmax(u, v));
  } else {
    double t = L2 > 0.0 ? ry * DY / L2 : -1.0;
    if (!(t >= 0.0 && t <= 1.0)) b0 = HUGE_VAL;
  }
  if (b0 <= b1) lo = std::fmin(lo, b0), hi = std::fmax(hi, b1);
  if (!(lo <= hi)) return 0;
  double f = std::ceil(clamp_index(lo / w->pitch)) - 2.0, l = std::trunc(clamp_index(hi / w->pitch)) + 2.0;
  if (f < (double)first) f = first;
  if (l > (double)last) l = last;
  if (f > l) return 0;
  *c0 = (int32_t)f;
  *c1 = (int32_t)l;
  return 1;
}

// ---- level line along an axis ----

// axis 0: the move runs along X (rows outer, columns scanned from the start); axis 1: along Y
// (columns outer, rows scanned). u is the coordinate along the move, v across it.
int cut_sweep_along_axis(CutSweep* w, int axis) {
  const int u = axis, v = 1 - axis;
  const double Su = w->S[u], Eu = w->E[u], Sv = w->S[v], Sz = w->S[2], rho = w->rho;
  const double p = w->pitch;
  const int32_t nu = axis == 0 ? w->nx : w->ny, nv = axis == 0 ? w->ny : w->nx;
  const int back = Eu <= Su;  // the move runs toward lower indices
  int32_t v0, v1, u0, u1;
  if (!cut_sweep_range(Sv - rho, Sv + rho, p, nv, &v0, &v1)) return 0;
  if (!cut_sweep_range(back ? Eu - rho : Su, back ? Su : Eu + rho, p, nu, &u0, &u1)) return 0;
  cut_sweep_lines(w, axis == 1, v0, v1, [=](CutSweep* w, int32_t first, int32_t last) {
    for (int32_t a = first; a <= last; a++) {
      double dv = Sv - (double)a * p, dv2 = dv * dv;
      float z0 = cut_profile_height(Sz, w->cS, std::fabs(dv), dv2);
      float bound = z0;
      int evaluated = 0;
      int32_t from = back ? u1 : u0, to = back ? u0 : u1, dir = back ? -1 : 1;
      const float* line = w->heights + (axis == 0 ? (size_t)a * (size_t)w->nx : (size_t)a);
      ptrdiff_t stride = axis == 0 ? 1 : (ptrdiff_t)w->nx;
      for (int32_t k = from; back ? k >= to : k <= to; k += dir) {
        k = cut_sweep_next_above(line, stride, k, to, dir, bound);
        if (back ? k < to : k > to) break;
        int32_t i = axis == 0 ? k : a, j = axis == 0 ? a : k;
        double pos = (double)k * p;
        float z;
        double r2;
        if (back ? pos < Eu : pos > Eu) {
          double du = pos - Eu;
          r2 = du * du + dv2;
          if (r2 > w->rho2) {
            if (!evaluated) continue;
            break;
          }
          z = cut_profile_height_sq(Sz, w->cS, r2);
        } else {
          z = z0;
          r2 = dv2;
        }
        bound = z;
        evaluated = 1;
        cut_sweep_lower(w, i, j, z, r2);
      }
    }
  });
  return 1;
}

// ---- oblique level line ----

int cut_sweep_oblique(CutSweep* w) {
  const double Sx = w->S[0], Sy = w->S[1], Ex = w->E[0], Ey = w->E[1], Ez = w->E[2];
  const double DX = Ex - Sx, DY = Ey - Sy, L2 = DX * DX + DY * DY, L = std::sqrt(L2);
  const double rho = w->rho;
  if (L < 0.0001) return 0;
  const double ux = DX / L, uy = DY / L;
  double xa = Ex <= Sx ? Ex - rho : Sx - rho * std::fabs(uy);
  double xb = Ex <= Sx ? Sx + rho * std::fabs(uy) : Ex + rho;
  double ya = Ey <= Sy ? Ey - rho : Sy - rho * std::fabs(ux);
  double yb = Ey <= Sy ? Sy + rho * std::fabs(ux) : Ey + rho;
  const float floor_z = (float)w->S[2];
  const double t_cap = (rho + L) / L;
  auto cell = [=](CutSweep* w, int32_t i, int32_t j, double x, double y, float* z, double* r2) {
    if (!(cut_sweep_at(w, i, j) > floor_z)) return CUT_SWEEP_PASS;
    double t = ((x - Sx) * DX + (y - Sy) * DY) / L2;
    if (t <= 0.0) return CUT_SWEEP_PASS;
    if (t <= 1.0) {
      double d = std::fabs((Sx - x) * DY - (Sy - y) * DX) / L;
      if (!(d <= rho)) return CUT_SWEEP_OUTSIDE;
      *z = cut_profile_height(Ez, w->cE, d, d * d);
      *r2 = d * d;
      return CUT_SWEEP_INSIDE;
    }
    if (!(t <= t_cap)) return CUT_SWEEP_OUTSIDE;
    *r2 = (x - Ex) * (x - Ex) + (y - Ey) * (y - Ey);
    if (!(*r2 <= w->rho2)) return CUT_SWEEP_OUTSIDE;
    *z = cut_profile_height_sq(Ez, w->cE, *r2);
    return CUT_SWEEP_INSIDE;
  };
  return cut_sweep_band_rows(w, xa, xb, ya, yb, rho, cell);
}

// ---- entry ----

CutSweepResult cut_sweep_move(const CutStepRequest* rq, CutSweepMove* move) {
  cut_forget_last_step();
  if (!rq) return CUT_SWEEP_DONE;
  reset_result(rq);
  if (!request_usable(rq, move) || !g_active_tool.cuts) return CUT_SWEEP_DONE;
  g_cut_kernel_step.run = rq->settings;
  cut_set_target(rq->heights, rq->attributes, rq->lines, rq->nx, rq->ny, rq->last_ix, rq->last_iy,
                 rq->cell_area);
  cut_set_step_rules(rq);
  CutSweep w;
  memset(&w, 0, sizeof w);
  w.move = move;
  place_point(move->start, rq->work_offset, w.S);
  place_point(move->end, rq->work_offset, w.E);
  place_point(move->centre, rq->work_offset, w.C);
  w.cS = w.S[2] + g_active_tool.corner_centre_z;
  w.cE = w.E[2] + g_active_tool.corner_centre_z;
  w.pitch = rq->pitch;
  w.nx = rq->nx;
  w.ny = rq->ny;
  w.heights = rq->heights;
  w.displayed_step = g_cut_view.decimation_step > 0 ? g_cut_view.decimation_step : 1;
  w.straight = is_straight(move->kind);
  int xy_arc = !w.straight && move->plane_axes[2] == 2;
  w.holder_test = w.S[2] == w.E[2] && (w.straight || xy_arc);
  if (w.holder_test) {
    w.rho = sweep_radius(w.S[2]);
    w.rho2 = w.rho * w.rho;
  }
  const CutKernelStep& ks = g_cut_kernel_step;
  int stop = ks.stop_index >= 0 && ks.stop_index < (int64_t)rq->nx * (int64_t)rq->ny;
  w.plain = !stop && !ks.reproject && !ks.paint_neighbours && !(w.straight && ks.rapid_marks) &&
            !(w.holder_test && ks.run.arbor_mode >= ARBOR_CHECK_STOP);
  w.pen_code = g_active_tool.pen_code;
  w.paint_r2 = w.holder_test ? g_active_tool.blade_top_r2 : HUGE_VAL;
  w.lines = ks.keep_lines ? g_cut_target.lines : nullptr;
  w.line_value = ks.line_value;
  cut_reset_partial(&s_part, 0, rq->last_iy, 0);
  w.part = &s_part;
  int rc = choose_case(&w, rq);
  CutSlicePartial* parts[1] = {&s_part};
  cut_merge_partials(parts, 1);
  if (g_cut_result.cut) g_cut_result.work_state = WORK_MODIFIED;
  return rc == CUT_SWEEP_STEP_IT ? CUT_SWEEP_STEP_IT : CUT_SWEEP_DONE;
}
