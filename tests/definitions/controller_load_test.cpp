// The load sequence: defaults, kept fields, a file that cannot be opened, wait markers, the
// interpreter's start values, and realistic files of the three dialects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "controller_support.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

// Checks what a whole load does beyond single keys: defaults, fields that outlive a second load,
// the state after a failed load, the deletion of empty wait markers and the start values for the
// interpreter. load_text and def_load_controller_from fill a record the test owns.
// def_load_controller_file instead reads the path in g_def_files and fills the globals
// g_controller and g_controller_nc_start, so its tests set the path first, and those that load
// replacements release the tables at the end. The helper here takes a file as present when it can
// be opened for reading, and closes it at once so that it can still be removed.
int file_exists(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

TEST(ControllerLoad, EmptyFileGivesTheDefaults) {
  // Filled with values that no check below accepts, so a start value the load failed to write
  // would show.
  ControllerNcStart start = {-5, -5, {9, 9, 9}};
  ControllerPtr c = load_text("", &start);
  EXPECT_EQ(c->dialect, NC_DIALECT_NORMAL);
  EXPECT_EQ(c->decimal_point_mode, DECIMAL_POINT_NO);
  EXPECT_EQ(c->length_units, 1000);
  EXPECT_DOUBLE_EQ(c->min_move_length, 0.0005);
  EXPECT_EQ(c->plane_codes[0], 17);
  EXPECT_EQ(c->plane_codes[1], 18);
  EXPECT_EQ(c->plane_codes[2], 19);
  EXPECT_EQ(c->axis_slots[0], 0);
  EXPECT_EQ(c->axis_slots[1], 1);
  EXPECT_EQ(c->axis_slots[2], 2);
  EXPECT_STREQ(c->axis_labels[1], "\tY");
  EXPECT_STREQ(c->start_code, " ");
  EXPECT_EQ(c->offset_memory_type, OFFSET_MEMORY_C);
  EXPECT_FLOAT_EQ(c->arc_radius_tolerance, 1000000.0f);
  EXPECT_FLOAT_EQ(c->smooth_angle, 2.0f);
  EXPECT_FLOAT_EQ(c->g73_retract, 1.0f);
  EXPECT_FLOAT_EQ(c->g83_clearance, 1.0f);
  EXPECT_EQ(c->scale_enable[2], 1);
  EXPECT_DOUBLE_EQ(c->scale_factor[1], 1.0);
  EXPECT_EQ(start.work_system, 1);
  EXPECT_EQ(start.plane, 17);
  EXPECT_EQ(start.work_offset[0], 0.0);
}

// Sets fields that the next load keeps next to fields that it resets, so both outcomes can be read
// from one record. The reversed X axis gives plane code -17, which also serves as a mark of this
// file in the tests of failed loads.
const char kFirstFile[] =
    "NAME(MAX20)=FIRST\n"
    "R-TOLERANCE 0.05\n"
    "SMOOTH ANGLE 7\n"
    "G73_D 0.3\n"
    "G83_D 0.4\n"
    "F5=1500\n"
    "MEMORY REF-PT3= 1,2,3\n"
    "D5=2.0\n"
    "MEMORY WK1= (1,2,3)\n"
    "DECIMAL POINT YES\n"
    "REPLACE \"A\" \"B\"\n"
    "CHECK CHAR \"XYZ\"\n"
    "STOP CHARACTER = M01\n"
    "X-CODE -X\n";

TEST(ControllerLoad, KeptFieldsSurviveTheNextLoadAndTheRestIsReset) {
  ControllerPtr c = load_text(kFirstFile);
  ASSERT_EQ(c->substitution_count, 1);
  // The second text names nothing but the unit, so whatever else is still there afterwards was
  // kept by the load itself.
  ASSERT_EQ(load_text_into(c.get(), "UNIT 1/10000\n"), 1);
  // kept
  EXPECT_EQ(std::string(c->name, c->name_length), "FIRST");
  EXPECT_FLOAT_EQ(c->arc_radius_tolerance, 0.05f);
  EXPECT_FLOAT_EQ(c->smooth_angle, 7.0f);
  EXPECT_FLOAT_EQ(c->g73_retract, 0.3f);
  EXPECT_FLOAT_EQ(c->g83_clearance, 0.4f);
  EXPECT_FLOAT_EQ(c->feed_table[5], 1500.0f);
  EXPECT_FLOAT_EQ(c->ref_points[2].y, 2.0f);
  // reset
  EXPECT_EQ(c->ref_point_set[2], 0);
  EXPECT_EQ(c->d_offsets[5], 0.0f);
  EXPECT_EQ(c->work_coords[1].x, 0.0);
  EXPECT_EQ(c->decimal_point_mode, DECIMAL_POINT_NO);
  EXPECT_EQ(c->substitution_count, 0);
  EXPECT_EQ(c->allowed_chars, nullptr);
  EXPECT_EQ(c->stop_string_count, 0);
  EXPECT_EQ(c->axis_reversed[0], 0);
  // The plane table is worked out again from the reset axes: -17 came from the reversed X of the
  // first file, and 17 is the default.
  EXPECT_EQ(c->plane_codes[0], 17);
  EXPECT_EQ(c->length_units, 10000);
}

TEST(ControllerLoad, ANewNameReplacesTheKeptOne) {
  ControllerPtr c = load_text("NAME(MAX20)=A LONGER NAME\n");
  // The second name is shorter than the first, so a length left over from the first load would
  // show as a tail of the old name.
  ASSERT_EQ(load_text_into(c.get(), "NAME(MAX20)=SHORT\n"), 1);
  EXPECT_EQ(std::string(c->name, c->name_length), "SHORT");
}

TEST(ControllerLoad, AFileThatCannotBeOpenedLeavesTheControllerUnchanged) {
  ASSERT_TRUE(write_file("ctl_good.CTL", kFirstFile));
  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_good.CTL");
  ASSERT_EQ(def_load_controller_file(), 1);
  EXPECT_EQ(g_def_files[DEF_FILE_CTL].load_state, DEF_FILE_LOADED);
  uint64_t loaded_time = g_def_files[DEF_FILE_CTL].write_time;
  EXPECT_NE(loaded_time, 0u);
  // Keeps the address and not the text. Finding the same address after the failed load shows that
  // the table was neither released nor built anew.
  const char* pattern = g_controller.substitutions[0].pattern;
  ControllerNcStart start_before = g_controller_nc_start;

  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_missing.CTL");
  // A file of this name left by an earlier run would let the load succeed, so it is removed before
  // the attempt.
  remove("ctl_missing.CTL");
  EXPECT_EQ(def_load_controller_file(), 0);
  // The state reports the failed attempt while the record still holds the last good file, so
  // DEF_FILE_MISSING does not mean that the controller is empty.
  EXPECT_EQ(g_def_files[DEF_FILE_CTL].load_state, DEF_FILE_MISSING);
  EXPECT_EQ(g_def_files[DEF_FILE_CTL].write_time, loaded_time);  // the time of the last read stays
  EXPECT_EQ(g_controller.decimal_point_mode, DECIMAL_POINT_YES);
  EXPECT_FLOAT_EQ(g_controller.d_offsets[5], 2.0f);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[1].z, 3.0);
  ASSERT_EQ(g_controller.substitution_count, 1);
  EXPECT_EQ(g_controller.substitutions[0].pattern, pattern);
  EXPECT_EQ(g_controller.plane_codes[0], -17);
  EXPECT_EQ(g_controller_nc_start.work_offset[0], start_before.work_offset[0]);

  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_good.CTL");
  // The same path now holds a file without REPLACE lines. Loading it shows that a failure does not
  // block the next load and that the old replacements, which the failed load had kept, go now.
  ASSERT_TRUE(write_file("ctl_good.CTL", "PRODUCT OSP\n"));
  ASSERT_EQ(def_load_controller_file(), 1);
  EXPECT_EQ(g_def_files[DEF_FILE_CTL].load_state, DEF_FILE_LOADED);
  EXPECT_EQ(g_controller.substitution_count, 0);
  EXPECT_EQ(g_controller.dialect, NC_DIALECT_OSP);
  EXPECT_EQ(g_controller_nc_start.work_system, 0);
  def_free_replace_table();
  def_free_allowed_chars();
  EXPECT_EQ(g_controller.allowed_chars, nullptr);
  remove("ctl_good.CTL");
}

