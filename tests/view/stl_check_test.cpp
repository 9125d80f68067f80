// Tests of the STL check's mesh: read once at the load and held as the file gave it, and a file
// that cannot be read leaves nothing to draw and a log line that says so.
#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "support/scratch.h"
#include "view/stl_overlay.h"
#include "work/stl_import.h"

namespace {

TEST(StlCheckMesh, HoldsEveryFacetAsTheFileGivesIt) {
  std::string path = scratch_dir() + "two.stl";
  ASSERT_TRUE(write_file(path,
                         "solid two\n"
                         " facet normal 0 0 1\n  outer loop\n   vertex 1.25 2.5 -3\n   vertex 10.125 2.5 -3\n"
                         "   vertex 1.25 7.0625 -3\n  endloop\n endfacet\n"
                         " facet normal 0 0 1\n  outer loop\n   vertex 0.1 0.2 0.3\n   vertex 4 5 6\n"
                         "   vertex 7 8 9.000001\n  endloop\n endfacet\n"
                         "endsolid two\n"));
  ASSERT_EQ(1, view_set_stl_check(STL_ASCII, path.c_str()));
  ASSERT_EQ(2, g_view_stl_check.facets);
  const double expect[18] = {1.25, 2.5, -3, 10.125, 2.5, -3, 1.25, 7.0625, -3,
                             0.1,  0.2, 0.3, 4, 5, 6, 7, 8, 9.000001};
  for (int k = 0; k < 18; k++) EXPECT_EQ(expect[k], g_view_stl_check.vertices[k]) << k;
  // The mesh is what was loaded: a later change of the file changes nothing drawn.
  ASSERT_TRUE(write_file(path, "solid none\nendsolid none\n"));
  EXPECT_EQ(2, g_view_stl_check.facets);
  view_forget_stl_check();
  EXPECT_EQ(0, g_view_stl_check.facets);
  EXPECT_EQ(nullptr, g_view_stl_check.vertices);
}

TEST(StlCheckMesh, AFileThatCannotBeReadLeavesNothingAndSaysSo) {
  std::string path = scratch_dir() + "two.stl";
  ASSERT_TRUE(write_file(path,
                         "solid one\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                         "   vertex 0 1 0\n  endloop\n endfacet\nendsolid one\n"));
  ASSERT_EQ(1, view_set_stl_check(STL_ASCII, path.c_str()));
  app_log_begin_pass();
  log_capture_begin();
  EXPECT_EQ(0, view_set_stl_check(STL_ASCII, (path + ".missing").c_str()));
  std::string log = log_capture_end();
  EXPECT_EQ(0, g_view_stl_check.facets);  // the earlier mesh is not drawn over the new model
  EXPECT_EQ(1u, count_of(log, "STL CHECK: the mesh could not be read again; it is not drawn over the view")) << log;
}

}  // namespace
