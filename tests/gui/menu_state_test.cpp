// Tests of the main window's menu state and caption on menu resource 109 itself, for the states
// the program cannot reach yet from its own commands (a model, a paused run, plug-in items).
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "runs/run.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "ui/main_window.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "view/view_state.h"
#include "work/work_model.h"

namespace {

// Loads a private copy of the menu for each test, attached to no window, so inserted items and
// changed states end with the test. The work model is reset on both sides of a test because the
// menu code reads it: a model left behind by one test would change which items the next one finds
// grey.
struct MenuFixture : ::testing::Test {
  HMENU menu = nullptr;
  void SetUp() override {
    menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    g_work.state = WORK_NONE;
    g_work.allocated = 0;
  }
  void TearDown() override {
    // A menu that belongs to no window is not freed by Windows, so the fixture destroys it itself.
    DestroyMenu(menu);
    g_work.state = WORK_NONE;
    g_work.allocated = 0;
  }
  // GetMenuState returns (UINT)-1 for an id the menu does not hold, which has every flag set.
  // grey() and checked() then both answer true, so a mistyped id can pass an EXPECT_TRUE but not
  // an EXPECT_FALSE.
  UINT state(UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }
  bool grey(UINT id) { return (state(id) & MF_GRAYED) != 0; }
  bool checked(UINT id) { return (state(id) & MF_CHECKED) != 0; }
};

TEST_F(MenuFixture, APausedRunGreysItsItemsByIdWhereverPlugInItemsPushedThem) {
  // One simulator item before the control-point item and one modifier item, as the plug-in
  // start-up inserts them.
  InsertMenuA(GetSubMenu(menu, 2), 6, MF_BYPOSITION | MF_STRING, 32941, "sim");
  InsertMenuA(GetSubMenu(menu, 1), 13, MF_BYPOSITION | MF_STRING, 32911, "mod");
  // These three are enabled by hand so that their state after the next call comes from that call
  // and not from the resource.
  EnableMenuItem(menu, CMD_D_CODES, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(menu, CMD_THIN_WORK, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(menu, CMD_CONTROL_POINT, MF_BYCOMMAND | MF_ENABLED);
  // Confirms that the inserted items really shifted the menu: the simulator item went in at
  // position 6, above the control-point item, which moved from 18 to 19.
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 2), 19), (UINT)CMD_CONTROL_POINT);
  ui_disable_menus_during_run(nullptr, menu);
  const UINT forbidden[] = {CMD_SELECT_NC, CMD_SELECT_NC_FIT_WORK, CMD_WRITE_REPORT, CMD_LOAD_WORK,
                            CMD_LOAD_WORK_SWING, CMD_LOAD_WORK_REVERSED, CMD_DEFINE_WORK_TWO_POINTS,
                            CMD_MERGE_WORK, CMD_ROTATE_MIRROR, CMD_MOVE_WORK, CMD_OFFSET_WORK, CMD_XYZ_CUT,
                            32911u, CMD_CONTROL_POINT};
  for (UINT id : forbidden) EXPECT_TRUE(grey(id)) << id;
  // The neighbours the positions would have hit are left alone.
  EXPECT_FALSE(grey(CMD_D_CODES));
  EXPECT_FALSE(grey(CMD_THIN_WORK));
  // An item that opens a submenu has no command id, so it is asked for by position. GetMenuState
  // then puts the submenu's item count in the high byte, hence the mask instead of a comparison.
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);  // the settings-file menu
  ui_enable_menus_after_run(nullptr, menu);
  EXPECT_FALSE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
  // Built commands come back (the transforming loads too); no model item without a model.
  EXPECT_FALSE(grey(CMD_LOAD_WORK));
  EXPECT_FALSE(grey(CMD_LOAD_WORK_SWING));
  EXPECT_FALSE(grey(CMD_LOAD_WORK_REVERSED));
  // SetUp left the state at WORK_NONE, so the merge item has to stay grey although the run is
  // over.
  EXPECT_TRUE(grey(CMD_MERGE_WORK));
}