// A file that opens but cannot be read (natively a folder opens and fails at the first read)
// is no controller: the load fails and the live record keeps what the last good load gave.
TEST(ControllerLoad, AReadErrorLeavesTheControllerUnchanged) {
  ASSERT_TRUE(write_file("ctl_good.CTL", kFirstFile));
  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_good.CTL");
  ASSERT_EQ(def_load_controller_file(), 1);
  // A folder that is already there serves as well as a new one. It carries the name of a
  // controller file, so the load gets as far as reading before it fails.
  ASSERT_TRUE(app_os_file_exists("ctl_unreadable.CTL") || app_os_make_dir("ctl_unreadable.CTL"));
  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_unreadable.CTL");
  EXPECT_EQ(def_load_controller_file(), 0);
  // A read error ends in the same state as a file that cannot be opened, so callers have one
  // failure to deal with.
  EXPECT_EQ(g_def_files[DEF_FILE_CTL].load_state, DEF_FILE_MISSING);
  EXPECT_EQ(g_controller.decimal_point_mode, DECIMAL_POINT_YES);
  EXPECT_FLOAT_EQ(g_controller.d_offsets[5], 2.0f);
  EXPECT_EQ(g_controller.substitution_count, 1);
  def_free_replace_table();
  def_free_allowed_chars();
  remove("ctl_good.CTL");
}

