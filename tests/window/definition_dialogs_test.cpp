// definition_dialogs_test.cpp - the offset-code dialog (234) and the work-coordinate dialog (263)
// of paldex.exe through the window test bench: fields filled from the controller file, edits,
// the last tab's blank row, the field expressions, and what OK and Cancel do to the tables and to
// the controller file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "bench.h"
#include "definition_fixture.h"

#include <commctrl.h>

enum { CMD_D_CODES = 32841, CMD_H_CODES = 32842, CMD_WORK_COORDINATES = 32884 };
enum {
  IDC_TABLE_TABS = 1070, IDC_MODIFY_CTL_FILE = 1131, IDC_OFFSET_LABEL = 1070, IDC_OFFSET_VALUE = 1090,
  IDC_OFFSET_WEAR = 1110, IDC_WORK_LABEL = 1279, IDC_WORK_FIELD = 1290
};

static const char k_ctl[] =
    "PRODUCT NORMAL\r\n"
    "TOOL OFFSET MEMORY = C\r\n"
    "# offsets\r\n"
    "MEMORY D01= 5.000000,0.010000\r\n"
    "MEMORY D21= 2.500000,0.000000\r\n"
    "MEMORY H02= 100.000000,0.000000\r\n"
    "MEMORY G54= (10.000000,20.000000,-30.000000)\r\n"
    "MEMORY WK7= (1.000000,2.000000,3.000000)\r\n";


static FILETIME write_time(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a);
  return a.ftLastWriteTime;
}

static bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class DefinitionDialogs : public ::testing::Test {
 protected:
  void start(const char* folder) {
    dir_ = bench_scratch(folder);
    ctl_ = dir_ + "\\mill.CTL";
    put_definition_files(dir_, "MAGAZINE 1 FLAT 10, 25\r\nI1\r\n", k_ctl);
    BenchStart how = {k_definition_settings, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b_, &p));
    ASSERT_EQ(p.text("def_states"), "1 0 1 1");
  }
  void TearDown() override {
    if (!started_) return;
    if (bench_close(&b_) != 0) bench_kill(&b_);
  }
  // Opens a dialog by its command and waits for it.
  HWND open(int command, const char* title) {
    bench_post_command(&b_, command);
    return bench_wait_window(&b_, "#32770", title, BENCH_PATIENCE_MS);
  }
  // A tab change as the user makes it: the arrow key on the tab control.
  void next_tab(HWND dlg, int times = 1) {
    HWND tabs = GetDlgItem(dlg, IDC_TABLE_TABS);
    for (int i = 0; i < times; i++) {
      LRESULT before = SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
      PostMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 1);
      PostMessageA(tabs, WM_KEYUP, VK_RIGHT, 0xC0000001);
      for (int t = 0; t < BENCH_PATIENCE_MS && SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == before; t += 10) Sleep(10);
      ASSERT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), before + 1);
    }
    // The switch repaints the rows after the selection changed: a posted round trip waits for it.
    for (int t = 0; t < 100; t += 10) Sleep(10);
  }
  void type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }
  // Moves the keyboard focus into the field and on to the next control, so that it loses it.
  void leave_field(HWND dlg, int id) {
    SendMessageA(dlg, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(dlg, id), TRUE);
    SendMessageA(dlg, WM_NEXTDLGCTL, 0, FALSE);
  }
  void tick_modify(HWND dlg, bool on) {
    bool now = SendDlgItemMessageA(dlg, IDC_MODIFY_CTL_FILE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (now != on) SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MODIFY_CTL_FILE, BN_CLICKED),
                                (LPARAM)GetDlgItem(dlg, IDC_MODIFY_CTL_FILE));
    // The dialog's own check box: an auto check box toggles on its click only.
    if ((SendDlgItemMessageA(dlg, IDC_MODIFY_CTL_FILE, BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
      SendDlgItemMessageA(dlg, IDC_MODIFY_CTL_FILE, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MODIFY_CTL_FILE, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDC_MODIFY_CTL_FILE));
  }
  std::string text(HWND dlg, int id) { return bench_control_text(dlg, id); }
  bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }

  Bench b_ = {};
  bool started_ = false;
  std::string dir_, ctl_;
};

