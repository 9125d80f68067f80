// measure.h - what the mouse tools measure and record over the work: the traced point, the
// measure values the info panel shows, and the stroke record (points with a pen byte each) that
// the traced-path NC output writes out.
//
// Pen byte of a recorded point: 1 the stroke goes on from it, 0 the pen is lifted after it.
#pragma once
#include <cstdint>

enum { VIEW_STROKE_MAX = 10000 };

// Radii at or beyond these read as flat ("*PLANE*") and collinear ("*LINE*").
#define VIEW_RADIUS_FLAT 10000.0
#define VIEW_RADIUS_COLLINEAR 100000.0

struct StrokeRecord {
  int32_t count;                  // at most VIEW_STROKE_MAX
  float points[VIEW_STROKE_MAX][3];  // work coordinates
  uint8_t pen[VIEW_STROKE_MAX];
  int32_t last_cell[2];           // (-1, -1) after a reset
};

struct ViewMeasure {
  double traced[3];               // the last traced point (work coordinates)
  double delta[3], distance;      // to the previous measured point
  double radius_x, radius_y, radius_3pt;
  int32_t traced_as_stored;       // point display switch: 1 as stored, 0 minus the work offset
};

extern StrokeRecord g_strokes;
extern ViewMeasure g_view_measure;

// Empties the stroke record (count 0, last cell (-1, -1)).
void view_reset_strokes(void);
