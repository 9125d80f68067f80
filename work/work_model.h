// work_model.h - the workpiece height grid and its layers (g_work).
//
// The workpiece is an nx x ny grid of nodes ("cells") of one pitch. Every per-cell layer is
// row-major, index iy*nx + ix; cell (ix, iy) lies at (origin_x + ix*pitch, origin_y + iy*pitch).
// This module owns g_work: its fields, the layers on the heap or in named shared memory, the
// pitch choice, the reset of a new block, the clears, the release and the memory estimate.
//
//   pitch      work_choose_pitch, work_pitch_for_box, work_move_pitch_for, work_grid_nodes
//   layers     work_alloc_grid, work_free_undersized_buffers, work_free_grid,
//              work_alloc_base_grid, work_take_base_grid, work_free_base_grid,
//              work_other_heights
//   contents   work_reset_heights, work_clear_line_numbers, work_clear_attributes
//   figures    work_highest_height, work_grid_memory_bytes, work_grid_fits
//
// The two sides: while the backup copy is kept, heights and attribute bytes exist twice. `heights`
// and `attrs` point at the current side (primary or other buffers, always the same side for
// both); the other side holds the backup copy (backup.h) and is the source of whole-model
// edits.
//
//   primary_heights / primary_attrs / line_numbers   heap, or the named mappings
//                                                    <share_name>"_TOP", "_TOPC", "_TOPN"
//   other_heights / other_attrs                      heap, only while keep_backup
//
// Names used elsewhere for the same fields (one record, these names):
//   "attributes used", "check state"          -> paint_state
//   "layers-allocated flag"                   -> allocated
//   minimum corner (origin X, Y, bottom Z)    -> origin_x, origin_y, bottom_z (consecutive)
//   maximum corner (max X, max Y, top Z)      -> max_x, max_y, top_z (consecutive)
//   their copies                              -> block_min, block_max
//   bottom Z and its second copy              -> bottom_z, file_bottom_z
//   cell coordinate table                     -> coord_table
//   screen-point layer                        -> screen_points
//   the two wall buffers                      -> view_row_scratch, view_column_scratch
//   the polygon buffer                        -> view_span_scratch
//   backup height buffer                      -> other side: work_other_heights()
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "shell/os.h"

enum WorkState { WORK_NONE = 0, WORK_UNIFORM = 1, WORK_MODIFIED = 2 };
enum PaintState { PAINT_NONE = 0, PAINT_ALL = 1, PAINT_MIXED = 2 };

// CellAttr: one byte per cell.
//   bit 0        paint mark
//   bits 1-3, 6  pen code = (attr & CELL_PEN_MASK) >> 1; pens 1-7 are codes 1-7, pen p >= 8 is
//                code p + 24 (sets bit 6)
//   bits 4-5     cut direction of the last cut
//   bit 7        unused
typedef uint8_t CellAttr;
enum {
  CELL_PAINTED = 0x01,
  CELL_PEN_MASK = 0x4E,
  CELL_PEN_CLEAR = 0xB1,  // AND mask that clears the pen field
  CELL_CUT_DIR_MASK = 0x30,
  CUT_DIR_UP = 0x10,
  CUT_DIR_DOWN = 0x20,
  CUT_DIR_VERTICAL = 0x30
};
// Bits written into the pen field when marking with pen p (index 8 is the paint mark).
extern const uint8_t WORK_PEN_BITS[9];

// What a .DMF file holds.
enum SaveLevel { SAVE_SHAPE = 1, SAVE_ATTRS = 2, SAVE_LINES = 3 };
// What is held in memory: 1 backup and line numbers, 2 backup only, 3 line numbers only, 4 none.
enum DataLevel { DATA_BACKUP_AND_LINES = 1, DATA_BACKUP_ONLY = 2, DATA_LINES_ONLY = 3, DATA_NEITHER = 4 };

// Height of a base- or merge-model cell without data.
#define NO_HEIGHT (-100000.0)

enum {
  WORK_SHARE_NAME_SIZE = 36,   // share_name buffer
  WORK_MAP_NAME_SIZE = 48,     // share_name + "_TOPC" and the terminator
  WORK_DEFAULT_CELL_LIMIT = 20000,
  WORK_PITCH_TABLE_SIZE = 23
};
extern const double PITCH_TABLE[WORK_PITCH_TABLE_SIZE];

// The named mappings of share mode, index into WorkModel.mapping_handles.
enum WorkMapping { WORK_MAP_HEIGHTS = 0, WORK_MAP_ATTRS = 1, WORK_MAP_LINES = 2 };

// Placement block of a .DMF file: e0..e8 a rotation (identity unless a file said otherwise),
// e9, e10, e11 the origin.
struct DmfPlacement {
  double e[12];
};

// One row band of the offset pool.
struct OffsetBand {
  int32_t first_row;
  int32_t end_row;   // the row after the last
  int32_t threaded;  // 1 on its own thread, 0 on the calling thread
};

struct WorkModel {
  // ---- grid geometry ----
  int32_t nx, ny;              // each at least 2 while a model exists
  int32_t last_ix, last_iy;    // nx - 1, ny - 1
  uint32_t cell_count;         // nx * ny
  double pitch;                // node spacing along X and Y
  double requested_pitch;      // asked for by the settings, the pitch dialog or the last load
  double move_pitch;           // interpolation step of the runs
  double cell_area;            // pitch squared
  // The two corners are three consecutive doubles each: plug-ins receive them in place.
  double origin_x, origin_y, bottom_z;  // cell (0,0) and the underside of the work
  double max_x, max_y, top_z;           // last column, last row, highest height
  double file_bottom_z;        // bottom Z as written to / read from the .DMF trailer
  double block_min[3], block_max[3];    // box of the block as defined, loaded or transformed

