// The sound bank and the external editor in the real program under Wine: the wave files read
// when sound is switched on (and only then), the plays of a scripted sequence as the program
// records them, and a stand-in editor (standin_editor.cpp) opened on selection, following a run,
// jumping on an NC search and closed at exit.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "standin_windows.h"

namespace {

enum {
  CMD_RUN_REAL = 32774,
  CMD_EXAMPLE_BLOCK = 32784,
  CMD_SOUND = 32794,
  CMD_EDIT_NC = 32813,
  CMD_TOOL_WELD = 251,
  CMD_TOOL_NC_SEARCH = 254
};
// Sound ids and modes as the program records them.
enum { S_STOP_ID = -1, S_AIRCUT1 = 0, S_CUTTING1 = 1, S_PI = 12, S_POKIN = 13, S_TOOLCHG = 14, S_TOUCH = 16 };
enum { S_WELDING = 17 };
enum { S_WELDOKU = 18, S_WORKSET = 19, S_SYSTEM_HAND = 20, M_STOP = 0, M_WAIT = 4, M_ONCE = 5, M_LOOP = 13 };

const char* k_sounds[] = {"aircut1", "cutting1", "grinder1", "grinder2", "grindoff", "hake",    "hera1",
                          "hera2",   "heraoku",  "kanoku",   "paper",    "paperoku", "pi",      "pokin",
                          "toolchg", "press",    "touch",    "welding",  "weldoku",  "workset"};

long file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d) ? (long)d.nFileSizeLow : -1;
}

std::string fixtures(void) {
  const char* f = getenv("PALDEX_SOUND_FIXTURES");
  return f ? f : "";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\n') out.push_back(line), line.clear();
    else line += c;
  }
  return out;
}

// A raster of the block's middle, a tool change, then a rapid move into the work (an alarm).
std::string alarm_program(void) {
  std::string s = "%\nG21 G90 G17 G40 G49 G80\nT0202 M06\nG54 G00 X20. Y20. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F3000.\n";
  char b[64];
  for (int row = 20; row <= 80; row += 4) {
    snprintf(b, sizeof b, "Y%d.\nX%d.\n", row, (row / 4) % 2 ? 20 : 80);
    s += b;
  }
  return s + "G00 Z10.\nT0303 M06\nG43 H02 Z10.\nX50. Y50.\nZ-2.\nM30\n%\n";
}

class SoundEditor : public ::testing::Test {
 protected:
  Bench b_{};
  bool started_ = false;
  std::string dir_;

