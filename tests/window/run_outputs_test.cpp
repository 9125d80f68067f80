// The run outputs in the real program under Wine: the cutting report command, and copies of
// the program running in step through the synchronisation memory, with this test as the
// outside partner that maps the same memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <cstdlib>
#include <string>

#include "bench.h"

enum { CMD_WRITE_REPORT = 32773, CMD_RUN_RESULT = 32776, CMD_EXAMPLE_BLOCK = 32784,
       CMD_RUN_OPTIMISED = 32831 };

// A raster over the example block, long enough to be held while it runs.
static std::string raster_program(void) {
  std::string s = "%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n";
  char b[64];
  for (int pass = 0; pass < 16; pass++)
    for (int row = 0; row <= 100; row++) {
      snprintf(b, sizeof b, "Y%d.\nX%d.\n", row, row % 2 ? 0 : 100);
      s += b;
    }
  return s + "G00 Z50.\nM05\nM30\n%\n";
}

static std::string example_settings(const char* extra) {
  std::string ini = bench_read_text(std::string(getenv("PALDEX_EXAMPLES")) + "\\paldex.ini");
  return ini + "\n[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n" + extra;
}

class RunOutputs : public ::testing::Test {
 protected:
  Bench b_{};
  bool started_ = false;
  std::string dir_;

  void TearDown() override {
    if (started_ && bench_close(&b_) != 0) bench_kill(&b_);
  }
  // The example definitions in a fresh folder, the program started there with the example
  // block, and sample.nc selected.
  void start_with_sample(const char* folder) { start_copy(&b_, &dir_, folder, nullptr, "sample.nc"); }