TEST_F(MenuFixture, TheDataLevelSubmenuIsGreyedWhileAModelExists) {
  // The first update gives the baseline without a model; without it, a submenu that was grey from
  // the start would pass the later check.
  ui_update_menu_checks(menu);
  HMENU options = GetSubMenu(menu, 5);
  EXPECT_FALSE(GetMenuState(options, 5, MF_BYPOSITION) & MF_GRAYED);
  g_work.state = WORK_UNIFORM;
  g_work.allocated = 1;
  ui_update_menu_checks(menu);
  EXPECT_TRUE(GetMenuState(options, 5, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(options, 4, MF_BYPOSITION) & MF_GRAYED);  // the save level is not
}

TEST_F(MenuFixture, RadioGroupsFollowTheirModesAndThePauseFlagFollowsEveryPauseChoice) {
  // ui_update_menu_checks also writes any_pause into g_checks, so the whole structure is saved and
  // put back at the end.
  CheckSettings saved = g_checks;
  struct Case {
    // Rows two to six each set one mode to its pausing value (2, 4, 3, 3 and 2 in field order) and
    // expect the flag. The last row sets every mode to one below that value and expects 0.
    int rapid, arbor, blade, tip, spindle, pause;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 1}, {0, 4, 0, 0, 0, 1}, {0, 0, 3, 0, 0, 1},
               {0, 0, 0, 3, 0, 1}, {0, 0, 0, 0, 2, 1}, {1, 3, 2, 2, 1, 0}};
  // The index in this array is the arbor_mode value, so the inner loop checks that exactly one
  // item of the group is ticked.
  const UINT arbor_ids[] = {CMD_ARBOR_OFF, CMD_ARBOR_COMPUTE, CMD_ARBOR_CUT, CMD_ARBOR_STOP, CMD_ARBOR_PAUSE};
  for (const Case& c : cases) {
    g_checks.rapid_mode = c.rapid;
    g_checks.arbor_mode = c.arbor;
    g_checks.length_mode = c.blade;
    g_checks.tip_width_mode = c.tip;
    g_checks.spindle_mode = c.spindle;
    ui_update_menu_checks(menu);
    EXPECT_EQ(g_checks.any_pause, c.pause) << c.rapid << c.arbor << c.blade << c.tip << c.spindle;
    for (int i = 0; i < 5; i++) EXPECT_EQ(checked(arbor_ids[i]), i == c.arbor);
  }
  g_checks = saved;
}

static void set_path(int which, const char* path) { lstrcpynA(g_def_files[which].path, path, DEF_PATH_SIZE); }

// One caption is built again and again while the globals change step by step, so each expected
// text depends on the assignments before it as well as on the nearest ones.
TEST(Caption, IsBuiltFromMachineFilesModesAndChecks) {
  int english = g_english_ui, selected = g_nc_selected, color = g_settings.color_mode;
  CheckSettings checks = g_checks;
  // Four characters are copied without a terminating zero; name_length tells how long the name is.
  memcpy(g_machine.name, "MC-1", 4);
  g_machine.name_length = 4;
  set_path(DEF_FILE_TTL, "C:\\def\\atc.ttl");
  set_path(DEF_FILE_CTL, "C:\\def\\zezuv.ctl");
  set_path(DEF_FILE_MTL, "zivar.mtl");
  g_english_ui = 1;
  g_nc_selected = 0;
  g_work_path[0] = 0;
  g_checks.rapid_mode = 1;
  g_checks.arbor_mode = 3;
  g_checks.length_mode = 0;
  g_checks.tip_width_mode = 0;
  g_work.state = WORK_NONE;
  char caption[512];
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - Not Selected(atc,zezuv,zivar)Check-YYNN");

  g_nc_selected = 1;
  lstrcpynA(g_nc_path, "C:\\nc\\part.nc", sizeof g_nc_path);
  lstrcpynA(g_work_path, "D:\\models\\block.dmf", sizeof g_work_path);
  g_work.state = WORK_UNIFORM;
  g_work.allocated = 1;
  g_settings.color_mode = 0;
  // These two modes turn the last letters of the caption from NN into SO; the rapid and arbor
  // modes stay as set above, so YY remains.
  g_checks.length_mode = 3;
  g_checks.tip_width_mode = 1;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - part.nc/block.dmf(atc,zezuv,zivar) Pen ColorCheck-YYSO");
  g_settings.color_mode = 1;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - part.nc/block.dmf(atc,zezuv,zivar) Cut ColorCheck-YYSO");
  // A decimated display shows its step.
  int step = g_display_grid.step;
  // The caption shows one less than the step: step 3 gives "Skip:2".
  g_display_grid.step = 3;
  g_settings.color_mode = 0;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - part.nc/block.dmf(atc,zezuv,zivar) Pen Color/Skip:2Check-YYSO");
  g_display_grid.step = step;
  // A run paused at a wait M-code: the waited code blinks after the machine name, and no file
  // is named.
  RunState run = g_run;
  int blink = g_pause_blink, code = g_controller.wait_codes[1];
  g_run.resume = 1;
  g_run.wait_flag = 1;
  // wait_entry is the index into wait_codes, so entry 1 holding 101 appears as "M101".
  g_run.wait_entry = 1;
  g_controller.wait_codes[1] = 101;
  g_pause_blink = 1;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - M101Check-YYSO");
  g_pause_blink = 0;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1Check-YYSO");
  // A pause without a wait shows the files and, blinking, the stop text.
  g_run.wait_flag = 0;
  g_pause_blink = 1;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - part.nc/block.dmf(atc,zezuv,zivar) Pen Color --- STOP! (G or ESC)Check-YYSO");
  g_run = run;
  g_pause_blink = blink;
  g_controller.wait_codes[1] = code;

  // The check modes are still those set for the English captions, so the suffix remains YYSO; with
  // no work there is no colour text either.
  g_english_ui = 0;
  g_work.state = WORK_NONE;
  g_nc_selected = 0;
  g_work_path[0] = 0;
  ui_build_caption(caption, sizeof caption);
  EXPECT_STREQ(caption, "MC-1 - NCデータ未選択(atc,zezuv,zivar) 干渉チェック-YYSO");

  // A small buffer is filled and terminated, never overrun.
  char small[12];
  memset(small, 'x', sizeof small);
  // The size passed is 8 although the array has 12 bytes: seven characters and the terminator fill
  // indexes 0 to 7, and index 8 must keep its 'x'.
  ui_build_caption(small, 8);
  EXPECT_EQ(strlen(small), 7u);
  EXPECT_EQ(small[8], 'x');

  g_english_ui = english;
  g_nc_selected = selected;
  g_settings.color_mode = color;
  g_checks = checks;
  g_work.allocated = 0;
}