  void TearDown() override {
    if (started_ && bench_close(&b_) != 0) bench_kill(&b_);
  }
  void copy_examples(const char* folder) {
    dir_ = bench_scratch(folder);
    const char* examples = getenv("PALDEX_EXAMPLES");
    ASSERT_NE(examples, nullptr);
    for (const char* name : {"atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"})
      ASSERT_TRUE(CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir_ + "\\" + name).c_str(), FALSE));
  }
  void copy_sounds(void) {
    ASSERT_FALSE(fixtures().empty());
    for (const char* s : k_sounds) {
      std::string name = std::string(s) + ".wav";
      ASSERT_TRUE(CopyFileA((fixtures() + "\\" + name).c_str(), (dir_ + "\\" + name).c_str(), FALSE)) << name;
    }
  }
  // The example settings with the sound switch in their [Define] section and more sections.
  void start(bool sound, const std::string& sections = "", const std::string& define = "") {
    const char* examples = getenv("PALDEX_EXAMPLES");
    std::string ini = bench_read_text(std::string(examples) + "\\paldex.ini");
    size_t at = ini.find("[Define]\n");
    ASSERT_NE(at, std::string::npos);
    ini.insert(at + 9, std::string("PROGRESS BAR=OFF\nSOUND=") + (sound ? "ON" : "OFF") + "\n" + define);
    ini += "\n" + sections;
    BenchStart how = {ini.c_str(), true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < BENCH_PATIENCE_MS && p.number("settled_paints") == 0; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      Sleep(50);
    }
  }
  BenchProbe probe() {
    BenchProbe p;
    EXPECT_TRUE(bench_probe(&b_, &p));
    return p;
  }
  void select(const std::string& nc) {
    ASSERT_TRUE(bench_select_nc(&b_, dir_ + "\\" + nc));
    probe();
  }
  std::vector<long> sizes(const BenchProbe& p) {
    std::vector<long> v;
    std::string t = p.text("sound_sizes");
    for (const char* c = t.c_str(); *c;) {
      char* end;
      v.push_back(strtol(c, &end, 10));
      if (end == c) break;
      c = end;
    }
    return v;
  }
  // Mouse helpers as in the mouse tests: the pointer moved for real, the messages sent.
  void point(int x, int y) {
    POINT s = {x, y};
    ClientToScreen(b_.wnd, &s);
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 10) {
      SetCursorPos(s.x, s.y);
      POINT now;
      if (GetCursorPos(&now) && now.x == s.x && now.y == s.y) return;
      Sleep(10);
    }
    ADD_FAILURE() << "the pointer did not move";
  }
  void send(UINT msg, int x, int y, WPARAM keys) {
    DWORD_PTR result;
    SendMessageTimeoutA(b_.wnd, msg, keys, MAKELPARAM(x, y), SMTO_NORMAL, 20000, &result);
  }
  void click(int x, int y) {
    point(x, y);
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    send(WM_LBUTTONUP, x, y, 0);
  }
  void middle(const BenchProbe& p, int* x, int* y) {
    *x = 140 + p.number("view_width") / 2;
    *y = 15 + p.number("view_height") / 2;
  }
  // Runs the program as it is, answering the boxes it shows, until the run has ended.
  void run_real(void) {
    bench_post_command(&b_, CMD_RUN_REAL);
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
      if (HWND box = bench_wait_window(&b_, "#32770", nullptr, 100)) bench_answer(box, IDOK);
      BenchProbe p;
      if (bench_probe(&b_, &p) && p.number("run_mode") == 0 && p.number("run_steps") > 0) return;
    }
    ADD_FAILURE() << "the run did not end";
  }
  // NC-search clicks along the view's middle row until one picks a cut cell; its line.
  int search_cut_cell(const BenchProbe& p) {
    int x, y;
    middle(p, &x, &y);
    for (int dx = -80; dx <= 80; dx += 16) {
      click(x + dx, y);
      int line = probe().number("picked_line");
      if (line > 0) return line;
    }
    return 0;
  }
};

TEST_F(SoundEditor, TheBankIsReadWhenSoundIsSwitchedOnAndNotAgain) {
  copy_examples("bank");
  copy_sounds();
  start(false);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("sound_loaded"), 0);
  for (long s : sizes(p)) EXPECT_EQ(s, 0);
  // A file beside the program is not there; the current directory's are read.
  bench_post_command(&b_, CMD_SOUND);
  p = probe();
  EXPECT_EQ(p.number("sound"), 1);
  EXPECT_EQ(p.number("sound_loaded"), 1);
  std::vector<long> want;
  for (const char* s : k_sounds) want.push_back(file_size(dir_ + "\\" + s + ".wav"));
  EXPECT_EQ(sizes(p), want);
  // Off and on again: the changed file is not read again.
  ASSERT_TRUE(CopyFileA((fixtures() + "\\other.wav").c_str(), (dir_ + "\\pi.wav").c_str(), FALSE));
  ASSERT_NE(file_size(dir_ + "\\pi.wav"), want[S_PI]);
  bench_post_command(&b_, CMD_SOUND);
  bench_post_command(&b_, CMD_SOUND);
  p = probe();
  EXPECT_EQ(p.number("sound"), 1);
  EXPECT_EQ(sizes(p), want);
  // Switching off stops every sound.
  bench_post_command(&b_, CMD_SOUND);
  p = probe();
  ASSERT_FALSE(p.played.empty());
  EXPECT_EQ(p.played.back(), std::make_pair((int)S_STOP_ID, (int)M_STOP));
}

TEST_F(SoundEditor, MissingWaveFilesLeaveSilentSlotsWithoutAMessage) {
  copy_examples("bank_gaps");
  ASSERT_TRUE(CopyFileA((fixtures() + "\\pi.wav").c_str(), (dir_ + "\\pi.wav").c_str(), FALSE));
  start(true);
  BenchProbe p = probe();
  EXPECT_EQ(p.number("sound_loaded"), 1);
  std::vector<long> s = sizes(p);
  ASSERT_EQ(s.size(), 20u);
  for (int id = 0; id < 20; id++) EXPECT_EQ(s[id], id == S_PI ? file_size(dir_ + "\\pi.wav") : 0) << id;
  EXPECT_EQ(bench_wait_window(&b_, "#32770", nullptr, 500), nullptr);
}

