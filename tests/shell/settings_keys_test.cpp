// Every key family of the settings file: the default when the key is missing, each word, a value
// that matches no word, a number with junk after it, an over-long text; the command-line values
// that replace keys, and the batch-mode overrides.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/view_state.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "work/work_model.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

// Numbers the files that load writes, settings_keys_0.ini, settings_keys_1.ini and so on. It is
// shared by all tests of this file and never goes back, so no name is used twice within one
// process.
int g_file_counter = 0;

// Loads the settings from a file holding text (a fresh name each time: the system's reader keeps
// files it has read in a cache keyed by name and time).
void load(const std::string& text, void (*before)(void) = nullptr) {
  // The order matters. The records are reset first, so that what before sets, such as command-line
  // values, is still there when app_load_settings runs. The file name goes into g_cmdline last,
  // after before has had its chance to change that record.
  settings_reset_records();
  if (before) before();
  std::string path = current_dir() + "settings_keys_" + std::to_string(g_file_counter++) + ".ini";
  // ASSERT_TRUE ends only load when the write fails. The test that called it carries on, and its
  // checks then see the reset records and whatever before set.
  ASSERT_TRUE(write_file(path, text));
  strcpy(g_cmdline.settings_name, path.c_str());
  app_load_settings();
}

// One row: the file's text, a reader for one value, and the number expected. Everything is
// compared as double, so integers, flags, enumerators and floats can share a table.
struct NumberCase {
  const char* ini;
  std::function<double()> get;
  double expect;
};

// Wraps the expression in a lambda, so that it is evaluated after the row's load and not while the
// table is being built. It captures nothing, so expr may use only globals and constants.
#define GET(expr) [] { return (double)(expr); }

// Each row gets a load of its own, so rows do not depend on their order and a value from one row
// cannot satisfy the next. EXPECT lets the remaining rows run after a failure, and the family and
// file text in the message identify the row.
void run_number_cases(const char* family, const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    load(c.ini);
    EXPECT_DOUBLE_EQ(c.get(), c.expect) << family << ": " << c.ini;
  }
}

// Words match in either case and by their beginning: on and ONE both switch STL FILTER on, and
// YESTERDAY counts as YES for BOTTOM FILTER. Yet yes is no word of STL FILTER, which stays 0. A
// number may have junk after it (2abc is 2), while SAVE_LEVEL=5 is outside the levels and gives 1.
// A corner or anchor list with too few entries is refused whole, so INITIAL SIZE=(1,2,3) leaves
// the default height of 30. SYNC DISPLAY counts only together with SHARE MODE=YES.
TEST(SettingsKeys, DmfData) {
  // Several rows pack related values into one number, a decimal place for each. DATA_LEVEL=2 gives
  // 10, which is keep_backup 1 and keep_line_numbers 0; level 3 gives 1, the reverse. The default
  // block 100, 100, 30 reads 100 * 10000 + 100 * 10 + 30 = 1001030. The three anchors are -1, 0 or
  // 1, so the default is -111, RIGHT, BACK, TOP is 111 and three times CENTER is 0.
  run_number_cases("DMFdata", {
      {"", GET(g_work.save_level), 1},
      {"[DMFdata]\nSAVE_LEVEL=2\n", GET(g_work.save_level), 2},
      {"[DMFdata]\nSAVE_LEVEL=3\n", GET(g_work.save_level), 3},
      {"[DMFdata]\nSAVE_LEVEL=2abc\n", GET(g_work.save_level), 2},
      {"[DMFdata]\nSAVE_LEVEL=5\n", GET(g_work.save_level), 1},
      {"", GET(g_work.keep_backup * 10 + g_work.keep_line_numbers), 11},
      {"[DMFdata]\nDATA_LEVEL=2\n", GET(g_work.keep_backup * 10 + g_work.keep_line_numbers), 10},
      {"[DMFdata]\nDATA_LEVEL=3\n", GET(g_work.keep_backup * 10 + g_work.keep_line_numbers), 1},
      {"[DMFdata]\nDATA_LEVEL=4\n", GET(g_work.keep_backup * 10 + g_work.keep_line_numbers), 0},
      {"[DMFdata]\nDATA_LEVEL=x\n", GET(g_work.keep_backup * 10 + g_work.keep_line_numbers), 11},
      {"", GET(g_settings.stl_filter), 0},
      {"[DMFdata]\nSTL FILTER=on\n", GET(g_settings.stl_filter), 1},
      {"[DMFdata]\nSTL FILTER=ONE\n", GET(g_settings.stl_filter), 1},
      {"[DMFdata]\nSTL FILTER=yes\n", GET(g_settings.stl_filter), 0},
      {"", GET(g_settings.bottom_filter), 0},
      {"[DMFdata]\nBOTTOM FILTER=ON\n", GET(g_settings.bottom_filter), 1},
      {"[DMFdata]\nBOTTOM FILTER=YESTERDAY\n", GET(g_settings.bottom_filter), 2},
      {"[DMFdata]\nBOTTOM FILTER=maybe\n", GET(g_settings.bottom_filter), 0},
      {"[DMFdata]\nSTL CHECK=ON\n", GET(g_settings.stl_check), 1},
      {"", GET(g_work.write_int_heights), 0},
      {"[DMFdata]\nVALUE TYPE=INT\n", GET(g_work.write_int_heights), 1},
      {"[DMFdata]\nVALUE TYPE=REAL\n", GET(g_work.write_int_heights), 0},
      {"", GET(g_work.share_mode), 0},
      {"[DMFdata]\nSHARE MODE=YES\n", GET(g_work.share_mode), 1},
      {"[DMFdata]\nSYNC DISPLAY=5\n", GET(g_settings.sync_display), 0},
      {"[DMFdata]\nSHARE MODE=YES\nSYNC DISPLAY=5\n", GET(g_settings.sync_display), 5},
      {"[DMFdata]\nSHARE MODE=YES\nSYNC DISPLAY=7 blocks\n", GET(g_settings.sync_display), 7},
      // work block: corners, then the anchors and margins
      {"", GET(g_work.block_max[0] * 1e4 + g_work.block_max[1] * 10 + g_work.block_max[2]), 1001030},
      {"[DMFdata]\nINITIAL SIZE=(1, 2,-3,40.5,50,60)\n", GET(g_work.block_min[2]), -3},
      {"[DMFdata]\nINITIAL SIZE=(1, 2,-3,40.5,50,60)\n", GET(g_work.block_max[0]), 40.5},
      {"[DMFdata]\nINITIAL SIZE=(1,2,3)\n", GET(g_work.block_max[2]), 30},  // rejected: default
      {"", GET(g_settings.initial_size2.anchor[0] * 100 + g_settings.initial_size2.anchor[1] * 10 +
               g_settings.initial_size2.anchor[2]), -111},
      {"", GET(g_settings.initial_size2.size[1]), 200},
      {"[DMFdata]\nINITIAL SIZE2=(RIGHT,10,1,2,BACK,20,3,4,TOP,5,6,7)\n",
       GET(g_settings.initial_size2.anchor[0] * 100 + g_settings.initial_size2.anchor[1] * 10 +
           g_settings.initial_size2.anchor[2]), 111},
      {"[DMFdata]\nINITIAL SIZE2=(CENTER,10,1,2,CENTER,20,3,4,CENTER,5,6,7)\n",
       GET(g_settings.initial_size2.anchor[0] * 100 + g_settings.initial_size2.anchor[1] * 10 +
           g_settings.initial_size2.anchor[2]), 0},
      {"[DMFdata]\nINITIAL SIZE2=(RIGHT,10,1,2,BACK,20,3,4,TOP,5,6,7)\n", GET(g_settings.initial_size2.high_margin[2]), 7},
      {"[DMFdata]\nINITIAL SIZE2=(RIGHT,10,1,2,BACK,20,3,4,TOP,5,6,7)\n", GET(g_settings.initial_size2.low_margin[1]), 3},
      {"[DMFdata]\nINITIAL SIZE2=(RIGHT,10,1,2)\n", GET(g_settings.initial_size2.size[2]), 50},  // rejected
  });
}

