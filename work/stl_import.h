// stl_import.h - STL files (ASCII, binary, byte-swapped binary) sampled into height grids.
//
// Every grid node ends at the highest surface height of the facets above it (the part seen
// from +Z); nodes no facet covers keep the initial height. The workpiece import sizes the grid
// from the mesh's extents; base and merge models are sampled on the workpiece's grid.
//
//   kind        work_detect_stl_kind
//   workpiece   work_load_stl (detect, extents, allocation, heights), or its steps
//               work_scan_stl_extents, work_stl_to_work; then work_fill_stl_pinholes
//   base/merge  work_stl_to_base
//   reading     work_read_stl_facets (the one facet reader, also used by the overlay drawing)
//   geometry    work_point_in_triangle, work_is_degenerate_facet, work_is_degenerate_triangle,
//               work_swap_bytes32
//
// Binary layout (little-endian unless swapped; in the swapped kind every 32-bit word has its
// bytes reversed):
//
//   0          80  header, ignored
//   80          4  facet count N
//   84 + 50k   12  facet k: normal (3 floats)
//   96 + 50k   36  vertices 1-3 (3 floats each)
//   132 + 50k   2  attribute, ignored
#pragma once
#include <cstddef>
#include <cstdint>

#include "work/dmf.h"

enum StlKind { STL_NONE = 0, STL_ASCII = 2, STL_BINARY = 3, STL_BINARY_SWAPPED = 4 };

// [DMFdata] STL FILTER and STL CHECK and [Define] PROGRESS BAR, copied in by the settings.
struct StlImportSettings {
  int fill_pinholes;  // STL FILTER ON
  int draw_overlay;   // STL CHECK ON
  int progress_bar;   // PROGRESS BAR ON
};
extern StlImportSettings g_stl_import;

// One facet as read: normal and three vertices (doubles; from floats in binary files).
struct StlFacet {
  double normal[3];
  double v[3][3];
  int from_floats;  // 1 for binary files
};

// Kind by content: binary when the count at offset 80 (either byte order) is at least 1 and
// equals the number of whole facets the size holds; else ASCII when "facet" starts within the
// first 250 bytes; else binary when the count is at least 1 and below that number (bytes after
// the last facet); else none.
StlKind work_detect_stl_kind(const char* path);

// Calls vertex(arg, point) for every vertex as read (ASCII: every "vertex" line) and
// facet(arg, &f) for every facet in file order (ASCII: at "endloop", with the vertices of the
// facet before where a loop has fewer than three); either may be null. When progress is 1 the
// progress display counts the bytes read. Returns the number of facets, or -1 when the file
// cannot be opened.
typedef void (*StlFacetFn)(void* arg, const StlFacet* facet);
typedef void (*StlVertexFn)(void* arg, const double point[3]);
int64_t work_read_stl_facets(StlKind kind, const char* path, int progress, StlVertexFn vertex,
                             StlFacetFn facet, void* arg);

// Reads every vertex (turned by the axis swing when swing is 1), sets the workpiece extents
// and grid geometry and activates the current tool for the new pitch. 1, or a DmfLoadResult
// failure (cannot open, no vertex: bad data, a grid that cannot be held: no memory) with
// g_work unchanged.
DmfLoadResult work_scan_stl_extents(void* window, StlKind kind, const char* path, int swing);
// Fills grid (the workpiece's nx x ny nodes) with the initial height, then samples every facet.
void work_rasterize_stl(void* window, StlKind kind, const char* path, float* grid,
                        float initial, int swing);
// Samples into the workpiece heights (initial bottom_z); the model becomes modified.
void work_stl_to_work(void* window, StlKind kind, const char* path, int swing);
// Samples into a base grid (initial NO_HEIGHT) or, when merge is 1, a merge grid (bottom_z).
void work_stl_to_base(void* window, float* grid, StlKind kind, const char* path, int merge,
                      int swing);
// The workpiece import of the load command: detect, extents, allocation, heights.
// 1, or a DmfLoadResult failure; on failure before the allocation the loaded model is as it
// was, after it (the allocation itself failed) no model exists.
DmfLoadResult work_load_stl(void* window, const char* path, int swing);
// Fills one-node holes (a bottom-height node between two raised ones) along rows, then columns.
void work_fill_stl_pinholes(void);

// Where (x, y) lies against the XY outline of triangle t: 0 farther than tolerance from it,
// 1 outside but within tolerance of a vertex, 2 on an edge or within tolerance of one, 3
// inside. A triangle without XY area covers nothing.
int work_point_in_triangle(const double t[3][3], double x, double y, double tolerance);
// The same, and when covered (not 0) *z (when not null) is the mesh height there: the facet's
// plane inside, the height of the outline's nearest point outside.
int work_facet_height(const double t[3][3], double x, double y, double tolerance, double* z);
int work_is_degenerate_facet(const float v[3][3]);
int work_is_degenerate_triangle(const double v[3][3]);
void work_swap_bytes32(void* words, size_t count);
