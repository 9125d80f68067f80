// view.h - what the other subsystems call of the view: start-up and shutdown of its GDI
// objects, the drawing context, the paint cycle, the per-step redraw and the PNG capture.
// The arithmetic of the view (projection, display grid, shading, renders) has its own headers:
// view/projection.h, view/display_grid.h, view/shading.h, view/render.h, view/view_state.h.
//
// Window handles and device contexts are passed as void* so that core callers need no platform
// header. All drawing happens on the user-interface thread. The window side (view/*_gui.cpp)
// implements these in paldex.exe; core tests link the recording double of tests/doubles.
//
//   resources  view_create_gdi_objects, view_delete_gdi_objects, view_rebuild_ramps,
//              view_set_cursor, view_restore_cursor, view_free_tool_tables
//   window     view_create_back_buffer (WM_CREATE), view_resize (WM_SIZE)
//   drawing    view_begin_draw, view_end_draw, view_drawing_dc, view_back_dc
//   paint      view_paint (WM_PAINT), view_render_back_buffer
//   per step   view_redraw_changed_region
//   capture    view_capture_png, view_capture_view_png, view_write_png, view_read_dc_pixels
#pragma once
#include <cstdint>

#include "view/view_state.h"

// ---- resources ----
// Creates the cursors, pens and the eleven shade ramps (once, at start-up, after the settings).
void view_create_gdi_objects(void* instance);
// Deletes everything view_create_gdi_objects and the view created (back buffer included).
void view_delete_gdi_objects(void);
// Deletes and rebuilds `count` ramps from ramp `first` (0..10) from the current colours and
// colour mode (colour dialog, colour-mode commands). Returns 1 when every brush was made.
int view_rebuild_ramps(int first, int count);
// Frees the tool drawing tables.
void view_free_tool_tables(void);

enum ViewCursor { VIEW_CURSOR_ARROW = 0, VIEW_CURSOR_WAIT = 1 };
void view_set_cursor(int cursor);
void view_restore_cursor(void);

// ---- the window ----
// WM_CREATE: the back buffer (memory DC and a bitmap as large as the screen), the view clip
// region and the view rectangle. Returns 1, or 0 when the back buffer could not be made.
int view_create_back_buffer(void* window);
// WM_SIZE: the clip region and the view rectangle again, the screen origin to its middle.
void view_resize(void* window);
// The panel font the window made; view_begin_draw selects it. The window keeps and deletes it.
void view_set_panel_font(void* font);

// ---- drawing outside the paint message ----
// Takes the window's DC into the shared drawing context. Never nested: a second begin (or a
// paint) while one is open is refused and returns 0.
int view_begin_draw(void* window);
void view_end_draw(void* window);
// The DC taken by view_begin_draw (null outside), and the back buffer's memory DC.
void* view_drawing_dc(void);
void* view_back_dc(void);
// 1 between view_begin_draw and view_end_draw or inside view_paint.
int view_drawing_open(void);

// ---- paint ----
// WM_PAINT: re-render the back buffer when due, copy the view rectangle to the window. After a
// re-render with a model, overlays (may be null) draws what the window lays over the work into
// the back buffer (the base-model difference lines, the STL check), so that the screen, prints
// and PNGs, which are all made from the back buffer, show them alike.
typedef void (*ViewBackOverlayFn)(void* back_dc);
void view_paint(void* window, ViewBackOverlayFn overlays);
// Renders the work into the back buffer now (the paint's re-render, without copying).
void view_render_back_buffer(void);
// Full renders made so far (window tests count them).
extern int g_view_full_renders;

// ---- per step ----
// Repaints the engine's changed rectangle into the back buffer and brings it to the window: at
// once (defer 0, inside view_begin_draw/view_end_draw) or with the next tool picture (defer 1:
// merged into the pending rectangle).
void view_redraw_changed_region(int defer);

// ---- PNG capture ----
// Copies rectangle (x, y, w, h) of a DC into an RGB image and writes it. 1 written, 0 failed.
int view_capture_png(const char* path, void* source_dc, int x, int y, int w, int h);
// The pixels of the rectangle at (x, y) of w by h of source_dc into pixels (w * h of them,
// 0x00RRGGBB, rows top down). 1 done, 0 when nothing could be read.
int view_read_dc_pixels(void* source_dc, int x, int y, int w, int h, uint32_t* pixels);
// The view rectangle of the back buffer.
int view_capture_view_png(const char* path);
// Writes h rows of 3*w bytes (R, G, B) as an 8-bit RGB PNG. 1 written; 0 when the file cannot be
// opened or written (a partial file is removed) or the size is not positive.
int view_write_png(const char* path, uint8_t* const* rows, int w, int h);
