// base_model.h - the base model (for comparison) and the merge model, laid onto the work grid.
//
//   load      work_load_base_model: a .DMF or .DMFZ, an STL file or a loader plug-in's model,
//             into base_heights (base mode) or a new merge grid (merge mode)
//   resample  work_resample_grid: another grid brought onto the work grid by the two-triangle
//             rule of each source cell
//   merge     work_merge_model: keeps the higher or the lower surface of work and merge grid
//
// A grid that equals the work grid (origin within 0.001, same size, same pitch) is copied cell
// for cell; any other is resampled. Cells the second model does not cover hold NO_HEIGHT, and
// a triangle that touches a cell without data gives no data either (no value is interpolated
// towards -100000). Both are read into a grid of their own: a failed load leaves the base model
// loaded before as it was (or none, when there was none) and delivers no merge grid.
#pragma once
#include <cstdint>

// What the last load read (kept between loads).
enum SecondModelKind {
  SECOND_NONE = 0, SECOND_DMF = 1, SECOND_STL_PROBE = 2,  // then the StlKind found (2 to 4)
  SECOND_PLUGIN_1 = 6, SECOND_PLUGIN_2 = 7, SECOND_PLUGIN_3 = 8
};
extern int g_second_model_kind;

// The loader plug-ins as the work model sees them; the plug-in manager fills it (null entries:
// no loader plug-in). slot is 0 to 2.
struct WorkLoaderPlugins {
  // 1 when the path's end matches the slot's suffix list.
  int (*matches)(int slot, const char* path);
  // PDLOADGETWORKSIZE: maximum and minimum corners (3 doubles each) and the pitch.
  void (*get_size)(int slot, const char* path, double* max_corner, double* min_corner,
                   double* pitch);
  // PDLOADLOADWORK into heights and attribute bytes of nx x ny cells.
  void (*load)(int slot, const char* path, double* pitch, int32_t* nx, int32_t* ny,
               float* heights, uint8_t* attrs);
};
extern WorkLoaderPlugins g_work_loader_plugins;

// Merge direction of work_merge_model.
enum { MERGE_HIGHER = 1, MERGE_LOWER = -1 };

// 1 loaded, 0 failed (a message has been shown, owner window). merge 0: into base_heights;
// merge 1: into a new grid of cell_count floats delivered in *merge_grid (the caller releases it
// with work_free_scratch).
int work_load_base_model(void* window, const char* path, int merge, float** merge_grid);
void work_resample_grid(int32_t snx, int32_t sny, double sx0, double sy0, double sp,
                        const float* source, int32_t tnx, int32_t tny, double tx0, double ty0,
                        double tp, float* target);
// Merges merge_heights of g_work into the work: direction > 0 keeps the higher surface, else the
// lower one (cells without data and below the bottom ignored).
void work_merge_model(int direction);
