// traced_path.h - the traced-path NC output: the recorded hand-tool and brush strokes written as
// a three-axis NC program in whole NC units and in the points' work coordinates, with a rapid
// retract and approach wherever the pen was lifted.
//
//   run_write_traced_path_nc   writes the program (nothing at all when no point is recorded)
#pragma once

struct StrokeRecord;

enum [[nodiscard]] TracedPathResult {
  TRACED_PATH_WRITTEN = 1,
  TRACED_PATH_EMPTY = 0,        // no point recorded: no file
  TRACED_PATH_CANNOT_CREATE = -1,  // the file could not be created or written (a partial file is removed)
  TRACED_PATH_IS_NC_PROGRAM = -2   // the path names the selected NC program: nothing written
};

// Writes the strokes to path: UNIT words per millimetre (units, 100, 1000 or 10000), the start
// character eor (a blank: none), the tool's position in the points' work coordinates (tool; its
// Z is the retract height unless the traced points reach above it). selected_nc is the path of
// the selected NC program (null or empty: none). Lines end with CR LF.
TracedPathResult run_write_traced_path_nc(const char* path, const StrokeRecord* strokes, int units, char eor,
                             const double tool[3], const char* selected_nc);
