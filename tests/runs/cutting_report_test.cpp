// Cutting report: template keys against the check pass's figures, the fallback text, the
// scanner's edge cases, naming and appending.
#include <cstdio>
#include <string>

#include "nc/check_pass.h"
#include "runs/cutting_report.h"
#include "runs/run_outputs.h"
#include "run_fixture.h"

// Start (50, 50, 20): a 10 mm rapid, 21 + 30 mm of feed, a 21 mm rapid back up.
static const char REPORT_PROGRAM[] =
    "G90 G54 G00 X60. Y50. Z20.\n"
    "G43 H02 Z20.\n"
    "G01 Z-1. F600\n"
    "X90. F1200\n"
    "G00 Z20.\n"
    "M30\n";

class CuttingReport : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::remove("verify_form.def");
    // The interpreter keeps the modal D and H numbers from one program to the next: a test run
    // before this one must not leave its offsets in these programs' code lists.
    g_nc_modal.h_number = g_nc_modal.d_number = 0;
    RunOutputSettings* s = &g_run_output_settings;
    snprintf(s->verify_dir, sizeof s->verify_dir, "%s", dir.c_str());
    s->verify_auto_name = 0;
    s->verify_append = 0;
    s->program_dir[0] = 0;
    opened.clear();
    g_run_window.shell_open = record_open;
  }
  void TearDown() override {
    std::remove("verify_form.def");
    RunTest::TearDown();
  }
  static std::string opened;
  static void record_open(const char* path) { opened = path; }

  // Runs the check pass as the report command does and writes the report (twice in a row gives
  // the same figures: the pass puts the tool back where it started).
  std::string report(const std::string& templ, bool with_template = true, int suppress = 1) {
    if (with_template) {
      EXPECT_TRUE(write_file("verify_form.def", templ));
    }
    EXPECT_EQ(0, run_check_for_report(nullptr));
    EXPECT_EQ(1, run_write_cutting_report(nullptr, suppress));
    return lf_text(read_file(dir + "verify.txt"));
  }

  // A scratch file of the test's own folder (the system's temporary files are shared with
  // other programs running at the same time).
  FILE* scratch_file() {
    FILE* f = fopen((dir + "scratch.txt").c_str(), "w+b");
    EXPECT_NE(f, nullptr);
    return f;
  }

  // One line through the scanner alone.
  std::string expand(const std::string& line) {
    FILE* f = scratch_file();
    if (!f) return "";
    run_expand_report_line(f, line.data(), line.size());
    std::string out;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;) out += (char)c;
    fclose(f);
    return lf_text(out);
  }
};
std::string CuttingReport::opened;

TEST_F(CuttingReport, LengthsAndCodesAreTheProgramsOwn) {
  program(REPORT_PROGRAM);
  std::string r = report("L1=$LEN1|L2=$LEN2|L=$LEN|LR=$LENR|LF=$LENF\n"
                         "H=$HCODE D=$DCODE G=$GCODEW;$GCODE M=$MCODE\n"
                         "X $MAXX $MINX Y $MAXY2 Z $MINZ2 $maxz\n"
                         "F $MAXF $MINF $MAXF2 lines $LINES\n");
  EXPECT_EQ(r,
            "L1=     31|L2=     51|L=     82|LR=     31|LF=     51\n"
            "H=02 D=None G=54;00,01,43,90 M=30\n"
            "X    90.000    60.000 Y    50.000 Z    -1.000    20.000\n"
            "F    1200     600    1200 lines        6\n");
  EXPECT_EQ(opened, "");  // suppressed: not opened
}

TEST_F(CuttingReport, TimesAddUpAndDurationsMatchThem) {
  program(REPORT_PROGRAM);
  std::string r = report("$TIME1 $TIME2 $TIME|$TIM\n");
  int t1 = 0, t2 = 0, t = 0, h = -1, m = -1, s = -1;
  ASSERT_EQ(6, sscanf(r.c_str(), "%d %d %d| %d:%d:%d", &t1, &t2, &t, &h, &m, &s)) << r;
  EXPECT_EQ(t, t1 + t2);
  EXPECT_EQ(h * 3600 + m * 60 + s, t);
  // The feed moves alone take at least their length at their feed: 21 mm at 600, 30 at 1200.
  EXPECT_GE(t2, (int)(21.0 / 10.0 + 30.0 / 20.0));
}

TEST_F(CuttingReport, VolumeIsTheRemovedVolumeOfTheModel) {
  ASSERT_TRUE(fx::make_grid(201, 201, 0.5, 0.0, 1));  // with the backup copy to compare with
  program(REPORT_PROGRAM);
  run(RUN_COMMAND_RESULT);
  double v = removed_volume();  // the cut lies inside the block: every cell at full weight
  ASSERT_GT(v, 0.0);
  std::string r = report("$VOLUME\n");
  EXPECT_NEAR(atof(r.c_str()), -v, 1e-3);  // the model's measure: negative for removed material
}

