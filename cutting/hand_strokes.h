// hand_strokes.h - the hand tools' changes to the grid: welding adds material over a disc,
// the grinder and sandpaper take it away over a square, each stamping its pen.
//
//   cut_hand_apply        one stroke point at a cell: heights, attributes, line numbers, the
//                         changed rectangle around the re-projected footprint
//   cut_hand_reset_level  forgets the grinder's level (each grinder stroke finds its own)
//   cut_hand_pen_code     the attribute pen bits of a tool's pen number
//   cut_hand_paint        the brush's and the spatula's paint mark over a square
#pragma once
#include <cstdint>

enum HandToolKind { HAND_WELD = 1, HAND_GRIND = 2, HAND_PAPER = 3 };

// The grinder level while none is set.
#define HAND_NO_LEVEL 999999.0f

struct HandStrokeState {
  float grinder_level;  // HAND_NO_LEVEL, or the height of the first ground cell of this stroke
};
extern HandStrokeState g_hand_stroke;

// What one point did.
struct HandApplyResult {
  int32_t applied;    // 1 when the point was taken (a grinder point beside the level is not)
  float point_z;      // the point's height for the stroke record (before the change)
  float highest;      // highest height a changed cell reached (for the work top)
  int32_t changed;    // cells whose height changed
};

// Pen numbers 0..8 (8 the paint mark); any other number draws with pen 0.
uint8_t cut_hand_pen_code(int pen);
// Applies one point of kind at cell (i, j) with the height change amount (negative for the
// grinder and the paper) over width millimetres, stamping pen. The changed rectangle
// (g_cut_result) is reset first and then holds the footprint's old and new screen points.
HandApplyResult cut_hand_apply(int kind, float amount, float width, int32_t i, int32_t j, int pen);
void cut_hand_reset_level(void);
// Sets (paint 1) or clears (0) the paint mark on the square of half side r cells around (i, j);
// the cells are re-projected so that the changed rectangle (reset first) covers them.
void cut_hand_paint(int paint, int32_t r, int32_t i, int32_t j);
