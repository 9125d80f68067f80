// The README's table of command-line options, parsed by the program's own command-line parser:
// every option the table documents is given in a command line of its grammar and must set what
// its line says. An option added to the table without a case here, a case whose option left the
// table, or a parser that no longer reads an option as documented fails the test, so the table
// cannot drift from shell/command_line.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "support/scratch.h"

namespace {

bool ends_with(const char* s, const char* tail) {
  size_t n = strlen(s), m = strlen(tail);
  return n >= m && strcmp(s + n - m, tail) == 0;
}

// The first column of every row of the README's table of the options a user needs (the table
// under the line that begins "Command-line options a user needs").
std::vector<std::string> documented_options(const std::string& readme) {
  std::vector<std::string> out;
  size_t at = readme.find("\nCommand-line options a user needs");
  if (at == std::string::npos) return out;
  size_t table = readme.find("\n| option |", at);
  if (table == std::string::npos) return out;
  size_t pos = readme.find('\n', table + 1);
  for (; pos != std::string::npos && pos + 1 < readme.size(); pos = readme.find('\n', pos + 1)) {
    size_t end = readme.find('\n', pos + 1);
    std::string line = readme.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
    if (line.empty() || line[0] != '|') break;
    if (line.compare(0, 4, "|---") == 0) continue;
    size_t open = line.find('`'), close = line.find('`', open + 1);
    if (open == std::string::npos || close == std::string::npos) {
      out.push_back(line);  // a row without an option in backticks: fails below as undocumented
      continue;
    }
    out.push_back(line.substr(open + 1, close - open - 1));
  }
  return out;
}

struct OptionCase {
  const char* line;            // a command line of the option's grammar; "$/" is the scratch folder
  std::function<void()> check;  // what the README line says it sets
};

class ReadmeOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_dir();
    ASSERT_TRUE(write_file(dir_ + "prog.nc", "G0 X0\nM30\n"));
  }
  void TearDown() override { app_reset_command_line(); }
  std::string expand(const char* line) {
    std::string s = line;
    for (size_t at; (at = s.find("$/")) != std::string::npos;) s.replace(at, 2, dir_);
    return s;
  }
  std::string dir_;
};

TEST_F(ReadmeOptions, EveryDocumentedOptionIsParsedAsTheTableSays) {
  const CommandLineOptions& c = g_cmdline;
  std::map<std::string, OptionCase> cases = {
      {"-T file[,n]", {"-T tools.ttl,3", [&] {
         EXPECT_TRUE(ends_with(c.tool_file, "tools.ttl")) << c.tool_file;
         EXPECT_EQ(3, c.tool_number);
       }}},
      {"-C file", {"-C mill", [&] { EXPECT_TRUE(ends_with(c.controller_file, "mill.CTL")) << c.controller_file; }}},
      {"-M file", {"-M mill", [&] { EXPECT_TRUE(ends_with(c.machine_file, "mill.MTL")) << c.machine_file; }}},
      {"-I file", {"-I other", [&] { EXPECT_TRUE(ends_with(c.settings_name, "other.INI")) << c.settings_name; }}},
      {"-D file", {"-D part", [&] {
         EXPECT_TRUE(ends_with(g_model_file, "part.DMF")) << g_model_file;
         EXPECT_EQ(1, g_model_named);
         EXPECT_EQ(0, g_block_defined);
       }}},
      {"-D(x1,y1,z1,x2,y2,z2)", {"-D(100,90,30,0,5,-2)", [&] {
         EXPECT_EQ(1, g_block_defined);
         EXPECT_DOUBLE_EQ(100, c.block_max[0]);
         EXPECT_DOUBLE_EQ(90, c.block_max[1]);
         EXPECT_DOUBLE_EQ(30, c.block_max[2]);
         EXPECT_DOUBLE_EQ(0, c.block_min[0]);
         EXPECT_DOUBLE_EQ(5, c.block_min[1]);
         EXPECT_DOUBLE_EQ(-2, c.block_min[2]);
       }}},
      {"-P(work,move)", {"-P(0.5,0.25)", [&] {
         EXPECT_TRUE(c.pitch_given && c.move_pitch_given);
         EXPECT_DOUBLE_EQ(0.5, c.pitch);
         EXPECT_DOUBLE_EQ(0.25, c.move_pitch);
       }}},
      {"-S(x,y,z)", {"-S(1,-2,150)", [&] {
         EXPECT_EQ(1, g_start_given);
         EXPECT_DOUBLE_EQ(1, c.start_point[0]);
         EXPECT_DOUBLE_EQ(-2, c.start_point[1]);
         EXPECT_DOUBLE_EQ(150, c.start_point[2]);
       }}},
      {"-O file[,b]", {"-X6 $/prog.nc -O cut.stl,b", [&] {
         EXPECT_TRUE(ends_with(g_output_file, "cut.stl")) << g_output_file;
         EXPECT_EQ(3, g_output_format);  // binary STL
       }}},
      {"-K file", {"-K base", [&] { EXPECT_TRUE(ends_with(g_base_model_file, "base.DMF")) << g_base_model_file; }}},
      {"-V", {"$/prog.nc -V", [&] {
         EXPECT_EQ(REPORT_WRITE, g_report_mode);
         EXPECT_EQ(0, g_report_after_run);
         EXPECT_EQ(0, g_batch_mode);
       }}},
      {"-VA", {"-X6 $/prog.nc -VA", [&] {
         EXPECT_EQ(REPORT_WRITE, g_report_mode);
         EXPECT_EQ(1, g_report_after_run);
       }}},
      {"-X5", {"-X5 $/prog.nc", [&] {
         EXPECT_EQ(BATCH_RUN_RESULT_EXIT, g_run_request);
         EXPECT_EQ(1, g_abort_sets_exit_code);
         EXPECT_EQ(0, g_batch_mode);  // a visible window
         EXPECT_EQ(0, g_fast_run);
       }}},
      {"-X6", {"-X6 $/prog.nc", [&] {
         EXPECT_EQ(BATCH_RUN_RESULT_BATCH, g_run_request);
         EXPECT_EQ(1, g_batch_mode);
         EXPECT_EQ(0, g_fast_run);
       }}},
      {"-X6f", {"-X6f $/prog.nc", [&] {
         EXPECT_EQ(BATCH_RUN_RESULT_BATCH, g_run_request);
         EXPECT_EQ(1, g_batch_mode);
         EXPECT_EQ(1, g_fast_run);
       }}},
      {"-X7", {"-X7 $/prog.nc", [&] {
         EXPECT_EQ(BATCH_RUN_OPTIMISED, g_run_request);
         EXPECT_EQ(1, g_batch_mode);
       }}},
  };
  std::vector<std::string> documented = documented_options(read_file(std::string(PALDEX_SOURCE_DIR) + "/README.md"));
  ASSERT_FALSE(documented.empty()) << "README.md has no table of the options a user needs";
  std::map<std::string, int> seen;
  for (const std::string& option : documented) {
    seen[option]++;
    auto it = cases.find(option);
    if (it == cases.end()) {
      ADD_FAILURE() << "the README documents " << option << ", which this test does not parse";
      continue;
    }
    SCOPED_TRACE(option);
    app_reset_command_line();
    app_parse_command_line(expand(it->second.line).c_str());
    it->second.check();
    EXPECT_EQ(0, g_cmdline.refused_value[0]) << "refused: " << g_cmdline.refused_value;
  }
  for (const auto& entry : cases) EXPECT_EQ(1, seen[entry.first]) << entry.first << " is not documented once";
}

