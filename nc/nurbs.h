// nurbs.h - the one NURBS curve buffer (G06.2 with knots in K, G132 with knots in Q): the group
// reader, evaluation (Cox-de Boor basis, rational points), span and curve lengths, the span
// subdivision the runs step along, and the turning of the control points by rotation and mirror.
//
// A curve of order k with n control points has n + k knots; span i (k-1 <= i <= n-1) runs from
// knots[i] to knots[i+1] and is empty when they are equal. A point costs O(k^2); a span length
// is 11 points (10 chords). Bad groups (too many points or knots, an order outside 2-16, fewer
// points than the order, decreasing knots, a weight that is negative or not finite, a used span
// with no positive weight where its ends evaluate) are NC_ERROR_NURBS. A weight of 0 is allowed:
// sum(w N P) / sum(w N) evaluates wherever another point of the span weighs.
#pragma once
#include <cstdint>

enum { NC_NURBS_POINTS = 1000, NC_NURBS_KNOTS = 1010, NC_NURBS_MIN_ORDER = 2, NC_NURBS_MAX_ORDER = 16 };
enum { NC_NURBS_MAX_PIECES = 1000000 };  // pieces of one span, whatever the pitch

struct NurbsCurve {
  int32_t order;
  int32_t point_count;
  int32_t knot_count;
  double *ctrl_x, *ctrl_y, *ctrl_z, *weight, *knots;
  int32_t allocated;
  int32_t kind_before;  // move kind in force before the group, restored by the next block
  int32_t kind_pending; // 1 from the group to the next block (whatever the runs did to the kind)
  int32_t group_line;   // main-program line of the group's first block (G06.2 / G132)
};
extern NurbsCurve g_nurbs;

// 1 when the buffer exists afterwards.
int nc_alloc_nurbs(void);
void nc_free_nurbs(void);
// Reads the group whose first block is text, from pos (just behind G06.2 / G132). The move's
// end (and start) become the last control point; its feed is the group's F.
void nc_read_nurbs_blocks(int* pos, const char* text, char knot_letter);
// The order basis values N(i-k+1) .. N(i) of span i at u (out holds order values).
void nc_nurbs_basis(int order, const double* knots, int i, double u, double* out);
// The curve point of span i at u into out (x, y, z); 0 when it has no weight (out = control
// point i then).
int nc_nurbs_point(int i, double u, double* out);
double nc_nurbs_span_length(int i);
double nc_nurbs_total_length(void);
// 1 when span i exists and is not empty.
int nc_nurbs_span_used(int i);
// Pieces of span i at the move pitch: integer part of (length / pitch) + 1, at most
// NC_NURBS_MAX_PIECES; and the parameter of piece end s of m (s = m is exactly the span's end).
int nc_nurbs_span_pieces(int i, double pitch);
double nc_nurbs_piece_parameter(int i, int s, int m);
// The point of the curve the view draws at u of span i: turned by rotation and mirror, with the
// length offset, less the tool tip's shift unless tip_path is 0 (the command-point path), plus
// the work offset (work coordinates). 0 when the point has no weight.
int nc_nurbs_drawing_point(int i, double u, int tip_path, double* out);
// Turns a point (3 doubles, in place) by the active rotation and mirror; all control points.
void nc_transform_path_point(double* point);
void nc_transform_nurbs_points(void);
