// The write-back at exit: window placement, start-up switches, the colour groups they select and
// the two work-block keys go into the file that was read, and read back equal at the next start.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "view/view_state.h"
#include "work/work_model.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int g_counter = 0;

// A fresh settings file holding text; loads it as a start-up would.
std::string start_with(const std::string& text) {
  std::string path = current_dir() + "save_" + std::to_string(g_counter++) + ".ini";
  EXPECT_TRUE(write_file(path, text));
  settings_start(path);
  return path;
}

// The next start on the same file.
void restart(const std::string& path) { settings_start(path); }

std::string key_text(const std::string& path, const char* section, const char* key) {
  char out[256];
  app_profile_read_string(section, key, "<missing>", out, sizeof out, path.c_str());
  return out;
}

TEST(SettingsSave, NumberTexts) {
  struct {
    double v;
    const char* expect;
  } cases[] = {{12.5, "12.5"}, {-0.25, "-0.25"}, {0.1, "0.1"}, {100.0, "100"}, {2.0000001, "2."},
               {0.0, "0"},     {-30.0, "-30"},   {1e-7, "0."},  {3e9, "3000000000."}, {-2147483648.0, "-2147483648"}};
  for (auto& c : cases) {
    char out[20];
    app_format_number(out, sizeof out, c.v);
    EXPECT_STREQ(out, c.expect) << c.v;
  }
}

TEST(SettingsSave, WorkBlockTexts) {
  start_with("");
  char out[256];
  app_write_initial_size(out);
  EXPECT_STREQ(out, "(0,0,0,100,100,30)");
  app_write_initial_size2(out);
  EXPECT_STREQ(out, "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)");
  g_work.block_min[0] = -12.5;
  g_work.block_max[2] = 0.1;
  g_settings.initial_size2.anchor[0] = 0;
  g_settings.initial_size2.anchor[1] = 1;
  g_settings.initial_size2.anchor[2] = 1;
  g_settings.initial_size2.high_margin[2] = 2.25;
  app_write_initial_size(out);
  EXPECT_STREQ(out, "(-12.5,0,0,100,100,0.1)");
  app_write_initial_size2(out);
  EXPECT_STREQ(out, "(CENTER,100,0,0,BACK,200,0,0,TOP,50,0,2.25)");
}

// A command's setting that cannot be written (the write fails) keeps the file as it was and says
// so in the log; one that can be written changes only its key.
TEST(SettingsSave, ACommandsSettingThatCannotBeWrittenKeepsTheFileAndIsLogged) {
  const std::string before = "[Define]\r\nNEW CONTROL POINT=BOX-TOP\r\n";
  std::string path = start_with(before);
  remove("paldex.log");
  app_os_inject_fault(APP_OS_FAULT_WRITE, 1);
  EXPECT_EQ(app_write_setting("Define", "NEW CONTROL POINT", "CURRENT"), 0);
  app_os_inject_fault(APP_OS_FAULT_WRITE, 0);
  EXPECT_EQ(read_file(path), before);
  EXPECT_NE(read_file("paldex.log").find("Settings: NEW CONTROL POINT not written in " + path), std::string::npos)
      << read_file("paldex.log");
  EXPECT_EQ(app_write_setting("Define", "NEW CONTROL POINT", "CURRENT"), 1);
  EXPECT_NE(read_file(path).find("NEW CONTROL POINT=CURRENT"), std::string::npos) << read_file(path);
}

