// Tests of the machine definition file reader, on fixture files loaded in sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "definitions/tools.h"
#include "support/scratch.h"

namespace {

// Loads machine definition fixtures one after another into the shared g_machine, and feeds single
// lines to local MachineDef records, comparing the fields afterwards. load() writes the fixture
// path into the DEF_FILE_MTL entry of g_def_files and then calls def_load_machine_file, which
// takes no arguments, so the path has to be in place first. The first test does not reset
// g_machine between loads, so what it expects after one file depends on the files before it. The
// line tests start each record from def_init_machine, so an expected value there is either set by
// the line or left by the initialisation.
int load(const char* name) {
  std::string path = test_data(std::string("machine/") + name);
  snprintf(g_def_files[DEF_FILE_MTL].path, DEF_PATH_SIZE, "%s", path.c_str());
  return def_load_machine_file();
}

TEST(MachineFile, KeysKeptValuesAndAttachments) {
  def_init_machine(&g_machine);
  // Both flags are raised by hand so that the later zero in attachment_on can come only from the
  // load clearing it.
  g_active_tool.attachment.defined = 1;
  g_active_tool.attachment_on = 1;
  ASSERT_EQ(DEF_DONE, load("full.mtl"));
  EXPECT_EQ(DEF_FILE_LOADED, g_def_files[DEF_FILE_MTL].load_state);
  EXPECT_STREQ("MILL-1 \x8b\x40\x8a\x42", g_machine.name);
  // The length counts bytes, not characters: "MILL-1 " is 7 bytes and the four bytes after it make
  // 11.
  EXPECT_EQ(11, g_machine.name_length);
  EXPECT_EQ(ATC_DIRECT, g_machine.atc_type);
  EXPECT_EQ(1, g_machine.t_code_split);
  EXPECT_EQ(2, g_machine.t_code_offset_digits);
  EXPECT_EQ(2.5f, g_machine.tool_change_time);
  EXPECT_EQ(20000.0f, g_machine.rapid_rate[0]);
  EXPECT_EQ(10000.0f, g_machine.rapid_rate[1]);
  EXPECT_EQ(15000.0f, g_machine.rapid_rate[2]);
  EXPECT_EQ(8000.0f, g_machine.max_feedrate[0]);
  EXPECT_EQ(8000.0f, g_machine.max_feedrate[1]);
  EXPECT_EQ(3000.0f, g_machine.max_feedrate[2]);
  EXPECT_EQ(0.3f, g_machine.acceleration[0]);
  EXPECT_EQ(0.5f, g_machine.acceleration[1]);
  EXPECT_EQ(0.7f, g_machine.acceleration[2]);
  EXPECT_EQ(0.2f, g_machine.rapid_acceleration[0]);
  EXPECT_EQ(0.1f, g_machine.rapid_acceleration[1]);
  EXPECT_EQ(3, g_machine.attachment_count);  // 3, 5 and 7; 11 is no attachment number
  EXPECT_EQ(5, g_machine.attachment_list[1]);
  EXPECT_EQ(7, g_machine.attachment_list[2]);
  const AttachmentDef& a3 = g_machine.attachments[3];
  EXPECT_EQ(1, a3.defined);
  EXPECT_EQ(2, a3.step_count);
  EXPECT_EQ(100.0f, a3.step_sizes[0]);
  EXPECT_EQ(50.0f, a3.step_heights[0]);
  EXPECT_EQ(80.0f, a3.step_sizes[1]);
  EXPECT_EQ(30.0f, a3.step_heights[1]);
  EXPECT_EQ(5, g_machine.attachments[5].step_count);  // a sixth pair is not read
  EXPECT_EQ(50.0f, g_machine.attachments[5].step_sizes[4]);
  EXPECT_EQ(0, g_machine.attachments[7].defined);  // ROUND: listed, not filled
  // The value is a one-based position in attachment_list, not an attachment number: 2 picks
  // attachment_list[1], which holds 5, so the pointer must be to attachments[5].
  EXPECT_EQ(2, g_machine.attachment_in_use);
  EXPECT_EQ(&g_machine.attachments[5], def_machine_attachment_in_use(&g_machine));
  EXPECT_EQ(0, g_active_tool.attachment_on);  // cleared until the next activation

  // This load runs over the values of full.mtl. The split flag and the attachment list start
  // again, while the name, the change time and the digit count survive, so the digits left at 2 go
  // with a split that is now 0.
  ASSERT_EQ(DEF_DONE, load("second.mtl"));
  EXPECT_EQ(ATC_WAIT2, g_machine.atc_type);
  EXPECT_EQ(0, g_machine.t_code_split);
  EXPECT_EQ(2, g_machine.t_code_offset_digits);  // kept
  EXPECT_STREQ("MILL-1 \x8b\x40\x8a\x42", g_machine.name);  // kept
  EXPECT_EQ(2.5f, g_machine.tool_change_time);
  EXPECT_EQ(5000.0f, g_machine.rapid_rate[1]);  // last line without a line end
  EXPECT_EQ(20000.0f, g_machine.rapid_rate[0]);
  EXPECT_EQ(0, g_machine.attachment_count);
  EXPECT_EQ(0, g_machine.attachment_in_use);
  EXPECT_EQ(nullptr, def_machine_attachment_in_use(&g_machine));
  EXPECT_EQ(1, g_machine.attachments[3].defined);  // records are never cleared

  ASSERT_EQ(DEF_DONE, load("wait.mtl"));
  EXPECT_EQ(ATC_WAIT, g_machine.atc_type);

  // The copy is taken after the WAIT load, so a failed open that first reset the record would show
  // up as a difference. The failure is reported by the return value and load_state alone.
  MachineDef before = g_machine;
  ASSERT_EQ(DEF_FAILED, load("missing.mtl"));
  EXPECT_EQ(DEF_FILE_MISSING, g_def_files[DEF_FILE_MTL].load_state);
  EXPECT_EQ(0, memcmp(&before, &g_machine, sizeof before));  // a WAIT machine stays WAIT
}

struct LineCase {
  const char* line;
  int atc, split, digits;
};

TEST(MachineFile, AtcTypeWords) {
  // In "T 4, 2" the second number becomes the digit count. When it is refused, as with 12, neither
  // the split flag nor the count is set. WAIT is also the beginning of WAIT2, so a reader that
  // tried the shorter word first would take both lines as WAIT.
  const LineCase cases[] = {
      {"ATC TYPE DIRECT T 4, 2", ATC_DIRECT, 1, 2},
      {"ATC TYPE = DIRECT", ATC_DIRECT, 0, 0},
      {"ATC TYPE DIRECT", ATC_DIRECT, 0, 0},
      {"ATC TYPE DIRECT T 4, 12", ATC_DIRECT, 0, 0},  // 10^12 is no offset split
      {"ATC TYPE WAIT2", ATC_WAIT2, 0, 0},
      {"ATC TYPE WAIT", ATC_WAIT, 0, 0},
      {"ATC TYPE OTHER", ATC_DIRECT, 0, 0},
  };
  for (const LineCase& c : cases) {
    MachineDef m;
    def_init_machine(&m);
    def_apply_machine_line(&m, c.line);
    EXPECT_EQ(c.atc, m.atc_type) << c.line;
    EXPECT_EQ(c.split, m.t_code_split) << c.line;
    EXPECT_EQ(c.digits, m.t_code_offset_digits) << c.line;
  }
  MachineDef m;
  def_init_machine(&m);
  def_apply_machine_line(&m, "INI");  // short lines: the fixed skips stop at the end
  def_apply_machine_line(&m, "NAME");
  def_apply_machine_line(&m, "ATTACHMENT");
  EXPECT_EQ(0, m.attachment_in_use);
  EXPECT_EQ(0, m.name_length);
  // A bare ATTACHMENT with no number behind it still takes one place in the list, though nothing
  // is put in use.
  EXPECT_EQ(1, m.attachment_count);
}

// Damaged lines: a value beyond the float range is ignored (the field keeps its value), and a
// lead byte before the line end is not taken into the name with the line end as its trail byte.
TEST(MachineFile, DamagedLinesKeepTheirFields) {
  // The repeated 10000, 0.3 and 1.0 are what def_init_machine leaves in these fields. FLT_MAX is
  // about 3.4e38, so 3e38 is stored and 1e39 is not. One value out of range drops the whole
  // attachment line: its first pair, 100 and 50, is good, yet the step count stays 0.
  struct Case {
    const char* line;
    float rapid_x, accel_z, change_time;
    int steps;
  } cases[] = {
      {"RAPID(X) 1e39", 10000.0f, 0.3f, 1.0f, 0},
      {"MAXIMUM ACCELERATION(Z)=-1e300", 10000.0f, 0.3f, 1.0f, 0},
      {"TOOL CHANGE TIME 1e999", 10000.0f, 0.3f, 1.0f, 0},
      {"ATTACHMENT 2 SQUARE 100, 50, 3e39, 20", 10000.0f, 0.3f, 1.0f, 0},
      {"ATTACHMENT 2 SQUARE 100, 50, 3e38, 20", 10000.0f, 0.3f, 1.0f, 2},  // fits a float
      {"RAPID(X) 3e38", 3e38f, 0.3f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    MachineDef m;
    def_init_machine(&m);
    def_apply_machine_line(&m, c.line);
    EXPECT_EQ(c.rapid_x, m.rapid_rate[0]) << c.line;
    EXPECT_EQ(c.accel_z, m.acceleration[2]) << c.line;
    EXPECT_EQ(c.change_time, m.tool_change_time) << c.line;
    EXPECT_EQ(c.steps, m.attachments[2].step_count) << c.line;
  }
  struct NameCase {
    const char* file;
    const char* name;
  } names[] = {
      {"NAME MILL\x82\nRAPID(Y) 5\n", "MILL"},
      {"NAME MILL\x82\r\nRAPID(Y) 5\r\n", "MILL"},
      {"NAME \x8b\x40\x8a\x42\x8a", "\x8b\x40\x8a\x42"},
  };
  std::string path = scratch_dir() + "names.mtl";
  // These cases go through a real file because the bytes at the line end matter. The last text has
  // no line end at all: its two complete pairs are kept and the single byte \x8a after them is
  // dropped.
  for (const NameCase& n : names) {
    ASSERT_TRUE(write_file(path, n.file));
    snprintf(g_def_files[DEF_FILE_MTL].path, DEF_PATH_SIZE, "%s", path.c_str());
    ASSERT_EQ(DEF_DONE, def_load_machine_file());
    EXPECT_STREQ(n.name, g_machine.name) << n.file;
    EXPECT_EQ((int)strlen(n.name), g_machine.name_length) << n.file;
  }
}

}  // namespace