// A word that matches nothing does not always give the default of a missing key: OPT-AIRCUT is 1
// when missing but 3 for an unknown word. A word cut short does not match either, so APP is not
// APPEND. BINARY is also the beginning of BINARY-OPEN, so a reader that settles for the shorter
// word first would give 3 where 4 is expected.
TEST(SettingsKeys, OutputAndOptimize) {
  // ESCAPE-HEIGHT finds its number inside other text, h=2.5mm giving 2.5, and text without a
  // number gives 0 for ESCAPE-WIDTH, not the default. The expected v_approach is written
  // (double)0.1f because 0.1 rounded to float and widened again differs from the double 0.1 by
  // more than EXPECT_DOUBLE_EQ allows.
  run_number_cases("OUTPUTdata/Optimize", {
      {"", GET(g_settings.create_mode_length), 0},
      {"[OUTPUTdata]\nCREATE MODE(LENGTH)=APPEND\n", GET(g_settings.create_mode_length), 1},
      {"[OUTPUTdata]\nCREATE MODE(LENGTH)=APP\n", GET(g_settings.create_mode_length), 0},
      {"[OUTPUTdata]\nCREATE MODE(VERIFY)=append\n", GET(g_settings.create_mode_verify), 1},
      {"", GET(g_settings.naming_mode_length), 0},
      {"[OUTPUTdata]\nNAMING MODE(LENGTH)=FIXED\n", GET(g_settings.naming_mode_length), 1},
      {"[OUTPUTdata]\nNAMING MODE(LENGTH)=AUTO\n", GET(g_settings.naming_mode_length), 2},
      {"[OUTPUTdata]\nNAMING MODE(LENGTH)=other\n", GET(g_settings.naming_mode_length), 0},
      {"", GET(g_settings.naming_mode_verify), 1},
      {"[OUTPUTdata]\nNAMING MODE(VERIFY)=AUTO\n", GET(g_settings.naming_mode_verify), 2},
      {"[OUTPUTdata]\nNAMING MODE(VERIFY)=NO\n", GET(g_settings.naming_mode_verify), 1},
      {"", GET(g_settings.machine_type), 1},
      {"[OUTPUTdata]\nMACHINE TYPE=LATHE\n", GET(g_settings.machine_type), 2},
      {"[OUTPUTdata]\nMACHINE TYPE=MC\n", GET(g_settings.machine_type), 1},
      {"", GET(g_settings.v_value), 0},
      {"[Optimize]\nV-VALUE=TORQUE\n", GET(g_settings.v_value), 1},
      {"", GET(g_settings.opt_cut), 1},
      {"[Optimize]\nOPT-CUT=NO\n", GET(g_settings.opt_cut), 0},
      {"[Optimize]\nOPT-CUT=ESCAPE\n", GET(g_settings.opt_cut), 2},
      {"[Optimize]\nOPT-CUT=whatever\n", GET(g_settings.opt_cut), 1},
      {"", GET(g_settings.opt_aircut), 1},
      {"[Optimize]\nOPT-AIRCUT=NO\n", GET(g_settings.opt_aircut), 0},
      {"[Optimize]\nOPT-AIRCUT=MAXOPTF\n", GET(g_settings.opt_aircut), 2},
      {"[Optimize]\nOPT-AIRCUT=other\n", GET(g_settings.opt_aircut), 3},
      {"", GET(g_settings.cut_data), 0},
      {"[Optimize]\nCUT-DATA=YES\n", GET(g_settings.cut_data), 1},
      {"[Optimize]\nCUT-DATA=BINARY-OPEN\n", GET(g_settings.cut_data), 4},
      {"[Optimize]\nCUT-DATA=BINARY\n", GET(g_settings.cut_data), 3},
      {"[Optimize]\nCUT-DATA=TEXT\n", GET(g_settings.cut_data), 2},
      {"[Optimize]\nCUT-DATA NAME MODE=AUTO\n", GET(g_settings.cut_data_name_mode), 1},
      {"", GET(g_settings.opt_nc), 2},
      {"[Optimize]\nOPT-NC=NO\n", GET(g_settings.opt_nc), 0},
      {"[Optimize]\nOPT-NC=YES\n", GET(g_settings.opt_nc), 1},
      {"[Optimize]\nOPT-NC NAME MODE=AUTO\n", GET(g_settings.opt_nc_name_mode), 1},
      {"", GET(g_settings.escape_height), 3},
      {"[Optimize]\nESCAPE-HEIGHT=h=2.5mm\n", GET(g_settings.escape_height), 2.5},
      {"[Optimize]\nESCAPE-WIDTH=none\n", GET(g_settings.escape_width), 0},
      {"", GET(g_settings.v_approach), (double)0.1f},
      {"", GET(g_settings.peak_filter), 1},
      {"[Optimize]\nPEAK FILTER=OFF\n", GET(g_settings.peak_filter), 0},
  });
}

// For the [Save] numbers an empty value and a wrong one differ: X= keeps the default -1, X=abc
// reads as 0 and X=12abc as 12. MOVE SWITCH is matched as a whole choice, with an unknown word
// falling back to the system's default, as the loads after the table show.
TEST(SettingsKeys, MouseSaveSync) {
  // SYNC NO counts from 1 in the file and from 0 in g_sync_slot, so 3 is stored as 2, and 0 and 1
  // both give slot 0. Values out of range are held at the ends instead of wrapping: a total of 257
  // becomes 255 and not 1, and numbers too large for an int, such as -3000000000 or 3000000000,
  // end at 0 and 255.
  run_number_cases("Mouse/Save/Sync", {
      {"", GET(g_settings.move_switch), 0},
      {"[Mouse]\nMOVE SWITCH=RBUTTONDOWN\n", GET(g_settings.move_switch), 1},
      {"[Mouse]\nMOVE SWITCH=other\n", GET(g_settings.move_switch), 0},
      {"[Mouse]\nWHEEL ZOOM=REVERSE\n", GET(g_settings.wheel_zoom), 1},
      {"", GET(g_settings.save.display), 0},
      {"", GET(g_settings.save.x), -1},
      {"", GET(g_settings.save.wide), -1},
      {"", GET(g_settings.save.show), 1},
      {"[Save]\nDISPLAY=1\n", GET(g_settings.save.display), 1},
      {"[Save]\nX=12abc\n", GET(g_settings.save.x), 12},
      {"[Save]\nX=abc\n", GET(g_settings.save.x), 0},
      {"[Save]\nX=\n", GET(g_settings.save.x), -1},
      {"[Save]\nHEIGHT=-20\n", GET(g_settings.save.height), -20},
      {"[Save]\nVIEW_T=1\n", GET(g_settings.save.view_t), 1},
      {"", GET(g_sync_mode), SYNC_MODE_OFF},
      {"[Sync]\nSYNC MODE=SYNC\n", GET(g_sync_mode), SYNC_MODE_STATES},
      {"[Sync]\nSYNC MODE=mapfile\n", GET(g_sync_mode), SYNC_MODE_MAPFILE},
      {"[Sync]\nSYNC MODE=YES\n", GET(g_sync_mode), SYNC_MODE_OFF},
      {"[Sync]\nSYNC TOTAL=3\n", GET(g_sync_total), 3},
      {"[Sync]\nSYNC TOTAL=257\n", GET(g_sync_total), 255},
      {"[Sync]\nSYNC NO=0\n", GET(g_sync_slot), 0},  // below 1: the same slot as 1
      {"[Sync]\nSYNC NO=1\n", GET(g_sync_slot), 0},
      {"[Sync]\nSYNC NO=3\n", GET(g_sync_slot), 2},
      {"[Sync]\nSYNC NO=-3000000000\n", GET(g_sync_slot), 0},  // below the smallest int
      {"[Sync]\nSYNC NO=3000000000\n", GET(g_sync_slot), 255},
      {"[Sync]\nSYNC TOTAL=-99999999999\n", GET(g_sync_total), 0},
  });
  // On the old system code 1 the right button works held down unless the file says otherwise.
  auto old_system = [] { g_os_code = 1; };
  // old_system is handed to each of these loads again because load resets the records before it
  // calls the hook.
  load("", old_system);
  EXPECT_EQ(g_settings.move_switch, 1);
  load("[Mouse]\nMOVE SWITCH=RBUTTONCLICK\n", old_system);
  EXPECT_EQ(g_settings.move_switch, 0);
  // An unknown word means the system's default, which is 1 here; the same kind of value gives 0 in
  // the table above.
  load("[Mouse]\nMOVE SWITCH=odd\n", old_system);
  EXPECT_EQ(g_settings.move_switch, 1);
}

