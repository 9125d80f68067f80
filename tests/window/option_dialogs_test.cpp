// option_dialogs_test.cpp - the option, colour, command-panel, basis-point and version dialogs of
// paldex.exe through the window test bench. Each dialog is opened by its command as a user
// would; every field, check box and radio is read and compared with the setting behind it (the
// probe), changed, and OK or Cancel pressed; the probe then shows what was stored. The settings
// the program writes back at exit are listed in "expect.txt" for option_dialogs_test.sh, which
// reads the settings file with crudini.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "bench.h"

enum {
  CMD_BLOCK_SKIP = 32852, CMD_DISCOLORATION = 32819, CMD_PITCH = 138, CMD_CONTROL_POINT = 154,
  CMD_RESIZE_ADJUST = 122, CMD_ZOOM_RATE = 32812, CMD_HAND_TOOL_PARAMS = 128, CMD_STARTUP_STATE = 208,
  CMD_COLORS = 32779, CMD_COMMAND_PANEL = 213, CMD_VERSION = 104, CMD_LOAD_WORK = 32784,
};

// Quiet start, known values behind every dialog.
static const char k_settings[] =
    "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.25\nMINIMUM PITCH(WORK)=0.002\n"
    "PITCH(MOVE)=0.125\nEXPAND RATE=3.5\nCONTROL POINT=(1.5,-2.0,40.0)\n"
    "DISCOLORATION MODE=OFF\nDISCOLORATION UPPER LEVEL=7.5\nDISCOLORATION LOWER LEVEL=-1.25\n"
    "WELDING(HEIGHT)=0.5\nWELDING(WIDTH)=1.5\nGRINDER(DEPTH)=0.25\nGRINDER(WIDTH)=2.0\n"
    "PAPER(DEPTH)=0.05\nPAPER(WIDTH)=3.0\nBRUSH(WIDTH)=4.0\nHERA(WIDTH)=5.5\nUPDATE=OFF\n"
    "BACKGROUND=(10,20,30)\n"
    "[Save]\nDISPLAY=0\nVIEW_P=0\nVIEW_T=0\nWORK COLOR=0\nTOOL COLOR=0\nLINE COLOR=0\nBACKGROUND=0\n";

