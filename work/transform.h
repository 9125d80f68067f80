// transform.h - rotate, mirror, move and flip the work model (g_work).
//
//   work_rotate_mirror   quarter or half turn about the Z axis through (0, 0), or mirror of X or
//                        Y, by g_rotate_choice; heights and attribute bytes (every pen and mark)
//                        move with their cells, line numbers are cleared
//   work_move            by a shift or to a new minimum corner, by g_move
//   work_flip_press      turns the work over along X or Y; g_flip chooses the kept cell marks
//
// Each returns a WorkEditResult and changes nothing unless it returns WORK_EDIT_OK. Rotation,
// mirroring and moving save the backup copy first (when it is kept), so an undo gives the model
// before the edit; they leave the grid complete (a quarter turn exchanges nx and ny itself).
// The flip writes through the other side, so afterwards both sides hold the flipped model.
// Releasing the base model and moving the view are the calling command's part.
#pragma once
#include <cstdint>

#include "work/edit_result.h"

enum RotateMirrorChoice {
  TURN_CCW_90 = 1,  // (x, y) -> (-y, x)
  TURN_180 = 2,     // (-x, -y)
  TURN_CW_90 = 3,   // (y, -x)
  MIRROR_X = 4,     // (-x, y)
  MIRROR_Y = 5      // (x, -y)
};

struct MoveSettings {
  int by_shift;        // 1: move by shift, otherwise to position
  double shift[3];     // X, Y, Z amounts
  double position[3];  // new minimum corner: origin X, Y and bottom Z
};

struct FlipSettings {
  int mirror_axis;     // 1 X, 2 Y
  int keep_paint;      // keep the paint mark
  int keep_pen;        // keep the pen code (pens 1 to 15)
  int keep_cut_dir;    // keep the cut-direction bits
};

extern int g_rotate_choice;  // RotateMirrorChoice
extern MoveSettings g_move;
extern FlipSettings g_flip;  // mirror axis 1 at start

WorkEditResult work_rotate_mirror(void);
WorkEditResult work_move(void);
WorkEditResult work_flip_press(int mirror_axis);
