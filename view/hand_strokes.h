// hand_strokes.h - a hand-tool stroke step at a point of the window: the cells from the last
// stroke cell to the one under the point get the tool's footprint (cutting/hand_strokes.h), the
// picture follows at once and the stroke record gets the point.
#pragma once
#include <cstdint>

// One step of a welding, grinder or paper stroke (HandToolKind) with the cursor at (x, y) of
// window (its drawing context is taken for the step). Returns the number of points applied.
int cut_hand_stroke(void* window, int kind, float amount, float width, int pen, int32_t x, int32_t y);

// One brush (paint 1) or spatula (paint 0) stroke step at (x, y) with the tool width; start is 1
// for the press (the spatula's press only takes its first cell). Returns 1 when cells changed.
int view_trace_stroke(void* window, int paint, float width, int start, int32_t x, int32_t y);