TEST_F(SoundEditor, TheRecordedPlaysOfAScriptedSequence) {
  copy_examples("plays");
  copy_sounds();
  ASSERT_TRUE(bench_write_text(dir_ + "\\alarm.nc", alarm_program()));
  start(true);
  BenchProbe p = probe();
  // The first paint greets with the tool-change sound, to its end.
  ASSERT_FALSE(p.played.empty());
  EXPECT_EQ(p.played[0], std::make_pair((int)S_TOOLCHG, (int)M_WAIT));
  bench_post_command(&b_, CMD_EXAMPLE_BLOCK, 1);
  select("alarm.nc");
  size_t before = probe().played.size();

  // A run: the tool change stops the loop, plays its sound to the end and loops the air-cut
  // sound; cutting loops the cutting sound; the rapid move into the work ends the run with the
  // system sound, waited for.
  DWORD t0 = GetTickCount();
  run_real();
  DWORD spent = GetTickCount() - t0;
  p = probe();
  std::vector<std::pair<int, int>> run(p.played.begin() + before, p.played.end());
  ASSERT_FALSE(run.empty());
  bool tool_change = false;
  for (size_t k = 0; k + 2 < run.size(); k++)
    tool_change |= run[k] == std::make_pair((int)S_STOP_ID, (int)M_STOP) &&
                   run[k + 1] == std::make_pair((int)S_TOOLCHG, (int)M_WAIT) &&
                   run[k + 2] == std::make_pair((int)S_AIRCUT1, (int)M_LOOP);
  EXPECT_TRUE(tool_change);
  int cutting = 0;
  for (const auto& r : run) {
    const std::pair<int, int> allowed[] = {{S_STOP_ID, M_STOP}, {S_AIRCUT1, M_LOOP},    {S_CUTTING1, M_LOOP},
                                           {S_TOOLCHG, M_WAIT}, {S_POKIN, M_ONCE},      {S_SYSTEM_HAND, M_WAIT}};
    bool ok = false;
    for (const auto& a : allowed) ok |= a == r;
    EXPECT_TRUE(ok) << r.first << " " << r.second;
    cutting += r == std::make_pair((int)S_CUTTING1, (int)M_LOOP);
  }
  EXPECT_GE(cutting, 1);
  EXPECT_EQ(run.back(), std::make_pair((int)S_SYSTEM_HAND, (int)M_WAIT));
  EXPECT_LT(spent, 60000u);

  // A weld stroke: its sound once, then at the release a stop and its end sound.
  int x, y;
  middle(p, &x, &y);
  bench_post_command(&b_, CMD_TOOL_WELD);
  before = probe().played.size();
  SetForegroundWindow(b_.wnd);
  click(x, y);
  p = probe();
  std::vector<std::pair<int, int>> weld(p.played.begin() + before, p.played.end());
  std::vector<std::pair<int, int>> want_weld = {{S_WELDING, M_ONCE}, {S_STOP_ID, M_STOP}, {S_WELDOKU, M_ONCE}};
  EXPECT_EQ(weld, want_weld);

  // An NC search on a cut cell: the touch sound, the pi sound to its end, and twice more as the
  // panes blink.
  bench_post_command(&b_, CMD_TOOL_NC_SEARCH);
  probe();
  ASSERT_GT(search_cut_cell(p), 0);
  p = probe();
  ASSERT_GE(p.played.size(), 4u);
  std::vector<std::pair<int, int>> search(p.played.end() - 4, p.played.end());
  std::vector<std::pair<int, int>> want_search = {
      {S_TOUCH, M_ONCE}, {S_PI, M_WAIT}, {S_PI, M_WAIT}, {S_PI, M_WAIT}};
  EXPECT_EQ(search, want_search);

  // The controller file changed on disk: read again at the next activation, with its sound.
  before = probe().played.size();
  std::string ctl = bench_read_text(dir_ + "\\zezuv.ctl");
  ASSERT_TRUE(bench_write_text(dir_ + "\\zezuv.ctl", ctl + "\n"));
  ASSERT_TRUE(bench_move_write_time(dir_ + "\\zezuv.ctl", 10));  // seen as changed
  PostMessageA(b_.wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    if (HWND box = bench_wait_window(&b_, "#32770", nullptr, 100)) bench_answer(box, IDOK);
    p = probe();
    if (p.played.size() > before) break;
  }
  std::vector<std::pair<int, int>> reload(p.played.begin() + before, p.played.end());
  EXPECT_EQ(reload, (std::vector<std::pair<int, int>>{{S_WORKSET, M_ONCE}}));
}