// LIGHT VECTOR is scaled to length 1 and also turned into angles. (3,4,0) has length 5, so its y
// becomes 4 / 5 = 0.8; (0,-1,0) lies at azimuth 270; (1,0,0) is 90 degrees from the z axis, while
// (0,0,5) has both angles 0. A vector of zeros has no length to divide by and is replaced by the
// default. OPTIMIZE DOTS is raised to at least 1, so 0.2 gives 1.
TEST(SettingsKeys, DisplayKeys) {
  // The packed rows read digit by digit: 110 means path_result and tool_display on, 1001 means
  // path_start and construction_point on, so PATH(RESULT)=x switches off what a missing key leaves
  // on. The angles add up as 315 * 1000 + 45 = 315045 and 30 * 1000 - 10 = 29990. Number keys
  // differ in what may come first: OPTIMIZE DOTS finds the 5 in "dots 5 px", but DISCOLORATION
  // LOWER LEVEL reads "z 1.5" as 0.
  run_number_cases("Define display", {
      {"", GET(g_view.light_vector[2]), 1},
      {"[Define]\nLIGHT VECTOR=(0,0,5)\n", GET(g_view.light_vector[2]), 1},
      {"[Define]\nLIGHT VECTOR=(0,0,5)\n", GET(g_view.light_azimuth + g_view.light_polar), 0},
      {"[Define]\nLIGHT VECTOR=(1,0,0)\n", GET(g_view.light_azimuth), 0},
      {"[Define]\nLIGHT VECTOR=(1,0,0)\n", GET(g_view.light_polar), 90},
      {"[Define]\nLIGHT VECTOR=(0,-1,0)\n", GET(g_view.light_azimuth), 270},
      {"[Define]\nLIGHT VECTOR=(3,4,0)\n", GET(g_view.light_vector[1]), 0.8},
      {"[Define]\nLIGHT VECTOR=(0,0,0)\n", GET(g_view.light_vector[2]), 1},  // no direction: default
      {"", GET(g_view.decimation), 1},
      {"[Define]\nOPTIMIZE DRAWING=NO\n", GET(g_view.decimation), 0},
      {"", GET(g_view.decimation_cell_size), 3},
      {"[Define]\nOPTIMIZE DOTS=0.2\n", GET(g_view.decimation_cell_size), 1},
      {"[Define]\nOPTIMIZE DOTS=dots 5 px\n", GET(g_view.decimation_cell_size), 5},
      {"[Define]\nMESH MODE=YES\n", GET(g_view.mesh), 1},
      {"", GET(g_settings.display_guidance), 2},
      {"[Define]\nDISPLAY GUIDANCE=NO\n", GET(g_settings.display_guidance), 0},
      {"[Define]\nDISPLAY GUIDANCE=YES\n", GET(g_settings.display_guidance), 1},
      {"[Define]\nDISPLAY GUIDANCE=sometimes\n", GET(g_settings.display_guidance), 2},
      {"", GET(g_view.target_box_on), 0},
      {"[Define]\nTARGET AREA=(1,2,3,4,5,6)\n", GET(g_view.target_box_on), 1},
      {"[Define]\nTARGET AREA=(1,2,3,4,5,6)\n", GET(g_view.target_box[0] + g_view.target_box[5] * 10), 61},
      {"", GET(g_settings.color_mode), 0},
      {"[Define]\nCOLOR MODE=CUT-DIRECTION\n", GET(g_settings.color_mode), 1},
      {"", GET(g_settings.tool_top_color_mode), 1},
      {"[Define]\nTOOL-TOP COLOR MODE=PEN COLOR\n", GET(g_settings.tool_top_color_mode), 0},
      {"[Define]\nTOOL-TOP COLOR MODE=other\n", GET(g_settings.tool_top_color_mode), 1},
      {"", GET(g_settings.path_start * 1000 + g_settings.path_result * 100 + g_settings.tool_display * 10 +
               g_settings.construction_point), 110},
      {"[Define]\nPATH(START)=YES\nPATH(RESULT)=x\nTOOL DISPLAY=OFF\nCONSTRUCTION POINT=ON\n",
       GET(g_settings.path_start * 1000 + g_settings.path_result * 100 + g_settings.tool_display * 10 +
           g_settings.construction_point), 1001},
      {"", GET(g_settings.boundary_box), 1},
      {"[Define]\nBOUNDARY BOX=OFF\n", GET(g_settings.boundary_box), 0},
      {"", GET(g_settings.basic_axis), 1},
      {"[Define]\nBASIC AXIS=OFF\n", GET(g_settings.basic_axis), 0},
      {"[Define]\nBASIC AXIS=NO\n", GET(g_settings.basic_axis), 0},
      {"[Define]\nBASIC AXIS=OK\n", GET(g_settings.basic_axis), 1},
      {"", GET(g_view.perspective), 1},
      {"[Define]\nPERSPECTIVE=OFF\n", GET(g_view.perspective), 0},
      {"[Define]\nDISCOLORATION MODE=ON\n", GET(g_discoloration_band.on), 1},
      {"[Define]\nDISCOLORATION UPPER LEVEL=2.5\n", GET(g_discoloration_band.upper), 2.5},
      {"[Define]\nDISCOLORATION LOWER LEVEL=1.5mm\n", GET(g_discoloration_band.lower), 1.5},
      {"[Define]\nDISCOLORATION LOWER LEVEL=z 1.5\n", GET(g_discoloration_band.lower), 0},
      {"", GET(g_view.azimuth * 1000 + g_view.elevation), 315045},
      {"[Define]\nANGLE-A=30\nANGLE-B=-10\n", GET(g_view.reset_azimuth * 1000 + g_view.reset_elevation), 29990},
      {"", GET(g_settings.expand_rate), 5},
      {"[Define]\nEXPAND RATE=2.5x\n", GET(g_settings.expand_rate), 2.5},
      {"", GET(g_settings.volume_unit), 0},
      {"[Define]\nVOLUME UNIT=M3\n", GET(g_settings.volume_unit), 1},
  });
}

