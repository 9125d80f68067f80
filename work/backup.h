// backup.h - the backup copy (the other side of the layers), undo and the removed volume.
//
// work_save_backup copies the current side into the other side with a snapshot of the model's
// geometry; work_restore_backup exchanges the two, so a second exchange returns to the newer
// state. Both do nothing unless keep_backup. The layers were made for the larger of the two
// sizes when the earlier one was allocated, so an exchange never allocates.
#pragma once
#include <cstdint>

// The geometry that belongs to the other side.
struct WorkBackup {
  double current_position[3];  // tool position of the NC modal state
  double work_offset[3];       // active work offset of the NC modal state
  double origin_x, origin_y, bottom_z;
  double max_x, max_y, top_z;
  double pitch;
  int32_t nx, ny;
  int32_t paint_state;
  int32_t state;
};

extern WorkBackup g_work_backup;
extern double g_removed_volume;  // cubic mm: negative when material was removed

// The NC interpreter's tool position and work offset (three doubles each) that the backup
// snapshots and the undo exchanges; null until bound.
void work_bind_backup_position(double* current_position, double* work_offset);

void work_save_backup(void);
void work_restore_backup(void);
// Sum over cells of (current - other side) * cell_area, edge cells at half and corner cells at
// a quarter weight; also kept in g_removed_volume. 0 without a comparable backup copy.
double work_removed_volume(void);
// 1 when the backup copy pairs up with the current grid cell by cell (same size and pitch),
// so that the removed volume compares something.
int work_backup_comparable(void);
