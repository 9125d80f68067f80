// Colour texts, the colour keys of the settings file and colour-scheme (.CTC) files.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "work/work_model.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

// The defaults of every keyed colour (as a start without a settings file gives them).
void load_defaults() { settings_start(current_dir() + "colors_none.ini"); }

TEST(Colors, ColourTexts) {
  struct {
    const char* text;
    int r, g, b;
  } cases[] = {{"(300,-5,12.9)", 255, 0, 12}, {"WHITE", 255, 255, 255}, {"white", 255, 255, 255},
               {"BLACK", 0, 0, 0},            {"", 0, 0, 0},            {"no numbers", 0, 0, 0},
               {"(10,20)", 10, 20, 0},        {"  (1, 2, 3) junk", 1, 2, 3}, {"WHITE SMOKE", 0, 0, 0},
               {"(1e9,0.99,-0.5)", 255, 0, 0}, {"(1e400,-1e999,1e39)", 255, 0, 255}};
  for (auto& c : cases) {
    uint32_t color = 0xDEADBEEF;
    app_parse_color_text(c.text, &color);
    EXPECT_EQ(color, app_rgb(c.r, c.g, c.b)) << c.text;
  }
}

TEST(Colors, AllTwentyFiveDefaults) {
  load_defaults();
  const uint32_t expect[COLOR_COUNT] = {
      app_rgb(127, 127, 255), app_rgb(0, 255, 0),     app_rgb(255, 255, 0),   app_rgb(192, 192, 192),
      app_rgb(191, 191, 0),   app_rgb(191, 0, 191),   app_rgb(0, 191, 191),   app_rgb(255, 0, 127),
      app_rgb(127, 0, 255),   app_rgb(106, 181, 181), app_rgb(0, 127, 255),   app_rgb(255, 127, 0),
      app_rgb(255, 128, 255), app_rgb(255, 0, 128),   0,                      app_rgb(128, 128, 192),
      app_rgb(0, 128, 0),     app_rgb(0, 128, 128),   app_rgb(255, 0, 0),     app_rgb(255, 128, 0),
      app_rgb(255, 0, 255),   app_rgb(255, 255, 0),   app_rgb(255, 255, 0),   app_rgb(255, 0, 0),
      app_rgb(255, 255, 255)};
  for (int i = 0; i < COLOR_COUNT; i++) EXPECT_EQ(g_colors.c[i], expect[i]) << "colour " << i;
}

TEST(Colors, EditCopyFollowsTheDialogOrder) {
  load_defaults();
  ui_copy_colors_to_edit();
  EXPECT_EQ(g_color_edit.c[EDIT_WORK2], g_colors.c[COLOR_WORK2]);
  EXPECT_EQ(g_color_edit.c[EDIT_VERTICAL_CUT], g_colors.c[COLOR_VERTICAL_CUT]);
  EXPECT_EQ(g_color_edit.c[EDIT_BACKGROUND], g_colors.c[COLOR_VIEW_BACKGROUND]);
  g_colors.c[COLOR_TOOL_PEN] = app_rgb(1, 1, 1);
  for (int s = 0; s < COLOR_EDIT_COUNT; s++) g_color_edit.c[s] = (uint32_t)s;
  ui_copy_colors_from_edit();
  EXPECT_EQ(g_colors.c[COLOR_TOOL_PEN], app_rgb(1, 1, 1));  // no key, not in the edit copy
  EXPECT_EQ(g_colors.c[COLOR_PENKI], (uint32_t)EDIT_PENKI);
  EXPECT_EQ(g_colors.c[COLOR_UP_CUT], (uint32_t)EDIT_UP_CUT);
  EXPECT_EQ(g_colors.c[COLOR_MINUS], (uint32_t)EDIT_MINUS);
}

TEST(Colors, SchemeFile) {
  load_defaults();
  ColorTable before = g_colors;
  ASSERT_EQ(app_load_color_scheme(test_data("settings/scheme.ctc").c_str()), 1);
  ColorTable live = g_colors;
  ui_copy_colors_from_edit();
  EXPECT_EQ(memcmp(&live, &before, sizeof live), 0) << "the loader changes only the edit copy";
  EXPECT_EQ(g_colors.c[COLOR_WORK2], app_rgb(1, 2, 3));  // not taken as WORK COLOR
  EXPECT_EQ(g_colors.c[COLOR_WORK], app_rgb(10, 20, 30));
  EXPECT_EQ(g_colors.c[COLOR_PEN1], app_rgb(255, 255, 255));  // WHITE with a blank and CR after it
  EXPECT_EQ(g_colors.c[COLOR_PEN7], app_rgb(70, 71, 72));
  EXPECT_EQ(g_colors.c[COLOR_UP_CUT], app_rgb(200, 100, 50));
  EXPECT_EQ(g_colors.c[COLOR_DOWN_CUT], app_rgb(255, 0, 12));
  EXPECT_EQ(g_colors.c[COLOR_VERTICAL_CUT], 0u);
  EXPECT_EQ(g_colors.c[COLOR_VIEW_BACKGROUND], app_rgb(5, 6, 7));  // "BACKGROUND" alone is ignored
  EXPECT_EQ(g_colors.c[COLOR_CUT_PATH], app_rgb(0, 0, 254));  // the later line wins
  for (int i : {COLOR_PEN2, COLOR_PEN6, COLOR_PENKI, COLOR_TOOL_TOP, COLOR_TOP_PATH, COLOR_PLUS})
    EXPECT_EQ(g_colors.c[i], before.c[i]) << "colour " << i << " is not in the file";
}