// The pitch of moves can depend on the pitch of the work: with PITCH(WORK)=2, AUTO0.5 gives 2 *
// 0.5 = 1 and plain AUTO gives 2. The work pitch therefore has to be settled before the move
// pitch, whatever changes in the reader. cell_area is the square of the pitch, 0.5 * 0.5 = 0.25,
// and must follow it. For the work pitch, the number after AUTO is a cell limit instead of a
// factor, 20000 if none or a negative one is given.
TEST(SettingsKeys, WorkBlockPitchAndHandTools) {
  // Zero, negative and wordy pitches give the default 1, since a pitch must be above 0. THIN COUNT
  // needs at least 2 and MAX MAGAZINE at least 1, otherwise 5 and 200 are used. In the packed
  // rows, 120000 is auto_pitch 1 with the limit 20000, 21 is move_pitch 2 with auto_move_pitch 1,
  // and 511 is factor 5 with both edges added. NEW CONTROL POINTD and NEW CONTROL POINT are two
  // separate keys that differ in their last letter.
  run_number_cases("Define work", {
      {"[Define]\nWORK MARGIN(Y)=m 1.5\n", GET(g_settings.work_margin[1]), 1.5},
      {"", GET(g_settings.control_point[2]), 0},
      {"[Define]\nCONTROL POINT=(1,2,3)\n", GET(g_settings.control_point[0] * 100 + g_settings.control_point[2]), 103},
      {"", GET(g_settings.new_control_point_d), 0},
      {"[Define]\nNEW CONTROL POINTD=CURRENT\n", GET(g_settings.new_control_point_d), 1},
      {"[Define]\nNEW CONTROL POINT=SPECIFY\n", GET(g_settings.new_control_point), 2},
      {"[Define]\nNEW CONTROL POINT=nowhere\n", GET(g_settings.new_control_point), 0},
      {"", GET(g_settings.specified_point_d[2]), 100},
      {"[Define]\nSPECIFIED POINT=(5,6,7)\n", GET(g_settings.specified_point[1]), 6},
      {"", GET(g_settings.tool_base_point), 0},
      {"[Define]\nTOOL BASE POINT=BALL-CENTER\n", GET(g_settings.tool_base_point), 1},
      {"[Define]\nTOOL BASE POINT=F-CENTER\n", GET(g_settings.tool_base_point), 2},
      {"[Define]\nTOOL BASE POINT=R-HEIGHT\n", GET(g_settings.tool_base_point), 3},
      {"[Define]\nTOOL BASE POINT=LENGTH-TOP\n", GET(g_settings.tool_base_point), 4},
      {"[Define]\nTOOL BASE POINT=ARBOR-TOP\n", GET(g_settings.tool_base_point), 5},
      {"", GET(g_work.minimum_pitch), 0.001},
      {"", GET(g_work.pitch * 10 + g_work.auto_pitch), 10},
      {"[Define]\nPITCH(WORK)=0.5\n", GET(g_work.requested_pitch), 0.5},
      {"[Define]\nPITCH(WORK)=0.5\n", GET(g_work.cell_area), 0.25},
      {"[Define]\nPITCH(WORK)=AUTO\n", GET(g_work.auto_pitch * 100000 + g_work.auto_cell_limit), 120000},
      {"[Define]\nPITCH(WORK)=AUTO 8000\n", GET(g_work.auto_cell_limit), 8000},
      {"[Define]\nPITCH(WORK)=auto50000\n", GET(g_work.auto_cell_limit), 50000},
      {"[Define]\nPITCH(WORK)=AUTO-5\n", GET(g_work.auto_cell_limit), 20000},   // mended: default
      {"[Define]\nPITCH(WORK)=0\n", GET(g_work.pitch), 1},                     // mended: default
      {"[Define]\nPITCH(WORK)=-2\n", GET(g_work.pitch), 1},
      {"[Define]\nPITCH(WORK)=fine\n", GET(g_work.pitch), 1},
      {"[Define]\nPITCH(WORK)=2\nPITCH(MOVE)=AUTO0.5\n", GET(g_work.move_pitch), 1},
      {"[Define]\nPITCH(WORK)=2\nPITCH(MOVE)=AUTO\n", GET(g_work.move_pitch * 10 + g_work.auto_move_pitch), 21},
      {"[Define]\nPITCH(MOVE)=0.25\n", GET(g_work.move_pitch), 0.25},
      {"[Define]\nPITCH(MOVE)=0\n", GET(g_work.move_pitch), 1},
      {"", GET(g_settings.offset_value), 5},
      {"[Define]\nOFFSET VALUE=2.5\n", GET(g_settings.offset_value), 2.5},
      {"", GET(g_settings.hand_tool.welding_height), (double)0.5f},
      {"[Define]\nWELDING(HEIGHT)=0.75\n", GET(g_settings.hand_tool.welding_height), (double)0.75f},
      {"", GET(g_settings.hand_tool.welding_width), 5},
      {"[Define]\nWELDING(PEN)=3\n", GET(g_settings.hand_tool.welding_pen), 3},
      {"", GET(g_settings.hand_tool.grinder_depth * 10 + g_settings.hand_tool.grinder_width), 13},
      {"", GET(g_settings.hand_tool.paper_depth), (double)0.1f},
      {"[Define]\nPAPER(PEN)=7pen\n", GET(g_settings.hand_tool.paper_pen), 7},
      {"", GET(g_settings.hand_tool.brush_width + g_settings.hand_tool.hera_width), 2},
      {"", GET(g_settings.thin.factor * 100 + g_settings.thin.add_x_edge * 10 + g_settings.thin.add_y_edge), 511},
      {"[Define]\nTHIN COUNT=3\nTHIN X-EDGE=NO\n", GET(g_settings.thin.factor * 100 + g_settings.thin.add_x_edge * 10), 300},
      {"[Define]\nTHIN COUNT=1\n", GET(g_settings.thin.factor), 5},  // mended: default
      {"[Define]\nTHIN COUNT=0\n", GET(g_settings.thin.factor), 5},
      {"", GET(g_tool_table.max_magazine), 200},
      {"[Define]\nMAX MAGAZINE=50\n", GET(g_tool_table.max_magazine), 50},
      {"[Define]\nMAX MAGAZINE=0\n", GET(g_tool_table.max_magazine), 200},  // mended: default
      {"[Define]\nMAX MAGAZINE=-5\n", GET(g_tool_table.max_magazine), 200},
  });
}

// The tool starts where CONTROL POINT puts it, unless the command line named a start point.
TEST(SettingsKeys, TheToolStartsAtTheControlPoint) {
  load("[Define]\nCONTROL POINT=(12.5,-3.0,80.0)\n");
  // The position is read from the interpreter's modal state, not from g_settings, so these checks
  // cover the copy that the load makes as well as the key.
  EXPECT_EQ(12.5, g_nc_modal.current_position[0]);
  EXPECT_EQ(-3.0, g_nc_modal.current_position[1]);
  EXPECT_EQ(80.0, g_nc_modal.current_position[2]);
  // The same file again, now with a start point from the command line. The hook has to set both
  // the flag and the point, because g_start_given is what makes the point count.
  load("[Define]\nCONTROL POINT=(12.5,-3.0,80.0)\n", [] {
    g_start_given = 1;
    g_cmdline.start_point[0] = 1.0, g_cmdline.start_point[1] = 2.0, g_cmdline.start_point[2] = 3.0;
  });
  EXPECT_EQ(1.0, g_nc_modal.current_position[0]);
  EXPECT_EQ(3.0, g_nc_modal.current_position[2]);
  // Puts the flag back by hand, so that the start point named here ends with this test.
  g_start_given = 0;
}