// The last line of a file may end in a bare CR: it is a line end, not part of the value.
TEST(ControllerLoad, ABareCrEndsTheLastLine) {
  // The bare CR stands directly behind a value that is text. Taken as part of it, the stop string
  // would be "M01" plus CR, four characters, and would no longer match M01. The first line ends in
  // CR LF, so both forms occur in one file.
  ControllerPtr c = load_text("D7=3\r\nSTOP CHARACTER = M01\r");
  ASSERT_EQ(c->stop_string_count, 1);
  EXPECT_STREQ(c->stop_strings[0], "M01");
  EXPECT_FLOAT_EQ(c->d_offsets[7], 3.0f);
}

TEST(ControllerLoad, ReplaceTableIsFreedAtShutdown) {
  ASSERT_TRUE(write_file("ctl_replace.CTL", "REPLACE \"A\" \"B\"\nREPLACE \"C\" \"\"\nCHECK CHAR \"GX\"\n"));
  strcpy(g_def_files[DEF_FILE_CTL].path, "ctl_replace.CTL");
  ASSERT_EQ(def_load_controller_file(), 1);
  ASSERT_EQ(g_controller.substitution_count, 2);
  def_free_replace_table();
  def_free_allowed_chars();
  EXPECT_EQ(g_controller.substitution_count, 0);
  // The pointer has to be cleared along with the count, since a second release that still found it
  // could free the same memory twice.
  EXPECT_EQ(g_controller.substitutions[0].pattern, nullptr);
  EXPECT_EQ(g_controller.allowed_char_count, 0);
  // A second release is harmless.
  def_free_replace_table();
  def_free_allowed_chars();
  remove("ctl_replace.CTL");
}

// A wait marker is an empty file (the runs make it so): an empty one left from an earlier run is
// deleted; a file with contents under a marker's name is the user's (an NC program, the
// settings) and keeps its bytes, with its name in the log.
TEST(ControllerLoad, OnlyEmptyWaitMarkersOfTheCurrentDirectoryAreDeleted) {
  // Each row gives a file's contents and whether the load may delete it. The file "one.byte" marks
  // the boundary: a single line end already counts as contents.
  const struct {
    const char* name;
    const char* bytes;
    bool deleted;
  } files[] = {
      {"WAIT1.TXT", "", true},
      {"waitfile", "", true},
      {"sample.nc", "%\nG00 X0 Y0\nM30\n%\n", false},
      {"paldex.ini", "[Define]\r\nSOUND=OFF\r\n", false},
      {"one.byte", "\n", false},
  };
  for (const auto& f : files) ASSERT_TRUE(write_file(f.name, f.bytes)) << f.name;
  app_os_make_dir("marker.dir");  // a folder of a marker's name is no marker either
  log_capture_begin();
  // Code 101 has no name of its own and so refers to "waitfile", which is how the second row of
  // the table comes to be deleted. The other files are named directly.
  ControllerPtr c = load_text("WAIT M-CODE 100, WAIT1.TXT, 101, 102, sample.nc, 103, paldex.ini, 104, one.byte, 105, marker.dir\n");
  std::string log = log_capture_end();
  for (const auto& f : files) {
    if (f.deleted) {
      EXPECT_FALSE(file_exists(f.name)) << f.name;
      // Deleting an empty marker is the normal case and leaves no message with its name; a message
      // is written for a file that was kept.
      EXPECT_EQ(log.find(f.name), std::string::npos) << log;
    } else {
      // The bytes are compared and not just the presence of the file, so a marker that had been
      // emptied or rewritten would fail too.
      EXPECT_EQ(read_file(f.name), f.bytes) << f.name;
      EXPECT_NE(log.find(std::string("the wait marker ") + f.name + " is not empty; it was not deleted."), std::string::npos)
          << log;
      remove(f.name);
    }
  }
  EXPECT_TRUE(app_os_file_exists("marker.dir"));
  std::error_code ec;
  // This overload reports a failure through the error code and does not throw, so a problem while
  // tidying up cannot end the test.
  std::filesystem::remove("marker.dir", ec);
}