 public:
  // One copy in its own folder with the example definitions, the example block and the NC
  // file nc selected; settings: the example settings with extra appended (null: as they are).
  static void start_copy(Bench* b, std::string* dir, const char* folder, const char* extra, const char* nc) {
    *dir = bench_scratch(folder);
    const char* examples = getenv("PALDEX_EXAMPLES");
    ASSERT_NE(examples, nullptr);
    const char* names[] = {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"};
    for (const char* name : names)
      ASSERT_TRUE(CopyFileA((std::string(examples) + "\\" + name).c_str(), (*dir + "\\" + name).c_str(), FALSE));
    ASSERT_TRUE(bench_write_text(*dir + "\\raster.nc", raster_program()));
    std::string ini = extra ? example_settings(extra) : std::string();
    BenchStart how = {extra ? ini.c_str() : nullptr, true, nullptr};
    ASSERT_TRUE(bench_start(b, *dir, how));
    BenchProbe p;
    for (int t = 0; t < BENCH_PATIENCE_MS && p.number("settled_paints") == 0; t += 50) {
      ASSERT_TRUE(bench_probe(b, &p));
      Sleep(50);
    }
    bench_post_command(b, CMD_EXAMPLE_BLOCK, 1);
    ASSERT_TRUE(bench_select_nc(b, *dir + "\\" + nc));
    ASSERT_TRUE(bench_probe(b, &p));
  }
};

TEST_F(RunOutputs, TheReportCommandWritesTheTemplateAndOpensItUnlessAsked) {
  start_with_sample("report");
  started_ = true;
  ASSERT_TRUE(bench_write_text(dir_ + "\\verify_form.def", "NC=$NC\nrapid $LEN1 feed $LEN2 T=$TCODE G=$GCODEW\nV=$VOLUME\n"));
  bench_post_command(&b_, CMD_WRITE_REPORT, 1);  // lParam 1: written, not opened
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  ASSERT_FALSE(p.ran.empty());
  EXPECT_EQ(p.ran.back(), CMD_WRITE_REPORT);
  std::string r = bench_read_text(dir_ + "\\verify.txt");
  ASSERT_FALSE(r.empty());
  std::string nc = r.substr(0, r.find('\n'));  // the full path as the file dialog gave it
  EXPECT_EQ(nc.substr(0, 3), "NC=");
  EXPECT_EQ(nc.substr(nc.size() - 17), "\\report\\sample.nc") << nc;
  int rapid = 0, feed = 0;
  char tools[32] = {0}, g[32] = {0};
  ASSERT_EQ(4, sscanf(r.c_str() + r.find('\n') + 1, "rapid %d feed %d T=%31s G=%31s", &rapid, &feed, tools, g)) << r;
  EXPECT_GT(rapid, 0);
  EXPECT_GT(feed, 150);  // the pocket outline alone is 160 mm of feed
  EXPECT_STREQ(tools, "02");
  EXPECT_STREQ(g, "54");
  EXPECT_NE(r.find("V=0.000\n"), std::string::npos) << r;  // nothing cut yet
  EXPECT_FALSE(bench_close_window_of_class("Notepad", 1000));

  // After a result run the volume is the run's; lParam 0 opens the report with the shell.
  bench_post_command(&b_, CMD_RUN_RESULT);
  ASSERT_TRUE(bench_probe(&b_, &p));
  ASSERT_TRUE(bench_write_text(dir_ + "\\verify_form.def", "V=$VOLUME\n"));
  bench_post_command(&b_, CMD_WRITE_REPORT, 0);
  ASSERT_TRUE(bench_probe(&b_, &p));
  r = bench_read_text(dir_ + "\\verify.txt");
  ASSERT_EQ(r.substr(0, 2), "V=");
  EXPECT_LT(atof(r.c_str() + 2), -100.0) << r;  // removed material counts negative
  EXPECT_TRUE(bench_close_window_of_class("Notepad", BENCH_PATIENCE_MS));
}

static BOOL CALLBACK find_notepad(HWND wnd, LPARAM param) {
  char cls[16];
  if (GetClassNameA(wnd, cls, sizeof cls) && strcmp(cls, "Notepad") == 0 && IsWindowVisible(wnd)) {
    *(HWND*)param = wnd;
    return FALSE;
  }
  return TRUE;
}

// The optimised run, started by hand, opens its program in the settings' EXEC_PROGRAM (notepad by
// default), also from a folder whose name holds a blank (Wine's notepad takes its whole command
// line as one name, so the quoting itself is shown by the core test of the quoting).
TEST_F(RunOutputs, TheOptimisedProgramOpensInItsProgramFromAFolderWithABlank) {
  start_copy(&b_, &dir_, "opt out", "[Optimize]\nOPT-NC=OPEN\n[ExecEditor]\nEXEC_PROGRAM=notepad\n", "sample.nc");
  started_ = true;
  bench_post_command(&b_, CMD_RUN_OPTIMISED);
  HWND dlg = bench_wait_window(&b_, "#32770", "Optimize NC-Data", BENCH_PATIENCE_MS);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(bench_answer(dlg, IDOK));  // GO with the settings' choices: the program opened
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_FALSE(bench_read_text(dir_ + "\\OPTNC.NC").empty());
  HWND notepad = nullptr;
  std::string title;
  for (int t = 0; t < BENCH_PATIENCE_MS && title.find("OPTNC") == std::string::npos; t += 50) {
    Sleep(50);
    notepad = nullptr;
    EnumWindows(find_notepad, (LPARAM)&notepad);
    if (notepad) title = bench_window_text(notepad);
  }
  ASSERT_NE(notepad, nullptr) << "no editor opened";
  EXPECT_NE(title.find("OPTNC.NC"), std::string::npos) << title;
  PostMessageA(notepad, WM_CLOSE, 0, 0);
}

// A view of the synchronisation memory as the outside partner sees it.
struct Partner {
  HANDLE mapping = nullptr;
  volatile uint8_t* bytes = nullptr;
  bool open(const std::string& name, DWORD size) {
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
    if (!mapping) return false;
    bytes = (volatile uint8_t*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    return bytes != nullptr;
  }
  ~Partner() {
    if (bytes) UnmapViewOfFile((void*)bytes);
    if (mapping) CloseHandle(mapping);
  }
};

// Waits by the clock: a check that itself waits (a probe of a program that does not answer)
// must not stretch the wait.
static bool wait_until(int ms, const std::function<bool()>& done) {
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)ms;) {
    if (done()) return true;
    Sleep(2);
  }
  return done();
}

// A click on the ESC pane of the info panel; the press reads where the pointer is, so the
// pointer goes there first. False when it cannot be put there.
static bool press_esc_pane(HWND wnd) {
  POINT at = {115, 140};
  ClientToScreen(wnd, &at);
  if (!wait_until(1000, [&] {
        POINT now;
        SetCursorPos(at.x, at.y);
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
      }))
    return false;
  DWORD_PTR result;
  SendMessageTimeoutA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(115, 140), SMTO_NORMAL, 10000, &result);
  SendMessageTimeoutA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(115, 140), SMTO_NORMAL, 10000, &result);
  return true;
}

class SyncCopies : public ::testing::TestWithParam<int> {
 protected:
  std::vector<Bench> copies_;
  void TearDown() override {
    for (Bench& b : copies_)
      if (bench_close(&b) != 0) bench_kill(&b);
  }
};