// INTERFERENCE sets rapid_mode and arbor_mode together, and ARBOR CHECK then overrides the arbor
// part alone: INTERFERENCE=NO gives 1, which is rapid 0 and arbor 1, and adding ARBOR CHECK=YES
// makes it 3. INTERFERENCE has to be applied first, or it would undo the more specific key.
TEST(SettingsKeys, ChecksAndRunControl) {
  // Without [Define] keys.
  load("");
  EXPECT_EQ(g_checks.rapid_mode, RAPID_CHECK_STOP);
  EXPECT_EQ(g_checks.arbor_mode, ARBOR_CHECK_STOP);
  EXPECT_EQ(g_checks.length_mode, LIMIT_CHECK_OFF);
  EXPECT_EQ(g_checks.tip_width_mode, LIMIT_CHECK_OFF);
  EXPECT_EQ(g_checks.spindle_mode, SPINDLE_CHECK_OFF);
  // Stays 0 although two default modes are called STOP. In the table below it becomes 1 in the
  // rows whose file says STOP; for HEIGHT CHECK, ON gives LIMIT_CHECK_STOP while STOP gives the
  // separate mode 3.
  EXPECT_EQ(g_checks.any_pause, 0);
  // The same number as RAPID FEEDRATE=NO gives in the table below, so a missing key and NO mean
  // the same.
  EXPECT_DOUBLE_EQ(g_settings.rapid_feedrate, 999999999.0);
  EXPECT_EQ(g_settings.sound, 0);
  EXPECT_EQ(g_settings.stop_key, 17);
  EXPECT_EQ(g_settings.escape_key, 27);
  EXPECT_EQ(g_tool_table.max_magazine, 200);

  // The spindle rows pack mode, range flag, minimum and maximum: STOP 100,8000 is 2 * 100000000 +
  // 1 * 10000000 + 100 * 10000 + 8000 = 211008000. A range needs both limits, so YES 100 leaves
  // the flag and both limits at 0, and NO ignores a range altogether. TOOL CLEARANCE=0.5 reads
  // 20.5, mode 2 with the value 0.5. PROGRESS BAR is on by default and goes off only for NO or OFF
  // among the words tried; MAYBE leaves it on.
  run_number_cases("Define checks", {
      {"[Define]\nINTERFERENCE=NO\n", GET(g_checks.rapid_mode * 10 + g_checks.arbor_mode), 1},
      {"[Define]\nINTERFERENCE=TOOL\n", GET(g_checks.rapid_mode * 10 + g_checks.arbor_mode), 11},
      {"[Define]\nINTERFERENCE=ARBOR\n", GET(g_checks.rapid_mode * 10 + g_checks.arbor_mode), 3},
      {"[Define]\nINTERFERENCE=STOP\n", GET(g_checks.rapid_mode * 10 + g_checks.arbor_mode), 23},
      {"[Define]\nINTERFERENCE=STOP\n", GET(g_checks.any_pause), 1},
      {"[Define]\nINTERFERENCE=NO\nARBOR CHECK=YES\n", GET(g_checks.rapid_mode * 10 + g_checks.arbor_mode), 3},
      {"[Define]\nARBOR CHECK=NO\n", GET(g_checks.arbor_mode), ARBOR_CHECK_OFF},
      {"[Define]\nARBOR CHECK=OUTPUT\n", GET(g_checks.arbor_mode), ARBOR_CHECK_COMPUTE},
      {"[Define]\nARBOR CHECK=CUT\n", GET(g_checks.arbor_mode), ARBOR_CHECK_CUT},
      {"[Define]\nARBOR CHECK=STOP\n", GET(g_checks.arbor_mode * 10 + g_checks.any_pause), 41},
      {"[Define]\nINTERFERENCE=TOOL\nARBOR CHECK=NG\n", GET(g_checks.arbor_mode), ARBOR_CHECK_COMPUTE},
      {"[Define]\nHEIGHT CHECK=ON\n", GET(g_checks.length_mode), LIMIT_CHECK_STOP},
      {"[Define]\nHEIGHT CHECK=OUTPUT\n", GET(g_checks.length_mode), LIMIT_CHECK_COMPUTE},
      {"[Define]\nHEIGHT CHECK=STOP\n", GET(g_checks.length_mode * 10 + g_checks.any_pause), 31},
      {"[Define]\nCHIP-W CHECK=YES\n", GET(g_checks.tip_width_mode), LIMIT_CHECK_STOP},
      {"[Define]\nCHIP-W CHECK=STOP\n", GET(g_checks.tip_width_mode * 10 + g_checks.any_pause), 31},
      {"[Define]\nSPINDLE CHECK=STOP 100,8000\n",
       GET(g_checks.spindle_mode * 100000000 + g_checks.range_given * 10000000 + g_checks.spindle_min * 10000 +
           g_checks.spindle_max), 211008000},
      {"[Define]\nSPINDLE CHECK=STOP 100,8000\n", GET(g_checks.any_pause), 1},
      {"[Define]\nSPINDLE CHECK=YES(500,12000)\n",
       GET(g_checks.spindle_mode * 100000000 + g_checks.range_given * 10000000 + g_checks.spindle_min * 10000 +
           g_checks.spindle_max), 115012000 + 0},
      {"[Define]\nSPINDLE CHECK=YES 100\n",
       GET(g_checks.range_given * 100 + g_checks.spindle_min + g_checks.spindle_max), 0},
      {"[Define]\nSPINDLE CHECK=YES\n", GET(g_checks.spindle_mode * 10 + g_checks.range_given), 10},
      {"[Define]\nSPINDLE CHECK=NO 100,200\n", GET(g_checks.range_given + g_checks.spindle_max), 0},
      {"[Define]\nRAPID FEEDRATE=20000\n", GET(g_settings.rapid_feedrate), 20000},
      {"[Define]\nRAPID FEEDRATE=NO\n", GET(g_settings.rapid_feedrate), 999999999.0},
      {"", GET(g_settings.tool_clearance_mode), CLEARANCE_NONE},
      {"[Define]\nTOOL CLEARANCE=YES\n", GET(g_settings.tool_clearance_mode), CLEARANCE_DEFAULT},
      {"[Define]\nTOOL CLEARANCE=0.5\n", GET(g_settings.tool_clearance_mode * 10 + g_settings.tool_clearance), 20.5},
      {"[Define]\nARBOR CLEARANCE=1.5\n", GET(g_settings.arbor_clearance_mode * 10 + g_settings.arbor_clearance), 21.5},
      {"", GET(g_settings.length_type), 1},
      {"[Define]\nLENGTH TYPE=TYPE3\n", GET(g_settings.length_type), 3},
      {"[Define]\nLENGTH TYPE=TYPE9\n", GET(g_settings.length_type), 1},
      {"[Define]\nIGNORE G00=YES\n", GET(g_settings.ignore_g00), 1},
      {"", GET(g_settings.progress_bar), 1},
      {"[Define]\nPROGRESS BAR=NO\n", GET(g_settings.progress_bar), 0},
      {"[Define]\nPROGRESS BAR=OFF\n", GET(g_settings.progress_bar), 0},
      {"[Define]\nPROGRESS BAR=ONE\n", GET(g_settings.progress_bar), 1},
      {"[Define]\nPROGRESS BAR=MAYBE\n", GET(g_settings.progress_bar), 1},
      {"[Define]\nUPDATE=FULL\n", GET(g_settings.update), 1},
      {"[Define]\nUPDATE=PARTIAL\n", GET(g_settings.update), 0},
      {"[Define]\nSOUND=ON\n", GET(g_settings.sound), 1},
      {"[Define]\nSOUND=off\n", GET(g_settings.sound), 0},
      {"[Define]\nSTOP KEY=SPACE\n", GET(g_settings.stop_key), 32},
      {"[Define]\nSTOP KEY=PAUSE\n", GET(g_settings.stop_key), 19},
      {"[Define]\nSTOP KEY=ALT\n", GET(g_settings.stop_key), 17},
      {"[Define]\nESCAPE KEY=BREAK\n", GET(g_settings.escape_key), 3},
      {"[Define]\nESCAPE KEY=PAUSE\n", GET(g_settings.escape_key), 19},
      {"", GET(g_settings.ime_version), 1},
      {"[Define]\nIME VERSION=OLD\n", GET(g_settings.ime_version), 0},
      {"[Define]\nIME VERSION=2023\n", GET(g_settings.ime_version), 1},
  });
}