TEST(ControllerLoad, MarkerNamesWithAPathDeleteNothing) {
  app_os_make_dir("ctl_sub");
  // A file of the same name exists in the folder and in the current directory. That way the test
  // catches a load that follows the path as well as one that cuts it down to its last part.
  ASSERT_TRUE(write_file("ctl_sub/m.txt", "keep"));
  ASSERT_TRUE(write_file("m.txt", "x"));
  log_capture_begin();
  ControllerPtr c = load_text("WAIT M-CODE 100, ctl_sub/m.txt, 101, ctl_sub\\m.txt\n");
  std::string log = log_capture_end();
  EXPECT_TRUE(file_exists("ctl_sub/m.txt"));
  EXPECT_TRUE(file_exists("m.txt"));
  // Both spellings of the path, with a slash and with a backslash, fall back to the default marker
  // name, and their codes keep their entries.
  EXPECT_STREQ(c->wait_files[0], "waitfile");
  EXPECT_STREQ(c->wait_files[1], "waitfile");
  EXPECT_NE(log.find("line 1: WAIT M-CODE: marker file name with a path"), std::string::npos) << log;
  remove("ctl_sub/m.txt");
  remove("m.txt");
  remove("ctl_sub");
}

TEST(ControllerLoad, ActiveWorkOffsetByDialect) {
  ControllerNcStart start;
  // EXOFS is entry 0 and G54 entry 1. The NORMAL dialect starts in system 1 and adds entry 0 to
  // it, so X becomes 10 + 1 = 11.
  ControllerPtr normal = load_text("MEMORY EXOFS 1,2,3\nMEMORY G54= (10,20,30)\n", &start);
  EXPECT_EQ(start.work_system, 1);
  EXPECT_DOUBLE_EQ(start.work_offset[0], 11.0);
  EXPECT_DOUBLE_EQ(start.work_offset[1], 22.0);
  EXPECT_DOUBLE_EQ(start.work_offset[2], 33.0);

  // The same offsets under OSP: the start system is 0, so entry 0 stands alone and nothing is
  // added to it.
  ControllerPtr osp = load_text("PRODUCT OSP\nMEMORY EXOFS 1,2,3\nMEMORY G54= (10,20,30)\n", &start);
  EXPECT_EQ(start.work_system, 0);
  EXPECT_DOUBLE_EQ(start.work_offset[0], 1.0);
  EXPECT_DOUBLE_EQ(start.work_offset[2], 3.0);

  double out[3];
  EXPECT_EQ(def_active_work_offset(osp.get(), 1, out), 1);
  EXPECT_DOUBLE_EQ(out[1], 20.0);  // entry k alone outside the NORMAL dialect
  // Indexes above and below the table return 0. out[0] held 10 from the call before, so the 0.0
  // checked below shows that a refused index also clears the result.
  EXPECT_EQ(def_active_work_offset(normal.get(), 201, out), 0);
  EXPECT_EQ(def_active_work_offset(normal.get(), -1, out), 0);
  EXPECT_EQ(out[0], 0.0);
}

TEST(ControllerLoad, InitialPlaneBecomesTheInterpretersPlane) {
  ControllerNcStart start;
  // The letters YZ name the same plane as G19. The load passes the number on to the start values,
  // so the interpreter does not begin in its default plane 17.
  ControllerPtr c = load_text("INITIAL PLANE YZ\n", &start);
  EXPECT_EQ(c->initial_plane, 19);
  EXPECT_EQ(start.plane, 19);
}