// Without an audio device every play returns at once, the to-its-end ones included, so a run
// with SOUND on takes no longer than with it off: no play of the run reaches the system's player
// or waits for the device check (the time the plays took is printed; on a machine whose
// processors other programs keep busy it says nothing). (Where a device exists the sounds play
// for real and this does not apply.)
TEST_F(SoundEditor, WithoutAnAudioDeviceEveryPlayOfARunReturnsAtOnce) {
  if (waveOutGetNumDevs() > 0) GTEST_SKIP() << "this machine has an audio device";
  copy_examples("no_device");
  copy_sounds();
  ASSERT_TRUE(bench_write_text(dir_ + "\\alarm.nc", alarm_program()));
  start(true);
  bench_post_command(&b_, CMD_EXAMPLE_BLOCK, 1);
  select("alarm.nc");
  BenchProbe before = probe();
  // The start-up sound did not wait for the device check either (it was handed to the check).
  EXPECT_EQ(before.number("sound_probe_waits"), 0);
  run_real();
  BenchProbe after = probe();
  int plays = after.number("sound_plays") - before.number("sound_plays");
  int waited = 0;
  size_t recorded = std::min(after.played.size(), (size_t)std::max(plays, 0));  // the probe lists the last ones
  for (size_t k = after.played.size() - recorded; k < after.played.size(); k++) waited += after.played[k].second == M_WAIT;
  EXPECT_GE(plays, 5);
  EXPECT_GE(waited, 2);  // the tool change and the alarm's system sound, to their ends
  EXPECT_EQ(after.number("sound_system_calls"), 0);
  EXPECT_EQ(after.number("sound_probe_waits"), before.number("sound_probe_waits"));
  long long ns = after.big("sound_play_ns") - before.big("sound_play_ns");
  printf("timing: %d plays of a run took %lld ns in the player\n", plays, ns);
}

