// Where the settings file, the help file and the data files are looked for, and the load order
// where a later step reads an earlier result.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "work/work_model.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

TEST(SettingsPaths, JoinPath) {
  struct {
    const char* dir;
    const char* name;
    const char* expect;
  } cases[] = {{"", "a.ttl", "a.ttl"},
               {"C:\\defs", "a.ttl", "C:\\defs\\a.ttl"},
               {"C:\\defs\\", "a.ttl", "C:\\defs\\a.ttl"},
               {"C:\\", "x", "C:\\x"}};
  for (auto& c : cases) {
    char out[APP_PATH_SIZE];
    app_join_path(c.dir, c.name, out);
    EXPECT_STREQ(out, c.expect);
  }
  std::string long_dir(250, 'd');
  char out[APP_PATH_SIZE + 8];
  memset(out, '#', sizeof out);
  app_join_path(long_dir.c_str(), "name.ttl", out);
  EXPECT_EQ(strlen(out), (size_t)APP_PATH_SIZE - 1);
  EXPECT_EQ(out[APP_PATH_SIZE], '#');
}

TEST(SettingsPaths, ProgramAndCurrentDirectory) {
  settings_start("paths_none.ini");
  std::string dir = g_paths.program_dir, prog = g_paths.program_path;
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.back() == '\\' || dir.back() == '/') << dir;
  EXPECT_EQ(prog.compare(0, dir.size(), dir), 0) << prog;
  EXPECT_NE(prog.find("paldex_shell_tests"), std::string::npos) << prog;
  EXPECT_EQ(std::string(g_paths.current_dir), current_dir());
}

TEST(SettingsPaths, SettingsFileLocation) {
  // A bare name found in the current directory.
  ASSERT_TRUE(write_file(current_dir() + "paths_here.ini", "[Define]\nMAX MAGAZINE=12\n"));
  settings_start("paths_here.ini");
  EXPECT_EQ(std::string(g_paths.settings_path), current_dir() + "paths_here.ini");
  EXPECT_EQ(g_tool_table.max_magazine, 12);
  // A bare name found nowhere: the program directory (where the exit write will create it).
  settings_start("paths_none.ini");
  EXPECT_EQ(std::string(g_paths.settings_path), std::string(g_paths.program_dir) + "paths_none.ini");
  EXPECT_EQ(g_tool_table.max_magazine, 200);
  // A bare name only in the program directory is read from there.
  std::string in_prog = std::string(g_paths.program_dir) + "paths_prog.ini";
  ASSERT_TRUE(write_file(in_prog, "[Define]\nMAX MAGAZINE=34\n"));
  settings_start("paths_prog.ini");
  EXPECT_EQ(std::string(g_paths.settings_path), in_prog);
  EXPECT_EQ(g_tool_table.max_magazine, 34);
  app_os_remove_file(in_prog.c_str());
  // A name with a folder is used as it is, and stays that path when the file does not exist.
  settings_start("Q:\\cfg\\x.ini");
  EXPECT_STREQ(g_paths.settings_path, "Q:\\cfg\\x.ini");
  std::string sub = current_dir() + "paths_sub";
  app_os_make_dir(sub.c_str());
  settings_start(sub + "\\later.ini");
  EXPECT_EQ(std::string(g_paths.settings_path), sub + "\\later.ini");
}

TEST(SettingsPaths, HelpPath) {
  std::string help_dir = current_dir() + "HELP";
  std::string help_file = help_dir + "\\index.htm";
  app_os_remove_file(help_file.c_str());
  settings_start("paths_none.ini");
  EXPECT_EQ(std::string(g_paths.help_path), std::string(g_paths.program_dir) + "HELP\\index.htm");
  app_os_make_dir(help_dir.c_str());
  ASSERT_TRUE(write_file(help_file, "<html></html>"));
  settings_start("paths_none.ini");
  EXPECT_STREQ(g_paths.help_path, "HELP\\index.htm");
  app_os_remove_file(help_file.c_str());
}

TEST(SettingsPaths, ResolveDataFile) {
  settings_start("paths_none.ini");
  std::string dir = current_dir() + "paths_defs";
  app_os_make_dir(dir.c_str());
  ASSERT_TRUE(write_file(dir + "\\in_dir.ttl", "x"));
  ASSERT_TRUE(write_file(current_dir() + "in_cwd.ttl", "x"));
  app_os_remove_file((dir + "\\in_cwd.ttl").c_str());
  char out[APP_PATH_SIZE];
  app_resolve_data_file(dir.c_str(), "in_dir.ttl", out);
  EXPECT_EQ(std::string(out), dir + "\\in_dir.ttl");
  app_resolve_data_file(dir.c_str(), "in_cwd.ttl", out);
  EXPECT_EQ(std::string(out), current_dir() + "in_cwd.ttl");
  app_resolve_data_file(dir.c_str(), "nowhere.ttl", out);
  EXPECT_EQ(std::string(out), std::string(g_paths.program_dir) + "nowhere.ttl");
  // A name with a folder: its absolute form, whether or not it exists.
  app_resolve_data_file(dir.c_str(), "paths_defs\\in_dir.ttl", out);
  EXPECT_EQ(std::string(out), dir + "\\in_dir.ttl");
}

// Later steps read earlier results: the file names are resolved in the [Table] directories, the
// start-up model in Target_DMFdir, and with no settings file the current directory serves.
TEST(SettingsPaths, DefinitionFilesAndStartupModel) {
  std::string dir = current_dir() + "paths_tables";
  app_os_make_dir(dir.c_str());
  ASSERT_TRUE(write_file(dir + "\\mine.ttl", "x"));
  ASSERT_TRUE(write_file(dir + "\\mine.ctl", "x"));
  ASSERT_TRUE(write_file(dir + "\\start.dmf", "x"));
  std::string ini = "[Table]\nTarget_TTLdir=" + dir + "\nTarget_CTLdir=" + dir + "\\\nTOOL_TABLE=mine.ttl\n"
                    "CONTROLLER_TABLE=mine.ctl\n[DMFdata]\nTarget_DMFdir=" + dir + "\nBASIC DMF=start.dmf\n";
  ASSERT_TRUE(write_file(current_dir() + "paths_tables.ini", ini));
  settings_start("paths_tables.ini");
  EXPECT_EQ(std::string(g_def_files[DEF_FILE_TTL].path), dir + "\\mine.ttl");
  EXPECT_EQ(std::string(g_def_files[DEF_FILE_CTL].path), dir + "\\mine.ctl");
  EXPECT_EQ(std::string(g_paths.startup_model_path), dir + "\\start.dmf");
  EXPECT_EQ(g_paths.startup_model_named, 1);
  EXPECT_EQ(std::string(g_paths.model_dialog_dir), dir);

  ASSERT_TRUE(write_file(current_dir() + "atc.ttl", "x"));
  settings_start("paths_none.ini");
  EXPECT_EQ(std::string(g_def_files[DEF_FILE_TTL].path), current_dir() + "atc.ttl");
  EXPECT_EQ(std::string(g_def_files[DEF_FILE_MTL].path), std::string(g_paths.program_dir) + "zivar.mtl");
  EXPECT_EQ(g_paths.startup_model_named, 0);
  EXPECT_EQ(std::string(g_paths.nc_dir), current_dir());
  app_os_remove_file((current_dir() + "atc.ttl").c_str());
}

}  // namespace
