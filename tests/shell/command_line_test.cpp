// The command-line parser: a table of command lines against the options they leave, every
// option and file word with the consistency rules that decide batch mode and conversions.
//
// Each row compares a summary of every option that differs from "nothing given" (names as in
// CommandLineOptions; "$/" is the row's scratch folder), so a row also fails when a command line
// sets something it should not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "shell/command_line.h"
#include "shell/os.h"
#include "support/scratch.h"
#include "work/axis_swing.h"
#include "work/stl_export.h"
#include "work/transform.h"

namespace {

std::string g_dir;  // the scratch folder of the row

std::string shown(const char* path) {
  std::string s = path;
  if (!g_dir.empty())
    for (size_t at; (at = s.find(g_dir)) != std::string::npos;) s.replace(at, g_dir.size(), "$/");
  return s;
}

std::string num(double v) {
  char b[32];
  snprintf(b, sizeof b, "%g", v);
  return b;
}

// Every option that differs from an empty command line, in a fixed order.
std::string summary(void) {
  const CommandLineOptions& c = g_cmdline;
  std::string o;
  auto add = [&](const std::string& item) { o += (o.empty() ? "" : " ") + item; };
  auto path = [&](const char* key, const char* v) {
    if (v[0]) add(std::string(key) + "=" + shown(v));
  };
  if (strcmp(c.settings_name, "paldex.ini") != 0) path("ini", c.settings_name);
  path("ctc", c.color_scheme_file);
  path("ttl", c.tool_file);
  if (c.tool_number) add("tool=" + num(c.tool_number));
  path("ctl", c.controller_file);
  path("mtl", c.machine_file);
  path("model", g_model_file);
  if (g_model_named) add("model_named");
  if (g_block_defined)
    add("block=" + num(c.block_max[0]) + "," + num(c.block_max[1]) + "," + num(c.block_max[2]) + "/" +
        num(c.block_min[0]) + "," + num(c.block_min[1]) + "," + num(c.block_min[2]));
  if (c.load_swing) {
    add("swing=" + num(c.swing_axis));
    if (c.swing_pivot_given)
      add("pivot=" + num(c.swing_pivot[0]) + "," + num(c.swing_pivot[1]) + "," + num(c.swing_pivot[2]) +
          " angle=" + num(c.swing_angle));
  }
  if (c.load_reverse) add("reverse=" + num(c.flip_axis));
  for (int i = 0; i < 3; i++)
    if (c.flip_keep[i]) add("keep" + num(i) + "=" + num(c.flip_keep[i]));
  path("base", g_base_model_file);
  path("merge", g_merge_model_file);
  path("out", g_output_file);
  if (g_output_format) add("format=" + num(g_output_format));
  path("nc", c.nc_file);
  if (g_nc_named) add("nc_named");
  if (g_window_rect_given)
    add("window=" + num(c.window_x) + "," + num(c.window_y) + "," + num(c.window_wide) + "," + num(c.window_height));
  if (g_start_given) add("start=" + num(c.start_point[0]) + "," + num(c.start_point[1]) + "," + num(c.start_point[2]));
  if (c.pitch_given) add("pitch=" + num(c.pitch));
  if (c.move_pitch_given) add("move_pitch=" + num(c.move_pitch));
  if (g_panel_font_height) add("font=" + num(g_panel_font_height));
  if (g_main_thread_processor != -1) add("cpu=" + num(g_main_thread_processor));
  if (g_run_request != -1) add("run=" + num(g_run_request));
  if (g_fast_run) add("fast");
  if (g_quiet_results) add("quiet_results");
  if (g_quiet_logs) add("quiet_logs");
  if (g_simulator_request) add("sim=" + num(g_simulator_request));
  if (g_abort_sets_exit_code) add("abort_exit");
  if (g_report_mode) add("report=" + num(g_report_mode));
  if (g_report_after_run) add("report_after");
  if (g_offset_op) add("offset=" + num(g_offset_op) + ":" + num(c.offset_value));
  if (g_merge_op) add("merge_op=" + num(g_merge_op));
  if (g_move_op)
    add("move=" + num(g_move_op) + ":" + num(c.move_vector[0]) + "," + num(c.move_vector[1]) + "," + num(c.move_vector[2]));
  if (g_rotate_op) add("rotate=" + num(g_rotate_op));
  if (g_paint_op) add("paint=" + num(g_paint_op));
  if (g_strip_pen_op) add("strip_pen=" + num(g_strip_pen_op));
  if (g_modifier_op) add("modifier=" + num(g_modifier_op));
  if (g_difference_op) {
    const DifferenceKeys& d = c.difference;
    add("difference=" + num(d.area) + "," + num(d.margin) + "," + (d.along_normal ? "N" : "H") + "," +
        (d.use_pen ? "pen" + num(d.pen) : "penki") + "," + (d.unmark_same ? "K" : "-") + "," + num(d.spread));
  }
  if (c.rejected[0]) add("rejected");
  if (c.refused_value[0]) add(std::string("refused=") + c.refused_value);
  if (c.cleared_ops) add("cleared");
  if (g_batch_mode) add("batch");
  if (g_startup_work_pending) add("pending");
  return o;
}

struct Row {
  const char* line;  // the command line; "$/" is the scratch folder
  const char* want;  // the summary
};

// Files the rows name: NC words are taken only when they name a file.
void make_files(const std::string& dir) {
  for (const char* name : {"prog.nc", "second.nc", "my data/prog.nc", "x.DMF"}) {
    std::string p = dir + name;
    if (strchr(name, '/')) app_os_make_dir((dir + "my data").c_str());
    ASSERT_TRUE(write_file(p, "%\nM30\n%\n"));
  }
}

std::string expand(const char* line) {
  std::string s = line;
  for (size_t at; (at = s.find("$/")) != std::string::npos;) s.replace(at, 2, g_dir);
  return s;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dir = scratch_dir();
    make_files(g_dir);
    g_cmdline_plugins = {};
  }
  void TearDown() override {
    app_reset_command_line();
    g_dir.clear();
  }
  void check(const Row* rows, size_t n) {
    for (size_t i = 0; i < n; i++) {
      app_parse_command_line(expand(rows[i].line).c_str());
      EXPECT_EQ(summary(), rows[i].want) << "command line: " << rows[i].line;
    }
  }
};