// The whole-work edits sound while they are shown: the work sound once and waited for on a
// uniform block, looped on a modified one, then a stop and the end sound; a new block and a
// loaded model the work-set sound.
TEST_F(SoundEditor, TheWorkEditsPlayTheirSounds) {
  enum {
    CMD_LOAD_WORK = 32784, CMD_DEFINE_WORK_TWO_POINTS = 32787, CMD_OFFSET_WORK = 32788, CMD_PAINT_ALL = 32789,
    CMD_STRIP_PAINT = 32790, CMD_XYZ_CUT = 32817
  };
  enum { S_GRINDER2 = 3, S_GRINDOFF = 4, S_HAKE = 5, S_HERA1 = 6, S_HERA2 = 7, S_HERAOKU = 8, S_KANOKU = 9 };
  typedef std::vector<std::pair<int, int>> Plays;
  copy_examples("edit_sounds");
  copy_sounds();
  start(true, "", "OFFSET VALUE=-2.0\n");
  bench_post_command(&b_, CMD_LOAD_WORK, 1);  // no work path handed over: a new block
  BenchProbe p = probe();
  ASSERT_EQ(p.number("work_state"), 1);
  // The sequence a command plays, and the work's state after it.
  auto sounds_of = [&](int command, LPARAM lparam, int* state) {
    size_t before = probe().played.size();
    bench_post_command(&b_, command, lparam);
    BenchProbe after = probe();
    *state = after.number("work_state");
    return Plays(after.played.begin() + before, after.played.end());
  };
  int state = 0;
  EXPECT_EQ(sounds_of(CMD_PAINT_ALL, 0, &state),
            (Plays{{S_HAKE, M_WAIT}, {S_STOP_ID, M_STOP}, {S_KANOKU, M_ONCE}}));
  ASSERT_EQ(state, 1);
  // The painted cells lowered along Z: the work is modified now, so the sound loops.
  EXPECT_EQ(sounds_of(CMD_OFFSET_WORK, 12, &state),
            (Plays{{S_GRINDER2, M_LOOP}, {S_STOP_ID, M_STOP}, {S_GRINDOFF, M_ONCE}}));
  ASSERT_EQ(state, 2);
  EXPECT_EQ(sounds_of(CMD_STRIP_PAINT, 0, &state),
            (Plays{{S_HERA1, M_WAIT}, {S_HERA2, M_LOOP}, {S_STOP_ID, M_STOP}, {S_HERAOKU, M_ONCE}}));
  // A fresh block lowered along Z: the sound is waited for while the block stays uniform.
  bench_post_command(&b_, CMD_LOAD_WORK, 1);
  ASSERT_EQ(probe().number("work_state"), 1);
  Plays lowered = sounds_of(CMD_OFFSET_WORK, 11, &state);
  EXPECT_EQ(lowered, (Plays{{S_GRINDER2, state == 1 ? M_WAIT : M_LOOP}, {S_STOP_ID, M_STOP}, {S_GRINDOFF, M_ONCE}}));

  // The XYZ cut grinds to its end whatever the state; with its fields as shown it cuts nothing
  // and is silent.
  size_t before = probe().played.size();
  bench_post_command(&b_, CMD_XYZ_CUT);
  HWND dlg = bench_wait_window(&b_, "#32770", "XYZ-Cut", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()), Plays{});
  before = p.played.size();
  char below[32];
  snprintf(below, sizeof below, "%.3f", p.real("top_z") - 1.0);
  bench_post_command(&b_, CMD_XYZ_CUT);
  dlg = bench_wait_window(&b_, "#32770", "XYZ-Cut", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  SendMessageA(GetDlgItem(dlg, 1014), WM_SETTEXT, 0, (LPARAM)below);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()),
            (Plays{{S_GRINDER2, M_WAIT}, {S_STOP_ID, M_STOP}, {S_GRINDOFF, M_ONCE}}));

  // Material put on welds (the amount from the dialog).
  before = probe().played.size();
  bench_post_command(&b_, CMD_OFFSET_WORK);
  dlg = bench_wait_window(&b_, "#32770", "Offset", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  SendMessageA(GetDlgItem(dlg, 206), WM_SETTEXT, 0, (LPARAM) "1");
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  state = p.number("work_state");
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()),
            (Plays{{S_WELDING, state == 1 ? M_WAIT : M_LOOP}, {S_STOP_ID, M_STOP}, {S_WELDOKU, M_ONCE}}));

  // A block defined by its two corners, and a dropped model.
  before = probe().played.size();
  bench_post_command(&b_, CMD_DEFINE_WORK_TWO_POINTS);
  dlg = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()), (Plays{{S_WORKSET, M_ONCE}}));
  std::string stl = dir_ + "\\tetra.STL";
  ASSERT_TRUE(bench_write_text(stl,
      "solid t\n"
      "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 3 0\nvertex 4 0 0\nendloop\nendfacet\n"
      "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 0 2\nendloop\nendfacet\n"
      "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 2\nvertex 0 3 0\nendloop\nendfacet\n"
      "facet normal 1 1 1\nouter loop\nvertex 4 0 0\nvertex 0 3 0\nvertex 0 0 2\nendloop\nendfacet\n"
      "endsolid t\n"));
  before = probe().played.size();
  bench_drop_files(&b_, {stl});
  p = probe();
  EXPECT_EQ(p.text("work_title"), "tetra");
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()), (Plays{{S_WORKSET, M_ONCE}}));
  // Turned over as it loads: the press, to its end, and no work-set sound.
  enum { CMD_LOAD_WORK_REVERSED = 32785, S_PRESS = 15 };
  before = probe().played.size();
  bench_post_command(&b_, CMD_LOAD_WORK_REVERSED);
  ASSERT_TRUE(bench_choose_file(&b_, stl));
  dlg = bench_wait_window(&b_, "#32770", "Reverse Setting", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(bench_answer(dlg, IDOK));
  p = probe();
  EXPECT_EQ(Plays(p.played.begin() + before, p.played.end()), (Plays{{S_PRESS, M_WAIT}}));
}

// ---- the editor ----

std::string standin(void) {
  const char* s = getenv("PALDEX_STANDIN_EDITOR");
  return s ? s : "";
}

