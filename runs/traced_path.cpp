// traced_path.cpp - the traced-path NC output.
//
// Words are whole NC units truncated toward zero: a point's coordinate times UNIT in single
// precision (the record holds floats), the retract R = UNIT x tool Z and the approach 5 mm above
// the point in double precision. The program is
//   [EOR]  G92X0Y0Z<R>  G00X<x>Y<y>  Z<a>  G01X<x>Y<y>Z<z>  X..Y..Z..  ...
//   at each lifted pen: G00Z<R>  X<x>Y<y>  Z<a>  G01X..Y..Z..
//   G00Z<R>  X0Y0  [EOR]
// The file is written in binary mode with CR LF line ends, the same on every platform.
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

static void write_points(FILE* f, const StrokeRecord* s, int units, long retract) {
  for (int i = 0; i < s->count; i++) {
    long x = point_word(s->points[i][0], units), y = point_word(s->points[i][1], units);
    long z = point_word(s->points[i][2], units);
    long a = (long)((double)units * APPROACH_MM + (double)z);
    if (i == 0) {
      fprintf(f, "G00X%ldY%ld\r\nZ%ld\r\nG01", x, y, a);
    } else if (s->pen[i - 1] == 0) {
      fprintf(f, "G00Z%ld\r\nX%ldY%ld\r\nZ%ld\r\nG01", retract, x, y, a);
    }
    fprintf(f, "X%ldY%ldZ%ld\r\n", x, y, z);
  }
}

int run_write_traced_path_nc(const char* path, const StrokeRecord* s, int units, char eor,
                             double tool_z, const char* selected_nc) {
  if (!s || s->count < 1) return TRACED_PATH_EMPTY;
  if (same_path(path, selected_nc)) return TRACED_PATH_IS_NC_PROGRAM;
  FILE* f = path && *path ? app_open_file(path, "wb") : nullptr;
  if (!f) return TRACED_PATH_CANNOT_CREATE;
  long retract = (long)((double)units * tool_z);
  if (eor != ' ' && eor != 0) fprintf(f, "%c\r\n", eor);
  fprintf(f, "G92X0Y0Z%ld\r\n", retract);
  write_points(f, s, units, retract);
  fprintf(f, "G00Z%ld\r\nX%ldY%ld\r\n", retract, 0L, 0L);
  if (eor != ' ' && eor != 0) fprintf(f, "%c\r\n", eor);
  int ok = !ferror(f);
  if (fclose(f) != 0) ok = 0;
  if (!ok) {
    remove(path);
    return TRACED_PATH_CANNOT_CREATE;
  }
  return TRACED_PATH_WRITTEN;
}