// The packed value is slices * 10 + workers, and there is one worker fewer than slices: threadnc=4
// gives 43. YES and ON take the number of slices from the processor count. Counts that are
// negative or far too large give no pool at all instead of being cut to the limit: 64 is kept, but
// 100000 gives 0.
TEST(SettingsKeys, WorkerPools) {
  // The last row names both offset keys to show which one counts: threadno=2 wins over MULTI
  // THREAD=6 here, and the 64-bit loads below turn that round. THREADNC=off shows that the case of
  // the key does not matter.
  run_number_cases("Define pools", {
      {"", GET(g_settings.cut_slices * 10 + g_settings.cut_workers), 0},
      {"[Define]\nthreadnc=4\n", GET(g_settings.cut_slices * 10 + g_settings.cut_workers), 43},
      {"[Define]\nthreadnc=0\n", GET(g_settings.cut_slices * 10 + g_settings.cut_workers), 0},
      {"[Define]\nthreadnc=YES\n", GET(g_settings.cut_slices * 10 + g_settings.cut_workers), 43},  // 4 processors
      {"[Define]\nTHREADNC=off\n", GET(g_settings.cut_slices), 0},
      {"[Define]\nthreadnc=3 slices\n", GET(g_settings.cut_slices), 3},
      {"[Define]\nthreadnc=100000\n", GET(g_settings.cut_slices), 0},  // mended: no pool
      {"[Define]\nthreadnc=-3\n", GET(g_settings.cut_slices), 0},
      {"[Define]\nthreadnc=64\n", GET(g_settings.cut_slices), 64},
      {"", GET(g_settings.offset_bands), 0},
      {"[Define]\nthreadno=ON\n", GET(g_settings.offset_bands), 4},
      {"[Define]\nthreadno=2\nMULTI THREAD=6\n", GET(g_settings.offset_bands), 2},
  });
  // A 64-bit build reads MULTI THREAD instead, default YES.
  load("[Define]\nthreadno=2\n", [] { g_build_bits = 64; });
  // threadno=2 is ignored, and the missing MULTI THREAD counts as YES, which gives one band for
  // each of the 4 processors.
  EXPECT_EQ(g_settings.offset_bands, 4);
  load("[Define]\nthreadno=2\nMULTI THREAD=6\n", [] { g_build_bits = 64; });
  EXPECT_EQ(g_settings.offset_bands, 6);
  // One processor, or none counted yet: ON still gives one slice.
  load("[Define]\nthreadnc=ON\n", [] { g_processor_count = 0; });
  // A processor count of 0 must not become 0 slices, since 0 means that no pool was asked for.
  // With one slice the worker count is 1 - 1 = 0.
  EXPECT_EQ(g_settings.cut_slices, 1);
  EXPECT_EQ(g_settings.cut_workers, 0);
}

// After PEN, DIFFERENCE COLOR accepts a digit or the end of the word: PENKI and RED leave use_pen
// at 0. PEN alone and PEN9, whose number is no pen, both use pen 1, so they read 11, while PEN5
// reads 15.
TEST(SettingsKeys, DifferenceKeys) {
  // DIFFERENCE KEEP SAME COLOR is stored the other way round: YES sets unmark_same to 0, and a
  // missing key leaves it at 1. DIFFERENCE AREA is a sign, 1 by default and -1 for MINUS.
  run_number_cases("Define difference", {
      {"", GET(g_settings.difference.always), 0},
      {"[Define]\nDIFFERENCE MODE=ALWAYS\n", GET(g_settings.difference.always), 1},
      {"", GET(g_settings.difference.area), 1},
      {"[Define]\nDIFFERENCE AREA=MINUS\n", GET(g_settings.difference.area), -1},
      {"", GET(g_settings.difference.margin), 0.01},
      {"[Define]\nDIFFERENCE DIRECTION=NORMAL\n", GET(g_settings.difference.along_normal), 1},
      {"", GET(g_settings.difference.use_pen), 0},
      {"[Define]\nDIFFERENCE COLOR=PEN5\n", GET(g_settings.difference.use_pen * 10 + g_settings.difference.pen), 15},
      {"[Define]\nDIFFERENCE COLOR=PEN9\n", GET(g_settings.difference.use_pen * 10 + g_settings.difference.pen), 11},
      {"[Define]\nDIFFERENCE COLOR=PEN\n", GET(g_settings.difference.use_pen * 10 + g_settings.difference.pen), 11},
      {"[Define]\nDIFFERENCE COLOR=PENKI\n", GET(g_settings.difference.use_pen), 0},
      {"[Define]\nDIFFERENCE COLOR=RED\n", GET(g_settings.difference.use_pen), 0},
      {"", GET(g_settings.difference.unmark_same), 1},
      {"[Define]\nDIFFERENCE KEEP SAME COLOR=YES\n", GET(g_settings.difference.unmark_same), 0},
      {"[Define]\nDIFFERENCE OFFSET=0.3\n", GET(g_settings.difference.spread), 0.3},
  });
}

// The text counterpart of NumberCase. ini is a borrowed pointer, so a string built at run time
// must outlive the table and stay unchanged while the rows are used.
struct TextCase {
  const char* ini;
  std::function<std::string()> get;
  std::string expect;
};

// Copies the text into a std::string, so that EXPECT_EQ compares characters and not the addresses
// of the buffers.
#define TEXT(expr) [] { return std::string(expr); }

TEST(SettingsKeys, TextsAndBuffers) {
  // 300 characters are more than the longest text kept by the records tested, which is 255, so
  // every one of the long rows must be cut.
  std::string long_text(300, 'L');
  // SHARE NAME appears in both [DMFdata] and [Sync] and fills two different records, so the
  // section is part of a key's identity. One file holds all the long values, so a text that ran
  // past its end could also show up in another row.
  std::string ini_long = "[Define]\nPROGRESS NAME=" + long_text + "\n[OUTPUTdata]\nVERIFY SUFFIX=" + long_text +
                         "\n[Optimize]\nOPT-NC SUFFIX=" + long_text + "\n[ExecEditor]\nEXEC_PROGRAM=" + long_text +
                         "\n[DMFdata]\nSHARE NAME=" + long_text + "\n[Sync]\nSHARE NAME=" + long_text + "\n";
  // The long rows expect the beginning of the text, each at its record's own length: 23 characters
  // for progress_name, 9 for verify_suffix, 15 for opt_nc_suffix and 35 for the share names.
  // EXEC_PROGRAM also serves as the default of the other editors, so exec_ttl_editor follows it
  // until a key of its own, as EXEC_DEF_EDITOR does here, names another. Folder names are kept as
  // written, with or without a closing backslash.
  std::vector<TextCase> cases = {
      {"", TEXT(g_settings.verify_suffix), "txt"},
      {"", TEXT(g_settings.cut_data_suffix_txt), "TXT"},
      {"", TEXT(g_settings.cut_data_suffix_bin), "BIN"},
      {"", TEXT(g_settings.opt_nc_suffix), "ONC"},
      {"", TEXT(g_settings.progress_name), ""},
      {"", TEXT(g_settings.nc_file_pattern), "*.NC"},
      {"", TEXT(g_work.share_name), "PALDEXDMF"},
      {"", TEXT(g_sync_share_name), "PALDEXSYNC"},
      {"", TEXT(g_settings.exec_program), "notepad"},
      {"", TEXT(g_settings.exec_option), "%1"},
      {"", TEXT(g_settings.exec_macro_name), "PALDEXJUMP.MAC"},
      {"", TEXT(g_settings.exec_mon_editor), "notepad"},
      {"", TEXT(g_settings.self_exec_option), "/X2 sample.nc"},
      {"", TEXT(g_paths.log_dir), ""},
      {"[ExecEditor]\nEXEC_PROGRAM=C:\\hide\\Hidemaru.exe\n", TEXT(g_settings.exec_ttl_editor), "C:\\hide\\Hidemaru.exe"},
      {"[ExecEditor]\nEXEC_PROGRAM=a.exe\nEXEC_DEF_EDITOR=b.exe\n", TEXT(g_settings.exec_def_editor), "b.exe"},
      {"[OUTPUTdata]\nTarget_LOGdir=C:\\logs\\\n", TEXT(g_paths.log_dir), "C:\\logs\\"},
      {"[Optimize]\nTarget_OPT-NCdir=D:\\onc\n", TEXT(g_paths.opt_nc_dir), "D:\\onc"},
      {ini_long.c_str(), TEXT(g_settings.progress_name), long_text.substr(0, 23)},
      {ini_long.c_str(), TEXT(g_settings.verify_suffix), long_text.substr(0, 9)},
      {ini_long.c_str(), TEXT(g_settings.opt_nc_suffix), long_text.substr(0, 15)},
      {ini_long.c_str(), TEXT(g_settings.exec_program), long_text.substr(0, 255)},
      {ini_long.c_str(), TEXT(g_work.share_name), long_text.substr(0, 35)},
      {ini_long.c_str(), TEXT(g_sync_share_name), long_text.substr(0, 35)},
  };
  // A plain loop in place of run_number_cases, because these rows compare strings; the fresh load
  // for each row is the same.
  for (const TextCase& c : cases) {
    load(c.ini);
    EXPECT_EQ(c.get(), c.expect) << c.ini;
  }
  load("");
  // A missing EXEC_MACRO_NO gives -1, which keeps it apart from a macro number of 0.
  EXPECT_EQ(g_settings.exec_macro_no, -1);
  load("[ExecEditor]\nEXEC_MACRO_NO=5\nSELECT OPEN=YES\nCLOSE END=yes\n");
  // Three values in one: macro number 5, then select_open 1 and close_end 1, so 511. The yes in
  // small letters counts as well.
  EXPECT_EQ(g_settings.exec_macro_no * 100 + g_settings.select_open * 10 + g_settings.close_end, 511);
}

