// stl_overlay.cpp - which STL file the view draws over the work (the drawing itself is
// stl_overlay_gui.cpp).
#include "view/stl_overlay.h"

#include <cstring>

ViewStlCheck g_view_stl_check;

void view_set_stl_check(int kind, const char* path) {
  size_t n = path ? strlen(path) : 0;
  if (n == 0 || n >= sizeof g_view_stl_check.path) {
    view_forget_stl_check();
    return;
  }
  memcpy(g_view_stl_check.path, path, n + 1);
  g_view_stl_check.kind = kind;
}

void view_forget_stl_check(void) {
  g_view_stl_check.kind = 0;
  g_view_stl_check.path[0] = 0;
}