// Every copy runs the raster in step: the partner holds them at a barrier now and then, and
// once every slot is held each copy has passed exactly as many barriers as the others.
TEST_P(SyncCopies, CopiesRunTheSameProgramInStep) {
  int n = GetParam();
  std::string name = "PALDEXSYNCTEST" + std::to_string(n) + "_" + std::to_string(GetCurrentProcessId());
  copies_.resize(n);
  for (int k = 0; k < n; k++) {
    char extra[256], folder[32];
    snprintf(extra, sizeof extra, "[Sync]\nSYNC MODE=SYNC\nSHARE NAME=%s\nSYNC TOTAL=%d\nSYNC NO=%d\n", name.c_str(), n, k + 1);
    snprintf(folder, sizeof folder, "sync%d_%d", n, k + 1);
    std::string dir;
    ASSERT_NO_FATAL_FAILURE(RunOutputs::start_copy(&copies_[k], &dir, folder, extra, "raster.nc"));
  }
  Partner partner;
  ASSERT_TRUE(partner.open(name, 9));
  volatile uint8_t* b = partner.bytes;
  // The first copy clears the block at its run start and waits at its first barrier; the hold
  // set then is kept by the later starters, which join a run on its way.
  bench_post_command(&copies_[0], CMD_RUN_RESULT);
  ASSERT_TRUE(wait_until(30000, [&] { return b[0] == 2; }));
  b[n] = 1;
  for (int k = 1; k < n; k++) bench_post_command(&copies_[k], CMD_RUN_RESULT);
  int last = -1;
  for (int round = 0; round < 3; round++) {
    if (round > 0) Sleep(10);  // short: a fast run must not reach its end between two holds
    b[n] = 1;  // hold
    bool held = wait_until(30000, [&] {
      for (int k = 0; k < n; k++)
        if (b[k] != 3) return false;
      return true;
    });
    std::string seen;
    for (int k = 0; k <= n; k++) seen += std::to_string((int)b[k]) + " ";
    for (int k = 0; !held && k < n; k++) {
      BenchProbe p;
      bench_probe(&copies_[k], &p);
      seen += "| copy " + std::to_string(k + 1) + ": busy " + p.text("run_busy") + " error " + p.text("run_error") +
              " steps " + p.text("run_steps") + " barriers " + p.text("run_sync_barriers") + " result " +
              p.text("run_sync_result") + " ";
    }
    ASSERT_TRUE(held) << "round " << round << ": states and control " << seen;
    std::vector<int> counts;
    for (int k = 0; k < n; k++) {
      BenchProbe p;
      ASSERT_TRUE(bench_probe(&copies_[k], &p));
      EXPECT_EQ(p.number("run_paused"), 1) << "copy " << k + 1;
      counts.push_back(p.number("run_sync_barriers"));
    }
    for (int k = 1; k < n; k++) EXPECT_EQ(counts[k], counts[0]) << "round " << round << " copy " << k + 1;
    EXPECT_GT(counts[0], last);  // the runs went on between the holds (none before the first)
    last = counts[0];
    b[n] = 0;  // let them go, and wait until they have
    ASSERT_TRUE(wait_until(30000, [&] {
      for (int k = 0; k < n; k++)
        if (b[k] != 3) return true;
      return false;
    }));
  }
  // They finish together: the same number of barriers, no copy ended early.
  std::vector<int> totals;
  for (int k = 0; k < n; k++) {
    BenchProbe p;
    ASSERT_TRUE(wait_until(60000, [&] { return bench_probe(&copies_[k], &p) && p.number("run_busy") == 0; }));
    EXPECT_EQ(p.number("run_sync_result"), 0) << "copy " << k + 1;
    EXPECT_EQ(p.number("run_error"), 0);
    EXPECT_GT(p.number("run_steps"), 0);
    totals.push_back(p.number("run_sync_barriers"));
  }
  for (int k = 1; k < n; k++) EXPECT_EQ(totals[k], totals[0]);
  EXPECT_GT(totals[0], 3000);  // a barrier before every block of the raster
  EXPECT_EQ(b[n], 2);         // the end of the runs
}
INSTANTIATE_TEST_SUITE_P(TwoAndThree, SyncCopies, ::testing::Values(2, 3));

struct MapRecord {
  int32_t state, line;
  double x, y, z;
};