TEST(PathNames, SplitAtTheLastSeparatorNeverInsideAShiftJisCharacter) {
  char out[64];
  // Only the last extension is cut, so "y.tar.gz" gives "y.tar", and a drive colon separates as a
  // slash does.
  struct Case {
    const char* path;
    int ext;
    const char* name;
  } cases[] = {{"C:\\a\\b.nc", 1, "b.nc"}, {"C:\\a\\b.nc", 0, "b"}, {"b", 0, "b"},
               {"C:/x/y.tar.gz", 0, "y.tar"}, {"D:name.dmf", 1, "name.dmf"},
               // 0x95 0x5C is one Shift-JIS character ending in a backslash byte.
               {"C:\\\x95\x5C.nc", 1, "\x95\x5C.nc"}, {"", 1, ""}};
  for (const Case& c : cases) {
    ui_path_file_name(c.path, c.ext, out, sizeof out);
    EXPECT_STREQ(out, c.name) << c.path;
  }
  ui_path_drive_dir("C:\\a\\\x95\x5C.nc", out, sizeof out);
  EXPECT_STREQ(out, "C:\\a\\");
  // A size of 5 leaves room for four characters and the terminator.
  ui_path_file_name("C:\\a\\longname.nc", 1, out, 5);
  EXPECT_STREQ(out, "long");
}

// With the mouse at (10, 20), the one-pixel rectangle 10..11 by 20..21 contains it, while a right
// edge at 10 or a bottom edge at 20 does not.
TEST(MouseInRect, CountsTheLeftAndTopEdgesInAndTheOthersOut) {
  g_mouse_position.x = 10;
  g_mouse_position.y = 20;
  EXPECT_EQ(ui_mouse_in_rect(10, 20, 11, 21), 1);
  EXPECT_EQ(ui_mouse_in_rect(0, 0, 10, 30), 0);
  EXPECT_EQ(ui_mouse_in_rect(0, 0, 30, 20), 0);
  EXPECT_EQ(ui_mouse_in_rect(11, 0, 30, 30), 0);
}

TEST(FrameOffsets, FollowTheWindowsVersionAndTheBorder) {
  // Codes 75, 170 and 299 expect 2 and 7 whatever the border. In the other rows the side offset is
  // three times the main one, and both are 0 at a border of 4.
  struct Case {
    int code, border, main, side;
  } cases[] = {{75, 8, 2, 7},  {170, 4, 2, 7},  {299, 9, 2, 7},  {65, 4, 0, 0},   {165, 8, -5, -15},
               {50, 8, -4, -12}, {100, 4, 0, 0}, {59, 3, 1, 3},  {69, 5, -2, -6}};
  for (const Case& c : cases) {
    // The 99s match no expected value, so an output left unwritten fails the check.
    int m = 99, s = 99;
    ui_frame_offsets_for_os(c.code, c.border, &m, &s);
    EXPECT_EQ(m, c.main) << c.code;
    EXPECT_EQ(s, c.side) << c.code;
  }
  // Windows 10 with an 8-pixel border: the panel sits 6 pixels left of the outer corner (2 - 8).
  int m, s;
  ui_frame_offsets_for_os(70, 8, &m, &s);
  EXPECT_EQ(m - 8, -6);
  EXPECT_EQ(s - 8, -1);
}

}  // namespace