TEST(SettingsKeys, ColourKeys) {
  load("");
  EXPECT_EQ(g_colors.c[COLOR_WORK], app_rgb(127, 127, 255));
  EXPECT_EQ(g_colors.c[COLOR_UP_CUT], app_rgb(106, 181, 181));
  EXPECT_EQ(g_colors.c[COLOR_VIEW_BACKGROUND], app_rgb(255, 255, 255));
  EXPECT_EQ(g_colors.c[COLOR_TOOL_PEN], 0u);
  // A colour is either a word, in either case, or three numbers in brackets. Each number is cut to
  // a whole one and held within 0 to 255, so (300,-5,12.9) becomes 255, 0, 12 and no part can
  // spill over into its neighbour.
  load("[Define]\nPEN3 COLOR=WHITE\nPEN4 COLOR=black\nMINUS COLOR=(300,-5,12.9)\nBACKGROUND=(1,2,3)\n");
  EXPECT_EQ(g_colors.c[COLOR_PEN3], app_rgb(255, 255, 255));
  EXPECT_EQ(g_colors.c[COLOR_PEN4], 0u);
  EXPECT_EQ(g_colors.c[COLOR_MINUS], app_rgb(255, 0, 12));
  EXPECT_EQ(g_colors.c[COLOR_VIEW_BACKGROUND], app_rgb(1, 2, 3));
}

// Values set by the command line before the load are left alone; their keys are not read.
TEST(SettingsKeys, CommandLineValuesStand) {
  // Every value here differs from the one the hook sets below, so a key that was read in spite of
  // the command line shows up as a wrong number.
  const char* ini =
      "[Save]\nX=5\nY=6\nHEIGHT=300\nWIDE=400\n[Define]\nCONTROL POINT=(1,1,1)\nPITCH(WORK)=0.5\n"
      "PITCH(MOVE)=0.5\nOFFSET VALUE=9\nDIFFERENCE AREA=MINUS\nDIFFERENCE MODE=ALWAYS\n"
      "[DMFdata]\nINITIAL SIZE=(1,1,1,2,2,2)\nINITIAL SIZE2=(RIGHT,1,1,1,BACK,1,1,1,TOP,1,1,1)\n"
      "BASIC MODEL=base.dmf\n[Table]\nTOOL_TABLE=from_ini.ttl\n";
  // The hook stands in for the command-line parser: it fills the records that the load consults,
  // each value together with the flag or operation code that marks it as given. A value without
  // its mark would not show that the key is skipped.
  load(ini, [] {
    CommandLineOptions& c = g_cmdline;
    g_window_rect_given = 1;
    c.window_x = 10, c.window_y = 20, c.window_wide = 640, c.window_height = 480;
    g_start_given = 1;
    c.start_point[0] = 7, c.start_point[1] = 8, c.start_point[2] = 9;
    c.pitch_given = 1, c.pitch = 0.2;
    c.move_pitch_given = 1, c.move_pitch = 0.1;
    g_offset_op = 11, c.offset_value = 3.5f;
    g_difference_op = 1;
    c.difference.area = 1, c.difference.margin = 0.5, c.difference.pen = 4, c.difference.use_pen = 1;
    // Marks the whole block as given, so neither INITIAL SIZE nor INITIAL SIZE2 may be used,
    // though only some of the corner values are filled in here.
    g_block_defined = 1;
    c.block_min[0] = -1, c.block_max[0] = 50, c.block_max[2] = 12;
    strcpy(c.tool_file, "given.ttl");
    strcpy(g_model_file, "given.dmf");
  });
  EXPECT_EQ(g_settings.save.x, 10);
  EXPECT_EQ(g_settings.save.y, 20);
  EXPECT_EQ(g_settings.save.wide, 640);
  EXPECT_EQ(g_settings.save.height, 480);
  EXPECT_DOUBLE_EQ(g_settings.control_point[2], 9);
  EXPECT_DOUBLE_EQ(g_work.pitch, 0.2);
  // The requested pitch has to follow the command line too, not just the pitch in use, or the two
  // would disagree after the load.
  EXPECT_DOUBLE_EQ(g_work.requested_pitch, 0.2);
  EXPECT_DOUBLE_EQ(g_work.move_pitch, 0.1);
  // Compared as float because the command line's value is given as 3.5f.
  EXPECT_FLOAT_EQ(g_settings.offset_value, 3.5f);
  EXPECT_EQ(g_settings.difference.area, 1);
  EXPECT_EQ(g_settings.difference.pen, 4);
  // The hook leaves difference.always alone, so this 1 comes from DIFFERENCE MODE=ALWAYS in the
  // file, although the area, margin and pen above it come from the command line.
  EXPECT_EQ(g_settings.difference.always, 1);  // DIFFERENCE MODE is read in every case
  EXPECT_DOUBLE_EQ(g_work.block_min[0], -1);
  EXPECT_DOUBLE_EQ(g_work.block_max[0], 50);
  EXPECT_DOUBLE_EQ(g_work.block_max[2], 12);
  EXPECT_EQ(g_settings.initial_size2.valid, 0);  // not read: not written back either
  std::string tool = g_def_files[DEF_FILE_TTL].path;
  // Looks for the name inside the path, so the check holds whether or not a folder is put in front
  // of it.
  EXPECT_NE(tool.find("given.ttl"), std::string::npos) << tool;
  EXPECT_EQ(g_paths.startup_model_named, 1);
  // The model named on the command line takes the place that BASIC MODEL=base.dmf would otherwise
  // fill; the load of the same file below shows base.dmf there.
  EXPECT_NE(std::string(g_paths.startup_model_path).find("given.dmf"), std::string::npos);
  // Without the command line the same file gives its own values.
  load(ini);
  // The control run: the file is the same and load has reset the records, so these numbers prove
  // that the keys are valid and that only the command line kept them out above.
  EXPECT_EQ(g_settings.save.x, 5);
  EXPECT_DOUBLE_EQ(g_work.pitch, 0.5);
  EXPECT_DOUBLE_EQ(g_work.block_max[0], 2);
  EXPECT_FLOAT_EQ(g_settings.offset_value, 9);
  EXPECT_EQ(g_settings.difference.area, -1);
  EXPECT_NE(std::string(g_def_files[DEF_FILE_TTL].path).find("from_ini.ttl"), std::string::npos);
  EXPECT_NE(std::string(g_paths.startup_model_path).find("base.dmf"), std::string::npos);
}