// MAPFILE: the copy publishes each block's line and the tool position before it and waits
// until the partner releases it.
TEST_F(RunOutputs, AMapFilePartnerSeesAndReleasesEveryBlock) {
  std::string name = "PALDEXMAPTEST_" + std::to_string(GetCurrentProcessId());
  std::string extra = "[Sync]\nSYNC MODE=MAPFILE\nSHARE NAME=" + name + "\n";
  ASSERT_NO_FATAL_FAILURE(start_copy(&b_, &dir_, "mapfile", extra.c_str(), "sample.nc"));
  started_ = true;
  Partner partner;
  ASSERT_TRUE(partner.open(name, 120));
  volatile MapRecord* r = (volatile MapRecord*)partner.bytes;
  r->state = 0;
  bench_post_command(&b_, CMD_RUN_RESULT);
  std::vector<MapRecord> seen;
  for (int t = 0; t < BENCH_PATIENCE_MS && r->state != 2; t++) {
    if (r->state != 1) {
      Sleep(1);
      continue;
    }
    MapRecord m = {r->state, r->line, r->x, r->y, r->z};
    seen.push_back(m);
    r->state = 0;
  }
  ASSERT_EQ(r->state, 2);
  ASSERT_GT(seen.size(), 15u);
  for (size_t i = 1; i < seen.size(); i++) EXPECT_GE(seen[i].line, seen[i - 1].line) << i;
  // The block on line 8 ("X40. Y0.") starts where line 7 plunged: X0 Y0 of the program.
  bool line8 = false, line9 = false;
  for (const MapRecord& m : seen) {
    if (m.line == 8) {
      line8 = true;
      EXPECT_NEAR(m.x, 0.0, 1e-6);
      EXPECT_NEAR(m.y, 0.0, 1e-6);
    }
    if (m.line == 9) {
      line9 = true;
      EXPECT_NEAR(m.x, 40.0, 1e-6);
      EXPECT_NEAR(m.y, 0.0, 1e-6);
    }
  }
  EXPECT_TRUE(line8 && line9);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
}

// A visible box (#32770) of process pid whose caption ends with tail, or null.
struct BoxByCaption {
  DWORD pid;
  const char* tail;
  HWND wnd;
};

