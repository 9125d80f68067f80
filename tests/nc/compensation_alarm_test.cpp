// The compensation's alarms leave the interpreter twice: as entries of "alarm.txt" and, one line
// each, through the report link to whoever tells the run's findings (a batch run's log).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "nc/report_display.h"
#include "nc_support.h"

namespace {

struct Told {
  int line;
  std::string text;
};
std::vector<Told>* s_told;

void record_finding(const char* text) { s_told->push_back({g_nc_modal.main_line, text}); }

// "alarm.txt" read by its layout: after the two header lines, per alarm the INTERFERENCE line and
// "<line>:<block text>".
std::vector<Told> alarm_entries(const std::string& file) {
  std::vector<Told> out;
  std::string text = lf_text(file), head = "INTERFERENCE IN RADIUS(";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    size_t nl = text.find('\n', at);
    size_t end = text.find('\n', nl + 1);
    std::string words = text.substr(at, nl - at);
    std::string ref = text.substr(nl + 1, end == std::string::npos ? std::string::npos : end - nl - 1);
    size_t colon = ref.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({atoi(ref.c_str()), words + ": " + ref.substr(colon + 1)});
  }
  return out;
}

// A pocket with a slot 4 mm wide in its top wall, cut with G41 and a 10 mm tool: the offsets of
// the slot's walls never meet, so the slot's end and the way out of it are joined by connecting
// moves, each an alarm.
const char kSlot[] =
    "G90 G17 G00 X-20. Y-20. Z5.\nG41 D01 G01 Z-1. F1000.\nX0. Y0.\nX50.\nY30.\nX34.\nY40.\nX30.\n"
    "Y30.\nX0.\nY0.\nG40 X-20. Y-20.\nM30\n";

// A NORMAL controller in 1/1000 with decimal points, D01 of radius d01, and the lines of extra.
bool use_alarm_controller(const std::string& extra, const char* d01 = "5.0", const char* name = "alarm.CTL") {
  return load_nc_controller_text(std::string("PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nD01=") + d01 + "\n" +
                                     extra,
                                 name);
}

TEST(NcCompensationAlarms, EachAlarmIsToldOnceWithItsLine) {
  std::vector<Told> told;
  // The link points at this test's list only while the test runs, also when a check ends it.
  struct LinkReset {
    ~LinkReset() {
      g_nc_report_link = NcReportLink{};
      s_told = nullptr;
    }
  } reset;
  s_told = &told;
  g_nc_report_link.tell_finding = record_finding;
  const char* const controllers[] = {"CHECK RADIUS OFFSET = STOP+LIST\n",
                                     "CHECK RADIUS OFFSET = STOP+LIST\nPRE READ 20\n",
                                     "CHECK RADIUS OFFSET = LIST\nPRE READ 10\n"};
  for (const char* extra : controllers) {
    SCOPED_TRACE(extra);
    told.clear();
    remove("alarm.txt");
    ASSERT_TRUE(use_alarm_controller(extra));
    TraceResult r = trace_text(kSlot, nullptr, "slot.nc");
    ASSERT_EQ("END", r.last) << r.text;
    nc_show_alarm_report();
    std::vector<Told> entries = alarm_entries(read_file("alarm.txt"));
    ASSERT_EQ(2u, entries.size()) << read_file("alarm.txt");
    EXPECT_EQ(8, entries[0].line);  // the slot's end (X30.) and the way out (Y30.)
    EXPECT_EQ(9, entries[1].line);
    ASSERT_EQ(entries.size(), told.size());
    for (size_t i = 0; i < told.size(); i++) {
      EXPECT_EQ(entries[i].line, told[i].line) << i;
      EXPECT_EQ(entries[i].text, told[i].text) << i;
    }
  }
  // Without a report file the alarm is still told; with the check off there is no alarm.
  told.clear();
  remove("alarm.txt");
  ASSERT_TRUE(use_alarm_controller("CHECK RADIUS OFFSET = STOP\nPRE READ 20\n"));
  TraceResult r = trace_text(kSlot, nullptr, "slot.nc");
  nc_show_alarm_report();
  EXPECT_EQ("", read_file("alarm.txt"));
  ASSERT_EQ(2u, told.size()) << r.text;
  EXPECT_EQ("INTERFERENCE IN RADIUS(5.000) OFFSET: X30.", told[0].text);
  EXPECT_EQ("INTERFERENCE IN RADIUS(5.000) OFFSET: Y30.", told[1].text);
  told.clear();
  ASSERT_TRUE(use_alarm_controller(""));
  r = trace_text(kSlot, nullptr, "slot.nc");
  ASSERT_EQ("END", r.last) << r.text;
  EXPECT_TRUE(told.empty());
  // A step below the gap that counts (0.01) joins without an alarm.
  ASSERT_TRUE(use_alarm_controller("CHECK RADIUS OFFSET = STOP+LIST\n", "0.0025"));
  r = trace_text("G90 G17 G00 X0. Y-1.\nG41 G01 X0. Y0. D01 F100.\nX10.\nX0.\nG40 X0. Y-1.\n", nullptr,
                 "step.nc");
  ASSERT_EQ("END", r.last) << r.text;
  nc_show_alarm_report();
  EXPECT_EQ(0u, told.size());
  remove("alarm.txt");
}