static HWND item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
static int is_checked(HWND dlg, int id) { return (int)SendMessageA(item(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
static int is_enabled(HWND dlg, int id) { return IsWindowEnabled(item(dlg, id)) ? 1 : 0; }
static void click(HWND dlg, int id) {
  DWORD_PTR r;
  SendMessageTimeoutA(item(dlg, id), BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &r);
}
static void type(HWND dlg, int id, const char* text) {
  DWORD_PTR r;
  SendMessageTimeoutA(item(dlg, id), WM_SETTEXT, 0, (LPARAM)text, SMTO_NORMAL, 5000, &r);
}
static double field(HWND dlg, int id) { return atof(bench_control_text(dlg, id).c_str()); }

// A visible dialog of the program other than not_this, up to ms.
struct FindDialog {
  DWORD pid;
  HWND not_this, found;
};
static BOOL CALLBACK find_dialog(HWND wnd, LPARAM param) {
  FindDialog* f = (FindDialog*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid != f->pid || wnd == f->not_this || strcmp(cls, "#32770") != 0 || !IsWindowVisible(wnd)) return TRUE;
  f->found = wnd;
  return FALSE;
}
static HWND wait_dialog(Bench* b, HWND not_this, int ms) {
  for (int t = 0;; t += 10) {
    FindDialog f = {b->pi.dwProcessId, not_this, nullptr};
    EnumWindows(find_dialog, (LPARAM)&f);
    if (f.found || t >= ms) return f.found;
    Sleep(10);
  }
}

class OptionDialogs : public ::testing::Test {
 protected:
  void start(const char* folder, bool english = true, const char* settings = k_settings) {
    dir_ = bench_scratch(folder);
    BenchStart how = {settings, english, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
      BenchProbe p = probe();
      if (p.number("settled_paints") > 0) break;
      Sleep(50);
    }
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  // Posts the command and waits for its dialog; the time it took to appear is printed.
  HWND open(int command, bool measure = true) {
    LARGE_INTEGER t0, t1, f;
    QueryPerformanceCounter(&t0);
    bench_post_command(&b_, command);
    HWND dlg = wait_dialog(&b_, nullptr, 10000);
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&f);
    double seen = (t1.QuadPart - t0.QuadPart) * 1000.0 / f.QuadPart;
    // The program's own figure: from the command to the dialog waiting for the user.
    // The probe waits until the dialog had its first idle moment (the probe itself is handled
    // by the dialog's modal loop, which would otherwise keep it busy).
    double ready = -1.0;
    if (dlg && measure) {
      Sleep(300);
      ready = probe().real("dialog_open_ms");
    }
    printf("dialog of command %d ready in %.1f ms (seen by the test after %.1f ms)\n", command, ready, seen);
    fflush(stdout);
    return dlg;
  }
  void TearDown() override {
    if (started_) {
      EXPECT_EQ(bench_close(&b_), 0);
    }
  }
  Bench b_ = {};
  std::string dir_;
  bool started_ = false;
};

// One dialog of the table: its command, a check of its fields against the probe, the changes a
// user makes, and the check of the probe after OK.
struct DialogRow {
  const char* name;
  int command;
  const char* english_title;
  std::function<void(HWND, const BenchProbe&)> shows;
  std::function<void(HWND)> change;
  std::function<void(const BenchProbe& before, const BenchProbe& after)> stored;
};

static const int k_hand_fields = 129;

static std::vector<DialogRow> dialog_rows(void) {
  std::vector<DialogRow> rows;
  rows.push_back({"block skip", CMD_BLOCK_SKIP, "Optional Block Skip",
                  [](HWND d, const BenchProbe& p) {
                    for (int n = 1; n <= 9; n++) EXPECT_EQ(is_checked(d, 1168 + n), p.number("skip" + std::to_string(n))) << n;
                    EXPECT_EQ(bench_control_text(d, IDCANCEL), "Cancel");
                  },
                  [](HWND d) {
                    click(d, 1171);  // /3
                    click(d, 1177);  // /9
                  },
                  [](const BenchProbe& b, const BenchProbe& a) {
                    EXPECT_EQ(a.number("skip3"), 1);
                    EXPECT_EQ(a.number("skip9"), 1);
                    EXPECT_EQ(a.number("skip2"), b.number("skip2"));
                    EXPECT_EQ(a.number("skip_any"), 1);
                  }});
  rows.push_back({"discoloration", CMD_DISCOLORATION, "Discoloration Region in Work",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(is_checked(d, 1017), p.number("disc_on"));
                    EXPECT_EQ(bench_control_text(d, 1019), "    7.500");
                    EXPECT_NEAR(field(d, 1019), p.real("disc_upper"), 1e-6);
                    EXPECT_NEAR(field(d, 1018), p.real("disc_lower"), 1e-6);
                    // Off: the levels and their buttons wait for the check box.
                    EXPECT_EQ(is_enabled(d, 1019), 0);
                    EXPECT_EQ(is_enabled(d, 1169), 0);
                    EXPECT_EQ(bench_control_text(d, 1204), "Upper Level");
                  },
                  [](HWND d) {
                    click(d, 1017);
                    EXPECT_EQ(is_enabled(d, 1019), 1);
                    EXPECT_EQ(is_enabled(d, 1170), 1);
                    // The height of the last traced point (none traced yet: the origin's).
                    click(d, 1169);
                    EXPECT_EQ(bench_control_text(d, 1019), "    0.000");
                    type(d, 1019, "12.5");
                    type(d, 1018, "3.25");
                  },
                  [](const BenchProbe&, const BenchProbe& a) {
                    EXPECT_EQ(a.number("disc_on"), 1);
                    EXPECT_NEAR(a.real("disc_upper"), 12.5, 1e-6);
                    EXPECT_NEAR(a.real("disc_lower"), 3.25, 1e-6);
                  }});
  rows.push_back({"pitch", CMD_PITCH, "Setting of Pitch",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(bench_control_text(d, 140), "0.250");
                    EXPECT_NEAR(field(d, 140), p.real("requested_pitch"), 1e-9);
                    EXPECT_NEAR(field(d, 141), p.real("move_pitch"), 1e-9);
                    EXPECT_NEAR(field(d, 142), p.real("minimum_pitch"), 1e-9);
                    EXPECT_NEAR(field(d, 1174), p.real("move_ratio"), 1e-9);
                    EXPECT_EQ(atoi(bench_control_text(d, 1172).c_str()), p.number("auto_cells"));
                    EXPECT_EQ(bench_control_text(d, 1172).size(), 10u);  // "%10d"
                    EXPECT_EQ(is_checked(d, 1171), p.number("auto_pitch"));
                    EXPECT_EQ(is_checked(d, 1173), p.number("auto_move_pitch"));
                    EXPECT_EQ(is_enabled(d, 140), !p.number("auto_pitch"));
                    EXPECT_EQ(is_enabled(d, 1172), p.number("auto_pitch"));
                    EXPECT_EQ(bench_control_text(d, 1175), "");  // no provisional marks in English
                  },
                  [](HWND d) {
                    type(d, 140, "0.5");
                    type(d, 1174, "0.5");
                    click(d, 1173);  // automatic move pitch: ratio x pitch at once
                    EXPECT_EQ(bench_control_text(d, 141), "0.250");
                    EXPECT_EQ(is_enabled(d, 141), 0);
                    type(d, 140, "0.8");  // and again with every change of the pitch
                    EXPECT_EQ(bench_control_text(d, 141), "0.400");
                  },
                  [](const BenchProbe&, const BenchProbe& a) {
                    EXPECT_NEAR(a.real("requested_pitch"), 0.8, 1e-9);
                    EXPECT_NEAR(a.real("pitch"), 0.8, 1e-9);  // no model: the pitch takes it
                    EXPECT_NEAR(a.real("move_pitch"), 0.4, 1e-9);
                    EXPECT_NEAR(a.real("move_ratio"), 0.5, 1e-9);
                    EXPECT_EQ(a.number("auto_move_pitch"), 1);
                  }});
  rows.push_back({"control point", CMD_CONTROL_POINT, "Control Point",
                  [](HWND d, const BenchProbe& p) {
                    // Where the tool stands (at start the CONTROL POINT setting's place).
                    EXPECT_EQ(bench_control_text(d, 156), "    1.500");
                    static const char* const tool[3] = {"tool_x", "tool_y", "tool_z"};
                    for (int a = 0; a < 3; a++) EXPECT_NEAR(field(d, 156 + a), p.real(tool[a]), 1e-9);
                    EXPECT_EQ(bench_control_text(d, 1189), "X :");
                    EXPECT_EQ(bench_control_text(d, 1191), "Z :");
                  },
                  [](HWND d) {
                    type(d, 156, "10");
                    type(d, 157, "-20.125");
                    type(d, 158, "55.5");
                  },
                  [](const BenchProbe& b, const BenchProbe& a) {
                    // OK moves the tool; the start-up setting stays.
                    EXPECT_NEAR(a.real("tool_x"), 10.0, 1e-9);
                    EXPECT_NEAR(a.real("tool_y"), -20.125, 1e-9);
                    EXPECT_NEAR(a.real("tool_z"), 55.5, 1e-9);
                    EXPECT_NEAR(a.real("control_point0"), b.real("control_point0"), 1e-9);
                  }});
  rows.push_back({"resize adjust", CMD_RESIZE_ADJUST, "Resize Work by Resizing Window",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(is_checked(d, 126), p.number("resize_update"));
                    EXPECT_EQ(is_checked(d, 124), !p.number("resize_update"));
                    EXPECT_EQ(bench_control_text(d, 126), "Yes(&Y)");
                  },
                  [](HWND d) { click(d, 126); },
                  [](const BenchProbe&, const BenchProbe& a) { EXPECT_EQ(a.number("resize_update"), 1); }});
  rows.push_back({"expand rate", CMD_ZOOM_RATE, "Expand Rate",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(bench_control_text(d, 164), "3.50");
                    EXPECT_NEAR(field(d, 164), p.real("expand_rate"), 1e-9);
                  },
                  [](HWND d) { type(d, 164, "1.75"); },
                  [](const BenchProbe&, const BenchProbe& a) { EXPECT_NEAR(a.real("expand_rate"), 1.75, 1e-9); }});
  rows.push_back({"hand-tool parameters", CMD_HAND_TOOL_PARAMS, "Tool Parameter",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(bench_control_text(d, k_hand_fields), "0.50");
                    for (int i = 0; i < 8; i++)
                      EXPECT_NEAR(field(d, k_hand_fields + i), p.real("hand" + std::to_string(i)), 1e-6) << i;
                    EXPECT_EQ(bench_control_text(d, 1432), "Welding Depth(&U):");
                  },
                  [](HWND d) {
                    for (int i = 0; i < 8; i++) type(d, k_hand_fields + i, std::to_string(i + 1.25).c_str());
                  },
                  [](const BenchProbe&, const BenchProbe& a) {
                    for (int i = 0; i < 8; i++) EXPECT_NEAR(a.real("hand" + std::to_string(i)), i + 1.25, 1e-6) << i;
                  }});
  rows.push_back({"start-up state", CMD_STARTUP_STATE, "Initial Condition",
                  [](HWND d, const BenchProbe& p) {
                    EXPECT_EQ(is_checked(d, 209), p.number("save_display"));
                    EXPECT_EQ(is_checked(d, 210), p.number("save_view_p"));
                    EXPECT_EQ(is_checked(d, 213), p.number("save_view_t"));
                    EXPECT_EQ(is_checked(d, 211), p.number("save_work_color"));
                    EXPECT_EQ(is_checked(d, 214), p.number("save_tool_color"));
                    EXPECT_EQ(is_checked(d, 215), p.number("save_line_color"));
                    EXPECT_EQ(is_checked(d, 212), p.number("save_background"));
                  },
                  [](HWND d) {
                    click(d, 210);
                    click(d, 212);
                    click(d, 215);
                  },
                  [](const BenchProbe&, const BenchProbe& a) {
                    EXPECT_EQ(a.number("save_view_p"), 1);
                    EXPECT_EQ(a.number("save_background"), 1);
                    EXPECT_EQ(a.number("save_line_color"), 1);
                    EXPECT_EQ(a.number("save_display"), 0);
                  }});
  return rows;
}