TEST(SettingsSave, PlacementBlockAndColoursReadBackEqual) {
  std::string path = start_with(
      "; my settings\r\n[Save]\r\nDISPLAY=1\r\nWORK COLOR=1\r\nTOOL COLOR=1\r\nLINE COLOR=2\r\n"
      "BACKGROUND=1\r\n\r\n[Define]\r\nSOUND=ON\r\nTOOL-TOP COLOR MODE=SPECIFIED\r\n");
  SaveSettings& s = g_settings.save;
  s.x = 40, s.y = 30, s.wide = 800, s.height = 600, s.show = 3, s.view_p = 1, s.view_t = 1;
  g_colors.c[COLOR_WORK] = app_rgb(1, 2, 3);
  g_colors.c[COLOR_PEN7] = app_rgb(7, 7, 7);
  g_colors.c[COLOR_WORK2] = app_rgb(9, 8, 7);
  g_colors.c[COLOR_TOOL_SIDE] = app_rgb(10, 20, 30);
  g_colors.c[COLOR_MINUS] = app_rgb(0, 0, 200);
  g_colors.c[COLOR_VIEW_BACKGROUND] = app_rgb(0, 0, 0);
  g_settings.tool_top_color_mode = 0;
  g_work.block_min[0] = -5, g_work.block_max[1] = 250.5, g_work.block_max[2] = 42;
  g_settings.initial_size2.anchor[0] = 1, g_settings.initial_size2.size[0] = 77;
  (void)app_save_settings(nullptr);  // the file written tells

  restart(path);
  EXPECT_EQ(g_settings.save.display, 1);
  EXPECT_EQ(g_settings.save.x, 40);
  EXPECT_EQ(g_settings.save.y, 30);
  EXPECT_EQ(g_settings.save.wide, 800);
  EXPECT_EQ(g_settings.save.height, 600);
  EXPECT_EQ(g_settings.save.show, 3);
  EXPECT_EQ(g_settings.save.view_p, 1);
  EXPECT_EQ(g_settings.save.view_t, 1);
  EXPECT_EQ(g_colors.c[COLOR_WORK], app_rgb(1, 2, 3));
  EXPECT_EQ(g_colors.c[COLOR_PEN7], app_rgb(7, 7, 7));
  EXPECT_EQ(g_colors.c[COLOR_WORK2], app_rgb(9, 8, 7));
  EXPECT_EQ(g_colors.c[COLOR_TOOL_SIDE], app_rgb(10, 20, 30));
  EXPECT_EQ(g_colors.c[COLOR_MINUS], app_rgb(0, 0, 200));
  EXPECT_EQ(g_colors.c[COLOR_VIEW_BACKGROUND], 0u);
  EXPECT_EQ(g_settings.tool_top_color_mode, 0);  // written as "PEN COLOR"
  EXPECT_EQ(key_text(path, "Define", "TOOL-TOP COLOR MODE"), "PEN COLOR");
  EXPECT_DOUBLE_EQ(g_work.block_min[0], -5);
  EXPECT_DOUBLE_EQ(g_work.block_max[1], 250.5);
  EXPECT_DOUBLE_EQ(g_work.block_max[2], 42);
  EXPECT_EQ(g_settings.initial_size2.anchor[0], 1);
  EXPECT_DOUBLE_EQ(g_settings.initial_size2.size[0], 77);
  EXPECT_EQ(g_settings.sound, 1);  // the rest of the file is as the user wrote it
  EXPECT_EQ(key_text(path, "Define", "PEN1 COLOR"), "(0,255,0)");
}

TEST(SettingsSave, SwitchesSelectWhatIsWritten) {
  // DISPLAY 0: no placement; WORK COLOR 2: no work colours; LINE COLOR 0 and BACKGROUND 0: none.
  std::string path = start_with("[Save]\nDISPLAY=0\nWORK COLOR=2\nX=11\n");
  g_settings.save.x = 500;
  g_colors.c[COLOR_WORK] = app_rgb(5, 5, 5);
  (void)app_save_settings(nullptr);  // the file written tells
  EXPECT_EQ(key_text(path, "Save", "DISPLAY"), "0");
  EXPECT_EQ(key_text(path, "Save", "X"), "11");
  EXPECT_EQ(key_text(path, "Save", "WIDE"), "<missing>");
  EXPECT_EQ(key_text(path, "Save", "SHOW"), "<missing>");
  EXPECT_EQ(key_text(path, "Save", "WORK COLOR"), "2");
  for (const ColorKey& k : COLOR_KEYS) EXPECT_EQ(key_text(path, "Define", k.key), "<missing>") << k.key;
  EXPECT_EQ(key_text(path, "Define", "TOOL-TOP COLOR MODE"), "<missing>");
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE"), "(0,0,0,100,100,30)");
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE2"), "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)");

  // LINE COLOR 2 writes the path and difference colours, and nothing of the work group.
  path = start_with("[Save]\nLINE COLOR=2\n");
  (void)app_save_settings(nullptr);  // the file written tells
  for (const char* key : {"TOP-PATH COLOR", "CONTROL-PATH COLOR", "CUT-PATH COLOR", "CONSTRUCTION COLOR",
                          "PLUS COLOR", "MINUS COLOR"})
    EXPECT_NE(key_text(path, "Define", key), "<missing>") << key;
  EXPECT_EQ(key_text(path, "Define", "WORK COLOR"), "<missing>");
  EXPECT_EQ(key_text(path, "Define", "BACKGROUND"), "<missing>");
}

TEST(SettingsSave, BatchModeLeavesTheFileAlone) {
  std::string text = "[Save]\nDISPLAY=1\nWORK COLOR=1\n";
  std::string path = start_with(text);
  g_batch_mode = 1;
  g_settings.save.x = 99;
  (void)app_save_settings(nullptr);  // the file written tells
  g_batch_mode = 0;
  EXPECT_EQ(read_file(path), text);
}

TEST(SettingsSave, CommandLineBlockKeepsTheUsersInitialSize2) {
  std::string path = start_with("[DMFdata]\nINITIAL SIZE2=(RIGHT,1,2,3,BACK,4,5,6,TOP,7,8,9)\n");
  restart(path);  // a plain start reads it
  EXPECT_EQ(g_settings.initial_size2.valid, 1);
  settings_reset_records();
  strcpy(g_cmdline.settings_name, path.c_str());
  g_block_defined = 1;
  g_cmdline.block_max[0] = 10, g_cmdline.block_max[1] = 10, g_cmdline.block_max[2] = 5;
  app_load_settings();
  (void)app_save_settings(nullptr);  // the file written tells
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE"), "(0,0,0,10,10,5)");
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE2"), "(RIGHT,1,2,3,BACK,4,5,6,TOP,7,8,9)");
}

