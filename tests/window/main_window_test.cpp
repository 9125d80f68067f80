// main_window_test.cpp - the main window of paldex.exe driven through the window test bench:
// the menu resource and the message file, the command table, check marks and grey states, the
// caption, the keyboard commands, the resize timer and the focus after activation.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench.h"
#include "ui/commands.h"

// Command ids used here (the numbers are the program's CommandId values).
enum {
  CMD_EXIT = 105, CMD_VERSION = 104, CMD_SELECT_NC = 32771, CMD_WRITE_REPORT = 32773, CMD_EDIT_NC = 32813,
  CMD_RUN_REAL = 32774, CMD_RUN_RESULT = 32776, CMD_CONTROL_POINT = 154, CMD_RAPID_OFF = 32837,
  CMD_RAPID_STOP = 32833, CMD_RAPID_PAUSE = 32897, CMD_ARBOR_STOP = 32839, CMD_ARBOR_PAUSE = 32898,
  CMD_BLADE_COMPUTE = 32847, CMD_TIP_PAUSE = 32900, CMD_STOP_NONE = 32853, CMD_STOP_SINGLE = 32856,
  CMD_COLOR_BY_TOOL = 32843, CMD_COLOR_BY_DIRECTION = 32844, CMD_MESH = 32872, CMD_SAVE_LEVEL_2 = 32865,
  CMD_DATA_LEVEL_1 = 32867, CMD_DATA_LEVEL_2 = 32868, CMD_TOOL_DISPLAY = 32883, CMD_DIFFERENCE_TEMPORARY = 32891,
  CMD_DIFFERENCE_ALWAYS = 32892, CMD_TOOL_GRIND = 252, CMD_TOOL_VIEW = 257, CMD_SOUND = 32794,
  CMD_RUN_SKIP = 32775,
};

// A settings file that keeps the start quiet: no sound, no progress bar.
static const char k_settings[] = "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n";

class MainWindow : public ::testing::Test {
 protected:
  void start(const char* folder, bool english, const char* settings = k_settings, const char* arguments = nullptr) {
    dir_ = bench_scratch(folder);
    BenchStart how = {settings, english, arguments};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    // Every test starts after the first resize redraw has painted the caption.
    BenchProbe p;
    ASSERT_TRUE(bench_probe_until(&b_, &p, [](const BenchProbe& q) {
      return q.number("settled_paints") > 0 && !q.text("caption").empty();
    })) << "the first resize redraw never came";
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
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

// The entries of the message file in order, by its own rules ("[" level 1, blanks levels 2/3),
// up to the command-panel lines.
static std::vector<std::string> message_file_entries(void) {
  std::vector<std::string> entries;
  const char* path = getenv("PALDEX_MES");
  FILE* f = path ? fopen(path, "r") : nullptr;
  if (!f) return entries;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (line[0] == '#' && strstr(line, "command panel")) break;
    if (line[0] == '[') entries.push_back(std::string(line + 1, n >= 2 ? n - 2 : 0));
    else if (line[0] == ' ' && line[1] == ' ') entries.push_back(line + 2);
    else if (line[0] == ' ') entries.push_back(line + 1);
  }
  fclose(f);
  return entries;
}

// The menu walk's entries: every popup and item in menu order, separators left out.
static std::vector<const BenchMenuItem*> walk(const BenchProbe& p) {
  std::vector<const BenchMenuItem*> out;
  for (const BenchMenuItem& m : p.menu)
    if (m.kind != "separator") out.push_back(&m);
  return out;
}

TEST_F(MainWindow, MenuHoldsTheJapaneseTextsAndThePositionsThePositionCodeUses) {
  start("menu_jp", false);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("english"), 0);
  const char* titles[] = {"NCデータ(&N)", "被切削材(&W)", "加工(&R)", "設定ファイル(&T)",
                          "表示制御(&P)", "オプション(&O)", "出力(&A)", "ヘルプ(&H)"};
  for (int i = 0; i < 8; i++) {
    const BenchMenuItem* m = p.at(std::to_string(i));
    ASSERT_NE(m, nullptr) << i;
    EXPECT_EQ(m->kind, "popup");
    EXPECT_EQ(m->text, titles[i]) << i;
  }
  ASSERT_NE(p.item(CMD_RUN_RESULT), nullptr);
  EXPECT_EQ(p.item(CMD_RUN_RESULT)->text, "加工して結果表示(&T or F5キー)");
  EXPECT_EQ(p.item(32857)->text, "指定位置で停止(&D) CTLファイルで定義");
  EXPECT_EQ(p.item(32869)->text, "&3：「C」ｷｰ無効,NC検索可能(消費ﾒﾓﾘ28%減)");
  // Positions the paused-run greying and the plug-in insertion rely on.
  struct Place {
    const char* path;
    unsigned id;
  } places[] = {{"0.0", 32771}, {"0.1", 32772}, {"0.2", 32773}, {"1.0", 32784}, {"1.3", 32787},
                {"1.8", 32895}, {"1.12", 32817}, {"1.13", 32896}, {"2.5", 32882}, {"2.18", 154},
                {"3.0", 32781}, {"5.5.0", 32867}};
  for (const Place& pl : places) {
    const BenchMenuItem* m = p.at(pl.path);
    ASSERT_NE(m, nullptr) << pl.path;
    EXPECT_EQ(m->id, pl.id) << pl.path;
  }
  EXPECT_EQ(p.at("1.7")->kind, "separator");
  EXPECT_EQ(p.at("2.6")->kind, "separator");  // the simulator items go in before it
  EXPECT_EQ(p.at("5.5")->kind, "popup");
  // The walk of the message file: 8 menus, 9 submenus and their items.
  std::vector<const BenchMenuItem*> entries = walk(p);
  int popups = 0;
  for (const BenchMenuItem* m : entries) popups += m->kind == "popup";
  EXPECT_EQ(popups, 17);
  EXPECT_EQ(entries.size(), 114u);
  EXPECT_EQ(entries.size(), message_file_entries().size());
}

TEST_F(MainWindow, TheMessageFileGivesEveryEntryItsEnglishText) {
  start("menu_en", true);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("english"), 1);
  std::vector<std::string> texts = message_file_entries();
  std::vector<const BenchMenuItem*> entries = walk(p);
  ASSERT_EQ(entries.size(), texts.size());
  for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(entries[i]->text, texts[i]) << entries[i]->path;
  EXPECT_EQ(p.at("0")->text, "NC Data(&N)");
  EXPECT_EQ(p.item(CMD_RUN_RESULT)->text, "Run and Show Result(&T or F5)");
}

