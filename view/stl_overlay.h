// stl_overlay.h - the mesh of an imported STL file drawn over the view for checking.
//
// The load command names the file after a workpiece import when STL CHECK is on (and the load
// was neither swung nor flipped or pressed, and the file name ends in ".STL"); the paint cycle
// then draws it into the back buffer after every render of the work, so that it stays on the
// screen and in every picture of the view (prints, PNGs, the clipboard) until the model is
// replaced by another load or block.
#pragma once

enum { VIEW_STL_CHECK_PATH_SIZE = 260 };

// The file drawn over the view: kind the StlKind of work_detect_stl_kind, STL_NONE (0) when
// nothing is to be drawn. Written only through view_set_stl_check and view_forget_stl_check.
struct ViewStlCheck {
  int kind;
  char path[VIEW_STL_CHECK_PATH_SIZE];
};
extern ViewStlCheck g_view_stl_check;

// Names the file the paint cycle draws over the view (a path too long to hold draws nothing).
void view_set_stl_check(int kind, const char* path);
// Nothing is drawn over the view any more (a new model replaced the imported one).
void view_forget_stl_check(void);

// Draws every facet of the file (kind: the StlKind of work_detect_stl_kind) into the drawing
// context as a closed red polyline through its three vertices; the red pen stays selected. A
// file that cannot be opened draws nothing.
void work_draw_stl_overlay(int kind, const char* path);
// The same into dc (the back buffer of the paint cycle).
void work_draw_stl_overlay_on(void* dc, int kind, const char* path);
// The named file of g_view_stl_check into dc, when there is one.
void view_draw_stl_check(void* dc);
