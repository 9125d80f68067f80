// stl_overlay.cpp - the mesh the view draws over the work, read once at the load (the drawing
// itself is stl_overlay_gui.cpp).
#include "view/stl_overlay.h"

#include <cstdint>
#include <cstdlib>

#include "shell/log.h"
#include "work/stl_import.h"

ViewStlCheck g_view_stl_check;

// Appends one facet's vertices; on a failed growth the buffer is dropped and arg's flag set.
static void keep_facet(void* arg, const StlFacet* f) {
  ViewStlCheck* c = &g_view_stl_check;
  int* failed = (int*)arg;
  if (*failed) return;
  if (c->facets == c->capacity) {
    int64_t grown = c->capacity ? c->capacity * 2 : 1024;
    const int64_t most = (int64_t)(SIZE_MAX / (9 * sizeof(double)));
    void* more = grown <= most ? realloc(c->vertices, (size_t)grown * 9 * sizeof(double)) : nullptr;
    if (!more) {
      *failed = 1;
      return;
    }
    c->vertices = (double*)more, c->capacity = grown;
  }
  double* v = c->vertices + c->facets * 9;
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) v[k * 3 + a] = f->v[k][a];
  c->facets++;
}

int view_set_stl_check(int kind, const char* path) {
  view_forget_stl_check();
  if (!path || !path[0]) return 0;
  int failed = 0;
  int64_t read = work_read_stl_facets((StlKind)kind, path, 0, nullptr, keep_facet, &failed);
  if (!failed && read > 0) return 1;
  view_forget_stl_check();
  app_log_condition(failed ? "STL CHECK: the mesh is too large to hold; it is not drawn over the view\n"
                           : "STL CHECK: the mesh could not be read again; it is not drawn over the view\n");
  return 0;
}

void view_forget_stl_check(void) {
  ViewStlCheck* c = &g_view_stl_check;
  free(c->vertices);
  c->vertices = nullptr, c->facets = 0, c->capacity = 0;
}
