// traced_path.cpp - the traced-path NC output.
//
// Words are whole NC units truncated toward zero: a point's coordinate times UNIT in single
// precision (the record holds floats), the tool's position and the approach 5 mm above a point
// in double precision. The points are work coordinates, and so is the tool position: the program
// keeps that one frame. Its first line declares where the tool stands; retracts and the rapid
// moves between strokes run at R, the tool's height or, when that is not above the highest
// approach, the highest approach, so that no rapid move runs through the traced surface:
//   [EOR]  G92X<tx>Y<ty>Z<tz>  [G00Z<R>]  G00X<x>Y<y>  Z<a>  G01X<x>Y<y>Z<z>  X..Y..Z..  ...
//   at each lifted pen: G00Z<R>  X<x>Y<y>  Z<a>  G01X..Y..Z..
//   G00Z<R>  X<tx>Y<ty>  [EOR]
// (the G00Z<R> before the first stroke only when R is above the tool). The file is written in
// binary mode with CR LF line ends, the same on every platform.
#include "runs/traced_path.h"

#include <stdio.h>
#include <string.h>

#include "shell/files.h"
#include "view/measure.h"

static const double APPROACH_MM = 5.0;

static long point_word(float v, int units) { return (long)(v * (float)units); }

// 1 when both paths name the same file: the same text with either separator, in any case.
static int same_path(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return 0;
  for (; *a && *b; a++, b++) {
    int ca = *a == '/' ? '\\' : *a, cb = *b == '/' ? '\\' : *b;
    if (ca >= 'a' && ca <= 'z') ca -= 32;
    if (cb >= 'a' && cb <= 'z') cb -= 32;
    if (ca != cb) return 0;
  }
  return *a == *b;
}

static long approach_word(long z, int units) { return (long)((double)units * APPROACH_MM + (double)z); }

// The retract height: the tool's own, unless some approach lies at or above it.
static long retract_word(const StrokeRecord* s, int units, long tool_z) {
  long r = tool_z;
  for (int i = 0; i < s->count; i++) {
    long a = approach_word(point_word(s->points[i][2], units), units);
    if (a >= r) r = a;
  }
  return r;
}

static void write_points(FILE* f, const StrokeRecord* s, int units, long retract, long tool_z) {
  for (int i = 0; i < s->count; i++) {
    long x = point_word(s->points[i][0], units), y = point_word(s->points[i][1], units);
    long z = point_word(s->points[i][2], units);
    long a = approach_word(z, units);
    if (i == 0 && retract == tool_z) {
      fprintf(f, "G00X%ldY%ld\r\nZ%ld\r\nG01", x, y, a);
    } else if (i == 0 || s->pen[i - 1] == 0) {
      fprintf(f, "G00Z%ld\r\nX%ldY%ld\r\nZ%ld\r\nG01", retract, x, y, a);
    }
    fprintf(f, "X%ldY%ldZ%ld\r\n", x, y, z);
  }
}

TracedPathResult run_write_traced_path_nc(const char* path, const StrokeRecord* s, int units, char eor,
                             const double tool[3], const char* selected_nc) {
  if (!s || s->count < 1) return TRACED_PATH_EMPTY;
  if (same_path(path, selected_nc)) return TRACED_PATH_IS_NC_PROGRAM;
  AppOutputFile out;
  FILE* f = path && *path ? app_begin_output(&out, path, APP_OUTPUT_REPLACE, 1, nullptr, 0) : nullptr;
  if (!f) return TRACED_PATH_CANNOT_CREATE;
  long t[3];
  for (int k = 0; k < 3; k++) t[k] = (long)((double)units * tool[k]);
  long retract = retract_word(s, units, t[2]);
  if (eor != ' ' && eor != 0) fprintf(f, "%c\r\n", eor);
  fprintf(f, "G92X%ldY%ldZ%ld\r\n", t[0], t[1], t[2]);
  write_points(f, s, units, retract, t[2]);
  fprintf(f, "G00Z%ld\r\nX%ldY%ld\r\n", retract, t[0], t[1]);
  if (eor != ' ' && eor != 0) fprintf(f, "%c\r\n", eor);
  return app_commit_output(&out) == APP_OUTPUT_DONE ? TRACED_PATH_WRITTEN : TRACED_PATH_CANNOT_CREATE;
}