#ifndef _WIN32
// nc_trace ends its pass as a run does: a program with alarms leaves alarm.txt in place, whole,
// and no scratch file beside it.
TEST(NcCompensationAlarms, NcTracePutsTheReportInPlace) {
  const std::string dir = scratch_dir();
  ASSERT_TRUE(write_file(dir + "slot.nc", kSlot));
  ASSERT_TRUE(write_file(dir + "alarm.ctl",
                         "PRODUCT NORMAL\nDECIMAL POINT=YES\nCHECK RADIUS OFFSET = LIST\nMEMORY D01= 5.0\n"));
  std::string cmd = "cd '" + dir + "' && '" + std::string(PALDEX_NC_TRACE) + "' -c alarm.ctl slot.nc >/dev/null 2>&1";
  ASSERT_EQ(0, system(cmd.c_str()));
  EXPECT_NE(read_file(dir + "alarm.txt").find("INTERFERENCE IN RADIUS(5.000) OFFSET"), std::string::npos);
  EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"alarm.ctl", "alarm.txt", "slot.nc"}));
}
#endif

}  // namespace

// CHECK REVERSE ARC: an arc whose offset passes its centre (radius 3, offset 5 inward) ends the
// program with error 6 at that arc, as the control alarms there; the element before it is
// still cut, and the arc is not. With look-ahead the same.
TEST(NcReverseArc, TheElementBeforeTheArcIsCutAndTheArcIsNot) {
  const char* program =
      "G90 G17 G00 X-20. Y0. Z5.\n"
      "G41 D01 G01 X0. Y0. F100.\n"
      "X10.\n"
      "G03 X16. Y0. R3.\n"
      "G01 X30.\n"
      "G40 X30. Y-20.\n"
      "M30\n";
  for (const char* pre_read : {"", "PRE READ 10\n"}) {
    SCOPED_TRACE(pre_read);
    ASSERT_TRUE(use_alarm_controller(std::string("CHECK REVERSE ARC YES\n") + pre_read, "5.0", "reverse.CTL"));
    TraceResult r = trace_text(program, nullptr, "reverse.nc");
    EXPECT_EQ(NC_ERROR_REVERSED_ARC, r.code) << r.text;
    // The start-up move ends at (0, 5); the element of "X10." runs along Y 5 towards X 10.
    bool line_cut = false, arc_cut = false;
    for (const TracedMove& m : r.moves) {
      if (m.kind == "LINE" && m.end[0] > 1 && m.end[0] <= 10 + 1e-9 && std::fabs(m.end[1] - 5) < 1e-9)
        line_cut = true;
      if (m.kind == "CCW" || m.kind == "CW" || m.end[0] > 10 + 1e-9) arc_cut = true;
    }
    EXPECT_TRUE(line_cut) << r.text;
    EXPECT_FALSE(arc_cut) << r.text;
  }
}

// alarm.txt appears whole when its pass shows it; a pass that ends without getting there (the
// next pass starts) leaves the previous report as it was, and no scratch file beside it.
TEST(NcCompensationAlarms, TheReportIsReplacedWholeOrNotAtAll) {
  ASSERT_TRUE(use_alarm_controller("CHECK RADIUS OFFSET = LIST\n"));
  ASSERT_TRUE(write_file("alarm.txt", "the previous report\n"));
  TraceResult r = trace_text(kSlot, nullptr, "slot.nc");
  ASSERT_EQ("END", r.last) << r.text;
  EXPECT_EQ("the previous report\n", read_file("alarm.txt"));  // still being written beside it
  nc_reset_modal_state();  // the pass never showed it
  EXPECT_EQ("the previous report\n", read_file("alarm.txt"));
  r = trace_text(kSlot, nullptr, "slot.nc");
  nc_show_alarm_report();
  EXPECT_EQ(2u, alarm_entries(read_file("alarm.txt")).size()) << read_file("alarm.txt");
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().string().find("alarm.txt."), std::string::npos) << entry.path();
  remove("alarm.txt");
}