TEST_F(SoundEditor, TheEditorOpensOnSelectionFollowsARunJumpsOnASearchAndClosesAtExit) {
  copy_examples("editor");
  std::string program = dir_ + "\\TeraPad.exe";
  ASSERT_TRUE(CopyFileA(standin().c_str(), program.c_str(), FALSE));
  start(false, "[ExecEditor]\nEXEC_PROGRAM=" + program +
        "\nEXEC_OPTION=%1\nSELECT OPEN=YES\nCLOSE END=YES\n");
  bench_post_command(&b_, CMD_EXAMPLE_BLOCK, 1);
  select("sample.nc");
  // Selected: the editor is started on the file and its window found.
  std::vector<std::string> log;
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    log = lines_of(bench_read_text(program + ".log"));
    if (log.size() >= 3) break;
    Sleep(100);
  }
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].substr(0, 13), "cmdline /j=1 ");
  EXPECT_EQ(log[0].substr(log[0].size() - 17), "\\editor\\sample.nc") << log[0];
  BenchProbe p = probe();
  EXPECT_EQ(p.ran.back(), CMD_EDIT_NC);
  EXPECT_EQ(p.number("editor_open"), 1);
  EXPECT_EQ(p.number("editor_kind"), 2);

  // A run follows the program line by line to its last line.
  run_real();
  log = lines_of(bench_read_text(program + ".log"));
  std::vector<int> lines;
  for (const std::string& l : log) {
    int line = 0, lp = 0;
    if (sscanf(l.c_str(), "msg user100 %d %d", &line, &lp) == 2) lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 24u);
  for (size_t k = 0; k < lines.size(); k++) EXPECT_EQ(lines[k], (int)k + 1);
  EXPECT_GE(lines.back(), 24);  // M30 and the closing "%"

  // An NC search on a cut cell moves it to that line.
  bench_post_command(&b_, CMD_TOOL_NC_SEARCH);
  p = probe();
  SetForegroundWindow(b_.wnd);
  // Beside the work no line is picked: the editor is not moved.
  size_t quiet = lines_of(bench_read_text(program + ".log")).size();
  click(145, 20);
  EXPECT_EQ(probe().number("picked_line"), -99999999);
  EXPECT_EQ(lines_of(bench_read_text(program + ".log")).size(), quiet);
  int picked = search_cut_cell(p);
  ASSERT_GT(picked, 0);
  log = lines_of(bench_read_text(program + ".log"));
  EXPECT_EQ(log.back(), "msg user100 " + std::to_string(picked) + " 0");

  // At exit the editor gets its close command.
  EXPECT_EQ(bench_close(&b_), 0);
  started_ = false;
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    log = lines_of(bench_read_text(program + ".log"));
    if (!log.empty() && log.back() == "closed") break;
    Sleep(100);
  }
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "msg command 31 0");
  EXPECT_EQ(log.back(), "closed");
}

}  // namespace

namespace {

TEST_F(SoundEditor, ARunFollowsIntoAMemorySubprogramAndBack) {
  copy_examples("editor_sub");  // the example controller runs subprograms from memory
  std::string program = dir_ + "\\TeraPad.exe";
  ASSERT_TRUE(CopyFileA(standin().c_str(), program.c_str(), FALSE));
  ASSERT_TRUE(bench_write_text(dir_ + "\\sub.nc",
                               "%\nG21 G90 G17 G40 G49 G80\nT0202 M06\nG54 G00 X20. Y20. S3000 M03\nG43 H02 Z10.\n"
                               "M98 P100\nG00 Z50.\nM05\nM30\nO100\nG01 Z-1. F3000.\nX80.\nG00 Z10.\nM99\n%\n"));
  start(false, "[ExecEditor]\nEXEC_PROGRAM=" + program + "\nEXEC_OPTION=%1\nSELECT OPEN=YES\nCLOSE END=YES\n");
  bench_post_command(&b_, CMD_EXAMPLE_BLOCK, 1);
  select("sub.nc");
  ASSERT_EQ(probe().number("editor_open"), 1);
  run_real();
  std::vector<int> lines;
  for (const std::string& l : lines_of(bench_read_text(program + ".log"))) {
    int line = 0, lp = 0;
    if (sscanf(l.c_str(), "msg user100 %d %d", &line, &lp) == 2) lines.push_back(line);
  }
  // The main program to its call, the subprogram where the file holds it, back at the call.
  std::vector<int> want = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 6, 7, 8, 9};
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + want.size()), want);
}

}  // namespace

