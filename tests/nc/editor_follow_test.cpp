// The lines the NC reader reports to a following editor: every main-program line, the lines of
// a subprogram held in memory (its first one marked), and the return to the calling level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/editor_follow.h"
#include "nc_support.h"

namespace {

std::vector<std::string> g_seen;

void main_line(int line) { g_seen.push_back("main " + std::to_string(line)); }
void sub_line(int line, int first) { g_seen.push_back((first ? "sub first " : "sub ") + std::to_string(line)); }
void returned(int line, int memory) { g_seen.push_back("return " + std::to_string(line) + (memory ? " memory" : "")); }

struct EditorFollow : ::testing::Test {
  void SetUp() override {
    g_seen.clear();
    g_nc_editor = NcEditorHooks{main_line, sub_line, returned};
  }
  void TearDown() override { g_nc_editor = NcEditorHooks(); }
  bool controller(const std::string& extra) {
    std::string path = scratch_dir() + "t.CTL";
    write_file(path, "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\n" + extra);
    return load_nc_controller(path);
  }
};

TEST_F(EditorFollow, EveryMainLineIsReportedInOrder) {
  ASSERT_TRUE(controller(""));
  trace_text("G01 X1 F10\nX2\n\nX3\nM30\n");
  std::vector<std::string> want = {"main 1", "main 2", "main 3", "main 4", "main 5"};
  EXPECT_EQ(std::vector<std::string>(g_seen.begin(), g_seen.begin() + std::min(g_seen.size(), want.size())), want);
}

TEST_F(EditorFollow, AMemorySubprogramJumpsThenStepsAndTheReturnJumpsBack) {
  ASSERT_TRUE(controller("RUN TYPE MEMORY\n"));
  trace_text("G01 X1 F10\nM98 P1\nX2\nM30\nO1\nG01 Y1\nY2\nM99\n");
  // A subprogram's lines count from its O line in the file, which the editor shows whole.
  std::vector<std::string> want = {"main 1", "main 2", "sub first 5", "sub 6", "sub 7", "sub 8", "return 2",
                                   "main 3", "main 4"};
  ASSERT_GE(g_seen.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(g_seen.begin(), g_seen.begin() + want.size()), want);
}

TEST_F(EditorFollow, ANestedReturnToAMemoryLevelSaysSo) {
  ASSERT_TRUE(controller("RUN TYPE MEMORY\n"));
  trace_text("M98 P1\nM30\nO1\nG01 X1 F10\nM98 P2\nY1\nM99\nO2\nZ1\nM99\n");
  std::vector<std::string> want = {"main 1", "sub first 3", "sub 4", "sub 5", "sub first 8", "sub 9", "sub 10",
                                   "return 5 memory", "sub 6", "sub 7", "return 1", "main 2"};
  ASSERT_GE(g_seen.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(g_seen.begin(), g_seen.begin() + want.size()), want);
}

}  // namespace
