// measure.cpp - the measure values and the stroke record.
#include "view/measure.h"

#include <string.h>

StrokeRecord g_strokes = {0, {}, {}, {-1, -1}};
ViewMeasure g_view_measure = {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 1};

void view_reset_strokes(void) {
  g_strokes.count = 0;
  g_strokes.last_cell[0] = g_strokes.last_cell[1] = -1;
}
