// render.h - the shaded, block and mesh renders of the work and the incremental redraw of a
// changed rectangle, drawn onto a ViewCanvas.
//
// The canvas is what the drawing goes to: the back buffer through GDI on the window side
// (render_gui.cpp), a recording canvas in the tests. The renders decide everything else here:
// which quads, in which order, with which brush, batched how.
//
//   view_render_work_grid     full render of a modified work (quads back to front, side walls)
//   view_render_block_work    full render of an uncut block (one top face, two side faces)
//   view_draw_mesh            the wire mesh instead of shading
//   view_draw_cell_quad       one quad, unbatched (the incremental redraw)
//   view_redraw_rect          the quads and walls touching a rectangle (the incremental redraw)
//   view_changed_redraw_rect  the rectangle to redraw for the changed rectangle of the engine
#pragma once
#include <cstdint>

#include "view/display_grid.h"

struct ViewBox {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

enum ViewPen { VIEW_PEN_WORK = 0 };

struct ViewCanvas {
  void* target;
  // Fills a box with the background brush.
  void (*clear)(void* target, const ViewBox* box);
  // Limits the following drawing to a box; null lifts the limit.
  void (*clip)(void* target, const ViewBox* box);
  // n polygons of counts[k] points each, one after the other in points, with one brush. The
  // polygons of one call face the viewer and share one orientation: they are filled as their
  // union (overlaps included).
  void (*polygons)(void* target, int brush, const ViewPoint* points, const int32_t* counts, int n);
  void (*polyline)(void* target, int pen, const ViewPoint* points, int n);
};

// Polygons of one brush are batched up to this many points per call.
enum { VIEW_BATCH_POINTS = 300, VIEW_BATCH_CAPACITY = VIEW_BATCH_POINTS + 3 };

// back: the whole area a full render clears (the back buffer), in window pixels.
void view_render_work_grid(const ViewCanvas* canvas, const ViewBox* back);
void view_render_block_work(const ViewCanvas* canvas, const ViewBox* back);
void view_draw_mesh(const ViewCanvas* canvas);
void view_draw_cell_quad(const ViewCanvas* canvas, int32_t i, int32_t j, int32_t di, int32_t dj);
// The full render the paint chooses: grid for a modified or marked work, block otherwise.
// Returns 0 (drawing nothing) while no model exists.
int view_render_work(const ViewCanvas* canvas, const ViewBox* back);

// Clip, clear and redraw box r (already limited to the view rectangle).
void view_redraw_rect(const ViewCanvas* canvas, const ViewBox* r);
// From the engine's changed rectangle: the redraw box, limited to the view rectangle. It covers
// the changed rectangle widened by one decimated quad (margin = trunc(step*pitch*scale) + 1) and
// every quad that reaches into that, so that a redraw gives the pixels of a full render. 0 when
// empty or outside the view.
int view_changed_redraw_rect(ViewBox* r);
// The screen boxes of 16 x 16 quad tiles, kept up to date by the renders and redraws: 1 when
// they are ready, and whether the tile of decimated quad (c, r) holds point (x, y).
enum { VIEW_TILE_QUADS = 16 };
int view_tiles_ready(void);
int view_tile_holds_point(int32_t c, int32_t r, int32_t x, int32_t y);
// Margin around the changed rectangle: one decimated quad.
int32_t view_changed_margin(void);
// The screen points were projected anew: the redraw's tile boxes are rebuilt before next use.
void view_invalidate_tiles(void);

// Counts of the renders since the last reset (benchmarks, tests).
struct ViewRenderStats {
  int64_t quads;   // quads whose brushes were computed
  int64_t calls;   // polygon calls on the canvas
  int64_t points;  // points handed over in batched calls
};
extern ViewRenderStats g_view_render_stats;