// The row of the option table whose first column is option; "" when there is none.
std::string option_row(const std::string& readme, const std::string& option) {
  size_t at = readme.find("\n| `" + option + "` |");
  if (at == std::string::npos) return "";
  return readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
}

std::string source_text(const char* relative) {
  return read_file(std::string(PALDEX_SOURCE_DIR) + "/" + relative);
}

// The readmes say in which frame -S and -D read their numbers (the start point in work
// coordinates, nc_set_tool_position; the block in machine coordinates, the work model's), how
// each DECIMAL POINT value reads a number without a point, and name the report's volume by the
// label of the shipped template's $VOLUME line, whose sign they explain.
TEST(Readme, FramesDecimalPointAndVolumeLabel) {
  const std::string readme = source_text("README.md"), examples = source_text("examples/README.md");
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(examples.empty());
  EXPECT_NE(std::string::npos, option_row(readme, "-S(x,y,z)").find("work coordinates")) << option_row(readme, "-S(x,y,z)");
  EXPECT_NE(std::string::npos, option_row(readme, "-D(x1,y1,z1,x2,y2,z2)").find("machine coordinates"));
  for (const std::string* text : {&readme, &examples}) {
    EXPECT_NE(std::string::npos, text->find("`-S(x,y,z)`"));
    for (const char* what : {"DECIMAL POINT=YES", "DECIMAL POINT=NORMAL", "`NO`", "0.040", "CHECK CHAR",
                             "Invalid Character"})
      EXPECT_NE(std::string::npos, text->find(what)) << what;
  }
  // The old wording had YES read numbers without a point as millimetres.
  EXPECT_EQ(std::string::npos, examples.find("(NO: numbers without a point count increments)"));
  const std::string form = source_text("examples/verify_form.def");
  size_t key = form.find("$VOLUME");
  ASSERT_NE(std::string::npos, key);
  size_t line = form.rfind('\n', key) + 1;
  std::string label = form.substr(line, form.find(':', line) - line);
  while (!label.empty() && label.back() == ' ') label.pop_back();
  EXPECT_NE(std::string::npos, label.find("removed")) << label;
  EXPECT_NE(std::string::npos, readme.find("`" + label + "`")) << label;
  EXPECT_NE(std::string::npos, readme.find("negative for what the run removed"));
  EXPECT_NE(std::string::npos, examples.find("negative for what the run removed"));
}

}  // namespace