TEST(SettingsKeys, BatchModeOverrides) {
  // Each key asks for the opposite of what batch mode demands, so a missing override cannot go
  // unnoticed. Batch mode forces the progress bar on, and the tool, the result path and the view_t
  // setting off.
  const char* ini = "[Define]\nPROGRESS BAR=NO\nTOOL DISPLAY=ON\nPATH(RESULT)=YES\n[Save]\nVIEW_T=1\n";
  load(ini, [] { g_batch_mode = 1; });
  EXPECT_EQ(g_settings.progress_bar, 1);
  EXPECT_EQ(g_settings.tool_display, 0);
  EXPECT_EQ(g_settings.path_result, 0);
  EXPECT_EQ(g_settings.save.view_t, 0);
  // Without the batch flag the same four keys take effect as written, which shows that the
  // overrides depend on the flag and not on the values.
  load(ini);
  EXPECT_EQ(g_settings.progress_bar, 0);
  EXPECT_EQ(g_settings.tool_display, 1);
  EXPECT_EQ(g_settings.path_result, 1);
  EXPECT_EQ(g_settings.save.view_t, 1);
}

// Every value replaced by its default goes into the log with its key.
TEST(SettingsKeys, RejectedValuesAreLogged) {
  std::string log = current_dir() + "paldex.log";
  // An old log could already contain the key names searched for below, so the file has to go
  // before the load.
  app_os_remove_file(log.c_str());
  // Five values that are refused for different reasons: a count below its minimum, a vector
  // without a direction, more slices than allowed and a pitch of 0. All of them must be logged by
  // a single load.
  load("[Define]\nMAX MAGAZINE=0\nTHIN COUNT=1\nLIGHT VECTOR=(0,0,0)\nthreadnc=5000\nPITCH(WORK)=0\n");
  std::string text = read_file(log);
  for (const char* key : {"MAX MAGAZINE", "THIN COUNT", "LIGHT VECTOR", "threadnc", "PITCH(WORK)"})
    EXPECT_NE(text.find(key), std::string::npos) << key << " not logged:\n" << text;
  app_os_remove_file(log.c_str());
  load("[Define]\nMAX MAGAZINE=7\nTHIN COUNT=2\n");
  // Valid values must leave the log empty; otherwise the search above would also pass for a reader
  // that logs every key.
  EXPECT_EQ(read_file(log), "");
  EXPECT_EQ(g_tool_table.max_magazine, 7);  // the tool table is made for slots 0 to 7
  load("[Define]\nMAX MAGAZINE=0\n");
  // A refused value falls back to the fixed default 200, not to the 7 that the previous load had
  // set.
  EXPECT_EQ(g_tool_table.max_magazine, 200);
}

// Damaged values: a number its record cannot hold, or one whose derived values would overflow,
// keeps the key's default and is logged; a lead byte before the line end stays out of the text.
TEST(SettingsKeys, DamagedNumbersKeepTheirDefaults) {
  // The limits come from where a value is stored and what is computed from it. 3e38 fits a float,
  // while 3.5e38 and 1e39 do not. PITCH(WORK)=1e200 fits a double, but its square, the cell area,
  // would be 1e400 and overflow, whereas 10000 gives 1e8 and is kept. Block sizes are refused at
  // 1e19 and accepted at 1e9.
  struct Case {
    const char* ini;
    std::function<double()> get;
    double expect;
    // Decides which of the two checks at the end of the loop applies: the key must be found in the
    // log, or the log must be empty.
    const char* logged;  // the key named in the log, or nullptr when the value is kept
  } cases[] = {
      {"[Define]\nANGLE-A=1e39\n", GET(g_view.azimuth), 315, "ANGLE-A"},
      {"[Define]\nANGLE-B=-1e39\n", GET(g_view.reset_elevation), 45, "ANGLE-B"},
      {"[Define]\nANGLE-A=3e38\n", GET(g_view.azimuth), (double)3e38f, nullptr},  // fits a float
      {"[Define]\nWELDING(HEIGHT)=1e39\n", GET(g_settings.hand_tool.welding_height), (double)0.5f, "WELDING(HEIGHT)"},
      {"[Define]\nOFFSET VALUE=3.5e38\n", GET(g_settings.offset_value), 5, "OFFSET VALUE"},
      {"[Define]\nDISCOLORATION UPPER LEVEL=1e999\n", GET(g_discoloration_band.upper), 0, "DISCOLORATION UPPER LEVEL"},
      {"[Define]\nWORK MARGIN(X)=x 1e39\n", GET(g_settings.work_margin[0]), 0, "WORK MARGIN(X)"},
      {"[Optimize]\nESCAPE-HEIGHT=-1e40\n", GET(g_settings.escape_height), 3, "ESCAPE-HEIGHT"},
      {"[Define]\nPITCH(WORK)=1e200\n", GET(g_work.cell_area), 1, "PITCH(WORK)"},
      {"[Define]\nPITCH(WORK)=10000\n", GET(g_work.cell_area), 1e8, nullptr},
      {"[Define]\nPITCH(MOVE)=AUTO1e308\n", GET(g_work.move_pitch), 1, "PITCH(MOVE)"},
      {"[Define]\nPITCH(MOVE)=1e300\n", GET(g_work.move_pitch), 1, "PITCH(MOVE)"},
      {"[Define]\nMINIMUM PITCH(WORK)=1e300\n", GET(g_work.minimum_pitch), 0.001, "MINIMUM PITCH(WORK)"},
      {"[DMFdata]\nINITIAL SIZE=(0,0,0,1e19,100,30)\n", GET(g_work.block_max[0]), 100, "INITIAL SIZE"},
      {"[DMFdata]\nINITIAL SIZE=(0,0,-1e9,1e9,100,30)\n", GET(g_work.block_max[0]), 1e9, nullptr},
      {"[DMFdata]\nINITIAL SIZE2=(LEFT,1e19,0,0,FRONT,200,0,0,BOTTOM,50,0,0)\n",
       GET(g_settings.initial_size2.size[0]), 100, "INITIAL SIZE2"},
      {"[Define]\nPROGRESS NAME=AB\x82\r\nSOUND=ON\r\n", GET(g_settings.sound), 1, nullptr},
  };
  std::string log = current_dir() + "paldex.log";
  for (const Case& c : cases) {
    // Removed for every case, since a key logged by an earlier one would otherwise satisfy the
    // search or spoil the check for an empty log.
    app_os_remove_file(log.c_str());
    load(c.ini);
    EXPECT_DOUBLE_EQ(c.get(), c.expect) << c.ini;
    std::string text = read_file(log);
    if (c.logged)
      EXPECT_NE(text.find(c.logged), std::string::npos) << c.ini << " not logged:\n" << text;
    else
      EXPECT_EQ(text, "") << c.ini;
  }
  load("[Define]\nPROGRESS NAME=AB\x82\r\nSOUND=ON\r\n");
  // strcspn stops at the first carriage return or line feed, so it equals strlen only if the name
  // contains neither. If the byte \x82 took the \r as its second half, the line end would become
  // part of the name; the last row of the table checks that SOUND on the next line is still read.
  EXPECT_EQ(strcspn(g_settings.progress_name, "\r\n"), strlen(g_settings.progress_name));
}

TEST(SettingsKeys, InfoPanelLayout) {
  // The layout is checked after a load from an empty file, so these are the positions that apply
  // when no key is given.
  load("");
  // A reference and not a copy, so each check below reads the live layout.
  const InfoPanelLayout& p = g_info_panel;
  EXPECT_EQ(p.top[0].left, 140);
  EXPECT_EQ(p.top[0].right, 220);
  EXPECT_EQ(p.title.bottom, 20);
  // The checks sample one or two edges from each group of boxes instead of listing them all.
  // Entries with high indices, such as block_label[10] and tail_value[6], are the ones where a
  // wrong spacing between neighbouring boxes would have added up the most.
  EXPECT_EQ(p.grid[2][3].top, 67);
  EXPECT_EQ(p.grid[2][3].right, 135);
  EXPECT_EQ(p.grid[1][2].left, 35);
  EXPECT_EQ(p.pair_value_split[0].left, 71);
  EXPECT_EQ(p.triple[1][1].left, 55);
  EXPECT_EQ(p.block_head.top, 150);
  EXPECT_EQ(p.block_label[10].bottom, 330);
  EXPECT_EQ(p.tail_value[6].bottom, 438);
}

}  // namespace
