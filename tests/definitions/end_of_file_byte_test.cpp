// A byte 0x1A (the old end-of-file mark) inside a definition or colour-scheme file is an ordinary
// byte: the lines after it are read as every other line. Run under Wine this is what shows a
// reader opened in the C runtime's text mode, which stops at that byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "controller_support.h"
#include "definitions/tools.h"
#include "shell/colors.h"
#include "work/work_model.h"
#include "support/scratch.h"

namespace {

// The mark alone on a line, at the end of a line and in the middle of one, in both line ends.
const char* const kMarks[] = {"\x1a\n", "X\x1a\n", "\x1a\r\n", "A\x1a" "B\r\n"};

TEST(EndOfFileByte, TheMachineFileReadsOnPastIt) {
  std::string path = scratch_dir() + "eof_mark.mtl";
  for (const char* mark : kMarks) {
    SCOPED_TRACE(mark);
    ASSERT_TRUE(write_file(path, std::string("NAME M1\n") + mark + "RAPID(Y) 5\nTOOL CHANGE TIME 7.5\n"));
    MachineDef m;
    def_init_machine(&m);
    ASSERT_EQ(DEF_DONE, def_load_machine_from(path.c_str(), &m));
    EXPECT_EQ(5.0f, m.rapid_rate[1]);
    EXPECT_EQ(7.5f, m.tool_change_time);
  }
}

TEST(EndOfFileByte, TheControllerFileReadsOnPastIt) {
  for (const char* mark : kMarks) {
    SCOPED_TRACE(mark);
    ControllerPtr c = fresh_controller();
    ASSERT_EQ(1, load_text_into(c.get(), std::string("PRE READ 3\n") + mark + "PRE READ 12\n"));
    EXPECT_EQ(12, c->lookahead_blocks);
  }
}

TEST(EndOfFileByte, TheToolTableReadsOnPastIt) {
  ASSERT_EQ(DEF_DONE, def_alloc_tool_table(14));
  g_tool_settings = DefToolSettings{};
  def_init_machine(&g_machine);
  memset(&g_active_tool, 0, sizeof g_active_tool);
  g_work.pitch = 0.5;
  std::string path = scratch_dir() + "eof_mark.ttl";
  for (const char* mark : kMarks) {
    SCOPED_TRACE(mark);
    ASSERT_TRUE(write_file(path, std::string("MAGAZINE 1 FLAT 4, 10\n") + mark + "MAGAZINE 2 BALL 6, 20\n"));
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", path.c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
    EXPECT_EQ(1, g_tool_table.tools[1].defined);
    EXPECT_EQ(1, g_tool_table.tools[2].defined);
  }
  def_free_tool_table();
}

}  // namespace
