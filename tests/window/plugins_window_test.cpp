// plugins_window_test.cpp - paldex.exe with test plug-in libraries in its own folder: their
// INIT at window creation, the menu items they ask for, their release at window destruction;
// and libraries in the working folder that must never be loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"

static const char k_settings[] = "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n";

static bool copy_file(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

static std::vector<std::string> log_lines(const std::string& path) {
  std::vector<std::string> lines;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return lines;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    lines.push_back(line);
  }
  fclose(f);
  return lines;
}

// "<library> <ENTRY>" of every call, in order.
static std::vector<std::string> calls(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& l : log_lines(path)) {
    size_t a = l.find(' ');
    size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
    out.push_back(l.substr(0, b));
  }
  return out;
}

static int index_of(const std::vector<std::string>& v, const std::string& s) {
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == s) return (int)i;
  return -1;
}

static void empty_folder(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + fd.cFileName).c_str());
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

class PluginWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test, its program and work folders emptied: a library left by an earlier
    // test or run would be loaded too.
    dir_ = bench_scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    program_dir_ = dir_ + "\\program";
    work_dir_ = dir_ + "\\work";
    for (const std::string* d : {&program_dir_, &work_dir_}) {
      CreateDirectoryA(d->c_str(), nullptr);
      empty_folder(*d);
    }
    exe_ = program_dir_ + "\\paldex.exe";
    ASSERT_TRUE(copy_file(bench_exe(), exe_));
    log_ = dir_ + "\\calls.log";
    DeleteFileA(log_.c_str());
    set("PDT_LOG", log_);
    saved_exe_ = bench_exe();
    set("PALDEX_EXE", exe_);
  }
  void TearDown() override {
    for (const std::string& v : vars_) SetEnvironmentVariableA(v.c_str(), nullptr);
    SetEnvironmentVariableA("PALDEX_EXE", saved_exe_.c_str());
    _putenv(("PALDEX_EXE=" + saved_exe_).c_str());
  }
  void set(const std::string& name, const std::string& value) {
    SetEnvironmentVariableA(name.c_str(), value.c_str());
    _putenv((name + "=" + value).c_str());
    vars_.push_back(name);
  }
  void plugin(const char* variant, const std::string& folder, const char* name) {
    std::string from = std::string(getenv("PDT_DLL_DIR")) + "\\pdt_" + variant + ".dll";
    ASSERT_TRUE(copy_file(from, folder + "\\" + name + ".dll")) << from;
  }
  // The definition files of a run (a 10 mm flat tool 1, a plain controller, a machine) and the
  // program in the working folder; the settings that name them, with the work pitch.
  std::string run_files(const char* program, const std::string& text, const char* pitch) {
    struct File {
      const char* name;
      std::string text;
    } files[] = {
        {"run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45\nI1\n"},
        {"run.CTL", "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nINITIAL PLANE XY\nG00MODE LINE\n"
                    "MEMORY G54= (0.000000,0.000000,0.000000)\n"},
        {"run.mtl", "NAME = TEST\n"},
        {program, text},
    };
    for (const File& file : files) {
      FILE* f = fopen((work_dir_ + "\\" + file.name).c_str(), "w");
      EXPECT_NE(f, nullptr) << file.name;
      if (!f) continue;
      fputs(file.text.c_str(), f);
      fclose(f);
    }
    return std::string("[Table]\nTOOL_TABLE=run.ttl\nCONTROLLER_TABLE=run.CTL\nMACHINE_TABLE=run.mtl\n"
                       "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
                       "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=") + pitch + "\n";
  }
  // Starts the program with the settings, makes a new block and selects the program file.
  void start_with_program(Bench* b, const std::string& settings, const char* program) {
    BenchStart how = {settings.c_str(), true, nullptr};
    ASSERT_TRUE(bench_start(b, work_dir_, how));
    bench_post_command(b, 32784, 1);  // a new block
    ASSERT_TRUE(bench_select_nc(b, work_dir_ + "\\" + program));
  }
  std::string dir_, program_dir_, work_dir_, exe_, log_, saved_exe_;
  std::vector<std::string> vars_;
};

