// Fuzz target: the tool table file (.ttl) with an arbor file beside it. The input holds both:
// the table up to its first NUL byte, the arbor file "a.atl" after it (the seeds name it).
#include <cmath>
#include <cstring>

#include "definitions/tools.h"
#include "fuzz/fuzz_support.h"

namespace {
void require_finite_tool(const ToolEntry& t) {
  float v[] = {t.diameter,     t.corner_radius, t.second_radius, t.corner_offset, t.corner_height,
               t.bottom_angle, t.bottom_flat,   t.side_angle,    t.top_diameter,  t.tip_width,
               t.slot_extra1,  t.slot_extra2,   t.cutting_height};
  fuzz_require(fuzz_finite(v, sizeof v / sizeof v[0]), "a tool with a non-finite dimension");
}

void require_finite_length(const ToolLengthEntry& l) {
  float v[] = {l.stick_out, l.neck_start, l.neck_length, l.neck_angle, l.taper_angle, l.shank_diameter};
  fuzz_require(fuzz_finite(v, sizeof v / sizeof v[0]), "a tool length with a non-finite dimension");
}

void require_finite_holder(const ArborEntry& a) {
  fuzz_require(a.count >= 0 && a.count <= ARBOR_MAX_SECTIONS, "a holder with too many sections");
  fuzz_require(fuzz_finite(a.diameters, ARBOR_MAX_SECTIONS + 1) &&
                   fuzz_finite(a.lengths, ARBOR_MAX_SECTIONS),
               "a holder with a non-finite dimension");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string table, arbor;
  fuzz_split(data, size, &table, &arbor);
  fuzz_load_tool_table(table, arbor);
  const ToolTable& t = g_tool_table;
  fuzz_require(t.max_magazine >= 1 && t.tools && t.arbors, "the tool table lost its arrays");
  for (int n = 0; n <= t.max_magazine; n++) {
    require_finite_tool(t.tools[n]);
    require_finite_length(t.lengths[n]);
    require_finite_holder(t.arbors[n]);
    fuzz_require(std::isfinite(t.shifts[n]), "a tool with a non-finite shift");
  }
  return 0;
}