  // ---- automatic pitch ([Define] PITCH(WORK), MINIMUM PITCH(WORK), PITCH(MOVE)) ----
  int auto_pitch;              // 0/1
  int32_t auto_cell_limit;     // default 20000
  double minimum_pitch;        // default 0.001, bounds only the automatic pitch
  int auto_move_pitch;         // 0/1
  double move_pitch_ratio;     // default 1.0

  // ---- state ----
  int state;                   // WorkState
  int allocated;               // 1 after a successful work_alloc_grid, 0 after work_free_grid
  int paint_state;             // PaintState
  int32_t alloc_nx, alloc_ny;  // nx, ny at the last successful work_alloc_grid

  // ---- layers (released only by work_free_grid and work_free_undersized_buffers) ----
  float* heights;              // current side
  CellAttr* attrs;             // current side
  float* primary_heights;
  float* other_heights;        // only while keep_backup
  CellAttr* primary_attrs;
  CellAttr* other_attrs;       // only while keep_backup
  int32_t* line_numbers;       // only while keep_line_numbers; 0 never cut
  int16_t* screen_points;      // x of cell k at k, y at k + cell_count (filled by the view)
  double* coord_table;         // entry i = i * pitch, max(nx, ny) entries
  int32_t* file_row;           // nx values, scratch of the .DMF functions
  uint8_t* view_row_scratch;   // 8*nx + 16 bytes
  uint8_t* view_column_scratch;// 8*ny + 16 bytes
  uint8_t* view_span_scratch;  // 8*max(300, nx, ny) + 24 bytes
  // Room the layers were made for, so that no size change writes past a layer's end.
  uint64_t cap_cells;          // cells of the per-cell layers
  int32_t cap_row;             // entries of file_row and view_row_scratch (nx)
  int32_t cap_column;          // entries of view_column_scratch (ny)
  int32_t cap_coords;          // entries of coord_table
  int32_t cap_span;            // max(300, m) of view_span_scratch

  float* base_heights;         // base model for comparison, base_cell_count floats
  uint32_t base_cell_count;
  float* merge_heights;        // only during a merge

  // ---- options ([DMFdata]) ----
  int keep_backup;             // DATA_LEVEL 1, 2
  int keep_line_numbers;       // DATA_LEVEL 1, 3
  int save_level;              // SaveLevel, SAVE_LEVEL
  int share_mode;              // SHARE MODE YES: layers in named shared memory
  char share_name[WORK_SHARE_NAME_SIZE];  // SHARE NAME, default "PALDEXDMF"
  AppSharedMemory mapping_handles[3];     // WorkMapping

  // ---- .DMF ----
  float z_unit;                // 0.001 at start
  int write_int_heights;       // VALUE TYPE INT
  int read_int_heights;        // the last file read had integer heights
  DmfPlacement placement;      // identity and zero origin at start
  FILE* model_file;            // the one open model-file stream
};

extern WorkModel g_work;

// g_work starts with these values (defaults of the settings); work_init_model puts them back
// (tests). The settings reader fills the [Define] pitch keys and the [DMFdata] keys after it.
void work_init_model(void);

// Sets pitch (and move_pitch when automatic) from requested_pitch, the block box and the
// automatic-pitch settings.
void work_choose_pitch(void);
// The pitch work_choose_pitch gives a block from block_min to block_max, and the move pitch it
// gives a pitch, without touching the model.
double work_pitch_for_box(const double* block_min, const double* block_max);
double work_move_pitch_for(double pitch);
// Node count along a box side: max(2, trunc(size/pitch + 1.5)).
int32_t work_grid_nodes(double size, double pitch);

// Allocates every layer for the current nx, ny, reusing those large enough; fills coord_table
// when fill_coords. Returns 1, or 0 after releasing every layer (no model then).
int work_alloc_grid(int fill_coords);
void work_free_undersized_buffers(void);
// Releases every layer and buffer (not base_heights); state WORK_NONE, allocated 0, size 0.
void work_free_grid(void);
int work_alloc_base_grid(void);
void work_free_base_grid(void);
// Makes grid (cell_count floats from work_alloc_scratch) the base model, releasing the one before.
void work_take_base_grid(float* grid);
// The other side's heights, or nullptr when no backup copy is kept.
float* work_other_heights(void);
CellAttr* work_other_attrs(void);

// Completes a new block: fills a fresh model with top_z. The engine's stop cell and the view's
// band follow the new block too: app_reset_block does all three.
void work_reset_heights(void);
// The model was changed (a cut or a mark; CutStepResult.work_state): it is WORK_MODIFIED now.
void work_set_modified(void);
// After a plug-in changed nx, ny or the pitch in place: the size fields, extent, coordinate
// table and top Z follow them. A size the layers were not made for is refused (the old size is
// kept) and gives 0.
int work_adopt_grid_size(int32_t old_nx, int32_t old_ny, double old_pitch);
void work_clear_line_numbers(void);
void work_clear_attributes(void);

// The highest height of the current side, or from when every height is lower.
double work_highest_height(double from);

// Estimated bytes of the model's layers; 0 while state is WORK_NONE.
uint64_t work_grid_memory_bytes(void);
// 1 when an nx x ny model can be held: counts fit 32 bits, bytes fit the address space and
// the memory the system reports free (counting what the current layers would give back).
int work_grid_fits(int64_t nx, int64_t ny);

// Temporary buffers of the whole-model edits, counted by the allocation test hook below;
// work_alloc_scratch returns nullptr on failure (or for 0 bytes).
void* work_alloc_scratch(uint64_t bytes);
void work_free_scratch(void* p);

// Test hook: when above 0, the n-th following layer allocation fails (counts down).
extern int g_work_fail_alloc_after;
