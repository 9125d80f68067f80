// result_record.h - what one engine call reports and what the grid holds afterwards, taken as the
// call left them and compared bit for bit: the pool's tests cut a script once without a pool and
// again on every slice count.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cutting/cut.h"
#include "definitions/tools.h"
#include "work/work_model.h"

namespace rr {

// Copies the engine's global results into plain records and compares two runs of them exactly. A
// test takes a CallRecord after each engine call, before the next one overwrites the globals, and
// a GridRecord once the cuts are done. The expect functions then match a reference run against
// another and name the slice count in failures.
struct CallRecord {
  int rc;
  CutStepResult r;
  double cmin, cmin_h, cmax, cmax_h;
  int contact_tool;
  int paint_state;
  int stop_hit;  // g_cut_stop_cell.hit
};

struct GridRecord {
  std::vector<float> heights;
  std::vector<uint8_t> attrs;
  std::vector<int32_t> lines;
  std::vector<int16_t> points;
};

// Zeroes the whole record first, so no byte starts out indeterminate.
inline CallRecord take_call(int rc) {
  CallRecord s;
  memset(&s, 0, sizeof s);
  s.rc = rc;
  s.r = g_cut_result;
  s.cmin = g_cut_contact.min_distance;
  s.cmin_h = g_cut_contact.min_height;
  s.cmax = g_cut_contact.max_distance;
  s.cmax_h = g_cut_contact.max_height;
  s.contact_tool = g_cut_contact_tool;
  s.paint_state = g_work.paint_state;
  s.stop_hit = g_cut_stop_cell.hit;
  return s;
}

// Copies the arrays, so the record outlives later cuts or a new grid; screen_points holds two
// values per cell.
inline GridRecord take_grid(void) {
  const WorkModel& w = g_work;
  GridRecord g;
  g.heights.assign(w.heights, w.heights + w.cell_count);
  g.attrs.assign(w.attrs, w.attrs + w.cell_count);
  g.lines.assign(w.line_numbers, w.line_numbers + w.cell_count);
  g.points.assign(w.screen_points, w.screen_points + 2 * w.cell_count);
  return g;
}

// Stricter than ==: 0.0 and -0.0 differ, while NaNs with identical bits match.
inline bool same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// Stops at the first differing call, since later ones would mostly repeat the difference. The
// block compare from hit_arbor relies on 14 adjacent int32_t fields in CutStepResult, so a change
// to that layout must be matched here.
inline void expect_same_calls(const std::vector<CallRecord>& a, const std::vector<CallRecord>& b,
                              int slices) {
  // Must be fatal, because the loop indexes b by a's size.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    const CallRecord &x = a[i], &y = b[i];
    SCOPED_TRACE(testing::Message() << "slices " << slices << " call " << i);
    ASSERT_EQ(x.rc, y.rc);
    ASSERT_TRUE(same_bits(x.r.volume, y.r.volume)) << x.r.volume << " " << y.r.volume;
    ASSERT_TRUE(same_bits(x.r.torque, y.r.torque));
    // hit_arbor .. stop_hit: the findings, cut, contact, directions, rectangle and stop.
    ASSERT_EQ(0, memcmp(&x.r.hit_arbor, &y.r.hit_arbor, sizeof(int32_t) * 14));
    ASSERT_EQ(x.r.work_state, y.r.work_state);
    ASSERT_TRUE(same_bits(x.cmin, y.cmin) && same_bits(x.cmin_h, y.cmin_h));
    ASSERT_TRUE(same_bits(x.cmax, y.cmax) && same_bits(x.cmax_h, y.cmax_h));
    ASSERT_EQ(x.contact_tool, y.contact_tool);
    ASSERT_EQ(x.paint_state, y.paint_state);
    ASSERT_EQ(x.stop_hit, y.stop_hit);
  }
}

inline void expect_same_grid(const GridRecord& a, const GridRecord& b, int slices, int nx) {
  ASSERT_EQ(a.heights.size(), b.heights.size());
  EXPECT_EQ(0, memcmp(a.heights.data(), b.heights.data(), a.heights.size() * sizeof(float)))
      << "slices " << slices;
  // Goes cell by cell to report the column and row of the first mismatch: with nx = 81, k = 100
  // prints as 19, 1.
  for (size_t k = 0; k < a.attrs.size(); k++)
    ASSERT_EQ(a.attrs[k], b.attrs[k]) << "slices " << slices << " cell " << k % nx << ", " << k / nx;
  EXPECT_TRUE(a.lines == b.lines) << "slices " << slices;
  EXPECT_TRUE(a.points == b.points) << "slices " << slices;
}

}  // namespace rr