TEST_F(PluginWindow, InitMenuItemsAndReleaseInTheRealProgram) {
  plugin("sim", program_dir_, "pdsim");
  plugin("sim", program_dir_, "pdsim1");
  plugin("sim", program_dir_, "pdsim2");
  plugin("mod", program_dir_, "pdmod");
  plugin("nccom", program_dir_, "pdnccom");
  set("PDT_pdsim_PDSIMMENUITEM", "Sim zero");
  set("PDT_pdsim1_PDSIMMENUITEM", "Sim one");
  set("PDT_pdsim2_PDSIMINIT", "0");  // says no: no item, no release
  // A simulator in the working folder (where NC files are) is never loaded.
  plugin("sim", work_dir_, "pdsim3");

  Bench b = {};
  BenchStart how = {k_settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  ASSERT_NE(p.item(32941), nullptr);
  EXPECT_EQ(p.item(32941)->text, "Sim zero or F8");
  EXPECT_EQ(p.item(32941)->path, "2.6");
  EXPECT_EQ(p.item(32941)->grey, 1);
  ASSERT_NE(p.item(32942), nullptr);
  EXPECT_EQ(p.item(32942)->text, "Sim one or F9");
  EXPECT_EQ(p.item(32942)->path, "2.7");
  EXPECT_EQ(p.item(32943), nullptr);
  ASSERT_NE(p.item(32911), nullptr);
  EXPECT_EQ(p.item(32911)->text, "Test modifier");
  EXPECT_EQ(p.item(32911)->path, "1.13");
  EXPECT_EQ(p.item(32911)->grey, 1);  // no model yet
  ASSERT_NE(p.item(32931), nullptr);
  EXPECT_EQ(p.item(32931)->text, "Disable dazoruv.dll(&N)");
  EXPECT_EQ(p.item(32931)->path, "3.0");

  std::vector<std::string> before = calls(log_);
  for (const char* lib : {"pdsim", "pdsim1", "pdsim2"}) EXPECT_GE(index_of(before, std::string(lib) + " PDSIMINIT"), 0) << lib;
  EXPECT_GE(index_of(before, "pdmod PDMODINIT"), 0);
  EXPECT_GE(index_of(before, "pdnccom DAZORUVINIT"), 0);
  EXPECT_LT(index_of(before, "pdsim2 PDSIMMENUITEM"), 0);
  for (const std::string& c : before) EXPECT_NE(c.rfind("pdsim3 ", 0), 0u) << c;
  for (const std::string& c : before) EXPECT_EQ(c.find("FREE"), std::string::npos) << c;

  ASSERT_EQ(bench_close(&b), 0);
  std::vector<std::string> after = calls(log_);
  std::vector<std::string> frees;
  for (const std::string& c : after)
    if (c.find("FREE") != std::string::npos) frees.push_back(c);
  EXPECT_EQ(frees, (std::vector<std::string>{"pdsim PDSIMFREE", "pdsim1 PDSIMFREE", "pdmod PDMODFREE",
                                             "pdnccom DAZORUVFREE"}));
}

// The F8 key runs simulator slot 0 once a block and a program are there; the plug-in cuts.
TEST_F(PluginWindow, F8RunsTheSimulatorWhichCutsTheBlock) {
  plugin("sim", program_dir_, "pdsim");
  std::string settings = run_files("part1.nc", "G90 G00 Z30.\nX20. Y50.\nG01 Z9. F300.\nX80.\nG00 Z30.\nM30\n", "0.5");
  Bench b = {};
  BenchStart how = {settings.c_str(), true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  bench_key(&b, VK_F8);  // no NC program yet: nothing happens
  bench_post_command(&b, 32784, 1);  // the empty work path handed over: a new block
  ASSERT_TRUE(bench_select_nc(&b, work_dir_ + "\\part1.nc"));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  ASSERT_NE(p.item(32941), nullptr);
  EXPECT_EQ(p.item(32941)->grey, 0);
  std::vector<std::string> before = calls(log_);
  EXPECT_LT(index_of(before, "pdsim PDSIMCUTWORK"), 0);
  bench_key(&b, VK_F8);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.number("run_mode"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  std::vector<std::string> after = calls(log_);
  int cuts = 0;
  for (const std::string& c : after) cuts += c == "pdsim PDSIMCUTWORK";
  // Five blocks, five calls: the Z-only moves in one step each, the others whole.
  EXPECT_EQ(cuts, 5);
  EXPECT_GE(index_of(after, "pdsim PDSIMEND"), 0);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  EXPECT_GT(p.number("work_cut_cells"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// A simulator that writes another grid size back through its arguments: the run redraws at its
// tool change and at its end with the model's own size, and the program goes on and closes.
TEST_F(PluginWindow, F8WithASizeWrittenBackRedrawsTheModelsOwnGrid) {
  plugin("sim", program_dir_, "pdsim");
  set("PDT_pdsim_PDSIMGETWORK_SIZE", "100000 100000");
  std::string settings =
      run_files("part1.nc", "G90 G00 Z30.\nT1 M06\nX20. Y50.\nG01 Z9. F300.\nX80.\nG00 Z30.\nM30\n", "0.5");
  Bench b = {};
  start_with_program(&b, settings, "part1.nc");
  bench_key(&b, VK_F8);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p)) << "the program is gone";
  EXPECT_EQ(p.number("run_mode"), 0);
  EXPECT_EQ(p.number("run_error"), 0);
  EXPECT_GE(index_of(calls(log_), "pdsim PDSIMEND"), 0);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  EXPECT_GT(p.number("work_cut_cells"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// The modifier's item is enabled once a block exists and changes the model in place; the
// NC-comment item carries its mark while the plug-in is switched off.
TEST_F(PluginWindow, ModifierAndCommentSwitchInTheRealProgram) {
  plugin("mod", program_dir_, "pdmod");
  plugin("nccom", program_dir_, "pdnccom");
  set("PDT_pdmod_PDMODMODWORK_LOWER", "1");
  const char settings[] = "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
                          "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=1.0\n";
  Bench b = {};
  BenchStart how = {settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  ASSERT_NE(p.item(32911), nullptr);
  EXPECT_EQ(p.item(32911)->grey, 1);
  ASSERT_NE(p.item(32931), nullptr);
  EXPECT_EQ(p.item(32931)->check, 0);
  bench_post_command(&b, 32931);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.item(32931)->check, 1);
  bench_post_command(&b, 32931);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.item(32931)->check, 0);

  bench_post_command(&b, 32784, 1);  // a new block
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.item(32911)->grey, 0);
  bench_post_command(&b, 32911);
  ASSERT_TRUE(bench_probe(&b, &p));
  std::vector<std::string> c = calls(log_);
  int parameter = index_of(c, "pdmod PDMODPARAMETER"), mod = index_of(c, "pdmod PDMODMODWORK");
  EXPECT_GE(parameter, 0);
  EXPECT_GT(mod, parameter);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  EXPECT_NE(p.number("work_state"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// A modifier that lowers every cell but hands back one height that is not a number: the box
// tells it, and the model is the block as it was.
TEST_F(PluginWindow, AModifiersHeightsThatAreNotNumbersAreRefused) {
  plugin("mod", program_dir_, "pdmod");
  set("PDT_pdmod_PDMODMODWORK_LOWER", "1");
  set("PDT_pdmod_PDMODMODWORK_BAD", "nan");
  const char settings[] = "[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n"
                          "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=1.0\n";
  Bench b = {};
  BenchStart how = {settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  bench_post_command(&b, 32784, 1);  // a new block
  bench_post_command(&b, 32911);
  HWND box = bench_wait_window(&b, "#32770", "PALDEX2000", BENCH_PATIENCE_MS);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(bench_control_text(box, 0xFFFF).find("not numbers"), std::string::npos) << bench_control_text(box, 0xFFFF);
  ASSERT_TRUE(bench_answer(box, IDOK));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_GE(index_of(calls(log_), "pdmod PDMODMODWORK"), 0);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 10.0);
  EXPECT_EQ(p.number("work_cut_cells"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// A model file of a loader plug-in's suffix, chosen in the load dialog, becomes the work.
TEST_F(PluginWindow, ALoaderPlugInLoadsItsFormatInTheRealProgram) {
  plugin("loader", program_dir_, "pdload");
  set("PDT_pdload_PDLOADGETWORKSIZE", "40 30 6 0 0 -4 0.5");
  set("PDT_pdload_PDLOADLOADWORK", "5");
  std::string model = work_dir_ + "\\part.ldm";
  FILE* f = fopen(model.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("test model\n", f);
  fclose(f);
  Bench b = {};
  BenchStart how = {k_settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  bench_post_command(&b, 32784);
  ASSERT_TRUE(bench_choose_file(&b, model));
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_NE(p.number("work_state"), 0);
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 4.0);  // cell 0 one below the rest
  std::vector<std::string> c = calls(log_);
  EXPECT_GE(index_of(c, "pdload PDLOADLOADWORK"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// The info panel after each change a plug-in makes to the model: a simulator's run, a
// modifier's edit, a loader's model; each time what a fresh paint of the model draws.
TEST_F(PluginWindow, TheInfoPanelFollowsThePlugInsChanges) {
  plugin("sim", program_dir_, "pdsim");
  plugin("mod", program_dir_, "pdmod");
  plugin("loader", program_dir_, "pdload");
  set("PDT_pdmod_PDMODMODWORK_LOWER", "1");
  set("PDT_pdload_PDLOADGETWORKSIZE", "40 30 6 0 0 -4 0.5");
  set("PDT_pdload_PDLOADLOADWORK", "5");
  const std::string model = work_dir_ + "\\part.ldm";
  FILE* f = fopen(model.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("test model\n", f);
  fclose(f);
  std::string settings = run_files("part1.nc", "G90 G00 Z30.\nX20. Y50.\nG01 Z9. F300.\nX80.\nG00 Z30.\nM30\n", "1.0");
  Bench b = {};
  start_with_program(&b, settings, "part1.nc");
  EXPECT_EQ(bench_stale_panel_pixels(&b), 0) << "the new block";
  BenchProbe before, p;
  ASSERT_TRUE(bench_probe(&b, &before));

  bench_key(&b, VK_F8);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.number("run_mode"), 0);
  EXPECT_GE(index_of(calls(log_), "pdsim PDSIMEND"), 0);
  EXPECT_DOUBLE_EQ(p.real("tool_x"), 80.0) << "the run moved the tool";
  EXPECT_EQ(bench_stale_panel_pixels(&b), 0) << "the simulator's run";

  bench_post_command(&b, 32911);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_GE(index_of(calls(log_), "pdmod PDMODMODWORK"), 0);
  EXPECT_EQ(bench_stale_panel_pixels(&b), 0) << "the modifier's edit";

  bench_post_command(&b, 32784);
  ASSERT_TRUE(bench_choose_file(&b, model));
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_GE(index_of(calls(log_), "pdload PDLOADLOADWORK"), 0);
  EXPECT_NE(p.real("pitch"), before.real("pitch")) << "the loader's model has a pitch of its own";
  EXPECT_EQ(bench_stale_panel_pixels(&b), 0) << "the loader's model";
  bench_screenshot(b.wnd, dir_ + "\\plugins_panel.bmp");
  ASSERT_EQ(bench_close(&b), 0);
}

// Posts a run command and probes until the run has ended (a run pumps messages, so a probe may
// answer while it goes on). When it does not end within 30 s the program is ended and the test
// fails with what the run showed.
static void run_to_end(Bench* b, int command, BenchProbe* p) {
  bench_post_command(b, command);
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {
    if (!bench_probe(b, p)) break;
    if (p->number("run_mode") == 0) return;
    Sleep(100);
  }
  bench_kill(b);
  FAIL() << "the run did not end: mode " << p->number("run_mode") << ", paused " << p->number("run_resume")
         << ", steps " << p->number("run_steps") << ", caption " << p->text("caption");
}

// A click on a panel pane with the real pointer there: the handlers read GetCursorPos.
static void click(Bench* b, int x, int y) {
  POINT s = {x, y};
  ClientToScreen(b->wnd, &s);
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 10) {
    SetCursorPos(s.x, s.y);
    POINT now;
    if (GetCursorPos(&now) && now.x == s.x && now.y == s.y) break;
    Sleep(10);
  }
  DWORD_PTR result;
  SendMessageTimeoutA(b->wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &result);
  SendMessageTimeoutA(b->wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y), SMTO_NORMAL, 10000, &result);
}

// The GET and PUT panes call the synchronisation plug-in with the controller's tables; GET's
// changes reach the controller file when the partner says so, PUT hands them on.
TEST_F(PluginWindow, GetAndPutPanesExchangeTheOffsetsWithTheSyncPlugIn) {
  plugin("sync", program_dir_, "pdsync");
  set("PDT_pdsync_PDSYNCGET_SET", "d 4 2.5;wc 0 20");
  set("PDT_pdsync_PDSYNCGET", "1");
  set("PDT_pdsync_PDSYNC_PANES", "1");  // the plug-in records the panes' edges during each call
  const std::string ctl = work_dir_ + "\\sync.CTL";
  const std::string ctl_text =
      "PRODUCT = FANUC\r\nTOOL OFFSET MEMORY = A\r\nMEMORY D01= 4.000000\r\nMEMORY D05= 2.000000\r\n"
      "MEMORY G54= (12.5,-3.0,0.25)\r\n";
  FILE* f = fopen(ctl.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs(ctl_text.c_str(), f);
  fclose(f);
  const char settings[] = "[Table]\nCONTROLLER_TABLE=sync.CTL\n[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n";
  Bench b = {};
  BenchStart how = {settings, true, nullptr};
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  SetForegroundWindow(b.wnd);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_LT(index_of(calls(log_), "pdsync PDSYNCGET"), 0);

  click(&b, 87, 104);  // GET
  ASSERT_TRUE(bench_probe(&b, &p));
  std::vector<std::string> gets;
  for (const std::string& l : log_lines(log_))
    if (l.rfind("pdsync PDSYNCGET ", 0) == 0) gets.push_back(l);
  // D1, D1 wear, H1, H1 wear, D999, H999, G54 X Y Z, the Z of system 200, the flag cleared.
  EXPECT_EQ(gets, (std::vector<std::string>{"pdsync PDSYNCGET 4 0 0 0 0 0 12.5 -3 0.25 0 0 0"}));
  std::string now = bench_read_bytes(ctl);
  EXPECT_NE(now.find("MEMORY D05= 2.500000\r\n"), std::string::npos) << now;
  EXPECT_EQ(now.find("MEMORY D05= 2.000000"), std::string::npos) << now;
  EXPECT_NE(now.find("20"), std::string::npos) << now;
  EXPECT_EQ(bench_read_bytes(ctl + ".bak"), ctl_text) << "the old bytes kept";

  click(&b, 119, 104);  // PUT: the tables as GET left them
  ASSERT_TRUE(bench_probe(&b, &p));
  std::vector<std::string> puts;
  for (const std::string& l : log_lines(log_))
    if (l.rfind("pdsync PDSYNCPUT ", 0) == 0) puts.push_back(l);
  EXPECT_EQ(puts, (std::vector<std::string>{"pdsync PDSYNCPUT 4 0 0 0 0 0 20 -3 0.25 0 0"}));
  EXPECT_EQ(bench_read_bytes(ctl), now) << "PUT writes nothing";
  // While a call runs its pane is drawn sunk (the outer sunken edge: shadow above, highlight
  // below), the other raised (the outer raised edge: light above, dark shadow below).
  char sunk[16], raised[16];
  snprintf(sunk, sizeof sunk, "%06lx %06lx", (unsigned long)GetSysColor(COLOR_3DSHADOW),
           (unsigned long)GetSysColor(COLOR_3DHILIGHT));
  snprintf(raised, sizeof raised, "%06lx %06lx", (unsigned long)GetSysColor(COLOR_3DLIGHT),
           (unsigned long)GetSysColor(COLOR_3DDKSHADOW));
  std::vector<std::string> panes;
  for (const std::string& l : log_lines(log_))
    if (l.find("_PANES ") != std::string::npos) panes.push_back(l);
  EXPECT_EQ(panes, (std::vector<std::string>{"pdsync PDSYNCGET_PANES " + std::string(sunk) + " " + raised,
                                             "pdsync PDSYNCPUT_PANES " + std::string(raised) + " " + sunk}));
  // Beside the panes (the work coordinate button's gap) nothing is called.
  click(&b, 137, 104);
  ASSERT_TRUE(bench_probe(&b, &p));
  int exchanges = 0;
  for (const std::string& c : calls(log_)) exchanges += c == "pdsync PDSYNCGET" || c == "pdsync PDSYNCPUT";
  EXPECT_EQ(exchanges, 2);
  ASSERT_EQ(bench_close(&b), 0);
}

// The NC search tool picked, then a click in the middle of the view; p as the search left it.
static void search_middle(Bench* b, BenchProbe* p) {
  bench_post_command(b, 254);  // the NC search tool
  ASSERT_TRUE(bench_probe(b, p));
  int x = 140 + p->number("view_width") / 2, y = 15 + p->number("view_height") / 2;
  SetForegroundWindow(b->wnd);
  click(b, x, y);
  ASSERT_TRUE(bench_probe(b, p));
}

// NC search on a program read by a reader plug-in: after a run that cut the whole block top, a
// pick with the NC search tool reads the program again through the reader, from its start up
// to the picked cell's line, and closes it.
TEST_F(PluginWindow, NcSearchReadsThroughTheReaderPlugIn) {
  plugin("reader", program_dir_, "pdread");
  // "line kind x y z cx cy cz plane feed type": tool 1, then passes 10 apart across the block
  // at Z 9 with a 10 mm flat tool, each its own line; the reader starts the tool beside the block.
  set("PDT_pdread_PDREADSTARTPOINT", "-10 5 30");
  std::string paths = "1 1001 0 0 0 0 0 0 17 0 0\n2 0 -10 5 20 0 0 0 17 0 0\n3 1 -10 5 9 0 0 0 17 300 0\n";
  int line = 4;
  for (int k = 0; k < 10; k++) {
    double y = 5 + 10 * k;
    char text[160];
    snprintf(text, sizeof text, "%d 1 %d %g 9 0 0 0 17 300 0\n%d 1 %d %g 9 0 0 0 17 300 0\n", line, k % 2 ? 110 : -10, y,
             line + 1, k % 2 ? -10 : 110, y);
    paths += text;
    line += 2;
  }
  Bench b = {};
  start_with_program(&b, run_files("part.pth", paths, "1.0"), "part.pth");
  if (HasFatalFailure()) return;
  BenchProbe p;
  run_to_end(&b, 32774, &p);
  if (HasFatalFailure()) return;
  ASSERT_EQ(p.number("run_error"), 0);
  ASSERT_DOUBLE_EQ(p.real("work_lowest"), 9.0);

  int before = (int)log_lines(log_).size();
  search_middle(&b, &p);
  int picked = p.number("picked_line");
  ASSERT_GE(picked, 4) << "the middle of the view is a cut cell";
  EXPECT_EQ(p.number("block_state"), 6);
  EXPECT_EQ(p.number("block_line"), picked);
  // The search's calls: the reader closed, opened again, read up to the picked line's record
  // (record n is line n here) and closed.
  std::vector<std::string> all = calls(log_);
  std::vector<std::string> search(all.begin() + before, all.end());
  std::vector<std::string> want = {"pdread PDREADCLOSE", "pdread PDREADOPEN"};
  for (int k = 0; k < picked; k++) want.push_back("pdread PDREADPATH");
  want.push_back("pdread PDREADCLOSE");
  EXPECT_EQ(search, want);
  ASSERT_EQ(bench_close(&b), 0);
}

// Pixels of one exact colour in the view part (right of the panel, below the band) of a window
// screenshot.
static int pixels_of_colour(const std::string& bmp, unsigned char r, unsigned char g, unsigned char b) {
  FILE* f = fopen(bmp.c_str(), "rb");
  if (!f) return -1;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  if (fread(&fh, sizeof fh, 1, f) != 1 || fread(&ih, sizeof ih, 1, f) != 1) {
    fclose(f);
    return -1;
  }
  int w = ih.biWidth, h = ih.biHeight, stride = ((w * 3 + 3) / 4) * 4;
  std::vector<unsigned char> bits((size_t)stride * h);
  size_t got = fread(bits.data(), 1, bits.size(), f);
  fclose(f);
  if (got != bits.size()) return -1;
  int n = 0;
  // Bottom-up rows; the frame and the panel (150 pixels from the left) are left out.
  for (int y = 0; y < h - 60; y++)
    for (int x = 150; x < w; x++) {
      const unsigned char* p = &bits[(size_t)y * stride + x * 3];
      n += p[0] == b && p[1] == g && p[2] == r;
    }
  return n;
}

// The tool-tip path run draws each record in the reader's colour of its path type (the test
// reader declares (1,1,1) for type 0 and (2,2,2) for type 1), and in the top-path colour where
// the reader declared no colour for the type.
TEST_F(PluginWindow, TheToolTipPathIsDrawnInTheReadersPathColours) {
  plugin("reader", program_dir_, "pdread");
  Bench b = {};
  start_with_program(&b, run_files("part.pth", "1 1001 0 0 0 0 0 0 17 0 0\n2 1 10 30 10 0 0 0 17 300 1\n3 1 90 30 10 0 0 0 17 300 1\n"
                   "4 1 90 70 10 0 0 0 17 300 5\n5 1 10 70 10 0 0 0 17 300 0\n", "1.0"), "part.pth");
  if (HasFatalFailure()) return;
  SetForegroundWindow(b.wnd);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  std::string before = dir_ + "\\before.bmp", after = dir_ + "\\after.bmp";
  ASSERT_TRUE(bench_screenshot(b.wnd, before));
  EXPECT_EQ(pixels_of_colour(before, 2, 2, 2), 0);
  EXPECT_EQ(pixels_of_colour(before, 1, 1, 1), 0);
  run_to_end(&b, 32777, &p);  // the tool-tip path run
  if (HasFatalFailure()) return;
  ASSERT_EQ(p.number("run_error"), 0);
  ASSERT_TRUE(bench_screenshot(b.wnd, after));
  // Each 80 mm line is far more than 20 pixels long.
  EXPECT_GT(pixels_of_colour(after, 2, 2, 2), 20) << "type 1";
  EXPECT_GT(pixels_of_colour(after, 1, 1, 1), 20) << "type 0";
  EXPECT_GT(pixels_of_colour(after, 255, 0, 0) - pixels_of_colour(before, 255, 0, 0), 20)
      << "type 5 has no colour of the reader: the top path's red";
  ASSERT_EQ(bench_close(&b), 0);
}

// NC search on an NC text program, beside the reader's: the picked cell's line and its text
// from a file of its own; a file shortened since the cut gives the line without a text.
TEST_F(PluginWindow, NcSearchOnNcTextShowsThePickedCellsLine) {
  std::vector<std::string> lines = {"G90 G00 Z30.", "X-10. Y5.", "G01 Z9. F300."};
  for (int k = 0; k < 10; k++) {
    lines.push_back(k % 2 ? "X-10." : "X110.");
    if (k < 9) lines.push_back("Y" + std::to_string(15 + 10 * k) + ".");
  }
  lines.push_back("G00 Z30.");
  lines.push_back("M30");
  std::string program;
  for (const std::string& l : lines) program += l + "\n";
  Bench b = {};
  start_with_program(&b, run_files("part.nc", program, "1.0"), "part.nc");
  if (HasFatalFailure()) return;
  BenchProbe p;
  run_to_end(&b, 32774, &p);
  if (HasFatalFailure()) return;
  ASSERT_EQ(p.number("run_error"), 0);
  ASSERT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  search_middle(&b, &p);
  int picked = p.number("picked_line");
  ASSERT_GE(picked, 4) << "the middle of the view is a cut cell";
  ASSERT_LE(picked, (int)lines.size());
  EXPECT_EQ(p.number("block_state"), 6);
  EXPECT_EQ(p.number("block_line"), picked);
  EXPECT_EQ(p.text("block_text"), lines[(size_t)picked - 1]);
  // The file cut to its first line: the search stops at its end and shows no stale text.
  FILE* f = fopen((work_dir_ + "\\part.nc").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("G90 G00 Z30.\n", f);
  fclose(f);
  search_middle(&b, &p);
  EXPECT_EQ(p.number("picked_line"), picked);
  EXPECT_EQ(p.number("block_state"), 6);
  EXPECT_EQ(p.text("block_text"), "");
  ASSERT_EQ(bench_close(&b), 0);
}

// A visible dialog window of the program, waited for up to 5 s.
static HWND program_dialog(Bench* b) {
  for (int t = 0; t < BENCH_PATIENCE_MS; t += 50) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == b->pi.dwProcessId && IsWindowVisible(w)) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

// The reader's tool becomes the TMP tool at NC selection: the tool display window names no tool
// file in its caption and ignores the wheel while it is in use.
TEST_F(PluginWindow, TheReadersToolIsTheTmpToolOfTheToolWindow) {
  plugin("reader", program_dir_, "pdread");
  // "code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name": a ball of 10 mm.
  set("PDT_pdread_PDREADTOOL", "7 10 5 0 0 0 0 0 0 0 0 0 20 -0.0123 -1 BALL10");
  Bench b = {};
  start_with_program(&b, run_files("part.pth", "1 0 50 50 30 0 0 0 17 0 0\n", "1.0"), "part.pth");
  if (HasFatalFailure()) return;
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.number("current_tool"), 0) << "slot 0, the TMP tool";
  int shown = p.number("shown_tool");
  bench_post_command(&b, 32816);  // the tool display window
  ASSERT_TRUE(bench_probe(&b, &p));
  ASSERT_EQ(p.number("tool_window"), 1);
  HWND dlg = program_dialog(&b);
  ASSERT_NE(dlg, nullptr);
  std::string caption = bench_window_text(dlg);
  EXPECT_EQ(caption.find(" in "), std::string::npos) << "no tool file named: " << caption;
  EXPECT_NE(caption.find("(None Arbor) Move Pitch="), std::string::npos) << caption;
  PostMessageA(dlg, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)360), 0);
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.number("shown_tool"), shown) << "the wheel does nothing while the TMP tool is in use";
  EXPECT_EQ(p.number("current_tool"), 0);
  ASSERT_EQ(bench_close(&b), 0);
}

// A plug-in that moves the process's current directory (to the folder of a file it reads, say)
// never silences the definition-file watcher: the files are watched by their full paths, and a
// file of the same name in the new current directory is never read instead.
static bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

static void check_watcher_after_move(Bench* b, const std::string& ttl) {
  BenchProbe p;
  ASSERT_TRUE(bench_probe(b, &p));
  ASSERT_TRUE(ends_with(p.text("current_dir"), "\\elsewhere")) << "the reader's open moved the current directory to "
                                                                << p.text("current_dir");
  EXPECT_EQ(p.text("active_tool"), "1 2 10");  // tool 1, a FLAT of 10 mm
  // The tool file saved in its own folder by an editor.
  ASSERT_TRUE(bench_write_text(ttl, "MAGAZINE 1 BALL 6, 20 LENGTH 45\nI1\n"));
  ASSERT_TRUE(bench_move_write_time(ttl, 10));
  PostMessageA(b->wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  HWND box = bench_wait_window(b, "#32770", "PALDEX2000", BENCH_PATIENCE_MS);
  ASSERT_NE(box, nullptr) << "no message: the watcher was silenced";
  EXPECT_EQ(bench_control_text(box, 0xFFFF), "Because the TTL-file has been update, it reads.");
  EXPECT_TRUE(bench_answer(box, IDOK));
  ASSERT_TRUE(bench_probe(b, &p));
  EXPECT_EQ(p.text("active_tool"), "1 1 6");  // the file saved, not the one in the current directory
  EXPECT_EQ(p.text("def_states"), "1 0 1 1");
  EXPECT_TRUE(ends_with(p.text("ttl"), "\\work\\run.ttl")) << p.text("ttl");
  EXPECT_TRUE(ends_with(p.text("current_dir"), "\\elsewhere")) << p.text("current_dir");
  PostMessageA(b->wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(bench_wait_window(b, "#32770", "PALDEX2000", 500), nullptr) << "one change, one message";
}

TEST_F(PluginWindow, AMovedCurrentDirectoryNeverSilencesTheWatcher) {
  plugin("reader", program_dir_, "pdread");
  const std::string elsewhere = dir_ + "\\elsewhere";
  CreateDirectoryA(elsewhere.c_str(), nullptr);
  empty_folder(elsewhere);
  ASSERT_TRUE(bench_write_text(elsewhere + "\\run.ttl", "MAGAZINE 1 BULL 20, 30 R2\nI1\n"));
  set("PDT_pdread_PDREADOPEN_CHDIR", elsewhere);
  Bench b = {};
  start_with_program(&b, run_files("part.pth", "1 0 50 50 30 0 0 0 17 0 0\n", "1.0"), "part.pth");
  if (!HasFatalFailure()) check_watcher_after_move(&b, work_dir_ + "\\run.ttl");
  if (b.wnd && bench_close(&b) != 0) bench_kill(&b);
}

// What the tool display window shows of its slots: whether the ten slots around the middle are
// grey (the TMP tool in use; a tool picture is drawn on black) and how many red pixels the middle slot holds (its label).
struct SlotPixels {
  bool rows_grey;
  int middle_red;
};

static SlotPixels slot_pixels(HWND dlg) {
  RECT c;
  GetClientRect(dlg, &c);
  const int W = c.right / 11, U = c.bottom / 12, M = c.bottom / 2, B = c.bottom, R = c.right;
  auto column = [&](int col, int top, int bottom) {
    int left = R - col * W - (col + 3);
    return RECT{left, top, left + W - 1, bottom};
  };
  SlotPixels s = {true, 0};
  size_t grey = 0, all = 0;
  for (int col = 1; col <= 5; col++) {
    for (RECT r : {column(col, 5, M - U), column(col, M + U, B - 5)}) {
      for (uint32_t px : bench_client_pixels(dlg, r)) {
        grey += (px & 0xFFFFFF) == 0x808080;
        all++;
      }
    }
  }
  // The quarter circles that join the middle slot to the rows cross a corner of the fifth column.
  s.rows_grey = all > 0 && grey * 100 >= all * 98;
  const int middle_top = M - (M - U - 5) / 2;
  for (uint32_t px : bench_client_pixels(dlg, column(6, middle_top, middle_top + (M - U) - 5)))
    s.middle_red += (px & 0xFFFFFF) == 0xFF0000;
  return s;
}

// The reader plug-in's tool in the tool display window, by the edge cases of its answer: the
// TMP tool is the current one, its kind as the conversion gives it, all slots grey and the
// middle one labelled "TMP" in red; a negative code takes no tool and the table's tool stays.
TEST_F(PluginWindow, TheReadersToolInTheToolWindowByItsAnswer) {
  struct Case {
    const char* tool;    // PDREADTOOL: "code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name"
    const char* length;  // PDREADTOOLLEN: "mode stick neck_start neck_length t0 t1 t2", or null
    const char* arbor;   // PDREADARBOR: "defined form count d0 d1 l0", or null
    const char* active;  // the probe's active tool: number kind diameter
    const char* caption; // the start of the window's caption
    bool tmp;
  };
  const Case cases[] = {
      // code 7 with d = 2r: a BALL; no shift, pen -1 (keeps the pen).
      {"7 10 5 0 0 0 0 0 0 0 0 0 2 -0.0123 -1 BALL10", nullptr, nullptr, "0 1 10", "BALL10(None Arbor) Move Pitch=", true},
      // code 107 with r 0: a FLAT with a top diameter; a length and a holder.
      {"107 8 0 0 0 0 0 0 0 12 0 0 20 0 1 TOP12", "1 40 0 0 8 0 0", "1 0 1 30 40 50", "0 2 8",
       "TOP12(Arbor Exists) Move Pitch=", true},
      // A negative code: no tool taken, tool 1 of the table stays.
      {"-1 10 5 0 0 0 0 0 0 0 0 0 2 0 1 NONE", nullptr, nullptr, "1 2 10", "Flat End mill(None Arbor) in ", false},
  };
  plugin("reader", program_dir_, "pdread");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    set("PDT_pdread_PDREADTOOL", c.tool);
    SetEnvironmentVariableA("PDT_pdread_PDREADTOOLLEN", c.length);
    SetEnvironmentVariableA("PDT_pdread_PDREADARBOR", c.arbor);
    Bench b = {};
    start_with_program(&b, run_files("part.pth", "1 0 50 50 30 0 0 0 17 0 0\n", "1.0"), "part.pth");
    if (HasFatalFailure()) return;
    bench_post_command(&b, 32816);  // the tool display window
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b, &p));
    EXPECT_EQ(p.text("active_tool"), c.active);
    EXPECT_EQ(p.number("current_tool"), c.tmp ? 0 : 1);
    HWND dlg = program_dialog(&b);
    ASSERT_NE(dlg, nullptr);
    std::string caption = bench_window_text(dlg);
    EXPECT_EQ(caption.rfind(c.caption, 0), 0u) << caption;
    SetWindowPos(dlg, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);  // wholly on the screen
    SlotPixels s = {};
    for (int t = 0; t < BENCH_PATIENCE_MS; t += 100) {  // until the window has painted
      s = slot_pixels(dlg);
      if (s.rows_grey == c.tmp && (s.middle_red > 0)) break;
      Sleep(100);
    }
    EXPECT_EQ(s.rows_grey, c.tmp);
    bench_screenshot(dlg, dir_ + "\\tool_window" + std::to_string(&c - cases) + ".bmp");  // for a look
    EXPECT_GT(s.middle_red, 10) << "the middle slot's red label (\"TMP\" or \"Ready\")";
    if (bench_close(&b) != 0) bench_kill(&b);
  }
  SetEnvironmentVariableA("PDT_pdread_PDREADTOOLLEN", nullptr);
  SetEnvironmentVariableA("PDT_pdread_PDREADARBOR", nullptr);
}

// A program whose comment names the tool for the NC-comment plug-in cuts the grid the same tool
// read from a tool file cuts, bit for bit.
TEST_F(PluginWindow, ACommentToolCutsTheGridOfTheSameToolFromATtl) {
  const char program[] = "G90 G00 X20. Y30. Z30. (EM8)\nG01 Z8. F300.\nX70. Y40.\nG02 X60. Y60. R15.\nG00 Z30.\nM30\n";
  enum { CMD_RUN_REAL = 32774, CMD_NEW_BLOCK = 32784, CMD_STOP_NONE = 32853 };
  std::string hashes[2];
  for (int with_plugin = 1; with_plugin >= 0; with_plugin--) {
    SCOPED_TRACE(with_plugin ? "the comment plug-in's tool" : "the tool file's tool");
    const std::string library = program_dir_ + "\\pdnccom.dll";
    DeleteFileA(library.c_str());
    if (with_plugin) {
      plugin("nccom", program_dir_, "pdnccom");
      // "answer code d r0 r1 E F b0 b1 s0 s1 x0 x1 h shift pen name": a FLAT of 8 mm.
      set("PDT_pdnccom_DAZORUVTOOL", "1 2 8 0 0 0 0 0 0 0 0 0 0 20 0 0 EM8");
      set("PDT_NCCOM_MARK", "EM8");
    }
    std::string settings = run_files("part.nc", program, "0.5");
    if (!with_plugin) {
      ASSERT_TRUE(bench_write_text(work_dir_ + "\\run.ttl", "MAGAZINE 1 FLAT 8, 20\nI1\n"));
    }
    Bench b = {};
    BenchStart how = {settings.c_str(), true, nullptr};
    ASSERT_TRUE(bench_start(&b, work_dir_, how));
    bench_post_command(&b, CMD_NEW_BLOCK, 1);
    ASSERT_TRUE(bench_select_nc(&b, work_dir_ + "\\part.nc"));
    bench_post_command(&b, CMD_STOP_NONE);
    BenchProbe p;
    run_to_end(&b, CMD_RUN_REAL, &p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.number("run_error"), 0);
    EXPECT_GT(p.number("work_cut_cells"), 0);
    EXPECT_EQ(p.text("active_tool"), with_plugin ? "0 2 8" : "1 2 8");
    hashes[with_plugin] = p.text("work_grid_hash");
    if (with_plugin) {
      EXPECT_GE(index_of(calls(log_), "pdnccom DAZORUVTOOL"), 0);
    }
    if (bench_close(&b) != 0) bench_kill(&b);
  }
  EXPECT_EQ(hashes[1], hashes[0]);
}

static int count_of(const std::vector<std::string>& v, const std::string& s) {
  int n = 0;
  for (const std::string& x : v) n += x == s;
  return n;
}

// An answer of 2 takes the tool and is not asked again until the next run resets the answer:
// one request a run however many comments the program has, and the tool display window shows
// the TMP tool.
TEST_F(PluginWindow, ACommentAnswerOfTwoIsAskedOnceARun) {
  plugin("nccom", program_dir_, "pdnccom");
  set("PDT_pdnccom_DAZORUVTOOL", "2 2 8 0 0 0 0 0 0 0 0 0 0 20 0 0 EM8");
  const char program[] = "G90 G00 X20. Y30. Z30. (EM8)\nG01 Z8. F300. (EM8)\nX70. Y40. (EM8)\nG00 Z30.\nM30\n";
  Bench b = {};
  BenchStart how = {nullptr, true, nullptr};
  std::string settings = run_files("part.nc", program, "1.0");
  how.settings = settings.c_str();
  ASSERT_TRUE(bench_start(&b, work_dir_, how));
  bench_post_command(&b, 32784, 1);  // a new block
  ASSERT_TRUE(bench_select_nc(&b, work_dir_ + "\\part.nc"));
  bench_post_command(&b, 32853);  // no stops
  BenchProbe p;
  int asked = count_of(calls(log_), "pdnccom DAZORUVTOOL");
  for (int run = 1; run <= 2 && !HasFatalFailure(); run++) {
    run_to_end(&b, 32774, &p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.number("run_error"), 0);
    EXPECT_EQ(count_of(calls(log_), "pdnccom DAZORUVTOOL"), asked + 1) << "run " << run;
    asked = count_of(calls(log_), "pdnccom DAZORUVTOOL");
    EXPECT_EQ(p.text("active_tool"), "0 2 8") << "run " << run;
  }
  bench_post_command(&b, 32816);  // the tool display window
  ASSERT_TRUE(bench_probe(&b, &p));
  HWND dlg = program_dialog(&b);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(bench_window_text(dlg).rfind("EM8(None Arbor) Move Pitch=", 0), 0u) << bench_window_text(dlg);
  SetWindowPos(dlg, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  SlotPixels s = {};
  for (int t = 0; t < BENCH_PATIENCE_MS && !(s.rows_grey && s.middle_red > 10); t += 100) {
    Sleep(100);
    s = slot_pixels(dlg);
  }
  EXPECT_TRUE(s.rows_grey);
  EXPECT_GT(s.middle_red, 10);
  if (bench_close(&b) != 0) bench_kill(&b);
}

// The reader is opened and closed in pairs: the NC selection's requests, then each run, every
// PDREADOPEN followed by its PDREADCLOSE before the next one.
TEST_F(PluginWindow, TheReaderIsOpenedAndClosedInPairsOverASelectionAndTwoRuns) {
  plugin("reader", program_dir_, "pdread");
  set("PDT_pdread_PDREADSTARTPOINT", "20 50 30");  // above the block
  const char paths[] = "1 1001 0 0 0 0 0 0 17 0 0\n2 0 20 50 20 0 0 0 17 0 0\n3 1 20 50 9 0 0 0 17 300 0\n"
                       "4 1 80 50 9 0 0 0 17 300 0\n";
  Bench b = {};
  start_with_program(&b, run_files("part.pth", paths, "1.0"), "part.pth");
  if (HasFatalFailure()) return;
  BenchProbe p;
  for (int k = 0; k < 2; k++) {
    run_to_end(&b, 32774, &p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.number("run_error"), 0);
  }
  std::vector<std::string> pairs;
  int reads = 0;
  for (const std::string& c : calls(log_)) {
    if (c == "pdread PDREADOPEN" || c == "pdread PDREADCLOSE") pairs.push_back(c);
    reads += c == "pdread PDREADPATH";
  }
  std::vector<std::string> want;
  for (int k = 0; k < 3; k++) want.insert(want.end(), {"pdread PDREADOPEN", "pdread PDREADCLOSE"});
  EXPECT_EQ(pairs, want);
  EXPECT_EQ(reads, 10) << "each run read the four records and the end";
  EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0);
  ASSERT_EQ(bench_close(&b), 0);
}

// A reader whose records never end and that states no block total: the abort key, pressed as a
// user does with the window in front, ends the machining run and the simulator plug-in's run
// (F8) that read through it.
TEST_F(PluginWindow, TheAbortKeyEndsARunThroughAReaderThatNeverEnds) {
  plugin("reader", program_dir_, "pdread");
  plugin("sim", program_dir_, "pdsim");
  set("PDT_pdread_PDREADPATH_ENDLESS", "1");
  set("PDT_pdread_PDREADTOTALBLOCK", "0");
  set("PDT_pdread_PDREADSTARTPOINT", "20 50 30");
  // Tool 1 above the block, then the reader's endless passes along Y 10 at Z 9 (the block's top
  // is 10).
  const char paths[] = "1 1001 0 0 0 0 0 0 17 0 0\n2 0 20 50 20 0 0 0 17 0 0\n";
  Bench b = {};
  start_with_program(&b, run_files("part.pth", paths, "1.0"), "part.pth");
  if (HasFatalFailure()) return;
  for (int command : {32776, 32941}) {
    SCOPED_TRACE(command);
    bench_post_command(&b, 32784, 1);  // a fresh block
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b, &p));
    ASSERT_DOUBLE_EQ(p.real("work_lowest"), 10.0);
    bench_post_command(&b, command);
    Sleep(1500);  // well into the endless records
    SetForegroundWindow(b.wnd);
    ASSERT_TRUE(bench_x_input("key Escape"));
    bool ended = false;
    for (DWORD t0 = GetTickCount(); !ended && GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS;) {
      ended = bench_probe(&b, &p) && p.number("run_mode") == 0 && p.number("run_busy") == 0;
      if (!ended) Sleep(100);
    }
    if (!ended) bench_kill(&b);
    ASSERT_TRUE(ended) << "the run did not end on the abort key";
    EXPECT_DOUBLE_EQ(p.real("work_lowest"), 9.0) << "the endless records were cut";
  }
  ASSERT_EQ(bench_close(&b), 0);
}