TEST_F(DefinitionDialogs, OffsetDialogShowsTheTablesAndTheLastTabsBlankRow) {
  start("offsets_show");
  HWND dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 1), "D01");
  EXPECT_EQ(text(dlg, IDC_OFFSET_VALUE + 1), "    5.000");
  EXPECT_EQ(text(dlg, IDC_OFFSET_WEAR + 1), "    0.010");
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 20), "D20");
  EXPECT_TRUE(enabled(dlg, IDC_OFFSET_WEAR + 1));
  EXPECT_EQ(text(dlg, IDC_MODIFY_CTL_FILE), "Modify CTL-File");
  next_tab(dlg);
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 1), "D21");
  EXPECT_EQ(text(dlg, IDC_OFFSET_VALUE + 1), "    2.500");
  // The last tab, "981": D981 to D999 and a blank, disabled twentieth row.
  next_tab(dlg, 48);
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 1), "D981");
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 19), "D999");
  EXPECT_EQ(text(dlg, IDC_OFFSET_LABEL + 20), "");
  EXPECT_EQ(text(dlg, IDC_OFFSET_VALUE + 20), "");
  EXPECT_FALSE(enabled(dlg, IDC_OFFSET_VALUE + 20));
  EXPECT_FALSE(enabled(dlg, IDC_OFFSET_WEAR + 20));
  EXPECT_TRUE(enabled(dlg, IDC_OFFSET_VALUE + 19));
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));

  HWND h = open(CMD_H_CODES, "Setting of H-CODE");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(text(h, IDC_OFFSET_LABEL + 2), "H02");
  EXPECT_EQ(text(h, IDC_OFFSET_VALUE + 2), "  100.000");
  ASSERT_TRUE(bench_answer(h, IDCANCEL));
}

TEST_F(DefinitionDialogs, OkWithModifyTickedRewritesOnlyWhatChanged) {
  start("offsets_modify");
  const std::string before = bench_read_bytes(ctl_);
  FILETIME t0 = write_time(ctl_);

  // Ticked, nothing changed: the file keeps its bytes and its time.
  HWND dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  tick_modify(dlg, true);
  next_tab(dlg);  // a tab visited and left unchanged changes nothing either
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(bench_read_bytes(ctl_), before);
  FILETIME t1 = write_time(ctl_);
  EXPECT_EQ(CompareFileTime(&t0, &t1), 0);
  EXPECT_FALSE(exists(ctl_ + ".bak"));

  // Unticked with a change: the table changes, the file does not.
  dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_MODIFY_CTL_FILE, BM_GETCHECK, 0, 0), BST_CHECKED);  // kept
  tick_modify(dlg, false);
  type(dlg, IDC_OFFSET_VALUE + 3, "7.25");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(bench_read_bytes(ctl_), before);
  dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_OFFSET_VALUE + 3), "    7.250");  // the table took it

  // Ticked with a change on the second tab: the file is rewritten, the old bytes kept in .bak.
  tick_modify(dlg, true);
  next_tab(dlg);
  type(dlg, IDC_OFFSET_VALUE + 1, "3.5");
  type(dlg, IDC_OFFSET_WEAR + 1, "-0.02");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  ASSERT_TRUE(bench_probe(&b_, &p));
  const std::string after = bench_read_bytes(ctl_);
  std::string expected = before;
  expected.replace(expected.find("MEMORY D21= 2.500000,0.000000"), 29, "MEMORY D21= 3.500000,-0.020000");
  expected += "MEMORY D03= 7.250000,0.000000\r\n";
  EXPECT_EQ(after, expected);
  EXPECT_EQ(bench_read_bytes(ctl_ + ".bak"), before);
  EXPECT_FALSE(exists(ctl_ + ".new"));
  // The program's own write raises no reload message when the window is activated again.
  PostMessageA(b_.wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  ASSERT_TRUE(bench_probe(&b_, &p));
  HWND box = bench_wait_window(&b_, "#32770", "PALDEX2000", 500);
  EXPECT_EQ(box, nullptr) << bench_control_text(box, 0xFFFF);
  if (box) bench_answer(box, IDOK);
}