TEST_F(CuttingReport, TheScannerFollowsTheKeyRules) {
  program(REPORT_PROGRAM);
  report("");
  WorkCoord* wk = g_controller.work_coords;
  wk[0] = {1, 2, 3};
  wk[1] = {4, 5, 6};
  wk[12] = {7, 8, 9};
  wk[123] = {10, 11, 12};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$TIMEX\n", nullptr},  // checked below: the value, then X
      // "$G5" takes five characters from its "$": the colon of "$G54:" goes with the key.
      {"a$G54:b\n", "a(    4.000,    5.000,    6.000)b\n"},
      {"a$G54\n", "a(    4.000,    5.000,    6.000)\n"},
      {"$G59xy|\n", "(    0.000,    0.000,    0.000)y|\n"},
      // "$WK" takes five characters from its "$" too; its number is read whole.
      {"$WK12|\n", "(    7.000,    8.000,    9.000)|\n"},
      {"$WK123|\n", "(   10.000,   11.000,   12.000)3|\n"},
      {"$WK1|x\n", "(    4.000,    5.000,    6.000)x\n"},
      {"n$WK-1|$WK201|$WK999|\n", "n|1|9|\n"},
      {"$WK-1|$WK20|$G53|\n", "|(    0.000,    0.000,    0.000)|\n"},  // "$G53|" is five characters
      {"$EXOFS\n", "(    1.000,    2.000,    3.000)\n"},
      {"x$$y\n", "xy\n"},
      {"x$1y\n", "xy\n"},
      {"end$", "end\n"},          // a last line without its line end
      {"end$\n", "end\n"},        // the dropped character is the line end
      {"end$NC", nullptr},        // the path, then a line end
      {"$MAXXE $MINY2E\n", "   89.000    48.000\n"},
      {"$RAPIDFEEDRATE\n", "NO\n"},
  };
  for (const Case& c : cases) {
    if (!c.out) continue;
    EXPECT_EQ(expand(c.in), c.out) << c.in;
  }
  std::string time = expand("$TIME\n");
  EXPECT_EQ(expand("$TIMEX\n"), time.substr(0, time.size() - 1) + "X\n");
  EXPECT_EQ(expand("end$NC"), std::string("end") + g_nc_path + "\n");
  g_run_settings.rapid_feed_limit = 5000.0;
  EXPECT_EQ(expand("$RAPIDFEEDRATE\n"), "   5000\n");
  g_controller.dialect = NC_DIALECT_OSP;
  EXPECT_EQ(expand("$GCODEW\n"), "00,01,43,54,90W\n");
}

TEST_F(CuttingReport, CodeListsAndDurations) {
  uint8_t flags[10] = {0, 1, 0, 1, 1, 0, 0, 0, 0, 1};
  struct Case {
    int first, last;
    const char* out;
  } lists[] = {{0, 9, "01,03,04,09"}, {2, 2, "None"}, {5, 4, "None"}, {9, 9, "09"}};
  for (const Case& c : lists) {
    FILE* f = scratch_file();
    ASSERT_NE(f, nullptr);
    run_print_code_list(f, c.first, c.last, flags);
    char buf[64] = {0};
    rewind(f);
    fgets(buf, sizeof buf, f);
    fclose(f);
    EXPECT_STREQ(buf, c.out) << c.first << ".." << c.last;
  }
  struct Dur {
    double s;
    const char* out;
  } durations[] = {{0, " 00:00:00"},          {3661.4, " 01:01:01"}, {359999, " 99:59:59"}, {360061, " 100:01:01"},
                   {60000000000.0, " 16666666:40:00"}};  // beyond 2^31 seconds
  for (const Dur& d : durations) {
    FILE* f = scratch_file();
    ASSERT_NE(f, nullptr);
    run_print_duration(f, d.s);
    char buf[64] = {0};
    rewind(f);
    fgets(buf, sizeof buf, f);
    fclose(f);
    EXPECT_STREQ(buf, d.out) << d.s;
  }
}

// A feed of 0.0000001 mm/min along 100 mm takes 6e10 s, beyond 2^31: every time, the totals and
// the tool rows print the true value. The machine gives no acceleration: the time is the length over the feed.
TEST_F(CuttingReport, TimesBeyondTwoToTheThirtyFirstSecondsPrintWhole) {
  float kept[3];
  memcpy(kept, g_machine.acceleration, sizeof kept);
  memset(g_machine.acceleration, 0, sizeof g_machine.acceleration);
  program("G90 G00 X0. Y0. Z10.\nG01 X100. F0.0000001\nM30\n");
  std::string r = report("$TIME2|$TIME|$TIMEF|$TIM2|$TIM|\n$EP_INFO");
  memcpy(g_machine.acceleration, kept, sizeof kept);
  EXPECT_EQ(r.substr(0, r.find('\n')), "60000000000|60000000000|60000000000| 16666666:40:00| 16666666:40:00|") << r;
  EXPECT_NE(r.find("  1 | T01  | 16666666:40:00\n"), std::string::npos) << r;
}