TEST(Colors, SchemeFileEdgeCases) {
  struct {
    const char* text;
    int index;
    uint32_t expect;
  } cases[] = {
      {"CUT-PATH COLOR (0,0,255)\n", COLOR_CUT_PATH, app_rgb(0, 0, 255)},
      {"BACKGROUND (0,0,0)\n", COLOR_VIEW_BACKGROUND, app_rgb(255, 255, 255)},
      {"BACKGROUND COLOR (0,0,0)", COLOR_VIEW_BACKGROUND, 0},
      {"PEN1 COLOR=WHITE\n", COLOR_PEN1, app_rgb(255, 255, 255)},
      {"  PEN1 COLOR=(1,1,1)\n", COLOR_PEN1, app_rgb(0, 255, 0)},  // a key must start the line
      {"PEN10 COLOR=(1,1,1)\n", COLOR_PEN1, app_rgb(0, 255, 0)},
      // A byte 0x1A is an ordinary byte: the lines after it are applied too.
      {"PEN1 COLOR=(1,2,3)\x1a\r\nCUT-PATH COLOR (0,0,255)\r\n", COLOR_CUT_PATH, app_rgb(0, 0, 255)},
      {"\x1a\nPEN1 COLOR=(1,2,3)\n", COLOR_PEN1, app_rgb(1, 2, 3)},
  };
  int n = 0;
  for (auto& c : cases) {
    load_defaults();
    std::string path = current_dir() + "scheme_" + std::to_string(n++) + ".ctc";
    ASSERT_TRUE(write_file(path, c.text));
    ASSERT_EQ(app_load_color_scheme(path.c_str()), 1);
    ui_copy_colors_from_edit();
    EXPECT_EQ(g_colors.c[c.index], c.expect) << c.text;
  }
  load_defaults();
  ui_copy_colors_to_edit();
  ColorEdit before = g_color_edit;
  EXPECT_EQ(app_load_color_scheme((current_dir() + "no_such.ctc").c_str()), 0);
  EXPECT_EQ(memcmp(&before, &g_color_edit, sizeof before), 0);
  // A name that opens but cannot be read (natively a folder) is no scheme either.
  std::string folder = current_dir() + "scheme_folder.ctc";
  ASSERT_TRUE(app_os_file_exists(folder.c_str()) || app_os_make_dir(folder.c_str()));
  EXPECT_EQ(app_load_color_scheme(folder.c_str()), 0);
  EXPECT_EQ(memcmp(&before, &g_color_edit, sizeof before), 0);
}

// "-IC name" at start-up: the scheme's colours become live, and the eleven ramp base colours
// (work, the seven pens, the three cut directions) follow it; the request is then cleared.
TEST(Colors, SchemeNamedOnTheCommandLine) {
  std::string scheme = "WORK COLOR (1,1,1)\nPEN1 COLOR (2,2,2)\nPEN2 COLOR (3,3,3)\nPEN3 COLOR (4,4,4)\n"
                       "PEN4 COLOR (5,5,5)\nPEN5 COLOR (6,6,6)\nPEN6 COLOR (7,7,7)\nPEN7 COLOR (8,8,8)\n"
                       "UP-CUT COLOR (9,9,9)\nDOWN-CUT COLOR (10,10,10)\nVERTICAL-CUT COLOR (11,11,11)\n";
  ASSERT_TRUE(write_file(current_dir() + "startup.ctc", scheme));
  settings_reset_records();
  strcpy(g_cmdline.settings_name, (current_dir() + "colors_none.ini").c_str());
  strcpy(g_cmdline.color_scheme_file, "startup.ctc");  // no folder: the current directory
  app_load_settings();
  const int ramps[11] = {COLOR_WORK, COLOR_PEN1, COLOR_PEN2, COLOR_PEN3, COLOR_PEN4, COLOR_PEN5,
                         COLOR_PEN6, COLOR_PEN7, COLOR_UP_CUT, COLOR_DOWN_CUT, COLOR_VERTICAL_CUT};
  for (int i = 0; i < 11; i++) EXPECT_EQ(g_colors.c[ramps[i]], app_rgb(i + 1, i + 1, i + 1)) << "ramp " << i;
  EXPECT_EQ(g_colors.c[COLOR_VIEW_BACKGROUND], app_rgb(255, 255, 255));
  EXPECT_STREQ(g_cmdline.color_scheme_file, "");
}

}  // namespace