namespace {

// The stand-in editors of one test: each copied into the test's folder under its own name.
struct Editors {
  std::string dir;
  std::string copy(const std::string& name) {
    std::string path = dir + "\\" + name;
    EXPECT_TRUE(CopyFileA(standin().c_str(), path.c_str(), FALSE)) << path;
    return path;
  }
  // The command line the copy at path was started with, waited for; empty when it never started.
  static std::string command_line(const std::string& path, int ms = 10000) {
    for (int t = 0; t < ms; t += 100) {
      std::vector<std::string> log = lines_of(bench_read_text(path + ".log"));
      for (const std::string& l : log)
        if (l.rfind("cmdline ", 0) == 0) return l.substr(8);
      Sleep(100);
    }
    return "";
  }
  static int starts(const std::string& path) {
    int n = 0;
    for (const std::string& l : lines_of(bench_read_text(path + ".log"))) n += l.rfind("cmdline ", 0) == 0;
    return n;
  }
};

class DefinitionEditors : public SoundEditor {
 protected:
  Editors e_;
  void TearDown() override {
    SoundEditor::TearDown();
    close_standin_windows();
    Sleep(300);
  }
  // The folder as the program sees it (a drive path under Wine).
  std::string full_dir(void) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(dir_.c_str(), sizeof full, full, nullptr);
    return n && n < sizeof full ? std::string(full) : dir_;
  }
  std::string quoted(const std::string& name) { return "\"" + full_dir() + "\\" + name + "\""; }
  void press_with_ctrl(int vk) {
    SetForegroundWindow(b_.wnd);
    PostMessageA(b_.wnd, WM_KEYDOWN, VK_CONTROL, 1);
    bench_key(&b_, vk);
    PostMessageA(b_.wnd, WM_KEYUP, VK_CONTROL, 0xC0000001);
  }
};

// F2 to F4 open the definition files in their editors, Ctrl+F2 the report template, Ctrl+F1 the
// settings file after its message; each path goes as one argument, quoted once also for the
// editors that quote their whole parameter text (TeraPad, WZEDITOR, MIW). The folder's name has
// a blank, so every path needs its quotes.
TEST_F(DefinitionEditors, TheFunctionKeysOpenEachFileInItsEditorAsOneArgument) {
  copy_examples("f keys");
  e_.dir = dir_;
  std::string ttl = e_.copy("ttledit.exe"), ctl = e_.copy("TeraPad.exe"), mtl = e_.copy("WZEDITOR.exe");
  std::string def = e_.copy("MIW.exe"), ini = e_.copy("iniedit.exe");
  // The tool file names an arbor file: F2 opens it first.
  ASSERT_TRUE(bench_write_text(dir_ + "\\holder.atl", "ARBOR 40, 20, 60, 30\n"));
  std::string tools = bench_read_text(dir_ + "\\atc.ttl");
  ASSERT_TRUE(bench_write_text(dir_ + "\\atc.ttl", "ATL " + full_dir() + "\\holder.atl\n" + tools));
  ASSERT_TRUE(bench_write_text(dir_ + "\\verify_form.def", "template\n"));
  start(false, "[ExecEditor]\nEXEC_TTL_EDITOR=" + ttl + "\nEXEC_CTL_EDITOR=" + ctl + "\nEXEC_MTL_EDITOR=" + mtl +
                   "\nEXEC_DEF_EDITOR=" + def + "\nEXEC_INI_EDITOR=" + ini + "\n");

  bench_key(&b_, VK_F2);
  probe();
  std::vector<std::string> got;
  for (int t = 0; t < BENCH_PATIENCE_MS && got.size() < 2; t += 100) {
    got.clear();
    for (const std::string& l : lines_of(bench_read_text(ttl + ".log")))
      if (l.rfind("cmdline ", 0) == 0) got.push_back(l.substr(8));
    Sleep(100);
  }
  // Two copies of one editor started together: which writes its log line first is theirs.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{quoted("atc.ttl"), quoted("holder.atl")}));

  bench_key(&b_, VK_F3);
  EXPECT_EQ(Editors::command_line(ctl), quoted("zezuv.ctl"));
  bench_key(&b_, VK_F4);
  EXPECT_EQ(Editors::command_line(mtl), quoted("zivar.mtl"));

  // With Ctrl, in the foreground: the report template of the current directory by its full path.
  press_with_ctrl(VK_F2);
  EXPECT_EQ(Editors::command_line(def), quoted("verify_form.def"));
  EXPECT_EQ(Editors::starts(ttl), 2);  // not the tool files again

  // Ctrl+F1: the message first, then the settings file.
  press_with_ctrl(VK_F1);
  HWND box = bench_wait_window(&b_, "#32770", "Editing INI-FILE", BENCH_PATIENCE_MS);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(Editors::starts(ini), 0);  // not before the message is answered
  ASSERT_TRUE(bench_answer(box, IDOK));
  EXPECT_EQ(Editors::command_line(ini), quoted("paldex.ini"));
}

