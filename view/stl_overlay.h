// stl_overlay.h - the mesh of an imported STL file drawn over the view for checking.
//
// The load command names the file after a workpiece import when STL CHECK is on (and the load
// was neither swung nor flipped or pressed, and the file name ends in ".STL"); its facets are
// read once then and held, and the paint cycle draws them into the back buffer after every
// render of the work, so that they stay on the screen and in every picture of the view (prints,
// PNGs, the clipboard) until the model is replaced by another load or block.
#pragma once

#include <cstdint>

enum { VIEW_STL_CHECK_PATH_SIZE = 260 };

// The mesh drawn over the view: the facets of the file as it was loaded, nine numbers each (three
// vertices, X Y Z); none when nothing is to be drawn. Written only through view_set_stl_check
// and view_forget_stl_check.
struct ViewStlCheck {
  double* vertices;
  int64_t facets;
  int64_t capacity;  // facets the vertex buffer holds
};
extern ViewStlCheck g_view_stl_check;

// Reads the facets of the file (kind: the StlKind of work_detect_stl_kind) that the paint cycle
// draws over the view. 1 when held; 0 (nothing is drawn, and the log says why) when the file
// cannot be read or its mesh not held in memory.
int view_set_stl_check(int kind, const char* path);
// Nothing is drawn over the view any more (a new model replaced the imported one).
void view_forget_stl_check(void);

// Draws every facet of the mesh held in g_view_stl_check into dc (the view's back buffer) as a
// closed red polyline through its three vertices; nothing when no mesh is held or no model exists.
void work_draw_stl_overlay(void* dc);
