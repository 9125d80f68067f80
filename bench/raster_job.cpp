// Raster finishing job generator (see raster_job.h).
#include "bench/raster_job.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const double PI = 3.14159265358979323846;
const double SAFE_Z_ABOVE = 5.0;  // mm above the block's top for rapids
// The segment budget subtracts this count, so it must match the motion blocks written outside the
// pass loop, or the program's move total drifts.
const int FIXED_MOVES = 4;        // rapid over the start, rapid down, plunge, final retract

void add_line(std::string* out, const char* text) {
  out->append(text);
  out->push_back('\n');
}

void add_move(std::string* out, const char* code, double x, double y, double z) {
  char line[96];
  snprintf(line, sizeof line, "%s X%.3f Y%.3f Z%.3f", code, x, y, z);
  add_line(out, line);
}

// The last pass is pinned to size_y, whatever the step-over. With 100 mm and 0.3 mm there are 335
// passes: pass 333 lies at 99.9 and pass 334 at 100.
double pass_y(const RasterJob* job, int pass, int passes) {
  if (pass == passes - 1) return job->size_y;
  return pass * job->step_over;
}

}  // namespace

RasterJob raster_job_default(void) {
  RasterJob job;
  job.moves = 100000;
  job.step_over = 0.5;
  job.tool_diameter = 6.0;
  job.size_x = 100.0;
  job.size_y = 100.0;
  job.size_z = 10.0;
  job.feed = 3000.0;
  return job;
}

int raster_job_passes(const RasterJob* job) {
  // A step-over that divides the width exactly must not add a pass for a rounding crumb.
  double n = job->size_y / job->step_over;
  int whole = (int)std::floor(n + 1e-9);
  return whole + 1 + (n - whole > 1e-9 ? 1 : 0);
}

double raster_job_surface_z(const RasterJob* job, double x, double y) {
  // Both sines vanish on the block's edges, so the border lies at size_z - 1.
  double wave = std::sin(2.0 * PI * x / job->size_x) * std::sin(2.0 * PI * y / job->size_y);
  return job->size_z - 1.0 + 0.5 * wave;
}

std::string raster_job_text(const RasterJob* job) {
  int passes = raster_job_passes(job);
  // With the default job, 201 passes need 200 joining moves, which leaves 100000 - 4 - 200 = 99796
  // segments: 497 in each of the first 100 passes and 496 in the others.
  long segments = job->moves - FIXED_MOVES - (passes - 1);
  if (passes < 1 || segments < passes) return std::string();
  std::string out;
  out.reserve((size_t)job->moves * 34 + 256);
  char line[128];
  snprintf(line, sizeof line, "(raster finish: %ld moves, %.3f mm ball, %.3f mm step-over)",
           job->moves, job->tool_diameter, job->step_over);
  add_line(&out, line);
  add_line(&out, "G21 G90 G17 G40 G49 G80");
  add_line(&out, "T1 M06");
  add_line(&out, "S8000 M03");
  double safe_z = job->size_z + SAFE_Z_ABOVE;
  add_move(&out, "G00", 0.0, 0.0, safe_z);
  add_move(&out, "G00", 0.0, 0.0, job->size_z + 1.0);
  snprintf(line, sizeof line, "G01 X0.000 Y0.000 Z%.3f F%.0f",
           raster_job_surface_z(job, 0.0, 0.0), job->feed);
  add_line(&out, line);
  // Lives outside the pass loop because the joining move and the final retract start from where
  // the last pass ended.
  double x = 0.0;
  for (int p = 0; p < passes; p++) {
    double y = pass_y(job, p, passes);
    if (p > 0) add_move(&out, "G01", x, y, raster_job_surface_z(job, x, y));
    // The segments share out evenly; the first passes take one more where they do not divide.
    long n = segments / passes + (p < segments % passes ? 1 : 0);
    bool forward = p % 2 == 0;
    for (long k = 1; k <= n; k++) {
      // Taken from k rather than summed, so t is exactly 1 at k = n and each pass ends on the
      // block's edge without accumulated rounding.
      double t = (double)k / (double)n;
      x = job->size_x * (forward ? t : 1.0 - t);
      add_move(&out, "G01", x, y, raster_job_surface_z(job, x, y));
    }
  }
  add_move(&out, "G00", x, job->size_y, safe_z);
  add_line(&out, "M05");
  add_line(&out, "M30");
  return out;
}

uint64_t raster_job_checksum(const float* heights, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t k = 0; k < n; k++) {
    uint32_t bits;
    // Copies the raw bits, so 0.0 and -0.0 count as different heights.
    memcpy(&bits, &heights[k], 4);
    // The product wraps modulo 2^64, and the result depends on the order of the heights.
    h = (h ^ bits) * 1099511628211ull;
  }
  return h;
}

std::string raster_job_tool_line(const RasterJob* job) {
  char line[96];
  // The second figure follows the diameter: 6 mm gives "6.000, 30.000".
  snprintf(line, sizeof line, "MAGAZINE 1 BALL %.3f, %.3f", job->tool_diameter,
           job->tool_diameter * 5.0);
  return std::string(line);
}