// -I with a folder: the file is created there at exit, not in the program directory.
// A number whose text does not fit its 20 bytes would come back as another value at the next
// start (1e19 as 1e18): such a block is not written, the file keeps what it had.
TEST(SettingsSave, BlockTooWideForItsTextIsNotWritten) {
  std::string path = start_with("[DMFdata]\nINITIAL SIZE=(0,0,0,10,10,5)\n"
                                "INITIAL SIZE2=(RIGHT,1,2,3,BACK,4,5,6,TOP,7,8,9)\n");
  g_work.block_max[0] = 1e19;
  g_settings.initial_size2.size[0] = -1e19;
  char out[256];
  EXPECT_EQ(0, app_write_initial_size(out));
  EXPECT_EQ(0, app_write_initial_size2(out));
  (void)app_save_settings(nullptr);  // the file written tells
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE"), "(0,0,0,10,10,5)");
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE2"), "(RIGHT,1,2,3,BACK,4,5,6,TOP,7,8,9)");
  restart(path);
  EXPECT_DOUBLE_EQ(g_work.block_max[0], 10.0);
  // The widest number the reader accepts still fits.
  g_work.block_min[2] = -1e9 + 0.25;
  EXPECT_EQ(1, app_write_initial_size(out));
  EXPECT_STREQ(out, "(0,0,-999999999.75,10,10,5)");
}

TEST(SettingsSave, SettingsNameWithAFolderIsWrittenThere) {
  std::string dir = current_dir() + "save_cfg";
  app_os_make_dir(dir.c_str());
  std::string path = dir + "\\fresh.ini";
  app_os_remove_file(path.c_str());
  settings_reset_records();
  strcpy(g_cmdline.settings_name, path.c_str());
  app_load_settings();
  EXPECT_EQ(std::string(g_paths.settings_path), path);
  (void)app_save_settings(nullptr);  // the file written tells
  EXPECT_EQ(key_text(path, "Save", "DISPLAY"), "0");
  EXPECT_EQ(key_text(path, "DMFdata", "INITIAL SIZE"), "(0,0,0,100,100,30)");
}

TEST(SettingsSave, PlacementUsable) {
  SaveSettings s = {};
  s.x = 10, s.y = 10, s.wide = 800, s.height = 600;
  EXPECT_EQ(app_saved_placement_usable(&s), 1);
  s.x = -1;
  EXPECT_EQ(app_saved_placement_usable(&s), 0);  // never written
  s.x = -300;
  EXPECT_EQ(app_saved_placement_usable(&s), 1);  // left of the primary screen: the monitor test decides
  s.wide = 20;
  EXPECT_EQ(app_saved_placement_usable(&s), 0);
  s.wide = 800, s.height = -1;
  EXPECT_EQ(app_saved_placement_usable(&s), 0);
}

#ifdef _WIN32

// A real window: its restored placement goes into [Save], also while it is maximised; a
// minimised window writes DISPLAY but no placement.
TEST(SettingsSave, PlacementComesFromTheWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SettingsSaveTestWindow";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, wc.lpszClassName, "t", WS_OVERLAPPEDWINDOW, 120, 90, 640, 480, nullptr, nullptr,
                           wc.hInstance, nullptr);
  if (!w) GTEST_SKIP() << "no window station";
  ShowWindow(w, SW_SHOWNORMAL);
  std::string path = start_with("[Save]\nDISPLAY=1\n");
  (void)app_save_settings(w);  // the box and the file tell
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(key_text(path, "Save", "X"), std::to_string(r.left));
  EXPECT_EQ(key_text(path, "Save", "Y"), std::to_string(r.top));
  EXPECT_EQ(key_text(path, "Save", "WIDE"), std::to_string(r.right - r.left));
  EXPECT_EQ(key_text(path, "Save", "HEIGHT"), std::to_string(r.bottom - r.top));
  EXPECT_EQ(key_text(path, "Save", "SHOW"), "1");

  ShowWindow(w, SW_MAXIMIZE);
  (void)app_save_settings(w);  // the box and the file tell
  EXPECT_EQ(key_text(path, "Save", "WIDE"), std::to_string(r.right - r.left));  // the restored size
  EXPECT_EQ(key_text(path, "Save", "SHOW"), "3");

  path = start_with("[Save]\nDISPLAY=1\nX=7\n");
  ShowWindow(w, SW_MINIMIZE);
  (void)app_save_settings(w);  // the box and the file tell
  EXPECT_EQ(key_text(path, "Save", "DISPLAY"), "1");
  EXPECT_EQ(key_text(path, "Save", "X"), "7");
  EXPECT_EQ(key_text(path, "Save", "WIDE"), "<missing>");
  DestroyWindow(w);
}

#endif

}  // namespace
