// stl_overlay.h - the mesh of an imported STL file drawn over the view for checking.
//
// The load command calls it after a workpiece import when STL CHECK is on (and the load was
// neither swung nor flipped or pressed, and the file name ends in ".STL"), between
// view_begin_draw and view_end_draw.
#pragma once

// Draws every facet of the file (kind: the StlKind of work_detect_stl_kind) as a closed red
// polyline through its three vertices; the red pen stays selected. A file that cannot be opened
// draws nothing.
void work_draw_stl_overlay(int kind, const char* path);