static BOOL CALLBACK find_box_by_caption(HWND wnd, LPARAM param) {
  BoxByCaption* f = (BoxByCaption*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[64], title[512];
  GetClassNameA(wnd, cls, sizeof cls);
  int n = GetWindowTextA(wnd, title, sizeof title);
  size_t k = strlen(f->tail);
  if (pid != f->pid || strcmp(cls, "#32770") != 0 || !IsWindowVisible(wnd) || n < (int)k ||
      strcmp(title + n - k, f->tail) != 0)
    return TRUE;
  f->wnd = wnd;
  return FALSE;
}

// A program rewritten in place while a window run reads it (held at the block of line 9 by its
// MAPFILE partner, this test, while the file is written anew): the run goes to its end, then a
// box says that the NC data changed during the run; the program goes on.
TEST_F(RunOutputs, AProgramChangedDuringAWindowRunIsToldInABoxAfterTheRun) {
  std::string name = "PALDEXMAPCHANGED_" + std::to_string(GetCurrentProcessId());
  std::string extra = "[Sync]\nSYNC MODE=MAPFILE\nSHARE NAME=" + name + "\n";
  ASSERT_NO_FATAL_FAILURE(start_copy(&b_, &dir_, "map_changed", extra.c_str(), "sample.nc"));
  started_ = true;
  Partner partner;
  ASSERT_TRUE(partner.open(name, 120));
  volatile MapRecord* r = (volatile MapRecord*)partner.bytes;
  r->state = 0;
  bench_post_command(&b_, CMD_RUN_RESULT);
  // The box comes at the run's end, before the record says the run ended (2).
  bool changed = false;
  HWND box = nullptr;
  for (DWORD t0 = GetTickCount(); !box && r->state != 2 && GetTickCount() - t0 < 60000;) {
    if (r->state == 1) {
      if (!changed && r->line >= 9)
        changed = bench_write_text(dir_ + "\\sample.nc", "%\r\nG90 G00 X70. Y70. Z10.\r\nG01 Z-1. F300.\r\nM30\r\n%\r\n");
      r->state = 0;
    } else {
      BoxByCaption f = {b_.pi.dwProcessId, "\\sample.nc", nullptr};
      EnumWindows(find_box_by_caption, (LPARAM)&f);
      box = f.wnd;
      if (!box) Sleep(1);
    }
  }
  ASSERT_TRUE(changed);
  ASSERT_NE(box, nullptr) << "no box after the run";
  EXPECT_NE(bench_control_text(box, 0xFFFF).find("The NC data was changed during the run"), std::string::npos)
      << bench_control_text(box, 0xFFFF);
  ASSERT_TRUE(bench_answer(box, IDOK));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  EXPECT_EQ(p.number("run_busy"), 0);
}

// A MAPFILE run whose partner dies after some blocks waits at the next one; G does not end that
// wait, the abort key does: the run is abandoned, the record says it ended, the program closes.
// One whose partner never answers waits at its first block until the ESC pane is clicked.
TEST_F(RunOutputs, AMapFileRunWhosePartnerDiesOrNeverAnswersEndsByTheAbortKeyOrTheEscPane) {
  struct Case {
    const char* folder;
    int releases;  // blocks the partner releases before it dies; 0: it never answers
    bool by_key;   // the abort key, else a click on the ESC pane
  } cases[] = {{"map_dies", 10, true}, {"map_silent", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string name = std::string("PALDEXMAPEND_") + c.folder + "_" + std::to_string(GetCurrentProcessId());
    Bench& b = b_;
    std::string dir, extra = "[Sync]\nSYNC MODE=MAPFILE\nSHARE NAME=" + name + "\n";
    ASSERT_NO_FATAL_FAILURE(start_copy(&b, &dir, c.folder, extra.c_str(), "sample.nc"));
    started_ = true;  // a failure below leaves the program to TearDown
    Partner partner;
    ASSERT_TRUE(partner.open(name, 120));
    volatile MapRecord* r = (volatile MapRecord*)partner.bytes;
    r->state = 0;
    bench_post_command(&b, CMD_RUN_RESULT);
    for (int done = 0; done < c.releases;) {
      ASSERT_TRUE(wait_until(30000, [&] { return r->state == 1; }));
      r->state = 0;
      done++;
    }
    // The partner is gone: the run waits at the block it published.
    ASSERT_TRUE(wait_until(30000, [&] { return r->state == 1; }));
    int line = r->line;
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b, &p));
    EXPECT_EQ(p.number("run_paused"), 1);
    EXPECT_EQ(p.number("run_wait"), 1);
    bench_key(&b, 'G');  // G leaves the partner's wait alone
    ASSERT_TRUE(bench_probe(&b, &p));
    EXPECT_EQ(p.number("run_paused"), 1);
    EXPECT_EQ(r->state, 1);
    EXPECT_EQ(r->line, line);
    if (c.by_key) {
      bench_key(&b, VK_ESCAPE);
    } else {
      ASSERT_TRUE(press_esc_pane(b.wnd));
    }
    ASSERT_TRUE(wait_until(10000, [&] { return bench_probe(&b, &p) && p.number("run_paused") == 0; }));
    EXPECT_EQ(p.number("run_busy"), 0);
    EXPECT_EQ(p.number("run_wait"), 0);
    EXPECT_EQ(p.number("timer5"), 0);
    EXPECT_EQ(r->state, 2) << "the record says the run ended";
    EXPECT_EQ(bench_close(&b), 0) << "the window closes once the run is abandoned";
    started_ = false;
  }
}

// The columns of the GO pane (client 55,132 - 95,147, its frame left out) that hold text: the
// darkest pixels of the pane, far darker than its face. false when the pane could not be read.
static bool go_pane_text_columns(HWND wnd, std::vector<int>* columns) {
  RECT r = {58, 135, 92, 145};
  std::vector<uint32_t> px = bench_client_pixels(wnd, r);
  columns->clear();
  int w = r.right - r.left;
  if (px.size() != (size_t)(w * (r.bottom - r.top))) return false;
  for (int x = 0; x < w; x++)
    for (int y = 0; y < r.bottom - r.top; y++) {
      uint32_t c = px[(size_t)y * w + x];
      if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 3 * 80) {
        columns->push_back(x);
        break;
      }
    }
  return true;
}

