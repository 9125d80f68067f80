// Raster finishing job for the whole-job benchmarks: the text of a generated NC program.
//
// A ball end mill finishes a gently curved surface over a rectangular block with passes along X
// (zig-zag), each pass cut into short G01 segments, neighbouring passes joined by one short move
// in Y. The move count is exact: every motion block of the program (rapids included) counts
// once, and the segment length follows from it (100,000 moves over 100 x 100 mm at 0.5 mm
// step-over gives segments of about 0.2 mm).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RasterJob {
  long moves;            // motion blocks in the program (at least 4 + 2 x passes - 1)
  double step_over;      // mm between passes in Y
  double tool_diameter;  // mm, the ball end mill (tool number 1)
  double size_x, size_y, size_z;  // the block: (0, 0, 0) to (size_x, size_y, size_z)
  double feed;           // mm/min of the cutting moves
};

// 100,000 moves, 6 mm ball, 0.5 mm step-over, 100 x 100 x 10 mm block.
RasterJob raster_job_default(void);

// Passes in Y: one at y = 0 and one every step-over up to size_y (the last one at size_y).
int raster_job_passes(const RasterJob* job);

// Tip height of the finished surface at (x, y): 0.5 to 1.5 mm below the block's top.
double raster_job_surface_z(const RasterJob* job, double x, double y);

// The program text (metric, absolute, lines end with "\n"); empty when the move count is too
// small for the passes.
std::string raster_job_text(const RasterJob* job);

// FNV-1a checksum of the bit patterns of n heights: equal exactly when the grids are.
uint64_t raster_job_checksum(const float* heights, size_t n);

// A tool file line that defines tool 1 as the job's ball end mill.
std::string raster_job_tool_line(const RasterJob* job);