TEST_F(CuttingReport, PerToolLinesListEveryToolUsed) {
  program("G90 G00 X60. Y50. Z20.\nG01 Z-1. F600\nG00 Z20.\nT2 M06\nG01 Z-2. F300\nG00 Z20.\nM30\n");
  std::string r = report("$TCODE\n$EP_SUMMERY");
  EXPECT_EQ(r.substr(0, r.find('\n')), "02");  // only tools a T word called
  // Two rows, numbered from 1, each with its tool, its feed length and all its length.
  EXPECT_NE(r.find("  1 | T01  |       21 |       52 |"), std::string::npos) << r;
  EXPECT_NE(r.find("  2 | T02  |       22 |       44 |"), std::string::npos) << r;
}

TEST_F(CuttingReport, WithoutATemplateTheFixedTextIsWritten) {
  program(REPORT_PROGRAM);
  std::string r = report("", false, 0);
  std::string expect = std::string("<<< \"") + g_nc_path + "\" Cutting Information >>>\n";
  EXPECT_EQ(r.substr(0, expect.size()), expect);
  EXPECT_NE(r.find("\"verify_form.def\" is not found.\n"), std::string::npos);
  EXPECT_NE(r.find("Length of Rapid Path:     31\nLength of Feed Path:     51\n"), std::string::npos);
  EXPECT_NE(r.find("Maximum X:   90.000 ,Y:   50.000 ,Z:   20.000\n"), std::string::npos) << r;
  EXPECT_NE(r.find("Minimum X:   60.000 ,Y:   50.000 ,Z:   -1.000\n"), std::string::npos) << r;
  EXPECT_EQ(opened, dir + "verify.txt");  // opened afterwards
}

TEST_F(CuttingReport, TheTemplateIsFoundInTheProgramFolderToo) {
  program(REPORT_PROGRAM);
  ASSERT_TRUE(write_file(dir + "verify_form.def", "len $LEN2\n"));
  snprintf(g_run_output_settings.program_dir, sizeof g_run_output_settings.program_dir, "%s", dir.c_str());
  EXPECT_EQ(report("", false), "len      51\n");
}

TEST_F(CuttingReport, AppendingKeepsEarlierReportsAndNewReplacesThem) {
  program(REPORT_PROGRAM);
  g_run_output_settings.verify_append = 1;
  report("one $LEN2\n");
  EXPECT_EQ(report("two $LEN1\n"), "one      51\ntwo      31\n");
  g_run_output_settings.verify_append = 0;
  EXPECT_EQ(report("three\n"), "three\n");
}

TEST_F(CuttingReport, NamesFollowTheNamingMode) {
  RunOutputSettings* s = &g_run_output_settings;
  char out[RUN_OUTPUT_PATH_SIZE];
  snprintf(s->verify_dir, sizeof s->verify_dir, "C:\\out");
  ASSERT_TRUE(run_cutting_report_path("C:\\nc\\a.nc", out, sizeof out));
  EXPECT_STREQ(out, "C:\\out\\verify.txt");
  s->verify_dir[0] = 0;
  ASSERT_TRUE(run_cutting_report_path("C:\\nc\\a.nc", out, sizeof out));
  EXPECT_STREQ(out, "verify.txt");
  s->verify_auto_name = 1;
  snprintf(s->verify_suffix, sizeof s->verify_suffix, "rep");
  struct Case {
    const char* nc;
    const char* out;
  } cases[] = {{"C:\\nc\\a.b.nc", "C:\\nc\\a.b_verify.rep"},
               {"C:\\n.c\\prog", "C:\\n.c\\prog_verify.rep"},
               {"prog", "prog_verify.rep"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(run_cutting_report_path(c.nc, out, sizeof out)) << c.nc;
    EXPECT_STREQ(out, c.out);
  }
  std::string long_path(250, 'a');
  EXPECT_FALSE(run_cutting_report_path(long_path.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "");
}

#ifndef _WIN32
// A disk that fills while the report is written: the previous report keeps its bytes (new and
// appended alike), the report is not opened, the log says so, and no scratch file is left.
TEST_F(CuttingReport, AReportThatCannotBeWrittenWholeKeepsThePreviousOne) {
  program(REPORT_PROGRAM);
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  const std::string previous = "the previous report\n";
  const std::string long_template = std::string(3000, 'x') + " $LEN2\n";
  for (int append = 0; append < 2; append++) {
    SCOPED_TRACE(append ? "appended" : "new");
    g_run_output_settings.verify_append = append;
    ASSERT_TRUE(write_file(dir + "verify.txt", previous));
    ASSERT_TRUE(write_file("verify_form.def", long_template));
    EXPECT_EQ(0, run_check_for_report(nullptr));
    opened.clear();
    limit_file_size(1000);  // less than the report
    EXPECT_EQ(0, run_write_cutting_report(nullptr, 0));
    limit_file_size(-1);
    EXPECT_EQ(read_file(dir + "verify.txt"), previous);
    EXPECT_EQ(opened, "");
    for (const std::string& name : folder_names(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // Each failed write is its own line of the log.
    const std::string log = read_file(dir + "paldex.log");
    EXPECT_EQ(count_of(log, dir + "verify.txt could not be written"), (size_t)append + 1) << log;
  }
  app_set_log_dir("");
  g_run_output_settings.verify_append = 0;
}
#endif