TEST(ControllerLoad, LongLinesArriveInPieces) {
  // The semicolon and the filling make CTL_LINE_SIZE - 1 characters, which leaves room for the
  // terminating zero alone. The D7 text behind them thus begins the next piece and is read as a
  // key in the first column, although in the file it belongs to the comment line.
  std::string comment = ";" + std::string(CTL_LINE_SIZE - 2, 'x');  // fills one buffer
  ControllerPtr c = load_text(comment + "D7=3\nNAME(MAX20)=" + std::string(1500, 'N') + "\nD8=4\n");
  EXPECT_FLOAT_EQ(c->d_offsets[7], 3.0f);  // the second piece is a line of its own
  // D8 stands behind the overlong name, so its value shows that reading finds the next real line
  // again.
  EXPECT_FLOAT_EQ(c->d_offsets[8], 4.0f);
  EXPECT_EQ(c->name_length, CTL_NAME_SIZE);
}

TEST(ControllerLoad, NormalDialectFile) {
  ControllerPtr c = fresh_controller();
  ControllerNcStart start;
  // Reads a complete file from the test data into a record of the test, so the global controller
  // and its tables are not touched.
  ASSERT_EQ(def_load_controller_from(test_data("controller/normal.CTL").c_str(), c.get(), &start), 1);
  EXPECT_EQ(std::string(c->name, c->name_length), "FANUC 0i-MF VMC");
  EXPECT_EQ(c->name_back_color[2], 128);
  EXPECT_EQ(c->dialect, NC_DIALECT_NORMAL);
  EXPECT_EQ(c->decimal_point_mode, DECIMAL_POINT_YES);
  EXPECT_EQ(c->lookahead_blocks, 20);
  EXPECT_EQ(c->check_zero_feed, 1);
  EXPECT_EQ(c->code_check, 1);
  EXPECT_EQ(c->allowed_char_count, 27);
  EXPECT_EQ(c->radius_check, 1);
  EXPECT_EQ(c->radius_check_stop, 1);
  EXPECT_EQ(c->radius_check_report, 1);
  EXPECT_EQ(c->substitution_count, 2);
  // Both flags are 0 or 1, so a sum of 2 means that levels 1 and 2 are both set.
  EXPECT_EQ(c->block_skip[1] + c->block_skip[2], 2);
  EXPECT_EQ(c->stop_string_count, 3);
  EXPECT_STREQ(c->stop_strings[2], "M30");
  EXPECT_EQ(c->stop_mode, STOP_M00);
  ASSERT_EQ(c->wait_count, 2);
  EXPECT_STREQ(c->wait_files[0], "WAIT100.TXT");
  EXPECT_EQ(c->wait_codes[1], 101);
  EXPECT_FLOAT_EQ(c->g73_retract, 0.5f);
  // Index 11 belongs to G81 and index 13 to G83, the G number minus 70.
  EXPECT_DOUBLE_EQ(c->cycle_clearance[11], 2.0);
  EXPECT_DOUBLE_EQ(c->cycle_clearance[13], 1.0);
  EXPECT_EQ(c->cycle_l0_ignore, 1);
  EXPECT_STREQ(c->start_code, "%");
  EXPECT_EQ(c->subprograms_in_memory, 1);
  EXPECT_FLOAT_EQ(c->d_offsets[1], 5.0f);
  EXPECT_FLOAT_EQ(c->d_wear[1], 0.01f);
  EXPECT_FLOAT_EQ(c->h_offsets[1], 150.25f);
  EXPECT_FLOAT_EQ(c->h_wear[1], -0.02f);
  EXPECT_DOUBLE_EQ(c->work_coords[2].x, -100.0);
  EXPECT_DOUBLE_EQ(c->work_coords[7].z, 30.0);
  EXPECT_EQ(c->ref_point_set[0], 1);
  EXPECT_EQ(start.work_system, 1);
  EXPECT_DOUBLE_EQ(start.work_offset[0], -250.0);
  EXPECT_DOUBLE_EQ(start.work_offset[2], -300.5);  // G54 plus EXOFS
}