TEST_F(MainWindow, AFreshStartGreysTheRunAndModelItemsAndChecksTheOptionState) {
  start("fresh", true);
  BenchProbe p = probe();
  const unsigned greyed[] = {32773, 32813, 32786, 32895, 32826, 32827, 32788, 32817, 32896, 32789, 32790, 32820, 32894,
                             32822, 32851, 32893, 32815, 32889, 32774, 32775, 32776, 32881, 32882, 32777, 32778, 32831};
  for (unsigned id : greyed) {
    ASSERT_NE(p.item(id), nullptr) << id;
    EXPECT_EQ(p.item(id)->grey, 1) << id;
  }
  // One mark per radio group, from the state read at start-up.
  const std::vector<std::vector<unsigned>> radios = {
      {32853, 32854, 32855, 32856, 32857}, {32837, 32833, 32897}, {32838, 32874, 32880, 32839, 32898},
      {32845, 32847, 32846, 32899}, {32875, 32876, 32877, 32900}, {32843, 32844}, {32864, 32865, 32866},
      {32867, 32868, 32869, 32870}, {32891, 32892}};
  for (const auto& group : radios) {
    int marks = 0;
    for (unsigned id : group) marks += p.item(id)->check;
    EXPECT_EQ(marks, 1) << group[0];
  }
  EXPECT_EQ(p.item(CMD_SOUND)->check, 0);
  EXPECT_EQ(p.item(CMD_STOP_NONE + p.number("stop_mode"))->check, 1);
}

TEST_F(MainWindow, EveryCommandReachesItsArmOrIsDisabledAndRefused) {
  start("table", true);
  BenchProbe p = probe();
  ASSERT_FALSE(p.commands.empty());
  std::set<int> in_table;
  for (const BenchCommand& c : p.commands) in_table.insert(c.id);
  // Every item of the menu has a row.
  for (const BenchMenuItem& m : p.menu)
    if (m.kind == "item") {
      EXPECT_TRUE(in_table.count((int)m.id)) << m.id << " " << m.text;
    }
  std::vector<int> disabled;
  for (const BenchCommand& c : p.commands) {
    if (c.id == CMD_EXIT) continue;  // ends the program: its own test
    BenchProbe before = probe();
    bench_post_command(&b_, c.id);
    static const std::set<int> k_file_dialogs = {CMD_SELECT_NC, 32772, 32784, 32785, 32850, 32781, 32782, 32783};
    // The modal dialogs of the option commands, by their English titles.
    static const std::map<int, const char*> k_dialogs = {
        {CMD_VERSION, "Version/Environment"}, {32852, "Optional Block Skip"}, {32819, "Discoloration Region in Work"},
        {138, "Setting of Pitch"}, {CMD_CONTROL_POINT, "Control Point"}, {122, "Resize Work by Resizing Window"},
        {32812, "Expand Rate"}, {128, "Tool Parameter"}, {208, "Initial Condition"}, {32779, "Setting of Color"},
        {32841, "Setting of D-CODE"}, {32842, "Setting of H-CODE"}, {32884, "Setting of Workpiece Coordinate"},
        {32787, "Define Work by 2-Points"}, {32901, "Define Work by Origin Point"}};
    auto dialog = k_dialogs.find(c.id);
    if (dialog != k_dialogs.end() || k_file_dialogs.count(c.id)) {
      // Its dialog appears; it is closed again (cancelled).
      HWND dlg = bench_wait_window(&b_, "#32770", dialog != k_dialogs.end() ? dialog->second : nullptr, BENCH_PATIENCE_MS);
      ASSERT_NE(dlg, nullptr) << c.id;
      EXPECT_TRUE(bench_answer(dlg, IDCANCEL)) << c.id;
    }
    BenchProbe after = probe();
    if (c.live && (c.flags & (UI_CMD_NEEDS_WORK | UI_CMD_NEEDS_NC))) {
      // A live command on the model or on the NC program with neither there: refused, though
      // not for being unbuilt.
      EXPECT_EQ(after.number("commands"), before.number("commands")) << c.id;
      EXPECT_EQ(after.number("refused"), before.number("refused") + 1) << c.id;
      EXPECT_TRUE(c.disabled.empty()) << c.id;
    } else if (c.live) {
      ASSERT_FALSE(after.ran.empty()) << c.id;
      EXPECT_EQ(after.ran.back(), c.id);
      EXPECT_EQ(after.number("commands"), before.number("commands") + 1) << c.id;
      EXPECT_TRUE(c.disabled.empty()) << c.id;
    } else {
      disabled.push_back(c.id);
      EXPECT_EQ(after.number("commands"), before.number("commands")) << c.id;
      EXPECT_EQ(after.number("refused"), before.number("refused") + 1) << c.id;
      EXPECT_FALSE(c.disabled.empty()) << c.id;
      const BenchMenuItem* m = after.item((unsigned)c.id);
      if (m) {
        EXPECT_EQ(m->grey, 1) << c.id << " " << m->text;
      }
    }
  }
  printf("disabled commands (not built yet):");
  for (int id : disabled) printf(" %d", id);
  printf("\n");
  // The program is still there and answers.
  BenchProbe last;
  EXPECT_TRUE(bench_probe(&b_, &last));
}