TEST_F(CommandLine, FileWordsAreClassifiedByTheirEnd) {
  static const std::string long_name = "-C " + std::string(300, 'c'), no_room = "-C " + std::string(252, 'c');
  const char* k_long_name = long_name.c_str();
  const char* k_no_room = no_room.c_str();
  const Row rows[] = {
      {"", ""},
      {"$/prog.nc", "nc=$/prog.nc nc_named pending"},
      // The first word of a kind counts; the NC program is the last NC word.
      {"a.ini b.ini t.ctc t.ttl u.ttl c.ctl m.mtl", "ini=a.ini ctc=t.ctc ttl=t.ttl ctl=c.ctl mtl=m.mtl"},
      {"-T $/other.ttl $/a.ttl", "ttl=$/other.ttl"},
      {"part.dmf other.stl", "model=part.dmf model_named pending"},
      {"part.DMFZ", "model=part.DMFZ model_named pending"},
      // An unquoted name with a blank: the word grows until it names a file.
      {"$/my data/prog.nc", "nc=$/my data/prog.nc nc_named pending"},
      {"\"$/my data/prog.nc\" -X2", "nc=$/my data/prog.nc nc_named run=2 pending"},
      // A name that names nothing, even grown to the end: named, but no file.
      {"-X4 $/missing.nc", "nc_named run=4 pending"},
      {"$/missing one.nc -X2", "nc_named pending"},  // grown to the end: the -X2 was part of it
      // Wildcards and names beyond the path buffer are refused, never cut or matched.
      {"$/*.nc", "rejected pending"},
      {k_long_name, "rejected pending"},
      {k_no_room, "rejected pending"},  // no room for ".CTL"
      // An unknown option letter is skipped and the rest of its word is a word.
      {"-Z$/prog.nc", "nc=$/prog.nc nc_named pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(CommandLine, OptionsWithFilesAndValues) {
  const Row rows[] = {
      {"-C zezuv -M zivar.mtl -T atc,7", "ttl=atc.TTL tool=7 ctl=zezuv.CTL mtl=zivar.mtl"},
      {"/c zezuv", "ctl=zezuv.CTL"},
      {"-I my -IC scheme", "ini=my.INI ctc=scheme.CTC"},
      {"-ICfoo", "ini=Cfoo.INI"},  // -IC needs a blank: this is -I with a name
      {"-K base -D part", "model=part.DMF model_named base=base.DMF pending"},
      {"-D \"my part.stl\"", "model=my part.stl model_named pending"},
      {"-(10,20,300,400)", "window=10,20,300,400"},
      {"-P(0.25,0.1) -S(1,2.5,-3)", "start=1,2.5,-3 pitch=0.25 move_pitch=0.1"},
      {"-P(0,0.1)", "move_pitch=0.1"},  // a pitch not above 0 is none
      {"-F 12 -G 3", "font=12 cpu=3"},
      {"-F 12x $/prog.nc", "font=12"},  // -F needs a blank: parsing ends
      {"-P(1,2 $/prog.nc", ""},          // a missing ")" ends parsing
      {"-P(1) -S(1,2,3)", "start=1,2,3 refused=-P(1) pending"},  // a short list is refused
      {"-P(-1,-1) -S(1,2,3)", "start=1,2,3 refused=-P(-1,-1) pending"},
      {"-P(0.5,10001)", "refused=-P(0.5,10001) pending"},  // beyond the settings' limit
      {"-P(0.5,-0.1)", "refused=-P(0.5,-0.1) pending"},
      {"-S(1,2,nan) -P(10000,0.25)", "pitch=10000 move_pitch=0.25 refused=-S(1,2,nan) pending"},
      {"-F 3000000000 -G 7", "cpu=7 refused=-F pending"},
      {"-D(100,100,30,0,0,0)", "model_named block=100,100,30/0,0,0 pending"},
      {"-DX(1,2,45) part.dmf", "model=part.dmf model_named swing=0 pivot=0,1,2 angle=45 pending"},
      {"-DZ part", "model=part.DMF model_named swing=2 pending"},
      {"-DPX101 part.dmf", "model=part.dmf model_named reverse=1 keep0=1 keep2=1 pending"},
      {"-DPY part.dmf", "model=part.dmf model_named reverse=2 pending"},
      {"-DPQ part.dmf", "model=part.dmf model_named reverse=0 pending"},  // only the reverse flag
      {"-V", "report=1"},
      {"-V6", "report=6 batch pending"},  // a batch with nothing to do still ends
      {"-VA -X4f $/prog.nc", "nc=$/prog.nc nc_named run=4 fast report=1 report_after pending"},
      {"-V5 -X2 $/prog.nc", "nc=$/prog.nc nc_named run=2 report=1 pending"},
      {"-V5 $/prog.nc", "nc=$/prog.nc nc_named report=5 pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(CommandLine, RunRequestsAndTheirSuffixes) {
  const Row rows[] = {
      {"-X4s2n $/prog.nc", "nc=$/prog.nc nc_named run=4 quiet_results sim=2 pending"},
      {"-X4s $/prog.nc", "nc=$/prog.nc nc_named run=4 sim=1 pending"},
      {"-X4sn $/prog.nc", "nc=$/prog.nc nc_named run=4 quiet_results sim=1 pending"},
      {"-X4ns3 $/prog.nc", "nc=$/prog.nc nc_named run=4 quiet_results sim=3 pending"},
      {"-X4nf $/prog.nc", "nc=$/prog.nc nc_named run=4 fast quiet_results pending"},
      {"-X4F $/prog.nc", "nc=$/prog.nc nc_named run=4 pending"},  // lower case only
      {"-X3fn $/prog.nc", "nc=$/prog.nc nc_named run=3 fast quiet_results pending"},
      {"-X2f $/prog.nc", "nc=$/prog.nc nc_named run=2 pending"},  // no suffixes
      {"-X5F $/prog.nc", "nc=$/prog.nc nc_named run=5 fast abort_exit pending"},
      {"-X5fn $/prog.nc", "nc=$/prog.nc nc_named run=5 fast quiet_logs abort_exit pending"},
      {"-X6fn $/prog.nc", "nc=$/prog.nc nc_named run=6 fast abort_exit batch pending"},
      {"-X6n $/prog.nc", "nc=$/prog.nc nc_named run=6 quiet_logs abort_exit batch pending"},
      {"-X6s2 $/prog.nc", "nc=$/prog.nc nc_named run=6 sim=2 abort_exit batch pending"},
      {"-X7 $/prog.nc", "nc=$/prog.nc nc_named run=7 abort_exit batch pending"},
      {"-X 1 $/prog.nc", "nc=$/prog.nc nc_named run=1 pending"},
      // Without an NC program no run is requested.
      {"-X5", "abort_exit"},
      {"-X7", "abort_exit batch pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(CommandLine, OutputModelFormats) {
  const Row rows[] = {
      {"-D a.dmf -O out.stl", "model=a.dmf model_named out=out.stl format=2 batch pending"},
      {"-D a.dmf -O out.stl,b", "model=a.dmf model_named out=out.stl format=3 batch pending"},
      {"-D a.dmf -O out.STL,b2", "model=a.dmf model_named out=out.STL format=4 batch pending"},
      {"-D a.dmf -O out.wrl", "model=a.dmf model_named out=out.wrl format=5 batch pending"},
      {"-D a.dmf -O out.wrl,z", "model=a.dmf model_named out=out.wrl format=6 batch pending"},
      {"-D a.dmf -O out.dmfz", "model=a.dmf model_named out=out.dmfz format=1 batch pending"},
      {"-D a.dmf -O out", "model=a.dmf model_named out=out.DMF format=1 batch pending"},
      {"-D a.dmf -O \"part.stl\",b2", "model=a.dmf model_named out=part.stl format=4 batch pending"},
      {"-D a.dmf -O \"part.stl\",B2", "model=a.dmf model_named out=part.stl format=2 batch pending"},
      {"-D a.dmf -O \"my out.wrl\",z", "model=a.dmf model_named out=my out.wrl format=6 batch pending"},
      // A conversion needs exactly one input and no run: otherwise the output is dropped.
      {"-D in.stl -O out.dmf", "model=in.stl model_named out=out.dmf format=1 batch pending"},
      {"-D in.stl -O out.dmf $/prog.nc", "model=in.stl model_named nc=$/prog.nc nc_named pending"},
      {"-O out.dmf", ""},
      {"-X6 -D in.dmf -O out.stl $/prog.nc",
       "model=in.dmf model_named out=out.stl format=2 nc=$/prog.nc nc_named run=6 abort_exit batch pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(CommandLine, WorkOperationsNeedAModelAndAnOutput) {
  const Row rows[] = {
      {"-D part.dmf -O out.stl,b -XR2", "model=part.dmf model_named out=out.stl format=3 rotate=2 batch pending"},
      // Without -O the operation is cleared, and so is the batch it asked for: the model is
      // loaded in an ordinary window.
      {"-D part.dmf -XR2", "model=part.dmf model_named cleared pending"},
      {"-D in.dmf -XAL other.dmf", "model=in.dmf model_named merge=other.dmf cleared pending"},
      {"-XR2 -O out.dmf", "cleared pending"},
      // Batch work never runs the NC program.
      {"-D in.dmf -XON2 1.5 -O out.dmf -X6 $/prog.nc",
       "model=in.dmf model_named out=out.dmf format=1 nc=$/prog.nc abort_exit offset=2:1.5 batch pending"},
      {"-D in.dmf -XOZ2 0.5 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 offset=12:0.5 batch pending"},
      {"-D in.dmf -XOH 2 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 offset=21:2 batch pending"},
      // The offset value is the option's own word or the next one, never a later option: a value
      // that is not a float is refused and the -O after it still read.
      {"-D in.dmf -XOZ1.5 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 offset=11:1.5 batch pending"},
      {"-D in.dmf -XOZ nan -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XOZ batch pending"},
      {"-D in.dmf -XON inf -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XON batch pending"},
      {"-D in.dmf -XOZ -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XOZ batch pending"},
      {"-D in.dmf -XOZ 1e39 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XOZ batch pending"},
      {"-D in.dmf -XOZ 2mm -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XOZ batch pending"},
      {"-D in.dmf -XAH top -O out.dmf", "model=in.dmf model_named merge=top.DMF out=out.dmf format=1 merge_op=1 batch pending"},
      {"-D in.dmf -XMS(1,2,-3) -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 move=1:1,2,-3 batch pending"},
      {"-D in.dmf -XMO(0,0,1) -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 move=2:0,0,1 batch pending"},
      {"-D in.dmf -XPP -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 paint=1 batch pending"},
      {"-D in.dmf -XPC -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 paint=2 batch pending"},
      {"-D in.dmf -XP3C -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 strip_pen=3 batch pending"},
      {"-D in.dmf -XPAC -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 strip_pen=8 batch pending"},
      // A pen digit without C asks for nothing: what is left is a conversion.
      {"-D in.dmf -XP3 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 cleared batch pending"},
      {"-D in.dmf -XPPx -O out.dmf", "model=in.dmf model_named cleared pending"},  // needs a blank: parsing ends
      {"-D in.dmf -XR3 -XPP -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 rotate=3 paint=1 batch pending"},
      {"-D in.dmf -XD-0.5N3K,0.2 -O out.dmf",
       "model=in.dmf model_named out=out.dmf format=1 difference=-1,0.5,N,pen3,K,0.2 batch pending"},
      {"-D in.dmf -XD+1hP -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 difference=1,1,H,penki,-,0 batch pending"},
      // The pen table has pens 1 to 7: another pen is refused, never taken as pen 1.
      {"-D in.dmf -XD0.5N42 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 refused=-XD0.5N42 batch pending"},
      {"-D in.dmf -XD0.5 -O out.dmf", "model=in.dmf model_named cleared pending"},  // no H or N: parsing ends
      // The modifier letter exists only with a modifier plug-in.
      {"-D in.dmf -XTrmod1 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 batch pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

int two_modifiers(void) { return 2; }
int slot_of(int library) { return library == 1 ? 0 : library == 3 ? 1 : -1; }
int loader_abc(const char* name) { return strlen(name) > 4 && strcmp(name + strlen(name) - 4, ".abc") == 0; }
int saver_xyz(const char* name) { return strlen(name) > 4 && strcmp(name + strlen(name) - 4, ".xyz") == 0 ? 1 : -1; }

TEST_F(CommandLine, PluginSuffixesAndModifierSlots) {
  g_cmdline_plugins.modifier_count = two_modifiers;
  g_cmdline_plugins.modifier_slot = slot_of;
  g_cmdline_plugins.loader_matches = loader_abc;
  g_cmdline_plugins.saver_slot = saver_xyz;
  const Row rows[] = {
      {"-D in.dmf -XTrmod3 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 modifier=2 batch pending"},
      {"-D in.dmf -XTrmod2 -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 batch pending"},
      {"-D in.dmf -XTrmodx -O out.dmf", "model=in.dmf model_named out=out.dmf format=1 batch pending"},  // pdmod: none
      {"part.abc", "model=part.abc model_named pending"},
      {"-D part.abc -XAH other.abc -O out.xyz",
       "model=part.abc model_named merge=other.abc out=out.xyz format=8 merge_op=1 batch pending"},
  };
  check(rows, sizeof rows / sizeof rows[0]);
}

TEST_F(CommandLine, LoadTransformsReachTheLoaders) {
  g_axis_swing = AxisSwing{};
  g_flip = FlipSettings{1, 0, 0, 0};
  app_parse_command_line("-DY(3,4,90) part.dmf");
  EXPECT_EQ(g_axis_swing.axis, SWING_Y);
  EXPECT_DOUBLE_EQ(g_axis_swing.pivot[0], 3.0);
  EXPECT_DOUBLE_EQ(g_axis_swing.pivot[2], 4.0);
  EXPECT_DOUBLE_EQ(g_axis_swing.angle, 90.0);
  EXPECT_NEAR(g_axis_swing.sin_angle, 1.0, 1e-12);
  EXPECT_NEAR(g_axis_swing.cos_angle, 0.0, 1e-12);
  app_parse_command_line("-DPY011 part.dmf");
  EXPECT_EQ(g_flip.mirror_axis, 2);
  EXPECT_EQ(g_flip.keep_paint, 0);
  EXPECT_EQ(g_flip.keep_pen, 1);
  EXPECT_EQ(g_flip.keep_cut_dir, 1);
  g_axis_swing = AxisSwing{};
  g_flip = FlipSettings{1, 0, 0, 0};
}

// The batch move takes its vector from the command line: the shift, or the new minimum corner.
TEST_F(CommandLine, TheMoveVectorReachesTheMove) {
  g_move = MoveSettings{};
  app_parse_command_line("-D in.dmf -XMS(1,2,-3) -O out.dmf");
  EXPECT_EQ(g_move.shift[0], 1.0);
  EXPECT_EQ(g_move.shift[1], 2.0);
  EXPECT_EQ(g_move.shift[2], -3.0);
  EXPECT_EQ(g_move.position[0], 0.0) << "the position stays";
  app_parse_command_line("-D in.dmf -XMO(5,6,7) -O out.dmf");
  EXPECT_EQ(g_move.position[0], 5.0);
  EXPECT_EQ(g_move.position[2], 7.0);
  EXPECT_EQ(g_move.shift[0], 1.0) << "the shift stays";
  // Cleared for want of an output model: nothing is moved, so nothing is taken.
  g_move = MoveSettings{};
  app_parse_command_line("-D in.dmf -XMS(1,2,-3)");
  EXPECT_EQ(g_move.shift[0], 0.0);
  g_move = MoveSettings{};
}

TEST_F(CommandLine, FileArgumentLeavesThePositionOnItsLastCharacter) {
  const char* text = " \"a b\" rest";
  const char* p = text;
  char dest[CMDLINE_PATH_SIZE];
  ASSERT_EQ(app_read_cmdline_file_arg(&p, dest), 1);
  EXPECT_STREQ(dest, "a b.DMF");
  EXPECT_EQ(*p, '"');
  EXPECT_STREQ(p + 1, " rest");
  p = "x.stl next";
  ASSERT_EQ(app_read_cmdline_file_arg(&p, dest), 1);
  EXPECT_STREQ(dest, "x.stl");
  EXPECT_EQ(*p, 'l');
}

}  // namespace