static void write_expect(const std::string& dir, const std::vector<std::string>& lines) {
  FILE* f = fopen((dir + "\\expect.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const std::string& l : lines) fprintf(f, "%s\n", l.c_str());
  fclose(f);
}

TEST_F(OptionDialogs, EachDialogShowsItsSettingsAndOkStoresTheChanges) {
  start("ok_rows");
  for (const DialogRow& row : dialog_rows()) {
    SCOPED_TRACE(row.name);
    BenchProbe before = probe();
    HWND dlg = open(row.command);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(bench_window_text(dlg), row.english_title);
    EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
    row.shows(dlg, before);
    row.change(dlg);
    ASSERT_TRUE(bench_answer(dlg, IDOK));
    row.stored(before, probe());
  }
  // The start-up switches and the background (selected by the BACKGROUND switch) go to the file
  // at exit.
  write_expect(dir_, {"Save VIEW_P 1", "Save BACKGROUND 1", "Save LINE COLOR 1", "Save DISPLAY 0",
                      "Define BACKGROUND (10,20,30)"});
}

TEST_F(OptionDialogs, CancelStoresNothingButThePitchSwitches) {
  start("cancel_rows");
  BenchProbe before = probe();
  for (const DialogRow& row : dialog_rows()) {
    SCOPED_TRACE(row.name);
    HWND dlg = open(row.command);
    ASSERT_NE(dlg, nullptr);
    row.change(dlg);
    if (row.command == CMD_PITCH) click(dlg, 1171);  // automatic pitch: stored at once
    ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  }
  BenchProbe after = probe();
  const char* unchanged[] = {"skip3", "skip9", "skip_any", "disc_on", "disc_upper", "disc_lower", "requested_pitch",
                             "move_pitch", "move_ratio", "control_point0", "control_point1", "tool_x", "tool_y", "resize_update",
                             "expand_rate", "hand0", "hand7", "save_view_p", "save_background"};
  for (const char* key : unchanged) EXPECT_EQ(after.text(key), before.text(key)) << key;
  EXPECT_EQ(after.number("auto_move_pitch"), 1 - before.number("auto_move_pitch"));
  EXPECT_EQ(after.number("auto_pitch"), 1 - before.number("auto_pitch"));
}

// A message box over the dialog: its text and caption, answered with OK.
static void answer_box(Bench* b, HWND dlg, const char* text, const char* caption) {
  HWND box = wait_dialog(b, dlg, 5000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(bench_window_text(box), caption);
  EXPECT_EQ(bench_control_text(box, 0xFFFF), text);
  EXPECT_TRUE(bench_answer(box, IDOK));
}

TEST_F(OptionDialogs, BadPitchesAndRatesWarnAndKeepTheDialogOpen) {
  start("warnings");
  HWND dlg = open(CMD_PITCH);
  ASSERT_NE(dlg, nullptr);
  type(dlg, 140, "0");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  answer_box(&b_, dlg, "The pitch is 0.0 or less.", "Warning");
  EXPECT_TRUE(IsWindow(dlg));
  // A move pitch of exactly 0 is accepted.
  type(dlg, 140, "0.3");
  type(dlg, 141, "0");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p = probe();
  EXPECT_NEAR(p.real("requested_pitch"), 0.3, 1e-9);
  EXPECT_EQ(p.real("move_pitch"), 0.0);

  // The W and S keys multiply and divide the scale by the rate: 1.0 or less is refused.
  for (const char* rate : {"1.00", "0", "-2"}) {
    dlg = open(CMD_ZOOM_RATE);
    ASSERT_NE(dlg, nullptr);
    type(dlg, 164, rate);
    PostMessageA(dlg, WM_COMMAND, IDOK, 0);
    answer_box(&b_, dlg, "The expand rate must be above 1.0.", "Warning");
    ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
    EXPECT_NEAR(probe().real("expand_rate"), 3.5, 1e-9) << rate;
  }
}

// Every number field of the settings dialogs: a field that is empty, not a number or beyond what
// it is stored in is refused with a message, the dialog stays open, and after Cancel the setting
// is as it was (no field of the dialog stored either).
TEST_F(OptionDialogs, EveryNumberFieldRefusesWhatIsNoNumber) {
  start("refused_numbers");
  struct Field {
    int command, id;
    const char* key;
  };
  const Field fields[] = {
      {CMD_DISCOLORATION, 1019, "disc_upper"}, {CMD_DISCOLORATION, 1018, "disc_lower"},
      {CMD_PITCH, 140, "requested_pitch"},     {CMD_PITCH, 141, "move_pitch"},
      {CMD_PITCH, 142, "minimum_pitch"},       {CMD_PITCH, 1174, "move_ratio"},
      {CMD_PITCH, 1172, "auto_cells"},         {CMD_CONTROL_POINT, 156, "control_point0"},
      {CMD_CONTROL_POINT, 158, "control_point2"}, {CMD_ZOOM_RATE, 164, "expand_rate"},
      {CMD_HAND_TOOL_PARAMS, k_hand_fields, "hand0"}, {CMD_HAND_TOOL_PARAMS, k_hand_fields + 7, "hand7"},
  };
  const char* const keys[] = {"disc_upper", "disc_lower", "requested_pitch", "move_pitch", "minimum_pitch",
                              "move_ratio", "auto_cells", "control_point0", "control_point1", "control_point2",
                              "expand_rate", "hand0", "hand7"};
  const BenchProbe before = probe();
  for (const Field& f : fields) {
    HWND dlg = open(f.command, false);
    ASSERT_NE(dlg, nullptr) << f.key;
    for (const char* text : {"", "abc", "nan", "1e39", "2x"}) {
      type(dlg, f.id, text);
      PostMessageA(dlg, WM_COMMAND, IDOK, 0);
      answer_box(&b_, dlg, "The value is not a number or lies out of its range.", "Warning");
      EXPECT_TRUE(IsWindowVisible(dlg)) << f.key << " \"" << text << "\": the dialog stays open";
    }
    ASSERT_TRUE(bench_answer(dlg, IDCANCEL)) << f.key;
  }
  const BenchProbe after = probe();
  for (const char* key : keys) EXPECT_EQ(after.text(key), before.text(key)) << key;
}

// A start-up switch the dialog shows as a box may hold more than on and off (the colours saved
// as 2): OK with no box clicked leaves every one of them, and the settings file written at exit
// is the one written without the dialog, byte for byte.
TEST_F(OptionDialogs, StartUpStateOkWithoutAClickChangesNoSetting) {
  std::string settings = k_settings;
  settings.replace(settings.find("WORK COLOR=0"), 12, "WORK COLOR=2");
  settings.replace(settings.find("LINE COLOR=0"), 12, "LINE COLOR=2");
  std::string written[2];
  for (int with_dialog = 0; with_dialog < 2; with_dialog++) {
    SCOPED_TRACE(with_dialog ? "dialog opened, OK" : "no dialog");
    start(with_dialog ? "startup_ok" : "startup_plain", true, settings.c_str());
    BenchProbe before = probe();
    EXPECT_EQ(before.number("save_work_color"), 2);
    if (with_dialog) {
      HWND dlg = open(CMD_STARTUP_STATE, false);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(is_checked(dlg, 211), 1) << "a colour saved as 2 is shown ticked";
      ASSERT_TRUE(bench_answer(dlg, IDOK));
      BenchProbe after = probe();
      for (const char* key : {"save_display", "save_view_p", "save_view_t", "save_work_color", "save_tool_color",
                              "save_line_color", "save_background"})
        EXPECT_EQ(after.text(key), before.text(key)) << key;
    }
    started_ = false;
    ASSERT_EQ(bench_close(&b_), 0);
    written[with_dialog] = bench_read_text(dir_ + "\\paldex.ini");
    EXPECT_NE(written[with_dialog].find("WORK COLOR=2"), std::string::npos) << written[with_dialog];
  }
  EXPECT_EQ(written[1], written[0]);
}

TEST_F(OptionDialogs, BlockSkipAnyFlagCountsSwitchesOneToNine) {
  start("block_skip");
  HWND dlg = open(CMD_BLOCK_SKIP);
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1169);  // "/ or /1"
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_EQ(probe().number("skip_any"), 1);
  dlg = open(CMD_BLOCK_SKIP);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(is_checked(dlg, 1169), 1);
  click(dlg, 1169);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("skip1"), 0);
  EXPECT_EQ(p.number("skip_any"), 0);
}

// The system colour chooser's red, green and blue fields, then OK.
static void choose(Bench* b, HWND over, int r, int g, int bl) {
  HWND chooser = wait_dialog(b, over, 5000);
  ASSERT_NE(chooser, nullptr);
  char text[8];
  const int ids[3] = {706, 707, 708};
  const int values[3] = {r, g, bl};
  for (int i = 0; i < 3; i++) {
    snprintf(text, sizeof text, "%d", values[i]);
    type(chooser, ids[i], text);
  }
  ASSERT_TRUE(bench_answer(chooser, IDOK));
}

// Top-level windows (visible or not) of one process, or of all with pid 0.
struct WindowsOf {
  DWORD pid;
  int count;
};
static BOOL CALLBACK count_window_of(HWND wnd, LPARAM param) {
  WindowsOf* w = (WindowsOf*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (!w->pid || pid == w->pid) w->count++;
  return TRUE;
}
static int windows_of(DWORD pid) {
  WindowsOf w = {pid, 0};
  EnumWindows(count_window_of, (LPARAM)&w);
  return w.count;
}
static int program_windows(Bench* b) { return windows_of(b->pi.dwProcessId); }
static int top_level_windows(void) { return windows_of(0); }

TEST_F(OptionDialogs, ColoursRebuildOnlyWhatChangedAndLeakNothing) {
  start("colours");
  BenchProbe first = probe();
  EXPECT_EQ(first.number("color24"), 10 | 20 << 8 | 30 << 16);
  // Cancel after a change: nothing rebuilt, nothing held more.
  HWND dlg = open(CMD_COLORS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg), "Setting of Color");
  EXPECT_EQ(bench_control_text(dlg, 1026), "<- Background(&B)");
  PostMessageA(item(dlg, 1026), BM_CLICK, 0, 0);
  choose(&b_, dlg, 200, 100, 50);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  BenchProbe cancelled = probe();
  EXPECT_EQ(cancelled.number("color24"), first.number("color24"));
  EXPECT_EQ(cancelled.number("gdi_made"), first.number("gdi_made"));
  EXPECT_EQ(cancelled.number("gdi_held"), first.number("gdi_held"));
  // Only the background changed: one brush made again.
  dlg = open(CMD_COLORS);
  ASSERT_NE(dlg, nullptr);
  PostMessageA(item(dlg, 1026), BM_CLICK, 0, 0);
  choose(&b_, dlg, 200, 100, 50);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe changed = probe();
  EXPECT_EQ(changed.number("color24"), 200 | 100 << 8 | 50 << 16);
  EXPECT_EQ(changed.number("gdi_made"), first.number("gdi_made") + 1);
  EXPECT_EQ(changed.number("gdi_held"), first.number("gdi_held"));
  // Pen 2 while colouring by tool: its ramp of 50 brushes; the up-cut colour (bound to the
  // other mode) only changes the table.
  dlg = open(CMD_COLORS);
  ASSERT_NE(dlg, nullptr);
  PostMessageA(item(dlg, 1021), BM_CLICK, 0, 0);
  choose(&b_, dlg, 1, 2, 3);
  PostMessageA(item(dlg, 1038), BM_CLICK, 0, 0);
  choose(&b_, dlg, 4, 5, 6);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe pens = probe();
  EXPECT_EQ(pens.number("color2"), 1 | 2 << 8 | 3 << 16);
  EXPECT_EQ(pens.number("color9"), 4 | 5 << 8 | 6 << 16);
  EXPECT_EQ(pens.number("gdi_made"), changed.number("gdi_made") + 50);
  EXPECT_EQ(pens.number("gdi_held"), first.number("gdi_held"));
  // Colouring by cut direction: pen 2's ramp now holds the down-cut colour, so a new pen 2
  // changes the table only; the up-cut colour rebuilds its ramp.
  bench_post_command(&b_, 32844);
  BenchProbe by_direction = probe();
  dlg = open(CMD_COLORS);
  ASSERT_NE(dlg, nullptr);
  PostMessageA(item(dlg, 1021), BM_CLICK, 0, 0);
  choose(&b_, dlg, 7, 8, 9);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe pen2 = probe();
  EXPECT_EQ(pen2.number("color2"), 7 | 8 << 8 | 9 << 16);
  EXPECT_EQ(pen2.number("gdi_made"), by_direction.number("gdi_made"));
  dlg = open(CMD_COLORS);
  ASSERT_NE(dlg, nullptr);
  PostMessageA(item(dlg, 1038), BM_CLICK, 0, 0);
  choose(&b_, dlg, 10, 11, 12);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  EXPECT_EQ(probe().number("gdi_made"), by_direction.number("gdi_made") + 50);
  bench_post_command(&b_, 32843);
  pens = probe();

  // 100 rounds of open and OK hold no more objects: the view makes none, the swatches the
  // dialog paints with go with it, and no window stays behind. (Wine answers GetGuiResources
  // with 0: the program's own counts serve.)
  int windows = program_windows(&b_);
  for (int i = 0; i < 100; i++) {
    dlg = open(CMD_COLORS, i == 0);
    ASSERT_NE(dlg, nullptr);
    if (i == 0) {
      RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      EXPECT_EQ(probe().number("swatch_brushes"), 24);  // the probe answers inside the dialog
    }
    ASSERT_TRUE(bench_answer(dlg, IDOK));
  }
  BenchProbe rounds = probe();
  EXPECT_EQ(rounds.number("gdi_made"), pens.number("gdi_made"));
  EXPECT_EQ(rounds.number("gdi_held"), first.number("gdi_held"));
  EXPECT_EQ(rounds.number("swatch_brushes"), 0);
  EXPECT_EQ(program_windows(&b_), windows);
}

TEST_F(OptionDialogs, TheCommandPanelSendsItsKeys) {
  start("panel");
  BenchProbe p = probe();
  ASSERT_EQ(p.number("panel"), 1);
  EXPECT_EQ(p.number("panel_visible"), 0);  // VIEW_P=0
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  p = probe();
  EXPECT_EQ(p.number("panel_visible"), 1);
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  ASSERT_TRUE(IsWindow(panel));
  EXPECT_EQ(bench_window_text(panel), "Menu");
  EXPECT_EQ(bench_control_text(panel, 221), "Undo(&C)");
  // Undo and backup first: they leave the suppress-next-pick switch clear; the view keys set it
  // before their key arrives.
  for (int id : {221, 220, 218, 165, 224}) click(panel, id);
  p = probe();
  EXPECT_EQ(p.text("keys"), "67:0,66:0,87:1,82:1,48:1");
  // Every button's key, in the panel's order.
  struct Button {
    int id, key;
  };
  const Button buttons[] = {{165, 'R'}, {184, 'F'}, {223, 'Z'}, {218, 'W'}, {222, 'S'}, {175, '1'}, {176, '2'},
                            {177, '3'}, {178, '4'}, {217, '5'}, {214, '6'}, {215, '7'}, {216, '8'}, {219, '9'},
                            {224, '0'}, {182, 'U'}, {183, 'D'}, {185, 'P'}, {221, 'C'}, {220, 'B'}};
  std::string expect = p.text("keys");
  for (const Button& b : buttons) {
    click(panel, b.id);
    expect += "," + std::to_string(b.key) + ":1";
  }
  // (The switch stays set from the earlier view keys until a pick takes it.)
  EXPECT_EQ(probe().text("keys"), expect);
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  EXPECT_EQ(probe().number("panel_visible"), 0);
}

TEST_F(OptionDialogs, TheVersionDialogShowsTheEnvironmentAndRefreshes) {
  start("version");
  HWND dlg = open(CMD_VERSION);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg), "Version/Environment");
  EXPECT_EQ(bench_control_text(dlg, 1279), "undefined ");
  EXPECT_EQ(bench_control_text(dlg, 1089).rfind("OS: Windows ", 0), 0u);
  // Memory figures in KB with separators, as the system gives them.
  MEMORYSTATUSEX m = {sizeof m};
  GlobalMemoryStatusEx(&m);
  std::string total = bench_control_text(dlg, 1274);
  std::string digits;
  for (char c : total)
    if (c != ',') digits += c;
  EXPECT_EQ(atoll(digits.c_str()), (long long)(m.ullTotalPhys / 1024)) << total;
  if (digits.size() > 3) {
    EXPECT_EQ(total[total.size() - 4], ',') << total;
  }
  // Every top-level window but the main one, as the test counts them; one more window of the
  // test (and what the system makes with it) shows within the refresh second.
  EXPECT_EQ(atoi(bench_control_text(dlg, 1278).c_str()), top_level_windows() - 1);
  int windows = atoi(bench_control_text(dlg, 1278).c_str());
  HWND extra = CreateWindowExA(0, "STATIC", "extra", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(extra, nullptr);
  int expected = top_level_windows() - 1, shown = windows;
  EXPECT_GT(expected, windows);
  for (int t = 0; t < BENCH_PATIENCE_MS && shown != expected; t += 100) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(100);
    shown = atoi(bench_control_text(dlg, 1278).c_str());
  }
  EXPECT_EQ(shown, expected);
  DestroyWindow(extra);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
}

