// Feature-family programs of tests/data/nc with the moves they must give (*.moves beside them;
// each value was derived by hand from the program and checked against the trace).
#include <gtest/gtest.h>

#include <cmath>

#include "nc_support.h"

namespace {

// The controller is a bare file name, which load_nc_controller looks up in the nc test data; the
// program has no extension, since the test adds .nc for the input and .moves for the expected
// trace.
struct ProgramCase {
  const char* controller;
  const char* program;
};

const ProgramCase kPrograms[] = {
    {"normal.CTL", "basic_moves"},   {"normal.CTL", "word_order"},
    {"normal.CTL", "workcoords"},    {"normal.CTL", "transforms"},
    {"cycles.CTL", "cycles"},        {"memory.CTL", "sub_memory"},
    {"filters.CTL", "filters"},      {"osp.CTL", "osp_dialect"},
    {"heidenhain.CTL", "heidenhain_dialect"},
};

void expect_near3(const double* a, const double* b, const std::string& what) {
  for (int k = 0; k < 3; k++) EXPECT_NEAR(a[k], b[k], 1e-9) << what << " axis " << k;
}

TEST(NcPrograms, GiveTheirMoves) {
  for (const ProgramCase& c : kPrograms) {
    SCOPED_TRACE(c.program);
    // Each case loads its controller into a freshly initialised record, so settings from the row
    // before do not carry over. A failed ASSERT here ends the whole test, leaving later rows
    // unrun.
    ASSERT_TRUE(load_nc_controller(c.controller));
    TraceResult got = trace_program_file(test_data(std::string("nc/") + c.program + ".nc"));
    // Both sides go through parse_trace, so a field left out of a .moves line is expected to be 0.
    TraceResult want = parse_trace(lf_text(read_file(test_data(std::string("nc/") + c.program + ".moves"))));
    // Without this, an empty expectation would match a program that traced no moves.
    ASSERT_FALSE(want.moves.empty());
    EXPECT_EQ(want.last, got.last);
    // Equal counts keep the indexing of got.moves below in range.
    ASSERT_EQ(want.moves.size(), got.moves.size()) << got.text;
    for (size_t i = 0; i < want.moves.size(); i++) {
      const TracedMove &w = want.moves[i], &g = got.moves[i];
      std::string what = "move " + std::to_string(i + 1);
      EXPECT_EQ(w.kind, g.kind) << what;
      EXPECT_EQ(w.line, g.line) << what;
      expect_near3(w.end, g.end, what + " end");
      expect_near3(w.centre, g.centre, what + " centre");
      EXPECT_NEAR(w.sweep, g.sweep, 1e-9) << what;
      EXPECT_NEAR(w.feed, g.feed, 1e-9) << what;
      EXPECT_NEAR(w.speed, g.speed, 1e-9) << what;
      expect_near3(w.offset, g.offset, what + " work offset");
    }
  }
}

}  // namespace