// The tool window's "Editor" button opens the arbor and tool files as F2 does.
TEST_F(DefinitionEditors, TheToolWindowsEditorButtonOpensTheToolFiles) {
  copy_examples("tool editor");
  e_.dir = dir_;
  std::string ttl = e_.copy("TeraPad.exe");
  start(false, "[ExecEditor]\nEXEC_TTL_EDITOR=" + ttl + "\n");
  enum { CMD_TOOL_WINDOW = 32816, IDC_TOOL_EDITOR = 1015 };
  bench_post_command(&b_, CMD_TOOL_WINDOW);
  ASSERT_EQ(probe().number("tool_window"), 1);
  HWND tools = bench_wait_window(&b_, "#32770", nullptr, BENCH_PATIENCE_MS);
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(bench_control_text(tools, IDC_TOOL_EDITOR), "Editor");
  PostMessageA(tools, WM_COMMAND, MAKEWPARAM(IDC_TOOL_EDITOR, BN_CLICKED), (LPARAM)GetDlgItem(tools, IDC_TOOL_EDITOR));
  EXPECT_EQ(Editors::command_line(ttl), quoted("atc.ttl"));
}

// F1 opens the help file with the program the system has for its kind of file: for the test,
// a stand-in viewer registered for ".htm" (the association is put back afterwards).
class HelpViewer : public DefinitionEditors {
 protected:
  std::string old_class_;
  void associate(const std::string& viewer) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".htm", 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key), ERROR_SUCCESS);
    char value[256] = "";
    DWORD size = sizeof value;
    if (RegQueryValueExA(key, nullptr, nullptr, nullptr, (BYTE*)value, &size) == ERROR_SUCCESS) old_class_ = value;
    if (old_class_ == k_class || old_class_.empty()) old_class_ = "htmlfile";  // left by an earlier run
    RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)k_class, sizeof k_class);
    RegCloseKey(key);
    std::string command = "\"" + viewer + "\" \"%1\"";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (std::string(k_class) + "\\shell\\open\\command").c_str(), REG_SZ,
                           command.c_str(), (DWORD)command.size()),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    DefinitionEditors::TearDown();
    if (old_class_.empty()) return;
    RegSetValueA(HKEY_CLASSES_ROOT, ".htm", REG_SZ, old_class_.c_str(), (DWORD)old_class_.size());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, k_class);
  }
  static constexpr const char k_class[] = "PaldexHelpStandin";
};
constexpr const char HelpViewer::k_class[];

TEST_F(HelpViewer, F1OpensTheHelpFileWithItsViewer) {
  copy_examples("help");
  e_.dir = dir_;
  std::string viewer = e_.copy("helpview.exe"), ini = e_.copy("iniedit.exe");
  associate(full_dir() + "\\helpview.exe");
  CreateDirectoryA((dir_ + "\\HELP").c_str(), nullptr);
  ASSERT_TRUE(bench_write_text(dir_ + "\\HELP\\index.htm", "<html><title>help</title></html>\n"));
  start(false, "[ExecEditor]\nEXEC_INI_EDITOR=" + ini + "\n");
  bench_key(&b_, VK_F1);
  EXPECT_EQ(Editors::command_line(viewer), quoted("HELP\\index.htm"));
  // Without Ctrl neither the settings message nor its editor.
  EXPECT_EQ(bench_wait_window(&b_, "#32770", nullptr, 300), nullptr);
  EXPECT_EQ(Editors::starts(ini), 0);
}

}  // namespace