// Run by option_dialogs_test.sh once under LC_ALL=ja_JP.UTF-8 (PALDEX_EXPECT_JAPANESE set): the
// Japanese resource texts by their code page 932 bytes.
TEST_F(OptionDialogs, JapaneseTextsUnderTheJapaneseCodePage) {
  bool wanted = getenv("PALDEX_EXPECT_JAPANESE") != nullptr;
  if (!wanted && GetACP() != 932) GTEST_SKIP() << "not a Japanese code page";
  ASSERT_EQ(GetACP(), 932u);
  start("japanese", false);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("acp"), 932);
  EXPECT_EQ(p.number("english"), 0);
  HWND dlg = open(CMD_PITCH);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg), "ピッチの設定");
  EXPECT_EQ(bench_control_text(dlg, 1175), "");
  click(dlg, 1171);  // automatic pitch: the pitch is provisional
  EXPECT_EQ(bench_control_text(dlg, 1175), "(仮)");
  EXPECT_EQ(bench_control_text(dlg, 1176), "");
  click(dlg, 1173);  // and the move pitch with it
  EXPECT_EQ(bench_control_text(dlg, 1176), "(仮)");
  click(dlg, 1171);
  click(dlg, 1173);
  type(dlg, 140, "0");
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  answer_box(&b_, dlg, "ピッチが0.0以下になっています。", "警告");
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  dlg = open(CMD_VERSION);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg), "バージョン/環境情報");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  p = probe();
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  EXPECT_EQ(bench_window_text(panel), "メニュー");
  EXPECT_EQ(bench_control_text(panel, 221), "戻す(&C)");
}

