// The STL import's settings reach its own record when the settings are read.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "shell/command_line.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"
#include "work/stl_import.h"

namespace {

// Each case writes a small settings file, loads it and compares the import's global record field
// by field. The second case leaves out two keys, so it also pins what absent ones give: 0 for STL
// CHECK, 1 for PROGRESS BAR.
TEST(SettingsApply, StlImportKeysReachTheImport) {
  const struct {
    const char* ini;
    StlImportSettings expect;
  } cases[] = {
      {"[DMFdata]\nSTL FILTER=ON\nSTL CHECK=ON\n[Define]\nPROGRESS BAR=NO\n", {1, 1, 0}},
      {"[DMFdata]\nSTL FILTER=OFF\n", {0, 0, 1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    settings_reset_records();
    // No case expects -1, so a field the load leaves unset fails instead of passing on the
    // previous case's value.
    g_stl_import = StlImportSettings{-1, -1, -1};
    std::string path = current_dir() + "settings_stl_" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(write_file(path, c.ini));
    // The load finds its file through this name, so it must be set first.
    strcpy(g_cmdline.settings_name, path.c_str());
    app_load_settings();
    EXPECT_EQ(g_stl_import.fill_pinholes, c.expect.fill_pinholes) << c.ini;
    EXPECT_EQ(g_stl_import.draw_overlay, c.expect.draw_overlay) << c.ini;
    EXPECT_EQ(g_stl_import.progress_bar, c.expect.progress_bar) << c.ini;
  }
}

}  // namespace
