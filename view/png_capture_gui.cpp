// png_capture_gui.cpp - copies a rectangle of a DC into a 32-bit top-down DIB section
// (view_read_dc_pixels) and writes it as an RGB PNG (view_write_png).
//
// The DIB section is a plain BI_RGB one: its 32-bit pixels are defined as B, G, R and an unused
// byte, so no colour-mask query is needed. Every allocation is checked; a size of zero or below
// writes nothing.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "view/gdi_objects_gui.h"
#include "view/view.h"

int view_read_dc_pixels(void* source_dc, int x, int y, int w, int h, uint32_t* pixels) {
  if (!source_dc || !pixels || w <= 0 || h <= 0) return 0;
  if ((uint64_t)w * (uint64_t)h > (uint64_t)(INT32_MAX / 4)) return 0;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down: the first row is the top of the view
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  bi.bmiHeader.biSizeImage = (DWORD)(4 * w * h);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection((HDC)source_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    return 0;
  }
  HDC mem = CreateCompatibleDC((HDC)source_dc);
  if (!mem) {
    DeleteObject(dib);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  int ok = BitBlt(mem, 0, 0, w, h, (HDC)source_dc, x, y, SRCCOPY) != 0;
  GdiFlush();
  if (ok) memcpy(pixels, bits, (size_t)4 * w * h);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
  return ok;
}

int view_capture_png(const char* path, void* source_dc, int x, int y, int w, int h) {
  if (!path || !source_dc || w <= 0 || h <= 0) return 0;
  if ((uint64_t)w * (uint64_t)h > (uint64_t)(INT32_MAX / 4)) return 0;
  uint32_t* bits = (uint32_t*)malloc((size_t)4 * w * h);
  uint8_t** rows = bits ? (uint8_t**)calloc((size_t)h, sizeof *rows) : nullptr;
  uint8_t* pixels = rows ? (uint8_t*)malloc((size_t)3 * w * h) : nullptr;
  int ok = pixels && view_read_dc_pixels(source_dc, x, y, w, h, bits);
  if (ok) {
    for (int r = 0; r < h; r++) {
      uint8_t* d = pixels + (size_t)3 * w * r;
      rows[r] = d;
      const uint32_t* s = bits + (size_t)w * r;
      for (int c = 0; c < w; c++, d += 3) d[0] = (uint8_t)(s[c] >> 16), d[1] = (uint8_t)(s[c] >> 8), d[2] = (uint8_t)s[c];
    }
    ok = view_write_png(path, rows, w, h);
  }
  free(pixels);
  free(rows);
  free(bits);
  return ok;
}

int view_capture_view_png(const char* path) {
  const ViewRect* v = &g_view_rect;
  return view_capture_png(path, view_back_dc(), g_view_area_origin.x, g_view_area_origin.y, v->width, v->height);
}
