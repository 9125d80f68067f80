// work_fixture.h - helpers of the work model tests: fresh g_work, blocks, raw .DMF files.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "work/work_model.h"

// g_work back at its start values, no layers.
inline void work_fresh(void) { work_init_model(); }

// A new block of nx x ny cells as the command handlers make it (heap, state afterwards
// WORK_UNIFORM); returns work_alloc_grid's result.
inline int work_make_block(int32_t nx, int32_t ny, double pitch, double bottom, double top,
                           double ox = 0.0, double oy = 0.0) {
  WorkModel* w = &g_work;
  w->pitch = w->requested_pitch = pitch;
  w->cell_area = pitch * pitch;
  w->nx = nx;
  w->ny = ny;
  w->cell_count = (uint32_t)(nx * ny);
  w->last_ix = nx - 1;
  w->last_iy = ny - 1;
  w->origin_x = ox;
  w->origin_y = oy;
  w->bottom_z = bottom;
  w->top_z = top;
  w->max_x = ox + (nx - 1) * pitch;
  w->max_y = oy + (ny - 1) * pitch;
  w->block_min[0] = ox, w->block_min[1] = oy, w->block_min[2] = bottom;
  w->block_max[0] = w->max_x, w->block_max[1] = w->max_y, w->block_max[2] = top;
  if (!work_alloc_grid(1)) return 0;
  w->allocated = 1;
  w->paint_state = PAINT_NONE;
  w->state = WORK_NONE;
  work_reset_heights();
  work_clear_line_numbers();
  work_clear_attributes();
  return 1;
}

// Little-endian builder of raw .DMF bytes for hand-made fixtures.
struct RawDmf {
  std::string bytes;
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back((char)(v >> (8 * i)));
  }
  void f64(double d) {
    uint64_t v;
    memcpy(&v, &d, 8);
    for (int i = 0; i < 8; i++) bytes.push_back((char)(v >> (8 * i)));
  }
  void f32(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    u32(v);
  }
  // Signature, identity placement with the origin, size, version, pitches, unit, code, flag.
  void header(int32_t nx, int32_t ny, double pitch1, double pitch2, double z_unit, int32_t code,
              int32_t uniform, double ox = 0, double oy = 0, double oz = 0) {
    bytes += "PALDEX          ";
    const double e[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, ox, oy, oz};
    for (double d : e) f64(d);
    u32((uint32_t)nx);
    u32((uint32_t)ny);
    u32(2);
    f64(pitch1);
    f64(pitch2);
    f64(z_unit);
    u32((uint32_t)code);
    u32((uint32_t)uniform);
  }
  void trailer_float(float bottom) {
    u32(0);
    u32(1);
    f32(bottom);
  }
};

// The model on screen as a refused load must keep it: an nx x ny block from (ox, oy) with cuts
// not yet saved (heights falling from top by step over each period of cells; the backup side
// holds the block before them), painted and pen-marked cells, line numbers, a placement of its
// own and a base model. 0 when a layer could not be made.
inline int work_make_loaded_model(int32_t nx, int32_t ny, double pitch, double bottom, double top, double ox,
                                  double oy, float step, uint32_t period) {
  work_fresh();
  g_work.keep_backup = 1;
  g_work.keep_line_numbers = 1;
  if (!work_make_block(nx, ny, pitch, bottom, top, ox, oy)) return 0;
  WorkModel* w = &g_work;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    work_other_heights()[i] = (float)top;
    work_other_attrs()[i] = 0;
    w->heights[i] = (float)top - step * (float)(i % period);
    w->attrs[i] = (CellAttr)(i % 3 ? CELL_PAINTED : 0x12);
    w->line_numbers[i] = (int32_t)(100 + i);
  }
  w->state = WORK_MODIFIED;
  w->paint_state = PAINT_MIXED;
  w->placement.e[3] = 0.5;  // not the identity
  if (!work_alloc_base_grid()) return 0;
  for (uint32_t i = 0; i < w->base_cell_count; i++) w->base_heights[i] = -1.0f - (float)i;
  return 1;
}

// A fingerprint of the loaded model: size, pitch, origin and every height.
inline std::string work_fingerprint(void) {
  const WorkModel* w = &g_work;
  std::string s;
  s.append((const char*)&w->nx, 4);
  s.append((const char*)&w->ny, 4);
  s.append((const char*)&w->pitch, 8);
  s.append((const char*)&w->origin_x, 8);
  s.append((const char*)&w->bottom_z, 8);
  s.append((const char*)&w->state, 4);
  if (w->heights) s.append((const char*)w->heights, 4 * (size_t)w->cell_count);
  if (w->attrs) s.append((const char*)w->attrs, w->cell_count);
  return s;
}