// A SYNC copy (SYNC TOTAL=2) whose partner copy is killed mid-run, or never starts, pauses at
// the barrier where it waits instead of blocking its window: the window answers, the GO pane
// says SYNC (a word of four letters where GO stands), G leaves the wait alone. The abort key as
// a user presses it (the window focused, the key through the X server) ends the wait, the ESC
// pane too; the end mark is left for a partner that comes back, and the program closes.
TEST_F(RunOutputs, ASyncRunWhosePartnerDiesOrNeverStartsEndsByTheAbortKeyOrTheEscPane) {
  struct Case {
    const char* folder;
    bool partner;  // copy 2 runs with it and is killed mid-run; else it never starts
    bool by_key;   // the abort key, else a click on the ESC pane
  } cases[] = {{"sync_killed", true, true}, {"sync_alone", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string name = std::string("PALDEXSYNCEND_") + c.folder + "_" + std::to_string(GetCurrentProcessId());
    Bench& b = b_;
    auto sync = [&](int number) {
      return "[Sync]\nSYNC MODE=SYNC\nSHARE NAME=" + name + "\nSYNC TOTAL=2\nSYNC NO=" + std::to_string(number) + "\n";
    };
    std::string dir, extra = sync(1);
    ASSERT_NO_FATAL_FAILURE(start_copy(&b, &dir, c.folder, extra.c_str(), "raster.nc"));
    started_ = true;  // a failure below leaves the program to TearDown
    // Copy 2 in a folder of its own; killed below, or by this guard when a check fails first.
    struct Killed {
      Bench b{};
      ~Killed() { bench_kill(&b); }
    } copy2;
    if (c.partner) {
      std::string partner_dir, partner_extra = sync(2);
      std::string folder = std::string(c.folder) + "_2";
      ASSERT_NO_FATAL_FAILURE(start_copy(&copy2.b, &partner_dir, folder.c_str(), partner_extra.c_str(), "raster.nc"));
    }
    std::vector<int> blank;
    ASSERT_TRUE(go_pane_text_columns(b.wnd, &blank)) << "the GO pane could not be read";
    EXPECT_TRUE(blank.empty()) << "no run: the GO pane is blank";
    Partner partner;
    ASSERT_TRUE(partner.open(name, 9));
    volatile uint8_t* s = partner.bytes;
    bench_post_command(&b, CMD_RUN_RESULT);
    ASSERT_TRUE(wait_until(30000, [&] { return s[0] == 2; })) << "the run never reached its first barrier";
    if (c.partner) {
      // The pair runs in step: copy 2's slot goes round its states at every block. After some
      // blocks seen, copy 2 is killed as kill -9 would.
      bench_post_command(&copy2.b, CMD_RUN_RESULT);
      int changes = 0;
      uint8_t last = s[1];
      for (DWORD t0 = GetTickCount(); changes < 200 && GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS;) {
        uint8_t now = s[1];
        if (now != last) changes++, last = now;
      }
      ASSERT_GE(changes, 200) << "the pair did not run in step";
      bench_kill(&copy2.b);
    }
    BenchProbe p;
    ASSERT_TRUE(wait_until(30000, [&] { return bench_probe(&b, &p) && p.number("run_paused") == 1; }))
        << "the window does not answer while the run waits";
    EXPECT_EQ(p.number("run_wait"), 1);
    if (c.partner) EXPECT_GT(p.number("run_sync_barriers"), 50) << "copy 1 got past its first blocks";
    else EXPECT_EQ(p.number("run_sync_barriers"), 0);
    EXPECT_EQ(s[0], 2) << "copy 1 waits at the barrier";
    std::vector<int> text;
    ASSERT_TRUE(wait_until(5000, [&] {
      return go_pane_text_columns(b.wnd, &text) && !text.empty();
    })) << "the GO pane says nothing";
    EXPECT_GE(text.back() - text.front(), 18) << "a word of four letters, not GO";
    bench_key(&b, 'G');  // G leaves the partner's wait alone
    ASSERT_TRUE(bench_probe(&b, &p));
    EXPECT_EQ(p.number("run_paused"), 1);
    EXPECT_EQ(s[0], 2);
    if (c.by_key) {
      SetForegroundWindow(b.wnd);
      ASSERT_TRUE(wait_until(5000, [&] { return GetForegroundWindow() == b.wnd; }));
      ASSERT_TRUE(bench_x_input("key Escape"));
    } else {
      ASSERT_TRUE(press_esc_pane(b.wnd));
    }
    ASSERT_TRUE(wait_until(10000, [&] { return bench_probe(&b, &p) && p.number("run_paused") == 0; }));
    EXPECT_EQ(p.number("run_busy"), 0);
    EXPECT_EQ(p.number("run_wait"), 0);
    EXPECT_EQ(p.number("timer5"), 0);
    EXPECT_EQ(s[0], 2) << "copy 1 counts as arrived";
    EXPECT_EQ(s[2], 2) << "the end mark for a partner that comes back";
    EXPECT_EQ(bench_close(&b), 0) << "the window closes once the run is abandoned";
    started_ = false;
  }
}
