// tool_outline.h - the tool profile picture in pixels: the arc point lists and the outline of a
// tool's profile (the active tool's, or one of def_tool_profile) at a scale, as the tool display
// window draws them.
//
// Points are integer pixels, x to the right of the tool axis and y up from the tip, made from a
// model value v as (int)(v * scale + 0.5); a point equal to the one before it is dropped.
//
//   def_build_profile_arc_points   the concave corner (row radius below 0), 11 points
//   def_build_arc_points           the oval mill's elliptic arc, 11 points
//   def_build_angle_arc_points     the corner arc by kind (41 points for the radius mill's circle)
//   def_build_tool_outline         the right half of the profile as lines and arcs
//   def_tool_picture_scale         the model's width and height by picture mode, and the scale
#pragma once
#include "definitions/tools.h"

enum { DEF_ARC_POINTS = 11, DEF_CIRCLE_POINTS = 41, DEF_OUTLINE_PARTS = 16 };

struct DefPoint {
  int x, y;
};

int def_build_profile_arc_points(const ActiveTool& profile, double r, double scale, DefPoint* out);
int def_build_arc_points(const ActiveTool& profile, double d, double a, double b, double scale, DefPoint* out);
int def_build_angle_arc_points(const ActiveTool& profile, int kind, double scale, DefPoint* out);

// One part of the outline's right half: a line to `to`, or an arc drawn as its own polyline,
// after which the outline goes on from `to`.
struct DefOutlinePart {
  int arc;  // 0 line, 1 arc
  DefPoint to;
  DefPoint points[DEF_CIRCLE_POINTS];
  int count;
};

struct DefOutline {
  DefPoint start;
  DefOutlinePart parts[DEF_OUTLINE_PARTS];
  int count;
};

// The right half of the profile from the tip up to the blade top (the start, the bottom, the oval
// arcs or the corner, the flank), at scale.
void def_build_tool_outline(const ActiveTool& profile, double scale, DefOutline* out);

// Pixel value of a model length.
int def_picture_pixels(double v, double scale);

// The model's width and height for picture mode (0 whole tool, 1 up to the holder, 2 cutting
// part), from the profile; and the scale that fits it into a w x h pixel rectangle.
void def_tool_picture_size(const ActiveTool& profile, int mode, double* width, double* height);
double def_tool_picture_scale(const ActiveTool& profile, int mode, int w, int h);
