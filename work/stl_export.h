// stl_export.h - the work model as a closed triangle mesh (STL, VRML 2.0) or elevation grid.
//
// The mesh is the top surface of the grid, four side walls down to bottom_z and the bottom
// face. Flat and single-slope regions of the top become larger rectangles (cover flags mark
// the cells already emitted); a rectangle is written as the triangles (P0, P1, P2) and
// (P3, P2, P1), every normal pointing out of the solid, and zero-area triangles are left out.
// In STL files the mesh is closed, every edge shared by two facets: a rectangle with corners
// of other rectangles on its sides is triangulated over them, each wall over the corners along
// its edge (the far walls at the last nodes) and the bottom over the nodes where a wall comes
// down to it. The VRML face set writes each rectangle and each wall as one face, walls marked
// not convex.
//
//   work_export_model      ASCII STL, binary STL (plain or byte-swapped), VRML face set
//   work_export_vrml_grid  VRML 2.0 ElevationGrid
//   work_write_stl_quad    one rectangle as two STL facets
//
// Every export writes a scratch file made new beside the target, checks every write and the
// close, and replaces the target only when complete; results are those of the .DMF writer (DmfWriteResult), so the save
// command reports them with the same messages.
#pragma once
#include <cstdint>
#include <cstdio>

#include "work/dmf.h"

// Model file kinds of the save command and the batch option.
enum ModelFileKind {
  MODEL_DMF = 1,
  MODEL_STL_ASCII = 2,
  MODEL_STL_BINARY = 3,
  MODEL_STL_BINARY_SWAPPED = 4,
  MODEL_VRML_FACES = 5,
  MODEL_VRML_GRID = 6
};

enum { STL_HEADER_SIZE = 80, STL_FACET_SIZE = 50 };

// The colour of the VRML files: a Windows colour value 0x00BBGGRR (the work colour).
// Returns 1 written, 0 failed (cannot create, a write or the close failed), -9 no memory.
DmfWriteResult work_export_model(int kind, const char* path, uint32_t work_color);
DmfWriteResult work_export_vrml_grid(const char* path, uint32_t work_color);
// Writes the two facets of quad q (P0..P3, 3 floats each) in kind 2, 3 or 4 and adds the
// written facets to *counter. 1, or 0 when a write failed.
int work_write_stl_quad(int kind, FILE* stream, const float q[12], uint32_t* counter);
// The 80-byte binary header for a target path: its file name, blanks after it; a name that
// begins with "solid" (readers would take the file for ASCII) gets "STL " before it.
void work_stl_binary_header(const char* path, char header[STL_HEADER_SIZE]);