TEST_F(MainWindow, SelectingAnNcFileNamesItInTheCaption) {
  start("select", true);
  std::string nc = dir_ + "\\part1.nc";
  FILE* f = fopen(nc.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("G90 G00 X0 Y0 Z10\nM30\n", f);
  fclose(f);
  ASSERT_TRUE(bench_select_nc(&b_, nc));
  // Without a work model the selection offers the best-fitting block; refused, it asks for one.
  HWND ask = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(bench_answer(ask, IDNO));
  HWND load = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(bench_answer(load, IDOK));
  BenchProbe p = probe();
  EXPECT_EQ(p.number("work_exists"), 0);
  std::string caption = p.text("caption");
  EXPECT_NE(caption.find(" - part1.nc("), std::string::npos) << caption;
  EXPECT_EQ(caption.find("Not Selected"), std::string::npos) << caption;
  // Cancelling a second selection keeps the first file.
  bench_post_command(&b_, CMD_SELECT_NC);
  HWND dlg = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(bench_answer(dlg, IDCANCEL));
  p = probe();
  EXPECT_NE(p.text("caption").find(" - part1.nc("), std::string::npos);
}

// The rows of a 24-bit BMP written by bench_screenshot; false when it cannot be read.
struct Shot {
  int w = 0, h = 0, stride = 0;
  std::vector<unsigned char> bits;
};
static bool read_shot(const std::string& path, Shot* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  if (fread(&fh, sizeof fh, 1, f) != 1 || fread(&ih, sizeof ih, 1, f) != 1) {
    fclose(f);
    return false;
  }
  out->w = ih.biWidth, out->h = ih.biHeight, out->stride = ((out->w * 3 + 3) / 4) * 4;
  out->bits.assign((size_t)out->stride * out->h, 0);
  size_t got = fread(out->bits.data(), 1, out->bits.size(), f);
  fclose(f);
  return got == out->bits.size();
}

// Pixels that differ between two screenshots of one window (-1 when they cannot be compared).
static int pixels_changed(const std::string& a, const std::string& b) {
  Shot x, y;
  if (!read_shot(a, &x) || !read_shot(b, &y) || x.w != y.w || x.h != y.h) return -1;
  int n = 0;
  for (int r = 0; r < x.h; r++)
    for (int c = 0; c < x.w; c++) n += memcmp(&x.bits[(size_t)r * x.stride + c * 3], &y.bits[(size_t)r * y.stride + c * 3], 3) != 0;
  return n;
}

// Distinct colours in the middle part of a 24-bit BMP written by bench_screenshot.
static int colours_in_middle(const std::string& path) {
  Shot shot;
  if (!read_shot(path, &shot)) return 0;
  int w = shot.w, h = shot.h, stride = shot.stride;
  const std::vector<unsigned char>& bits = shot.bits;
  std::set<unsigned> colours;
  for (int y = h / 4; y < 3 * h / 4; y += 2)
    for (int x = w / 4; x < 3 * w / 4; x += 2) {
      const unsigned char* p = &bits[(size_t)y * stride + x * 3];
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  return (int)colours.size();
}

TEST_F(MainWindow, ANewBlockIsShownAndFixesTheDataLevel) {
  start("block", true);
  BenchProbe p = probe();
  EXPECT_EQ(p.at("5.5")->grey, 0);
  std::string before = dir_ + "\\before.bmp", after = dir_ + "\\after.bmp";
  ASSERT_TRUE(bench_screenshot(b_.wnd, before));
  bench_post_command(&b_, 32784, 1);  // the empty work path handed over: a new block
  p = probe();
  EXPECT_EQ(p.at("5.5")->grey, 1);  // the data-level submenu, by position
  std::string caption = p.text("caption");
  EXPECT_TRUE(caption.find(") Pen ColorCheck-") != std::string::npos ||
              caption.find(") Cut ColorCheck-") != std::string::npos)
      << caption;
  ASSERT_TRUE(bench_screenshot(b_.wnd, after));
  EXPECT_LE(colours_in_middle(before), 2);
  EXPECT_GE(colours_in_middle(after), 3);  // the block: its top, its two lit sides, the ground
  // The model keys work on it now: '@' flips the perspective.
  int perspective = p.number("perspective");
  bench_key(&b_, VK_OEM_3);
  EXPECT_EQ(probe().number("perspective"), !perspective);
}

// Width and height from a PNG's header, 0 when the file is missing or not a PNG.
static void png_size(const std::string& path, int* w, int* h) {
  *w = *h = 0;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return;
  unsigned char head[24];
  if (fread(head, 1, 24, f) == 24 && memcmp(head + 1, "PNG", 3) == 0 && memcmp(head + 12, "IHDR", 4) == 0) {
    *w = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    *h = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  }
  fclose(f);
}

TEST_F(MainWindow, ModelKeysZoomFitAndCaptureTheView) {
  start("model_keys", true, "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nEXPAND RATE=2.0\n");
  bench_post_command(&b_, 32784, 1);  // the empty work path handed over: a new block
  BenchProbe p = probe();
  double fitted = p.real("scale");
  ASSERT_GT(fitted, 0);
  bench_key(&b_, 'W');
  EXPECT_DOUBLE_EQ(probe().real("scale"), fitted * 2);
  bench_key(&b_, 'S');
  bench_key(&b_, 'S');
  EXPECT_DOUBLE_EQ(probe().real("scale"), fitted / 2);
  bench_key(&b_, 'F');
  EXPECT_DOUBLE_EQ(probe().real("scale"), fitted);
  // Ctrl+P writes the view rectangle as tmp.png in the current folder.
  PostMessageA(b_.wnd, WM_KEYDOWN, VK_CONTROL, 1);
  SetForegroundWindow(b_.wnd);
  bench_key(&b_, 'P');
  PostMessageA(b_.wnd, WM_KEYUP, VK_CONTROL, 0xC0000001);
  p = probe();
  int w, h;
  png_size(dir_ + "\\tmp.png", &w, &h);
  EXPECT_EQ(w, p.number("view_width"));
  EXPECT_EQ(h, p.number("view_height"));
  // The picture is opened with its associated program (Wine's browser here), closed again.
  EXPECT_TRUE(bench_close_window_of_class("IEFrame", BENCH_PATIENCE_MS));
}

// The info panel's font has the height -F gives; without it height 13, grown by half the
// font's internal leading; either way the height used is kept.
TEST_F(MainWindow, ThePanelFontHasTheHeightTheCommandLineGives) {
  const struct {
    const char* arguments;
    int height;  // 0: 13 plus half the internal leading, at least 13
  } cases[] = {{nullptr, 0}, {"-F 20 ", 20}, {"-F 9 ", 9}, {"-F 0 ", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments ? c.arguments : "no -F");
    start("panel_font", true, k_settings, c.arguments);
    BenchProbe p = probe();
    int kept = p.number("panel_font_height"), made = p.number("panel_font_made");
    EXPECT_EQ(kept, made) << "the height kept is the height the font was made with";
    if (c.height) {
      EXPECT_EQ(made, c.height);
    } else {
      EXPECT_GE(made, 13);
      EXPECT_LE(made, 20);
    }
    EXPECT_EQ(bench_close(&b_), 0);
    started_ = false;
  }
}

TEST_F(MainWindow, TheExitCommandEndsTheProgram) {
  start("exit", true);
  bench_post_command(&b_, CMD_EXIT);
  EXPECT_EQ(WaitForSingleObject(b_.pi.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(b_.pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  bench_kill(&b_);
  started_ = false;
}

TEST_F(MainWindow, CheckModesMoveTheirRadioMarkAndTheCaptionLetters) {
  start("checks", true);
  BenchProbe p = probe();
  std::string caption = p.text("caption");
  ASSERT_GE(caption.size(), 10u);
  // No NC file, no model: "<machine> - Not Selected(<ttl>,<ctl>,<mtl>)Check-" and four letters.
  EXPECT_NE(caption.find(" - Not Selected("), std::string::npos) << caption;
  EXPECT_NE(caption.find(")Check-"), std::string::npos) << caption;
  struct Case {
    int id;
    const char* key;
    int mode;
    char letter;
    int position;  // of the letter after "Check-"
  } cases[] = {{CMD_RAPID_STOP, "rapid", 1, 'Y', 0}, {CMD_RAPID_PAUSE, "rapid", 2, 'S', 0},
               {CMD_RAPID_OFF, "rapid", 0, 'N', 0},  {CMD_ARBOR_STOP, "arbor", 3, 'Y', 1},
               {CMD_ARBOR_PAUSE, "arbor", 4, 'S', 1}, {CMD_BLADE_COMPUTE, "blade", 1, 'O', 2},
               {CMD_TIP_PAUSE, "tip", 3, 'S', 3}};
  for (const Case& c : cases) {
    bench_post_command(&b_, c.id);
    BenchProbe q = probe();
    EXPECT_EQ(q.number(c.key), c.mode) << c.id;
    EXPECT_EQ(q.item((unsigned)c.id)->check, 1) << c.id;
    std::string cap = q.text("caption");
    size_t at = cap.rfind("Check-");
    ASSERT_NE(at, std::string::npos) << cap;
    ASSERT_EQ(cap.size(), at + 10) << cap;
    EXPECT_EQ(cap[at + 6 + c.position], c.letter) << cap;
  }
  // A pause choice sets the pause-mode flag; taking every pause away clears it.
  BenchProbe q = probe();
  EXPECT_EQ(q.number("any_pause"), 1);
  bench_post_command(&b_, CMD_ARBOR_STOP);
  bench_post_command(&b_, 32877);  // tip: stop
  q = probe();
  EXPECT_EQ(q.number("any_pause"), 0);
  EXPECT_EQ(q.item(CMD_ARBOR_PAUSE)->check, 0);
}

TEST_F(MainWindow, OptionCommandsChangeTheirStateAndMarks) {
  start("options", true);
  bench_post_command(&b_, CMD_STOP_SINGLE);
  bench_post_command(&b_, CMD_SAVE_LEVEL_2);
  bench_post_command(&b_, CMD_TOOL_GRIND);
  bench_post_command(&b_, CMD_DATA_LEVEL_2);  // no line numbers: the NC search tool goes
  BenchProbe p = probe();
  EXPECT_EQ(p.number("stop_mode"), 3);
  EXPECT_EQ(p.item(CMD_STOP_SINGLE)->check, 1);
  EXPECT_EQ(p.item(CMD_STOP_NONE)->check, 0);
  EXPECT_EQ(p.number("save_level"), 2);
  EXPECT_EQ(p.item(CMD_SAVE_LEVEL_2)->check, 1);
  EXPECT_EQ(p.number("keep_backup"), 1);
  EXPECT_EQ(p.number("keep_line_numbers"), 0);
  EXPECT_EQ(p.item(CMD_DATA_LEVEL_2)->check, 1);
  EXPECT_EQ(p.number("mouse_tool"), 11);  // view rotation again, whatever tool was active
  bench_post_command(&b_, CMD_DATA_LEVEL_1);
  bench_post_command(&b_, CMD_TOOL_GRIND);
  p = probe();
  EXPECT_EQ(p.number("mouse_tool"), 3);

  // Colour mode: choosing the active one changes nothing; the other one moves the marks.
  int mode = p.number("color_mode");
  int same = mode == 0 ? CMD_COLOR_BY_TOOL : CMD_COLOR_BY_DIRECTION;
  int other = mode == 0 ? CMD_COLOR_BY_DIRECTION : CMD_COLOR_BY_TOOL;
  bench_post_command(&b_, same);
  p = probe();
  EXPECT_EQ(p.number("color_mode"), mode);
  bench_post_command(&b_, other);
  p = probe();
  EXPECT_EQ(p.number("color_mode"), 1 - mode);
  EXPECT_EQ(p.item((unsigned)other)->check, 1);
  EXPECT_EQ(p.item((unsigned)same)->check, 0);

  // Mesh display greys both colour-mode items, and turning it off enables them again.
  int mesh = p.number("mesh");
  bench_post_command(&b_, CMD_MESH);
  p = probe();
  EXPECT_EQ(p.number("mesh"), !mesh);
  EXPECT_EQ(p.item(CMD_COLOR_BY_TOOL)->grey, !mesh);
  EXPECT_EQ(p.item(CMD_COLOR_BY_DIRECTION)->grey, !mesh);
  bench_post_command(&b_, CMD_MESH);
  p = probe();
  EXPECT_EQ(p.item(CMD_COLOR_BY_TOOL)->grey, mesh);

  // Difference display: the temporary choice while temporary does nothing, "always" moves it.
  bench_post_command(&b_, CMD_DIFFERENCE_TEMPORARY);
  bench_post_command(&b_, CMD_DIFFERENCE_ALWAYS);
  p = probe();
  EXPECT_EQ(p.item(CMD_DIFFERENCE_ALWAYS)->check, 1);
  EXPECT_EQ(p.item(CMD_DIFFERENCE_TEMPORARY)->check, 0);

  // 32883 posts the T key, which flips the tool display and its mark.
  int tool = p.number("tool_display");
  bench_post_command(&b_, CMD_TOOL_DISPLAY);
  p = probe();
  EXPECT_EQ(p.number("tool_display"), !tool);
  EXPECT_EQ(p.item(CMD_TOOL_DISPLAY)->check, !tool);
}

TEST_F(MainWindow, WorkAndRunCommandsAreRefusedWithoutAModelOrAProgram) {
  start("guards", true);
  BenchProbe before = probe();
  // Posted ids (keys, batch) reach the arms only when their item could be used.
  const int ids[] = {32786, 32826, 32827, 32788, 32817, 32896, 32789, 32815, 32889, CMD_RUN_REAL, CMD_RUN_RESULT};
  for (int id : ids) bench_post_command(&b_, id);
  bench_key(&b_, VK_F5);  // F5 without an NC file posts nothing
  bench_key(&b_, VK_F6);
  BenchProbe after = probe();
  EXPECT_EQ(after.number("commands"), before.number("commands"));
  EXPECT_EQ(after.number("refused"), before.number("refused") + 11);
}

// A run in the window: a block from INITIAL SIZE, a selected program, the result run; the probe
// reads the grid and the run afterwards.
// A new 100 x 100 x 10 block at pitch 0.5 and part1.nc selected: a flat D10 goes down to Z9 at
// (20, 50) and cuts along X to 80.
static void start_slot_run(Bench* b, std::string* dir, bool* started, const char* folder) {
  *dir = bench_scratch(folder);
  struct File {
    const char* name;
    const char* text;
  } files[] = {
      {"run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45\nI1\n"},
      {"run.CTL", "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nINITIAL PLANE XY\nG00MODE LINE\n"
                  "MEMORY G54= (0.000000,0.000000,0.000000)\n"},
      {"run.mtl", "NAME = TEST\n"},
      // The tool first rises straight up (never stepped), wherever the start point is.
      {"part1.nc", "G90 G00 Z30.\nX20. Y50.\nG01 Z9. F300.\nX80.\nG00 Z30.\nM30\n"},
  };
  for (const File& file : files) {
    FILE* f = fopen((*dir + "\\" + file.name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(file.text, f);
    fclose(f);
  }
  const char settings[] =
      "[Table]\nTOOL_TABLE=run.ttl\nCONTROLLER_TABLE=run.CTL\nMACHINE_TABLE=run.mtl\n"
      "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
      "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.5\n"
      "INTERFERENCE=NO\nARBOR CHECK=NO\nHEIGHT CHECK=NO\nCHIP-W CHECK=NO\nSPINDLE CHECK=NO\n";
  BenchStart how = {settings, true, nullptr};
  ASSERT_TRUE(bench_start(b, *dir, how));
  *started = true;
  enum { CMD_LOAD_WORK = 32784 };
  bench_post_command(b, CMD_LOAD_WORK, 1);  // the empty work path handed over: a new block
  BenchProbe p;
  ASSERT_TRUE(bench_probe(b, &p));
  ASSERT_NE(p.number("work_state"), 0);
  EXPECT_EQ(p.number("work_cut_cells"), 0);
  ASSERT_TRUE(bench_select_nc(b, *dir + "\\part1.nc"));
}

TEST_F(MainWindow, AResultRunCutsTheBlockInTheWindow) {
  start_slot_run(&b_, &dir_, &started_, "run");
  ASSERT_FALSE(HasFatalFailure());
  bench_post_command(&b_, CMD_RUN_RESULT);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("run_mode"), 0);   // the run has ended
  EXPECT_EQ(p.number("run_resume"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_GE(p.number("run_steps"), 81);  // 21 down and 60 along at the default move pitch of 1
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  // A slot 60 long and 10 wide with round ends, at pitch 0.5: about 2700 nodes.
  EXPECT_GT(p.number("work_cut_cells"), 2500);
  EXPECT_LT(p.number("work_cut_cells"), 3000);
}

// F7 runs the high-speed result run, the menu item the skip run: the slot is cut in two engine
// calls (the plunge, stepped once, and the line, cut whole) and is the slot the result run cuts.
TEST_F(MainWindow, AHighSpeedRunCutsTheBlockInTheWindow) {
  start_slot_run(&b_, &dir_, &started_, "high_speed");
  ASSERT_FALSE(HasFatalFailure());
  enum { CMD_HIGH_SPEED_SKIP = 32881, CMD_HIGH_SPEED_RESULT = 32882 };
  BenchProbe p = probe();
  EXPECT_EQ(p.item(CMD_HIGH_SPEED_SKIP)->grey, 0);
  EXPECT_EQ(p.item(CMD_HIGH_SPEED_RESULT)->grey, 0);
  SetForegroundWindow(b_.wnd);
  bench_key(&b_, VK_F7);
  p = probe();
  ASSERT_FALSE(p.ran.empty());
  EXPECT_EQ(p.ran.back(), CMD_HIGH_SPEED_RESULT);
  EXPECT_EQ(p.number("run_mode"), 0);
  EXPECT_EQ(p.number("run_resume"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_EQ(p.number("run_steps"), 2);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  int cells = p.number("work_cut_cells");
  EXPECT_GT(cells, 2500);
  EXPECT_LT(cells, 3000);
  // The skip run on a fresh block cuts the same cells, drawing each move as it goes.
  enum { CMD_LOAD_WORK = 32784 };
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  p = probe();
  EXPECT_EQ(p.number("work_cut_cells"), 0);
  bench_post_command(&b_, CMD_HIGH_SPEED_SKIP);
  p = probe();
  EXPECT_EQ(p.ran.back(), CMD_HIGH_SPEED_SKIP);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_EQ(p.number("run_steps"), 2);
  EXPECT_EQ(p.number("work_cut_cells"), cells);
}

// The titles of the visible text viewers the program opened with the shell, and closing them.
static BOOL CALLBACK collect_viewer_title(HWND w, LPARAM out) {
  char cls[32] = "", title[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  if (strcmp(cls, "Notepad") == 0 && IsWindowVisible(w)) ((std::set<std::string>*)out)->insert(title);
  return TRUE;
}
static BOOL CALLBACK close_viewer(HWND w, LPARAM) {
  char cls[32] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (strcmp(cls, "Notepad") == 0) PostMessageA(w, WM_CLOSE, 0, 0);
  return TRUE;
}

// The files a run writes, from the real window: the required blade length of a compute check
// and the load-limit log of a tool with a logging limit, each opened for the user at the end.
TEST_F(MainWindow, AResultRunWritesItsCheckFilesInTheWindow) {
  dir_ = bench_scratch("run_files");
  struct File {
    const char* name;
    const char* text;
  } files[] = {
      {"run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45 LIMITP 5.0, 5.0, 5.0, 5.0\nI1\n"},
      {"run.CTL", "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nINITIAL PLANE XY\nG00MODE LINE\n"
                  "MEMORY G54= (0.000000,0.000000,0.000000)\n"},
      {"run.mtl", "NAME = TEST\n"},
      {"part1.nc", "G90 G00 Z30.\nX20. Y50.\nG01 Z8.5 F300.\nX80.\nG00 Z30.\nM30\n"},
  };
  for (const File& file : files) {
    FILE* f = fopen((dir_ + "\\" + file.name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(file.text, f);
    fclose(f);
  }
  const char settings[] =
      "[Table]\nTOOL_TABLE=run.ttl\nCONTROLLER_TABLE=run.CTL\nMACHINE_TABLE=run.mtl\n"
      "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
      "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.5\n"
      "INTERFERENCE=NO\nARBOR CHECK=NO\nHEIGHT CHECK=OUTPUT\nCHIP-W CHECK=NO\nSPINDLE CHECK=NO\n";
  BenchStart how = {settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b_, dir_, how));
  started_ = true;
  enum { CMD_LOAD_WORK = 32784 };
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  ASSERT_TRUE(bench_select_nc(&b_, dir_ + "\\part1.nc"));
  bench_post_command(&b_, CMD_RUN_RESULT);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 8.5);
  auto text_of = [&](const char* name) { return bench_read_bytes(dir_ + "\\" + name); };
  // The block top is 10, the cut 1.5 deep: 1.5 of blade plus the 1 mm margin.
  std::string height = text_of("height.txt");
  size_t eol = height.find('\n');
  ASSERT_NE(eol, std::string::npos) << height;
  EXPECT_NE(height.find("part1.nc"), std::string::npos) << height;
  std::string line = height.substr(eol + 1);
  EXPECT_EQ(line.find("T01:"), 0u) << height;
  EXPECT_NE(line.find(":Height=   2.500"), std::string::npos) << height;
  // Every step of the slot removes more than 5 mm^2 per mm: the log lists them from the plunge.
  std::string limits = text_of("limitp.txt");
  int first_line = 0;
  double x, y, z, area;
  char tag;
  ASSERT_EQ(sscanf(limits.c_str(), "%d:X%lfY%lfZ%lf:%lf(%c)", &first_line, &x, &y, &z, &area, &tag), 6) << limits;
  EXPECT_EQ(first_line, 3);
  EXPECT_GT(area, 5.0);
  int records = 0;
  for (char c : limits) records += c == '\n';
  EXPECT_GT(records, 50);  // the plunge and the 60 mm along, at a move pitch of 1
  // Both files were opened for the user: the viewers' titles name them. Then they are closed.
  // A viewer shows "Untitled" until it has read its file.
  std::set<std::string> titles;
  std::string shown;
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    titles.clear();
    EnumWindows(collect_viewer_title, (LPARAM)&titles);
    shown.clear();
    for (const std::string& title : titles) shown += title + "; ";
    if (shown.find("height.txt") != std::string::npos && shown.find("limitp.txt") != std::string::npos) break;
    Sleep(100);
  }
  EXPECT_EQ(titles.size(), 2u) << shown;
  EXPECT_NE(shown.find("height.txt"), std::string::npos) << shown;
  EXPECT_NE(shown.find("limitp.txt"), std::string::npos) << shown;
  EnumWindows(close_viewer, 0);
}

TEST_F(MainWindow, ViewKeysTurnTheViewAsTheirTableSays) {
  start("keys", true);
  struct Step {
    int vk;
    double azimuth, elevation;  // expected after the key; -1: not checked
  } steps[] = {
      {'0', 0, 0},     {'D', -1, 5},    {'D', -1, 15},   {'8', 0, 90},  {'U', -1, 85},   {'U', -1, 75},
      {'1', 225, -1},  {'1', 225, -1},  {'6', 240, -1},  {'5', 225, -1}, {'7', 45, -1},  {'2', 135, -1},
      {'3', 45, -1},   {'4', 315, -1},  {'6', 330, -1},  {'6', 345, -1}, {'6', 0, -1},   {'9', 270, 90},
      {VK_NUMPAD3, 45, 90}, {'5', 30, -1}, {'0', 0, 0},  {'U', 0, 0},    {'5', 345, 0},
  };
  for (const Step& s : steps) {
    bench_key(&b_, s.vk);
    BenchProbe p = probe();
    if (s.azimuth >= 0) {
      EXPECT_DOUBLE_EQ(p.real("azimuth"), s.azimuth) << (char)s.vk;
    }
    if (s.elevation >= 0) {
      EXPECT_DOUBLE_EQ(p.real("elevation"), s.elevation) << (char)s.vk;
    }
  }
  // U from the top view down to the side view and D back: 90 85 75 ... 5 0 and 0 5 15 ... 85 90.
  bench_key(&b_, '8');
  std::vector<double> down, up;
  for (int i = 0; i < 11; i++) {
    bench_key(&b_, 'U');
    down.push_back(probe().real("elevation"));
  }
  for (int i = 0; i < 11; i++) {
    bench_key(&b_, 'D');
    up.push_back(probe().real("elevation"));
  }
  std::vector<double> want_down = {85, 75, 65, 55, 45, 35, 25, 15, 5, 0, 0};
  std::vector<double> want_up = {5, 15, 25, 35, 45, 55, 65, 75, 85, 90, 90};
  EXPECT_EQ(down, want_down);
  EXPECT_EQ(up, want_up);
  // Ctrl follows its key.
  PostMessageA(b_.wnd, WM_KEYDOWN, VK_CONTROL, 1);
  EXPECT_EQ(probe().number("ctrl_held"), 1);
  PostMessageA(b_.wnd, WM_KEYUP, VK_CONTROL, 0xC0000001);
  EXPECT_EQ(probe().number("ctrl_held"), 0);
}

TEST_F(MainWindow, CommandKeysPostTheirCommands) {
  start("command_keys", true);
  BenchProbe p = probe();
  int mesh = p.number("mesh"), mode = p.number("color_mode");
  bench_key(&b_, 'Y');  // the other colour mode
  p = probe();
  EXPECT_EQ(p.number("color_mode"), 1 - mode);
  bench_key(&b_, 'H');  // mesh display
  p = probe();
  EXPECT_EQ(p.number("mesh"), !mesh);
  int refused = p.number("refused");
  bench_key(&b_, 'E');  // NC file in the editor: refused, no NC program is selected
  p = probe();
  EXPECT_EQ(p.number("refused"), refused + 1);
}

TEST_F(MainWindow, AResizeRedrawsOnceAfterTheSizeHasRested) {
  start("resize", true);
  BenchProbe p = probe();
  int settled = p.number("settled_paints");
  DWORD resized = GetTickCount();
  SetWindowPos(b_.wnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  p = probe();
  // The redraw is owed until the size has rested 350 ms: seen as pending when the probe came
  // back sooner (on a machine whose processors are busy elsewhere it may come later).
  if (GetTickCount() - resized < 300) {
    EXPECT_EQ(p.number("resize_pending"), 1);
    EXPECT_EQ(p.number("timer6"), 1);
  }
  int while_pending = p.number("settled_paints");
  ASSERT_TRUE(bench_probe_until(&b_, &p, [](const BenchProbe& q) {
    return q.number("resize_pending") == 0 && q.number("timer6") == 0;
  })) << "the resize redraw never came";
  EXPECT_GT(p.number("settled_paints"), while_pending);
  EXPECT_GE(while_pending, settled);
  // Minimised and restored to the same size: no new resize redraw is owed.
  ShowWindow(b_.wnd, SW_MINIMIZE);
  probe();
  ShowWindow(b_.wnd, SW_RESTORE);
  p = probe();
  EXPECT_EQ(p.number("timer6"), 0);
  EXPECT_EQ(p.number("resize_pending"), 0);
}

TEST_F(MainWindow, KeysStillArriveAfterSwitchingToAnotherWindowAndBack) {
  start("activate", true);
  HWND other = CreateWindowA("STATIC", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 100, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  Sleep(300);
  SetForegroundWindow(b_.wnd);
  BenchProbe p;
  // The window has the keyboard focus again.
  EXPECT_TRUE(bench_probe_until(&b_, &p, [](const BenchProbe& q) { return q.number("focus") == 1; }));
  DestroyWindow(other);
}

TEST_F(MainWindow, TheBenchReadsDialogsAndTakesScreenshots) {
  start("dialogs", true);
  PostMessageA(b_.wnd, WM_CHAR, '?', 1);  // the accelerator of the version dialog
  HWND dlg = bench_wait_window(&b_, "#32770", "Version/Environment", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  std::string text;
  for (int t = 0; t < BENCH_PATIENCE_MS && text.empty(); t += 50) {
    text = bench_control_text(dlg, 1089);
    if (text.empty()) Sleep(50);
  }
  EXPECT_EQ(text.rfind("OS: Windows ", 0), 0u) << text;
  EXPECT_TRUE(bench_answer(dlg, IDOK));
  std::string shot = dir_ + "\\main.bmp";
  ASSERT_TRUE(bench_screenshot(b_.wnd, shot));
  FILE* f = fopen(shot.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fclose(f);
  RECT r;
  GetWindowRect(b_.wnd, &r);
  EXPECT_GE(size, (long)((r.right - r.left) * 3 * (r.bottom - r.top)));
}


// A copy of the example definition files and settings in the scratch folder.
static bool copy_examples(const std::string& dir, bool with_settings) {
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) return false;
  const char* names[] = {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"};
  for (const char* name : names)
    if (!with_settings && name == names[0]) continue;
    else if (!CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE)) return false;
  return true;
}

// A raster program over the example block, long enough to be stopped while it runs.
// Long enough to be paused and to take posted commands while it cuts (the tool and the panes
// follow every step), short enough that a resumed run ends while the probe waits.
// A real run draws at the display's pace and cuts a pass of 101 lines in a few hundred
// milliseconds: a run that must still cut when the test pauses it takes many passes.
static void write_raster(const std::string& path, int passes = 2) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return;
  fputs("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n", f);
  for (int pass = 0; pass < passes; pass++)
    for (int row = 0; row <= 100; row++) fprintf(f, "Y%d.\nX%d.\n", row, row % 2 ? 0 : 100);
  fputs("G00 Z50.\nM05\nM30\n%\n", f);
  fclose(f);
}

class RunWindow : public MainWindow {
 protected:
  void start_with_examples(const char* folder, bool fresh = true) {
    dir_ = fresh ? bench_scratch(folder) : bench_scratch_path(folder);
    ASSERT_TRUE(copy_examples(dir_, fresh)) << "PALDEX_EXAMPLES";
    BenchStart how = {nullptr, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      if (p.number("settled_paints") > 0) break;
      Sleep(50);
    }
    bench_post_command(&b_, 32784, 1);  // the example block (the empty work path handed over)
  }
  void select(const std::string& nc) {
    ASSERT_TRUE(bench_select_nc(&b_, nc));
  }
  // Presses the pause key while a run cuts; true with the probe the stopped run answered.
  bool pause_now(BenchProbe* p) {
    int seq = bench_probe_post(&b_);  // answered once the run has stopped
    keybd_event(VK_CONTROL, 0, 0, 0);  // the pause key ([Define] STOP KEY CTRL)
    bool answered = bench_probe_wait(&b_, seq, p, BENCH_PATIENCE_MS);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    return answered;
  }
};

TEST_F(RunWindow, F5RunsTheSelectedProgramToItsEnd) {
  start_with_examples("f5");
  BenchProbe p = probe();
  EXPECT_EQ(p.item(CMD_RUN_RESULT)->grey, 1);  // no NC file yet
  bench_key(&b_, VK_F5);
  p = probe();
  for (int id : p.ran) EXPECT_NE(id, CMD_RUN_RESULT);  // F5 without an NC file posts nothing
  select(dir_ + "\\sample.nc");
  p = probe();
  const unsigned runs[] = {32774u, 32775u, 32776u, 32777u, 32778u, 32831u};
  for (unsigned id : runs) EXPECT_EQ(p.item(id)->grey, 0) << id;
  EXPECT_EQ(p.number("work_cut_cells"), 0);
  std::string before = dir_ + "\\before_f5.bmp", after = dir_ + "\\after_f5.bmp";
  UpdateWindow(b_.wnd);
  ASSERT_TRUE(bench_screenshot(b_.wnd, before));
  SetForegroundWindow(b_.wnd);
  bench_key(&b_, VK_F5);
  p = probe();  // answers after the run (it runs inside its command)
  ASSERT_FALSE(p.ran.empty());
  EXPECT_EQ(p.ran.back(), CMD_RUN_RESULT);
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_GT(p.number("run_steps"), 0);  // the program's moves went to the engine
  EXPECT_GT(p.number("work_cut_cells"), 1000);  // the sample's slot, arcs, holes and helix
  // The view shows the cut: the result run ends with the cut model drawn.
  UpdateWindow(b_.wnd);
  ASSERT_TRUE(bench_screenshot(b_.wnd, after));
  EXPECT_GT(pixels_changed(before, after), 500);
  EXPECT_EQ(p.item(CMD_SELECT_NC)->grey, 0);  // a run that was not paused greys nothing
}

// C undoes to the backup copy (the run took one of the uncut block); B takes a new one.
TEST_F(RunWindow, TheCKeyUndoesToTheBackupAndTheBKeyTakesIt) {
  start_with_examples("undo");
  select(dir_ + "\\sample.nc");
  SetForegroundWindow(b_.wnd);
  bench_key(&b_, VK_F5);
  BenchProbe p = probe();
  int cut = p.number("work_cut_cells");
  ASSERT_GT(cut, 1000);
  bench_key(&b_, 'C');
  p = probe();
  EXPECT_EQ(p.number("work_cut_cells"), 0);  // the block the run started from
  bench_key(&b_, VK_F5);
  p = probe();
  EXPECT_EQ(p.number("work_cut_cells"), cut);
  bench_key(&b_, 'B');  // the cut model becomes the backup
  bench_key(&b_, 'C');
  p = probe();
  EXPECT_EQ(p.number("work_cut_cells"), cut);
}

TEST_F(RunWindow, APausedRunGreysItsMenusAndTheAbortKeyEndsIt) {
  start_with_examples("pause");
  std::string nc = dir_ + "\\raster.nc";
  write_raster(nc, 40);
  select(nc);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  Sleep(300);
  BenchProbe p;
  ASSERT_TRUE(pause_now(&p));
  ASSERT_EQ(p.number("run_paused"), 1);
  EXPECT_EQ(p.number("run_busy"), 1);
  EXPECT_EQ(p.item(CMD_SELECT_NC)->grey, 1);
  EXPECT_EQ(p.at("3")->grey, 1);  // the settings-file menu
  EXPECT_EQ(p.number("timer5"), 1);
  // The run's progress display, on the view's corner inside the main window.
  EXPECT_NE(nullptr, FindWindowExA(b_.wnd, nullptr, "#32770", "Cutting"));
  // The paused-run timer blinks the pause text in the caption.
  std::set<std::string> captions;
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS && captions.size() < 2;) {
    Sleep(100);
    captions.insert(probe().text("caption"));
  }
  bool blinked = false;
  for (const std::string& c : captions) blinked = blinked || c.find(" --- STOP! (G or ESC)Check-") != std::string::npos;
  EXPECT_TRUE(blinked);
  EXPECT_EQ(captions.size(), 2u);
  // While paused: a second run, a new block and closing are refused.
  int refused = p.number("refused");
  bench_post_command(&b_, CMD_RUN_SKIP);
  bench_post_command(&b_, 32784, 1);  // the empty work path handed over: a new block
  PostMessageA(b_.wnd, WM_CLOSE, 0, 0);
  p = probe();
  EXPECT_EQ(p.number("refused"), refused + 2);
  EXPECT_EQ(p.number("run_paused"), 1);
  // The abort key abandons it: menus back, no run.
  bench_key(&b_, VK_ESCAPE);
  p = probe();
  EXPECT_EQ(p.number("run_paused"), 0);
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.item(CMD_SELECT_NC)->grey, 0);
  EXPECT_EQ(p.at("3")->grey, 0);
  EXPECT_EQ(p.number("timer5"), 0);
  EXPECT_EQ(nullptr, FindWindowExA(b_.wnd, nullptr, "#32770", "Cutting"));  // closed with the run
}

TEST_F(RunWindow, TheGKeyResumesAPausedRun) {
  start_with_examples("resume");
  std::string nc = dir_ + "\\raster.nc";
  write_raster(nc, 40);
  select(nc);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  Sleep(300);
  BenchProbe p;
  ASSERT_TRUE(pause_now(&p));
  ASSERT_EQ(p.number("run_paused"), 1);
  bench_key(&b_, 'G');
  p = probe();  // the resumed run goes to its end inside its command
  EXPECT_EQ(p.number("run_paused"), 0);
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.item(CMD_SELECT_NC)->grey, 0);
}

// Eleven raster rows over the example block; the Y move of row 5 carries `word` (a wait M-code,
// or nothing for the same program without it: the line numbers stay the same).
static void write_rows(const std::string& path, const char* word) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return;
  fputs("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n", f);
  for (int row = 0; row <= 10; row++) fprintf(f, "Y%d.%s\nX%d.\n", row * 5, row == 5 ? word : "", row % 2 ? 0 : 100);
  fputs("G00 Z50.\nM05\nM30\n%\n", f);
  fclose(f);
}

static int count_of(const std::vector<int>& ids, int id) {
  int n = 0;
  for (int x : ids) n += x == id;
  return n;
}

// The probe once no run cuts (a run in progress answers when it ends or pauses), or with
// `until_idle` once no run is active, paused or not; waited for up to 30 s.
static bool probe_after_run(Bench* b, BenchProbe* p, bool until_idle = false) {
  DWORD start = GetTickCount();
  do {
    if (!bench_probe_wait(b, bench_probe_post(b), p, BENCH_PATIENCE_MS)) return false;
    if (!p->number("run_busy") || (p->number("run_paused") && !until_idle)) return true;
    Sleep(20);
  } while (GetTickCount() - start < (DWORD)BENCH_PATIENCE_MS);
  return false;
}

// The example controller's WAIT M-CODE 100 holds the run with the marker file WAIT100.TXT; only
// the file's removal ends the wait, on a tick of the paused-run timer, and the resumed run leaves
// the grid that the program without the wait leaves.
TEST_F(RunWindow, AWaitMCodeHoldsTheRunUntilItsMarkerFileIsRemoved) {
  start_with_examples("wait");
  std::string waiting = dir_ + "\\wait.nc", plain = dir_ + "\\plain.nc", marker = dir_ + "\\WAIT100.TXT";
  write_rows(waiting, " M100");
  write_rows(plain, "");
  select(waiting);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  BenchProbe p;
  ASSERT_TRUE(probe_after_run(&b_, &p));
  ASSERT_EQ(p.number("run_paused"), 1);
  EXPECT_EQ(p.number("run_wait"), 1);
  EXPECT_EQ(p.number("run_wait_entry"), 0);
  EXPECT_EQ(p.number("timer5"), 1);
  EXPECT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(p.number("tool_y"), 25);  // held after the block with the wait code
  // Neither the G key nor the abort key ends a wait; the timer's ticks keep it while the file is
  // there, and blink the waited code in the caption, which then names no files.
  bench_key(&b_, 'G');
  bench_key(&b_, VK_ESCAPE);
  std::set<std::string> captions;
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS && captions.size() < 2;) {
    Sleep(30);
    captions.insert(probe().text("caption"));
  }
  ASSERT_EQ(captions.size(), 2u);
  int with_code = 0;
  for (const std::string& c : captions) {
    with_code += c.find(" - M100Check-") != std::string::npos;
    EXPECT_EQ(c.find("wait.nc"), std::string::npos) << c;
    EXPECT_NE(c.find("Check-"), std::string::npos) << c;
  }
  EXPECT_EQ(with_code, 1);
  p = probe();
  EXPECT_EQ(p.number("run_paused"), 1);
  EXPECT_EQ(p.number("run_wait"), 1);
  EXPECT_EQ(p.number("timer5"), 1);
  int entries = count_of(p.ran, CMD_RUN_REAL);
  ASSERT_TRUE(DeleteFileA(marker.c_str()));
  ASSERT_TRUE(probe_after_run(&b_, &p, true));
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_paused"), 0);
  EXPECT_EQ(p.number("run_wait"), 0);
  EXPECT_EQ(p.number("timer5"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_EQ(count_of(p.ran, CMD_RUN_REAL), entries + 1);  // the one resume the timer posted
  EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES);  // not made again
  long long waited = p.big("work_grid_hash");
  EXPECT_GT(p.number("work_cut_cells"), 1000);
  // The same rows without the wait, on a new example block.
  bench_post_command(&b_, 32784, 1);
  select(plain);
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  ASSERT_TRUE(probe_after_run(&b_, &p));
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.big("work_grid_hash"), waited);
}

TEST_F(RunWindow, CommandsPostedDuringARunAreHandledAfterIt) {
  start_with_examples("posted");
  std::string nc = dir_ + "\\raster.nc";
  write_raster(nc, 200);
  select(nc);
  BenchProbe p = probe();
  ASSERT_EQ(p.number("rapid"), 1);  // the example settings stop at rapid interference
  SetForegroundWindow(b_.wnd);
  bench_post_command(&b_, CMD_RUN_REAL);
  Sleep(300);
  // Posted while the run cuts: the run's pump slices (one every 3 s) may look at the queue but
  // must leave these for the message loop.
  bench_post_command(&b_, CMD_RAPID_OFF);
  bench_post_command(&b_, CMD_STOP_SINGLE);
  Sleep(3500);
  ASSERT_TRUE(pause_now(&p));
  p = probe();
  EXPECT_EQ(p.number("rapid"), 0);
  EXPECT_EQ(p.number("stop_mode"), 3);
  bench_key(&b_, VK_ESCAPE);
  probe();
}