// Another program holding the controller file or its backup without sharing: the rewrite is
// refused by the system, both files keep their bytes, no ".new" is left and the user is told.
TEST_F(DefinitionDialogs, AFileHeldByAnotherProgramIsLeftAsItWasAndTheUserIsTold) {
  start("offsets_held");
  const std::string before = bench_read_bytes(ctl_);
  const std::string bak = ctl_ + ".bak";
  const char* held[] = {"", ".bak"};
  int round = 0;
  for (const char* suffix : held) {
    SCOPED_TRACE(std::string("held: mill.CTL") + suffix);
    FILE* f = fopen(bak.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("older\r\n", f);
    fclose(f);
    HANDLE h = CreateFileA((ctl_ + suffix).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HWND dlg = open(CMD_D_CODES, "Setting of D-CODE");
    ASSERT_NE(dlg, nullptr);
    tick_modify(dlg, true);
    char value[16];
    snprintf(value, sizeof value, "%d.5", 6 + round++);
    type(dlg, IDC_OFFSET_VALUE + 1, value);
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);  // the box comes up while OK is handled
    HWND box = bench_wait_window(&b_, "#32770", "PALDEX2000", BENCH_PATIENCE_MS);
    ASSERT_NE(box, nullptr) << "the user is not told";
    const std::string told = bench_control_text(box, 0xFFFF);
    EXPECT_NE(told.find("CTL-file"), std::string::npos) << told;
    EXPECT_NE(told.find("not"), std::string::npos) << told;
    ASSERT_TRUE(bench_answer(box, IDOK));
    for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg); t += 50) Sleep(50);
    if (IsWindow(dlg)) bench_answer(dlg, IDCANCEL);
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b_, &p));
    CloseHandle(h);
    EXPECT_EQ(bench_read_bytes(ctl_), before);
    EXPECT_EQ(bench_read_bytes(bak), "older\r\n");
    EXPECT_FALSE(exists(ctl_ + ".new"));
  }
}

TEST_F(DefinitionDialogs, CancelChangesNeitherTablesNorFile) {
  start("offsets_cancel");
  const std::string before = bench_read_bytes(ctl_);
  HWND dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  tick_modify(dlg, true);
  type(dlg, IDC_OFFSET_VALUE + 1, "9.0");
  next_tab(dlg);
  type(dlg, IDC_OFFSET_VALUE + 2, "9.0");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  dlg = open(CMD_D_CODES, "Setting of D-CODE");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_OFFSET_VALUE + 1), "    5.000");
  // The toggled switch stays toggled.
  EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_MODIFY_CTL_FILE, BM_GETCHECK, 0, 0), BST_CHECKED);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(bench_read_bytes(ctl_), before);
}

TEST_F(DefinitionDialogs, WorkCoordinateDialogEvaluatesFieldsAndRewrites) {
  start("work");
  const std::string before = bench_read_bytes(ctl_);
  HWND dlg = open(CMD_WORK_COORDINATES, "Setting of Workpiece Coordinate");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(text(dlg, IDC_WORK_LABEL + 1), "1(G54)");
  EXPECT_EQ(text(dlg, IDC_WORK_LABEL + 6), "6(G59)");
  EXPECT_EQ(text(dlg, IDC_WORK_LABEL + 7), "7(P1)");
  EXPECT_EQ(text(dlg, IDC_WORK_FIELD + 0), "    10.000");
  EXPECT_EQ(text(dlg, IDC_WORK_FIELD + 2), "   -30.000");
  EXPECT_EQ(text(dlg, IDC_WORK_FIELD + 18), "     1.000");  // entry 7, X
  next_tab(dlg);
  EXPECT_EQ(text(dlg, IDC_WORK_LABEL + 1), "11(P5)");
  // A field expression is evaluated when the field is left.
  type(dlg, IDC_WORK_FIELD + 0, "10+2.5");
  leave_field(dlg, IDC_WORK_FIELD + 0);
  EXPECT_EQ(text(dlg, IDC_WORK_FIELD + 0), "    12.500");
  // ... and on OK without leaving the field.
  type(dlg, IDC_WORK_FIELD + 4, "4*1.5");
  tick_modify(dlg, true);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  std::string expected = before +
                         "MEMORY WK11= (12.500000,0.000000,0.000000)\r\n"
                         "MEMORY WK12= (0.000000,6.000000,0.000000)\r\n";
  EXPECT_EQ(bench_read_bytes(ctl_), expected);
  EXPECT_EQ(bench_read_bytes(ctl_ + ".bak"), before);

  // Reopened: the table holds the values; Cancel after an edit changes nothing.
  dlg = open(CMD_WORK_COORDINATES, "Setting of Workpiece Coordinate");
  ASSERT_NE(dlg, nullptr);
  next_tab(dlg);
  EXPECT_EQ(text(dlg, IDC_WORK_FIELD + 0), "    12.500");
  type(dlg, IDC_WORK_FIELD + 0, "1");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(bench_read_bytes(ctl_), expected);
}