TEST(ControllerLoad, OspDialectFile) {
  ControllerPtr c = fresh_controller();
  ControllerNcStart start;
  ASSERT_EQ(def_load_controller_from(test_data("controller/osp.CTL").c_str(), c.get(), &start), 1);
  EXPECT_EQ(c->dialect, NC_DIALECT_OSP);
  EXPECT_EQ(c->product_osp, 1);
  EXPECT_EQ(c->decimal_point_mode, DECIMAL_POINT_NORMAL);
  // The value 2 stands for the word OPEN; the other two dialect files give 1, for LIST.
  EXPECT_EQ(c->radius_check_report, 2);
  EXPECT_EQ(c->radius_check_paint, 1);
  EXPECT_EQ(c->offset_memory_type, OFFSET_MEMORY_A);
  EXPECT_EQ(c->rapid_mode, RAPID_ASYNC1);
  EXPECT_EQ(c->rapid_path_line, 1);
  EXPECT_EQ(c->stop_string_count, 2);
  EXPECT_EQ(c->stop_mode, STOP_M00_M01);
  EXPECT_EQ(c->d_value_auto, 1);
  EXPECT_EQ(c->h_value_auto, 1);
  EXPECT_FLOAT_EQ(c->h_offsets[1], 201.0f);
  EXPECT_DOUBLE_EQ(c->work_coords[101].y, 2.0);
  // OSP begins in system 0 and takes its offset from entry 0 alone, so the other work coordinates
  // of the file do not show in the start values.
  EXPECT_EQ(start.work_system, 0);
  EXPECT_EQ(start.work_offset[0], 0.0);
}

TEST(ControllerLoad, HeidenhainDialectFile) {
  ControllerPtr c = fresh_controller();
  ControllerNcStart start;
  ASSERT_EQ(def_load_controller_from(test_data("controller/heidenhain.CTL").c_str(), c.get(), &start), 1);
  EXPECT_EQ(c->dialect, NC_DIALECT_HEIDENHAIN);
  EXPECT_EQ(c->product_heidenhain, 1);
  EXPECT_EQ(c->length_units, 10000);
  EXPECT_DOUBLE_EQ(c->min_move_length, 0.00005);
  EXPECT_EQ(c->radius_check_report, 1);
  EXPECT_FLOAT_EQ(c->smooth_angle, 1.5f);
  EXPECT_EQ(c->offset_memory_type, OFFSET_MEMORY_B);
  EXPECT_EQ(c->rapid_mode, RAPID_UNKNOWN);
  EXPECT_EQ(c->stop_string_count, 3);
  EXPECT_EQ(c->stop_mode, STOP_DEFINED);
  ASSERT_EQ(c->wait_count, 1);
  EXPECT_STREQ(c->wait_files[0], "TNCWAIT");
  EXPECT_EQ(c->concave_arc_feed, 0);
  EXPECT_EQ(c->scale_enable[2], 0);
  EXPECT_FLOAT_EQ(c->d_offsets[1], 4.0f);
  EXPECT_FLOAT_EQ(c->d_wear[1], 0.005f);
  EXPECT_FLOAT_EQ(c->feed_table[2], 2500.0f);
  // Begins in system 1 as the NORMAL dialect does, but adds no entry 0 to it. The start system and
  // the adding of EXOFS are thus two separate choices of the dialect.
  EXPECT_EQ(start.work_system, 1);
  EXPECT_DOUBLE_EQ(start.work_offset[0], -400.0);  // entry 1 alone
}

}  // namespace

namespace {

TEST(ControllerLoad, TheSettingsNameTheFileRead) {
  ASSERT_TRUE(write_file("ctl_settings.CTL", "UNIT 1/100\n"));
  ASSERT_TRUE(write_file("ctl_settings.ini", "[Table]\nCONTROLLER_TABLE=ctl_settings.CTL\n"));
  // An empty path makes sure that the name found after the load came from the settings and not
  // from an earlier test.
  g_def_files[DEF_FILE_CTL].path[0] = 0;
  settings_start(current_dir() + "ctl_settings.ini");
  ASSERT_EQ(def_load_controller_file(), 1);
  // The settings give a bare file name, and the path used for the load has the current directory
  // put in front of it.
  EXPECT_EQ(std::string(g_def_files[DEF_FILE_CTL].path), current_dir() + "ctl_settings.CTL");
  // The unit 1/100 gives 100 and not the default 1000, which shows that the contents of this file
  // were read and not just its name taken over.
  EXPECT_EQ(g_controller.length_units, 100);
  settings_reset_records();
  remove("ctl_settings.CTL");
  remove("ctl_settings.ini");
}

}  // namespace