// A block from the settings, a controller file whose first work system is given, and an NC
// program selected through the open dialog: the work offset is that system's.
class WithModel : public OptionDialogs {
 protected:
  void start_with(const char* folder, const char* g54) {
    // The definitions and the program in a subfolder: the bench empties the test's folder.
    std::string dir = bench_scratch(folder) + "\\defs";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string ctl = std::string("PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nMEMORY G54= ") + g54 + "\n";
    FILE* f = fopen((dir + "\\off.ctl").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(ctl.c_str(), f);
    fclose(f);
    f = fopen((dir + "\\part.nc").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("G90 G54 G00 X0. Y0. Z10.\nG01 Z-1. F100.\nX10. Y5.\nG00 Z10.\nM30\n", f);
    fclose(f);
    settings_ = std::string(k_settings) + "[Table]\nCONTROLLER_TABLE=defs\\off.ctl\n";
    start(folder, true, settings_.c_str());
    ASSERT_TRUE(bench_select_nc(&b_, dir + "\\part.nc"));
    // Without a work model the selection offers the block that fits the program: taken.
    HWND ask = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(bench_answer(ask, IDYES));
    BenchProbe p = probe();
    ASSERT_EQ(p.number("work_exists"), 1);
    ASSERT_EQ(p.number("nc_selected"), 1);
  }
  std::string settings_;
};

TEST_F(WithModel, TheBasisPointPopupShowsTheOriginWhileTheRightButtonIsHeld) {
  struct Case {
    const char* g54;
    const char* state;
    const char* z;
  };
  const Case cases[] = {{"(0.0,0.0,0.0)", "same as Machine Basis Point.", "    0.000"},
                        {"(0.0,0.0,-0.001)", "different from Machine One.", "   -0.001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g54);
    start_with(c.z[3] == '-' ? "basis_differs" : "basis_same", c.g54);
    BenchProbe p = probe();
    int x = p.number("basis_x"), y = p.number("basis_y");
    // Too far from the origin mark (21 pixels by the sum of both distances): no basis-point
    // popup; the tool menu opens there instead and Esc closes it.
    bench_mouse(&b_, WM_RBUTTONDOWN, x + 11, y + 10, MK_RBUTTON);
    Sleep(500);  // the tool menu's own loop runs now
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    bench_mouse(&b_, WM_RBUTTONUP, x + 11, y + 10);
    EXPECT_EQ(probe().number("basis_popup"), 0);
    bench_mouse(&b_, WM_RBUTTONDOWN, x + 10, y + 10, MK_RBUTTON);
    p = probe();
    ASSERT_EQ(p.number("basis_popup"), 1);
    HWND popup = (HWND)(ULONG_PTR)strtoul(p.text("basis_popup_hwnd").c_str(), nullptr, 10);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_TRUE(GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(bench_control_text(popup, 1192), "Control Basis Point is");
    EXPECT_EQ(bench_control_text(popup, 1049), c.state);
    EXPECT_EQ(bench_control_text(popup, 1050), "    0.000");
    EXPECT_EQ(bench_control_text(popup, 1052), c.z);  // right-aligned in nine characters
    EXPECT_EQ(bench_control_text(popup, 1193), "in Machine Coordinate.");
    bench_mouse(&b_, WM_RBUTTONUP, x + 10, y + 10);
    EXPECT_EQ(probe().number("basis_popup"), 0);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(bench_close(&b_), 0);
    started_ = false;
  }
}

TEST_F(WithModel, TheOptimisedOutputAsksFirstAndKeepsOneOutputOn) {
  start_with("optimise", "(0.0,0.0,0.0)");
  BenchProbe before = probe();
  HWND dlg = open(32831);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg), "Optimize NC-Data");
  EXPECT_EQ(bench_control_text(dlg, IDOK), "GO(&G)");
  const int cut[] = {1060, 1061, 1062}, air[] = {1055, 1054, 1057, 1056}, data[] = {1067, 1068, 1069, 1073, 1074},
            nc[] = {1070, 1071, 1072};
  EXPECT_EQ(is_checked(dlg, cut[before.number("opt_cut")]), 1);
  EXPECT_EQ(is_checked(dlg, air[before.number("opt_aircut")]), 1);
  EXPECT_EQ(is_checked(dlg, data[before.number("cut_data")]), 1);
  EXPECT_EQ(is_checked(dlg, nc[before.number("opt_nc")]), 1);
  EXPECT_EQ(is_checked(dlg, 1259), before.number("cut_data_auto"));
  EXPECT_NEAR(field(dlg, 1261), before.real("escape_height"), 1e-6);
  // The cutting data is off: the optimised program cannot be switched off too.
  ASSERT_EQ(before.number("cut_data"), 0);
  EXPECT_EQ(is_enabled(dlg, 1070), 0);
  EXPECT_EQ(bench_control_text(dlg, 1258), "OPTNC.NC");
  click(dlg, 1260);  // automatic naming: the program's title with the suffix
  EXPECT_EQ(bench_control_text(dlg, 1258), "part.ONC");
  click(dlg, 1068);  // cutting data as text: now the program may go
  EXPECT_EQ(is_enabled(dlg, 1070), 1);
  EXPECT_EQ(bench_control_text(dlg, 1257), "CUTDATA.TXT");
  click(dlg, 1070);
  EXPECT_EQ(is_enabled(dlg, 1067), 0);   // and the data cannot go any more
  EXPECT_EQ(is_enabled(dlg, 1061), 0);   // the program's options wait for it
  EXPECT_EQ(is_enabled(dlg, 1261), 0);
  ASSERT_TRUE(bench_answer(dlg, IDCANCEL));
  BenchProbe cancelled = probe();
  EXPECT_EQ(cancelled.number("opt_nc"), before.number("opt_nc"));
  EXPECT_EQ(cancelled.number("cut_data"), 0);
  EXPECT_EQ(cancelled.number("run_steps"), before.number("run_steps"));  // nothing ran

  dlg = open(32831);
  ASSERT_NE(dlg, nullptr);
  click(dlg, 1061);  // optimise the feed
  click(dlg, 1057);  // air cuts at the highest optimised feed
  click(dlg, 1071);  // output without opening
  type(dlg, 1261, "4.5");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  BenchProbe after = probe();
  EXPECT_EQ(after.number("opt_cut"), 1);
  EXPECT_EQ(after.number("opt_aircut"), 2);
  EXPECT_EQ(after.number("opt_nc"), 1);
  EXPECT_NEAR(after.real("escape_height"), 4.5, 1e-6);
}

// The focus window of the program's user-interface thread.
static HWND program_focus(Bench* b) {
  GUITHREADINFO info = {sizeof info};
  if (!GetGUIThreadInfo(b->pi.dwThreadId, &info)) return nullptr;
  return info.hwndFocus;
}

TEST_F(OptionDialogs, ThePanelTakesTabMnemonicsAndTheMainWindowsAccelerators) {
  start("panel_keys");
  bench_post_command(&b_, CMD_COMMAND_PANEL);
  BenchProbe p = probe();
  HWND panel = (HWND)(ULONG_PTR)strtoul(p.text("panel_hwnd").c_str(), nullptr, 10);
  ASSERT_TRUE(IsWindowVisible(panel));
  // The dialog manager of the message loop: Tab moves from a button to the next one.
  HWND first = item(panel, 165), second = item(panel, 184);
  SetForegroundWindow(panel);
  DWORD_PTR r;
  SendMessageTimeoutA(panel, WM_NEXTDLGCTL, (WPARAM)first, TRUE, SMTO_NORMAL, 5000, &r);
  probe();
  ASSERT_EQ(program_focus(&b_), first);
  PostMessageA(first, WM_KEYDOWN, VK_TAB, 0);
  PostMessageA(first, WM_KEYUP, VK_TAB, 0xC0000001);
  probe();
  EXPECT_EQ(program_focus(&b_), second);
  // A button's mnemonic presses it: its key reaches the main window.
  PostMessageA(second, WM_CHAR, 'w', 1);
  EXPECT_NE(probe().text("keys").find("87:1"), std::string::npos);
  // "?" with the focus in the panel is the main window's accelerator: the version dialog.
  PostMessageA(second, WM_CHAR, '?', 1);
  HWND dlg = bench_wait_window(&b_, "#32770", "Version/Environment", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(bench_answer(dlg, IDOK));
}

TEST_F(WithModel, APitchChangedUnderAModelWaitsForTheNextBlock) {
  start_with("pitch_model", "(0.0,0.0,0.0)");
  BenchProbe before = probe();
  HWND dlg = open(CMD_PITCH);
  ASSERT_NE(dlg, nullptr);
  char other[32];
  snprintf(other, sizeof other, "%.3f", before.real("pitch") * 2.0);
  type(dlg, 140, other);
  PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  // The dialog ends first; the box belongs to the main window.
  for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg); t += 20) Sleep(20);
  EXPECT_FALSE(IsWindow(dlg));
  answer_box(&b_, nullptr, "Work pitch is reflected, When redefining work.", "PALDEX2000");
  BenchProbe after = probe();
  EXPECT_NEAR(after.real("requested_pitch"), atof(other), 1e-9);
  EXPECT_EQ(after.real("pitch"), before.real("pitch"));
  EXPECT_EQ(after.number("nx"), before.number("nx"));
}
