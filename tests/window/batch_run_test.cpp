// batch_run_test.cpp - paldex.exe started by another program with a command line, as a CAM
// system or a scheduler starts it: batch runs of the example program against the example block
// with every model format written, each run request, and the failures that must end an unattended
// run with a non-zero exit code and a line in paldex.log. The models written are listed in
// "expect.txt" for batch_run_test.sh, which reads them with readers of its own.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "bench.h"

#include <commctrl.h>

namespace {

const char k_block[] = "-D(100,100,30,0,0,0)";  // the example settings' block, maximum corner first

std::string examples_dir(void) {
  const char* e = getenv("PALDEX_EXAMPLES");
  return e ? e : "";
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string read_text(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text.c_str(), f);
  fclose(f);
}

// A copy of examples/ (settings, definitions, sample.nc) and the English message file.
std::string example_folder(const char* name) {
  std::string dir = bench_scratch(name);
  for (const char* f : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"})
    EXPECT_TRUE(CopyFileA((examples_dir() + "\\" + f).c_str(), (dir + "\\" + f).c_str(), FALSE)) << f;
  const char* mes = getenv("PALDEX_MES");
  EXPECT_TRUE(mes && CopyFileA(mes, (dir + "\\paldex.mes").c_str(), FALSE));
  return dir;
}

struct BatchResult {
  DWORD exit_code = 0xFFFFFFFF;  // 0xFFFFFFFF also when it did not end in time
  bool ended = false;
  std::vector<std::string> captions;  // every distinct caption of its main window, in order
  bool minimised = false;             // its main window was seen minimised
};

// A top-level window of process pid with this class (and, when child is not 0, a visible one
// holding that control), or null.
struct FindWindowOf {
  DWORD pid;
  const char* cls;
  int child;
  HWND wnd;
};

BOOL CALLBACK find_window_of(HWND wnd, LPARAM param) {
  FindWindowOf* f = (FindWindowOf*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[16];
  if (pid != f->pid || !GetClassNameA(wnd, cls, sizeof cls) || strcmp(cls, f->cls) != 0) return TRUE;
  if (f->child && (!IsWindowVisible(wnd) || !GetDlgItem(wnd, f->child))) return TRUE;
  f->wnd = wnd;
  return FALSE;
}

HWND window_of(DWORD pid, const char* cls, int child = 0) {
  FindWindowOf f = {pid, cls, child, nullptr};
  EnumWindows(find_window_of, (LPARAM)&f);
  return f.wnd;
}

// Starts exe (paldex.exe) in dir with the arguments; false when it cannot be started.
bool start_paldex(const std::string& dir, const std::string& args, PROCESS_INFORMATION* pi, const char* exe) {
  std::string cmd = std::string("\"") + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  *pi = PROCESS_INFORMATION{};
  SetEnvironmentVariableA("PALDEX_WINDOW_PROBE", nullptr);
  if (CreateProcessA(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, pi)) return true;
  ADD_FAILURE() << "cannot start " << exe;
  return false;
}

// Watches the caption of the started program and waits for its end.
BatchResult wait_paldex(PROCESS_INFORMATION pi, int timeout_ms) {
  BatchResult r;
  for (int t = 0; t < timeout_ms; t += 5) {
    if (HWND wnd = window_of(pi.dwProcessId, "PALDEX")) {
      char text[256] = "";
      GetWindowTextA(wnd, text, sizeof text);
      if (r.captions.empty() || r.captions.back() != text) r.captions.push_back(text);
      if (IsIconic(wnd)) r.minimised = true;
    }
    if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) {
      r.ended = true;
      break;
    }
  }
  if (!r.ended) TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, 5000);
  GetExitCodeProcess(pi.hProcess, &r.exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return r;
}

// Starts paldex.exe (or exe) in dir with the arguments, watches its caption and waits for its end.
BatchResult run_paldex(const std::string& dir, const std::string& args, int timeout_ms = 60000,
                       const char* exe = nullptr) {
  PROCESS_INFORMATION pi;
  if (!start_paldex(dir, args, &pi, exe ? exe : bench_exe())) return BatchResult();
  return wait_paldex(pi, timeout_ms);
}

// A copy of paldex.exe in dir\program, the folder its plug-ins are loaded from; its path.
std::string program_copy(const std::string& dir) {
  std::string program = dir + "\\program";
  CreateDirectoryA(program.c_str(), nullptr);
  std::string exe = program + "\\paldex.exe";
  EXPECT_TRUE(CopyFileA(bench_exe(), exe.c_str(), FALSE));
  return exe;
}

// The test plug-in pdt_<variant>.dll copied into the folder of exe under name.
void plugin_copy(const std::string& exe, const char* variant, const char* name) {
  const char* dlls = getenv("PDT_DLL_DIR");
  ASSERT_NE(dlls, nullptr);
  std::string to = exe.substr(0, exe.find_last_of('\\')) + "\\" + name + ".dll";
  ASSERT_TRUE(CopyFileA((std::string(dlls) + "\\pdt_" + variant + ".dll").c_str(), to.c_str(), FALSE)) << to;
}

// The list of models written for the readers of batch_run_test.sh: "<kind> <path>" lines.
void expect_model(const char* kind, const std::string& path) {
  std::string list = bench_scratch_path("expect.txt");
  FILE* f = fopen(list.c_str(), "a");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%s %s\n", kind, path.c_str());
  fclose(f);
}

// A raster over the example block of the given number of passes.
std::string raster_program(int passes) {
  std::string nc = "%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n";
  for (int pass = 0; pass < passes; pass++)
    for (int row = 0; row <= 100; row++) nc += "Y" + std::to_string(row) + ".\nX" + (row % 2 ? "0." : "100.") + "\n";
  return nc + "G00 Z50.\nM05\nM30\n%\n";
}

class BatchRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DeleteFileA(bench_scratch_path("expect.txt").c_str()); }
};

TEST_F(BatchRun, RunsTheExampleAndSavesEveryFormat) {
  struct Format {
    const char* option;  // the -O argument
    const char* file;    // the file it writes
    const char* kind;    // for the readers
  };
  const Format formats[] = {{"cut.dmf", "cut.dmf", "dmf"},           {"cut.dmfz", "cut.dmfz", "dmfz"},
                            {"cut.stl", "cut.stl", "stl_ascii"},     {"cut_b.stl,b", "cut_b.stl", "stl_binary"},
                            {"cut_s.stl,b2", "cut_s.stl", "stl_swapped"}, {"cut.wrl", "cut.wrl", "vrml_faces"},
                            {"cut_z.wrl,z", "cut_z.wrl", "vrml_grid"}};
  std::string dir = example_folder("batch_formats");
  for (const Format& f : formats) {
    std::string out = dir + "\\" + f.file;
    BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\" + f.option);
    ASSERT_TRUE(r.ended) << f.option;
    EXPECT_EQ(r.exit_code, 0u) << f.option;
    EXPECT_TRUE(r.minimised) << f.option;
    ASSERT_TRUE(exists(out)) << f.option;
    expect_model(f.kind, out);
  }
  // The compressed model reads back as the same grid (a conversion: load, save, end).
  BatchResult r = run_paldex(dir, "-D " + dir + "\\cut.dmfz -O " + dir + "\\back.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model(("dmf_same_as:" + dir + "\\cut.dmf").c_str(), dir + "\\back.dmf");
  // The run logged its NC program and the driver closed the log with a line feed after it.
  std::string log = read_text(dir + "\\paldex.log");
  EXPECT_NE(log.find("sample.nc"), std::string::npos) << log;
  EXPECT_EQ(log.find("Invalid"), std::string::npos) << log;
  // An unattended run never writes the settings back.
  EXPECT_EQ(read_text(dir + "\\paldex.ini"), read_text(examples_dir() + "\\paldex.ini"));
}

TEST_F(BatchRun, EachRunRequest) {
  std::string dir = example_folder("batch_requests");
  // -X5: the window is shown, the run logs its errors, the program ends after the save.
  BatchResult r = run_paldex(dir, std::string("-X5 ") + k_block + " sample.nc -O x5.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_FALSE(r.minimised);
  expect_model("dmf_cut", dir + "\\x5.dmf");
  // -X7: the optimised-output run, unattended.
  r = run_paldex(dir, std::string("-X7 ") + k_block + " sample.nc -O " + dir + "\\x7.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.minimised);
  expect_model("dmf_cut", dir + "\\x7.dmf");
  // -X2, -X3, -X4: the run and the save, then the window stays open for its user.
  for (const char* x : {"-X2", "-X3", "-X4"}) {
    std::string out = dir + "\\" + std::string(x + 1) + ".dmf";
    Bench b;
    BenchStart how = {nullptr, true, nullptr};
    std::string args = std::string(x) + " " + k_block + " sample.nc -O " + out;
    how.arguments = args.c_str();
    ASSERT_TRUE(bench_start(&b, dir, how)) << x;
    bool saved = false;
    for (int t = 0; t < 30000 && !saved; t += 100) {
      Sleep(100);
      saved = exists(out);
    }
    EXPECT_TRUE(saved) << x;
    BenchProbe p;
    ASSERT_TRUE(bench_probe(&b, &p)) << x;
    std::vector<int> want = {32784, 32771, 32772 + atoi(x + 2), 32786};  // load, select, the run, save
    EXPECT_EQ(p.ran, want) << x;
    EXPECT_EQ(p.number("run_busy"), 0) << x;
    EXPECT_EQ(bench_close(&b), 0) << x;
    expect_model("dmf_cut", out);
  }
  // -X1: the NC program is only selected; nothing runs and nothing is saved.
  Bench b;
  BenchStart how = {nullptr, true, "-X1 sample.nc"};
  ASSERT_TRUE(bench_start(&b, dir, how));
  Sleep(500);
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.ran, std::vector<int>{32771});
  EXPECT_EQ(p.number("nc_selected"), 1);
  EXPECT_EQ(bench_close(&b), 0);
}

TEST_F(BatchRun, ProgressShowsInTheCaption) {
  std::string dir = example_folder("batch_caption");
  write_text(dir + "\\raster.nc", raster_program(12));  // long enough for several caption writes
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " raster.nc", 120000);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  std::vector<std::string> progress;
  for (const std::string& c : r.captions)
    if (c.rfind("Cutting:", 0) == 0) progress.push_back(c);
  // About one caption every 700 ms of a run of some seconds (the first, 0 %, may pass too fast to
  // be seen from outside).
  ASSERT_GE(progress.size(), 3u) << "captions seen: " << r.captions.size();
  // The percentages only grow, and each is a well-formed "%5.1f%" value.
  double last = -1.0;
  for (const std::string& c : progress) {
    double v = atof(c.c_str() + 8);
    EXPECT_GT(v, last) << c;
    EXPECT_LE(v, 100.0) << c;
    EXPECT_EQ(c.back(), '%') << c;
    last = v;
  }
}

// Reads a control of another program's busy window: the window answers only when its run lets
// it handle its queue, so every read waits a few seconds at the most instead of for ever.
static bool read_busy(HWND ctl, UINT msg, WPARAM wparam, LPARAM lparam, DWORD_PTR* answer) {
  return SendMessageTimeoutA(ctl, msg, wparam, lparam, SMTO_BLOCK, 5000, answer) != 0;
}

TEST_F(BatchRun, InteractiveRunShowsTheProgressDialog) {
  std::string dir = example_folder("progress_dialog");
  // Long enough that the busy window handles its queue (every 3 s) a few times during the run.
  write_text(dir + "\\raster.nc", raster_program(400));
  Bench b;
  std::string args = std::string("-X4 ") + k_block + " raster.nc";
  BenchStart how = {nullptr, true, args.c_str()};
  ASSERT_TRUE(bench_start(&b, dir, how));
  std::vector<int> positions;
  std::vector<std::string> texts;
  std::string title;
  bool seen = false, gone = false;
  DWORD start = GetTickCount();
  while (!gone && GetTickCount() - start < 120000) {
    if (HWND dlg = window_of(b.pi.dwProcessId, "#32770", 1037)) {
      seen = true;
      title = bench_window_text(dlg);
      // Read while the dialog is there: a window on its way out answers 0 and no text.
      char text[64] = "";
      DWORD_PTR got = 0, pos = 0;
      bool answered = read_busy(GetDlgItem(dlg, 1037), PBM_GETPOS, 0, 0, &pos) &&
                      read_busy(GetDlgItem(dlg, 1053), WM_GETTEXT, sizeof text, (LPARAM)text, &got);
      if (answered && text[0] && (positions.empty() || positions.back() != (int)pos)) {
        positions.push_back((int)pos);
        texts.push_back(text);
      }
    } else if (seen) {
      gone = true;  // closed at the end of the run
    }
    Sleep(10);
  }
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b, &p));
  EXPECT_EQ(p.number("run_busy"), 0);
  EXPECT_EQ(bench_close(&b), 0);
  ASSERT_TRUE(seen) << "no progress dialog during the run";
  EXPECT_TRUE(gone);
  EXPECT_EQ(title, "Cutting");
  // The busy window answers only when the run lets it handle its queue (every 3 s), so only a
  // few samples are seen in a run of some seconds.
  ASSERT_GE(positions.size(), 1u);
  std::string seq;
  for (size_t i = 0; i < positions.size(); i++) seq += std::to_string(positions[i]) + " [" + texts[i] + "] ";
  for (size_t i = 0; i < positions.size(); i++) {
    if (i > 0) EXPECT_GT(positions[i], positions[i - 1]) << seq;  // forward only
    EXPECT_LE(positions[i], 1000) << seq;
    // The text is a per-mille value as "%5.1f%" (read a message later than the bar, it may be
    // a step ahead of it), and it grows too.
    double v = atof(texts[i].c_str());
    char want[16];
    snprintf(want, sizeof want, "%5.1f%%", v);
    EXPECT_EQ(texts[i], want) << seq;
    EXPECT_GE(v + 1e-9, positions[i] * 0.1) << seq;
    if (i > 0) EXPECT_GT(v, atof(texts[i - 1].c_str())) << seq;
  }
}

TEST_F(BatchRun, FailuresEndWithTheirExitCodeAndALogLine) {
  std::string dir = example_folder("batch_failures");
  // A sound start (tool, spindle, a rapid above the block) and then a character the controller
  // does not allow.
  write_text(dir + "\\bad.nc",
             "%\nG21 G90 G17\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F300.\nX10.@\nM30\n%\n");
  write_text(dir + "\\stops.nc",
             "%\nG21 G90 G17\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F300.\nX20.\nM00\nY20.\nM30\n%\n");
  struct Case {
    std::string args;
    DWORD exit_code;
    const char* logged;  // "" nothing to look for
    const char* absent;  // a file that must not be written
  };
  const Case cases[] = {
      {std::string("-X6 -D missing.dmf sample.nc -O m.dmf"), 2, "The Work data does not exist.", "m.dmf"},
      {std::string("-X6 ") + k_block + " missing.nc -O n.dmf", 3, "The NC data does not exist.", "n.dmf"},
      {std::string("-X6 ") + k_block + " missing.nc", 3, "The NC data does not exist.", ""},
      {std::string("-X6 ") + k_block + " bad.nc -O e.dmf", 4, "Invalid Character", ""},
      {std::string("-X6 ") + k_block + " sample.nc -O " + "no_such_folder\\deeper\\s.dmf", 5, "", ""},
      {std::string("-D missing.dmf -O c.stl"), 2, "The Work data does not exist.", "c.stl"},
      {std::string("-X6 *.nc"), 9, "wildcard", ""},
  };
  for (const Case& c : cases) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, c.args);
    ASSERT_TRUE(r.ended) << c.args << ": a modal box or a window left open";
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args;
    std::string log = read_text(dir + "\\paldex.log");
    if (c.logged[0]) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.args << "\nlog: " << log;
    }
    if (c.absent[0]) {
      EXPECT_FALSE(exists(dir + "\\" + c.absent)) << c.args;
    }
  }
  // A stop in the program does not hold an unattended run, and the model saved is the whole run:
  // the cut after M00 is in it.
  std::string ctl = read_text(dir + "\\zezuv.ctl");
  size_t at = ctl.find("STOP OPTION NORMAL");
  ASSERT_NE(at, std::string::npos);
  ctl.replace(at, strlen("STOP OPTION NORMAL"), "STOP OPTION SINGLE");  // a stop at every block
  write_text(dir + "\\zezuv.ctl", ctl);
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " stops.nc -O " + dir + "\\stops.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model("dmf_after_stop", dir + "\\stops.dmf");
}

TEST_F(BatchRun, TheReportTheHighSpeedAndTheOptimisedRunsRunUnattended) {
  std::string dir = example_folder("batch_outputs");
  write_text(dir + "\\verify_form.def", "NC=$NC\nrapid $LEN1 feed $LEN2 T=$TCODE\nV=$VOLUME\n");
  // -V6: the report of the selected program, not opened, and the end.
  BatchResult r = run_paldex(dir, "-V6 sample.nc");
  ASSERT_TRUE(r.ended) << "a modal box or a window left open";
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.minimised);
  std::string report = read_text(dir + "\\verify.txt");
  ASSERT_FALSE(report.empty());
  std::string nc = report.substr(0, report.find_first_of("\r\n"));
  EXPECT_EQ(nc, "NC=sample.nc");  // the program as the command line named it
  int rapid = 0, feed = 0;
  char tools[32] = {0};
  ASSERT_EQ(3, sscanf(report.c_str() + report.find("rapid"), "rapid %d feed %d T=%31s", &rapid, &feed, tools)) << report;
  EXPECT_GT(rapid, 0);
  EXPECT_GT(feed, 150);  // the pocket outline alone is 160 mm of feed
  EXPECT_STREQ(tools, "02");
  EXPECT_NE(report.find("V=0.000"), std::string::npos) << report;  // nothing cut yet
  // -VA: the report after the run holds the run's removed volume (removed material is negative).
  DeleteFileA((dir + "\\verify.txt").c_str());
  r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -VA -O " + dir + "\\va.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  report = read_text(dir + "\\verify.txt");
  size_t v = report.find("V=");
  ASSERT_NE(v, std::string::npos) << report;
  EXPECT_LT(atof(report.c_str() + v + 2), -100.0) << report;
  expect_model("dmf_cut", dir + "\\va.dmf");
  // The high-speed result run cuts the example as the plain run does.
  for (const char* x : {"-X6f", "-X5f"}) {
    std::string out = dir + "\\hs" + std::string(x + 2) + ".dmf";
    r = run_paldex(dir, std::string(x) + " " + k_block + " sample.nc -O " + out);
    ASSERT_TRUE(r.ended) << x;
    EXPECT_EQ(r.exit_code, 0u) << x;
    ASSERT_TRUE(exists(out)) << x;
    expect_model("dmf_cut", out);
  }
  // -X7 writes the optimised program (OPTNC.NC beside the NC program) and leaves the program as
  // it was.
  r = run_paldex(dir, std::string("-X7 ") + k_block + " sample.nc -O " + dir + "\\x7.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  std::string opt = read_text(dir + "\\OPTNC.NC");
  ASSERT_FALSE(opt.empty());
  EXPECT_EQ(opt[0], '%');
  EXPECT_NE(opt.find("G01"), std::string::npos) << opt;
  EXPECT_NE(opt.find("G02"), std::string::npos) << opt;  // the arcs stay arcs
  EXPECT_NE(opt.find("F"), std::string::npos) << opt;
  EXPECT_NE(opt.find("M30"), std::string::npos) << opt;
  EXPECT_EQ(read_text(dir + "\\sample.nc"), read_text(examples_dir() + "\\sample.nc"));
  expect_model("dmf_cut", dir + "\\x7.dmf");
}

// The first height of a DMF with a height layer (0 and false for a uniform or short file).
bool dmf_first_height(const std::string& path, float* h) {
  std::string d = read_text(path);
  if (d.size() < 160) return false;
  int32_t uniform;
  memcpy(&uniform, d.data() + 152, 4);
  if (uniform) return false;
  memcpy(h, d.data() + 156, 4);
  return true;
}

TEST_F(BatchRun, ASimulatorPlugInRunsUnattendedAndItsFailuresEndNonZero) {
  std::string dir = example_folder("batch_plugin");
  std::string exe = program_copy(dir);
  plugin_copy(exe, "sim", "pdsim");
  std::string calls = dir + "\\calls.log";
  SetEnvironmentVariableA("PDT_LOG", calls.c_str());
  struct Case {
    const char* run;       // the -X word
    const char* variable;  // the test plug-in's answer for this case (null: none)
    const char* value;
    DWORD exit_code;
    bool saved;
    const char* logged;  // "" nothing to look for
  };
  const Case cases[] = {
      // Every cell lowered by one: the model is modified and saved lowered.
      {"-X6s", "PDT_pdsim_PDSIMGETWORK_LOWER", "1", 0, true, ""},
      // Declined before the first block: the block is no result to save.
      {"-X6s", "PDT_pdsim_PDSIMPARAMETER", "0", 8, false, "did not run the NC data"},
      {"-X6s", "PDT_pdsim_PDSIMSTART", "0", 8, false, "did not run the NC data"},
      // The plug-in's own error: logged, the model saved as the run left it, a failure exit.
      {"-X6s", "PDT_pdsim_PDSIMCUTWORK", "-5@3", 6, true, "Tool side (*tapa*) interfered."},
      // No simulator in the second slot.
      {"-X6s2", nullptr, nullptr, 8, false, "32942 is not available"},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string out = dir + "\\sim" + std::to_string(k++) + ".dmf";
    if (c.variable) SetEnvironmentVariableA(c.variable, c.value);
    DeleteFileA(calls.c_str());
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string(c.run) + " " + k_block + " sample.nc -O " + out, 60000, exe.c_str());
    if (c.variable) SetEnvironmentVariableA(c.variable, nullptr);
    ASSERT_TRUE(r.ended) << c.run << " " << (c.variable ? c.variable : "");
    EXPECT_EQ(r.exit_code, c.exit_code) << c.run << " " << (c.variable ? c.variable : "");
    EXPECT_EQ(exists(out), c.saved) << c.run << " " << (c.variable ? c.variable : "");
    std::string log = read_text(dir + "\\paldex.log");
    if (c.logged[0]) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.run << "\nlog: " << log;
    }
  }
  // The first run's calls: the plug-in set up, handed the block, every block of the program
  // in order, ended and released; its cut is the saved model.
  SetEnvironmentVariableA("PDT_pdsim_PDSIMGETWORK_LOWER", "1");
  DeleteFileA(calls.c_str());
  BatchResult r = run_paldex(dir, std::string("-X6s ") + k_block + " sample.nc -O " + dir + "\\sim.dmf", 60000, exe.c_str());
  SetEnvironmentVariableA("PDT_pdsim_PDSIMGETWORK_LOWER", nullptr);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  std::vector<std::string> entries, lines;
  std::string text = read_text(calls), getwork;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string::npos) at = text.size();
    if (line.empty()) continue;
    size_t a = line.find(' '), b = line.find(' ', a + 1);
    std::string entry = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (entries.empty() || entries.back() != entry) entries.push_back(entry);
    if (entry == "PDSIMGETWORK") getwork = line.substr(b + 1);
    if (entry == "PDSIMCUTWORK") lines.push_back(line.substr(b + 1, line.find(' ', b + 1) - b - 1));
  }
  std::vector<std::string> want = {"PDSIMINIT",  "PDSIMMENUITEM",   "PDSIMPARAMETER", "PDSIMPATHTYPE",
                                   "PDSIMGETWORK", "PDSIMSTART",    "PDSIMGETTOOL",   "PDSIMGETTOOLLEN",
                                   "PDSIMGETARBOR", "PDSIMGETTOOL", "PDSIMGETTOOLLEN", "PDSIMGETARBOR",
                                   "PDSIMCUTWORK", "PDSIMEND",      "PDSIMFREE"};
  EXPECT_EQ(entries, want) << text;
  EXPECT_EQ(getwork, "100 100 30 0 0 0 0.5 201 201");  // the example block at its pitch
  ASSERT_GT(lines.size(), 15u);
  for (size_t i = 1; i < lines.size(); i++) EXPECT_GE(atoi(lines[i].c_str()), atoi(lines[i - 1].c_str())) << i;
  EXPECT_EQ(atoi(lines.back().c_str()), 22);  // the last motion: G00 Z50. on line 22
  float h = 0;
  ASSERT_TRUE(dmf_first_height(dir + "\\sim.dmf", &h)) << "the lowered model was saved as uniform";
  EXPECT_FLOAT_EQ(h, 29.0f);
  SetEnvironmentVariableA("PDT_LOG", nullptr);
}

// Two unattended copies in step: the one with the shorter program ends, and the other ends at
// its next barrier with -1 and a line in its log, not as a success.
TEST_F(BatchRun, ASynchronisationEndEndsTheOtherCopyWithMinusOne) {
  std::string name = "PALDEXBATCHSYNC_" + std::to_string(GetCurrentProcessId());
  std::string dirs[2];
  PROCESS_INFORMATION pi[2];
  for (int k = 0; k < 2; k++) {
    dirs[k] = example_folder(k == 0 ? "batch_sync1" : "batch_sync2");
    write_text(dirs[k] + "\\raster.nc", raster_program(4));
    std::string ini = read_text(dirs[k] + "\\paldex.ini");
    ini += "\r\n[Sync]\r\nSYNC MODE=SYNC\r\nSHARE NAME=" + name + "\r\nSYNC TOTAL=2\r\nSYNC NO=" + std::to_string(k + 1) + "\r\n";
    write_text(dirs[k] + "\\paldex.ini", ini);
  }
  ASSERT_TRUE(start_paldex(dirs[0], std::string("-X6 ") + k_block + " sample.nc -O " + dirs[0] + "\\s.dmf", &pi[0],
                           bench_exe()));
  ASSERT_TRUE(start_paldex(dirs[1], std::string("-X6 ") + k_block + " raster.nc -O " + dirs[1] + "\\s.dmf", &pi[1],
                           bench_exe()));
  BatchResult shorter = wait_paldex(pi[0], 120000);
  BatchResult longer = wait_paldex(pi[1], 120000);
  ASSERT_TRUE(shorter.ended && longer.ended);
  EXPECT_EQ(shorter.exit_code, 0u);
  EXPECT_EQ(longer.exit_code, 0xFFFFFFFFu);  // -1
  std::string log = read_text(dirs[1] + "\\paldex.log");
  EXPECT_NE(log.find("The run was ended by another synchronised copy."), std::string::npos) << log;
  EXPECT_EQ(read_text(dirs[0] + "\\paldex.log").find("synchronised"), std::string::npos);
  expect_model("dmf_cut", dirs[0] + "\\s.dmf");  // the shorter copy ran its whole program
}

// The definition files named on the command line (options and positional words) replace those
// of the settings; without them the settings name none and the run cannot cut.
TEST_F(BatchRun, DefinitionFilesNamedOnTheCommandLine) {
  std::string dir = example_folder("batch_definitions");
  std::string defs = dir + "\\defs";
  CreateDirectoryA(defs.c_str(), nullptr);
  for (const char* f : {"atc.ttl", "zezuv.ctl", "zivar.mtl"}) {
    ASSERT_TRUE(MoveFileExA((dir + "\\" + f).c_str(), (defs + "\\" + f).c_str(), MOVEFILE_REPLACE_EXISTING)) << f;
  }
  std::string ini = read_text(dir + "\\paldex.ini");
  for (const char* key : {"TOOL_TABLE=atc.ttl", "CONTROLLER_TABLE=zezuv.ctl", "MACHINE_TABLE=zivar.mtl"}) {
    size_t at = ini.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    ini.erase(at, strlen(key));
  }
  write_text(dir + "\\paldex.ini", ini);
  struct Case {
    std::string definitions;
    DWORD exit_code;
  };
  // Full paths after the options (with the extension appended, or quoted); positional words in
  // the folder (a word starting with "/" would be an option).
  const Case cases[] = {
      {"-T " + defs + "\\atc.ttl -C " + defs + "\\zezuv -M \"" + defs + "\\zivar.mtl\"", 0},
      {"defs\\atc.ttl defs\\zezuv.ctl defs\\zivar.mtl", 0},
      {"-T defs\\atc.ttl,2 -C defs\\zezuv.ctl -M defs\\zivar", 0},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string out = dir + "\\d" + std::to_string(k++) + ".dmf";
    BatchResult r = run_paldex(dir, "-X6 " + c.definitions + " " + k_block + " sample.nc -O " + out);
    ASSERT_TRUE(r.ended) << c.definitions;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.definitions << "\nlog: " << read_text(dir + "\\paldex.log");
    ASSERT_TRUE(exists(out)) << c.definitions;
    expect_model("dmf_cut", out);
  }
  // Without them the run would cut nothing: it is not run, nothing is saved, the exit says why.
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\none.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 11u);
  EXPECT_FALSE(exists(dir + "\\none.dmf"));
  std::string log = read_text(dir + "\\paldex.log");
  EXPECT_NE(log.find("The TTL-file is not found."), std::string::npos) << log;
  EXPECT_NE(log.find("the definition file could not be read"), std::string::npos) << log;
}

// The definition-file watcher of an unattended run writes what it finds to the log, once per
// file and in the order TTL, ATL, CTL, MTL, and never waits for anyone to read a message box.
TEST_F(BatchRun, TheWatchersFindingsGoToTheLogOnce) {
  std::string dir = example_folder("batch_watcher");
  for (const char* f : {"zezuv.ctl", "zivar.mtl"}) ASSERT_TRUE(DeleteFileA((dir + "\\" + f).c_str())) << f;
  for (const char* x : {"-X6", "-X7"}) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string(x) + " " + k_block + " sample.nc -O " + dir + "\\w.dmf");
    ASSERT_TRUE(r.ended) << x << ": a message box or a window left open";
    EXPECT_EQ(r.exit_code, 11u) << x;
    std::string log = read_text(dir + "\\paldex.log");
    size_t ctl = log.find("The CTL-file is not found.");
    size_t mtl = log.find("The MTL-file is not found.");
    ASSERT_NE(ctl, std::string::npos) << x << "\nlog: " << log;
    ASSERT_NE(mtl, std::string::npos) << x << "\nlog: " << log;
    EXPECT_LT(ctl, mtl) << log;
    EXPECT_EQ(log.find("The CTL-file is not found.", ctl + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("The MTL-file is not found.", mtl + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("TTL-file"), std::string::npos) << log;  // the tool file is there
  }
}

// The heights of a DMF with a height layer, row by row (empty for a uniform or short file).
std::vector<float> dmf_heights(const std::string& path, int* nx, int* ny) {
  std::string d = read_text(path);
  std::vector<float> h;
  if (d.size() < 160) return h;
  int32_t n[2], uniform;
  memcpy(n, d.data() + 112, 8);
  memcpy(&uniform, d.data() + 152, 4);
  if (uniform || n[0] <= 0 || n[1] <= 0 || d.size() < 156 + 4 * (size_t)n[0] * (size_t)n[1]) return h;
  h.resize((size_t)n[0] * (size_t)n[1]);
  memcpy(h.data(), d.data() + 156, 4 * h.size());
  *nx = n[0], *ny = n[1];
  return h;
}

// A model named with -DPX is loaded turned over before the rest of the batch.
TEST_F(BatchRun, AReversedLoadFromTheCommandLine) {
  std::string dir = example_folder("batch_load_modes");
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\cut.dmf");
  ASSERT_TRUE(r.ended);
  ASSERT_EQ(r.exit_code, 0u);
  int nx = 0, ny = 0;
  std::vector<float> cut = dmf_heights(dir + "\\cut.dmf", &nx, &ny);
  ASSERT_EQ(cut.size(), 201u * 201u);
  // Turned over about X: what was cut is now underneath, the model differs from the cut one.
  r = run_paldex(dir, "-DPX " + dir + "\\cut.dmf -O " + dir + "\\reversed.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << read_text(dir + "\\paldex.log");
  int rx = 0, ry = 0;
  std::vector<float> reversed = dmf_heights(dir + "\\reversed.dmf", &rx, &ry);
  ASSERT_EQ(reversed.size(), cut.size());
  EXPECT_NE(reversed, cut);
}

// A model named with -DX or -DY is loaded swung about that axis, through the pivot and by the
// angle in the parenthesis (a quarter turn through the origin without one). batch_models.py
// reads each saved model and compares it with the turned solid it computes from the source; an
// STL turned about Z with its unturned conversion turned. A grid file has no turn about Z: -DZ
// ends the batch with exit code 2 and the reason logged.
TEST_F(BatchRun, SwingLoadsFromTheCommandLine) {
  std::string dir = example_folder("batch_swing");
  std::string source = dir + "\\small.DMF";
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\tests\\data\\work\\small.DMF").c_str(), source.c_str(), FALSE));
  struct Case {
    const char* option;
    const char* turn;  // axis, pivot and angle for the readers
    const char* out;
  };
  const Case cases[] = {
      {"-DX", "X,0,0,90", "x90.dmf"},
      {"-DX (1.5,0.5,-45)", "X,1.5,0.5,-45", "x45.dmf"},
      {"-DY(2,1,30)", "Y,2,1,30", "y30.dmf"},
  };
  for (const Case& c : cases) {
    std::string out = dir + "\\" + c.out;
    BatchResult r = run_paldex(dir, std::string(c.option) + " small.DMF -O " + out);
    ASSERT_TRUE(r.ended) << c.option;
    EXPECT_EQ(r.exit_code, 0u) << c.option << ": " << read_text(dir + "\\paldex.log");
    EXPECT_TRUE(exists(out)) << c.option;
    expect_model((std::string("swung:") + c.turn + "," + source).c_str(), out);
  }
  // An STL turns about Z too: a tetrahedron, converted as it stands and turned a quarter.
  write_text(dir + "\\tet.stl",
             "solid t\nfacet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 3 0\nvertex 4 0 0\nendloop\nendfacet\n"
             "facet normal 1 1 1\nouter loop\nvertex 4 0 0\nvertex 0 3 0\nvertex 0 0 2\nendloop\nendfacet\nendsolid t\n");
  std::string plain = dir + "\\tet.dmf", turned = dir + "\\tet_z90.dmf";
  for (const std::string& args : {"tet.stl -O " + plain, "-DZ (0,0,90) tet.stl -O " + turned}) {
    BatchResult r = run_paldex(dir, args);
    ASSERT_TRUE(r.ended) << args;
    EXPECT_EQ(r.exit_code, 0u) << args << ": " << read_text(dir + "\\paldex.log");
  }
  expect_model(("quarter_z:" + plain).c_str(), turned);
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, "-DZ small.DMF -O " + dir + "\\z.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 2u);
  EXPECT_FALSE(exists(dir + "\\z.dmf"));
  std::string log = read_text(dir + "\\paldex.log");
  EXPECT_NE(log.find("A grid work cannot be swung about the Z axis."), std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist"), std::string::npos) << "the file is there: " << log;
}

// A loader plug-in's model swung: the plug-in's grid goes through a temporary file of the user's
// temporary folder and the tilted reader; the result is the plug-in's model (converted unswung
// by a batch of its own) turned. No temporary file is left in the working folder.
TEST_F(BatchRun, ASwingLoadOfALoaderPlugInsModel) {
  std::string dir = example_folder("batch_swing_plugin");
  std::string exe = program_copy(dir);
  plugin_copy(exe, "loader", "pdload");
  // 5 x 3 cells at pitch 1 between Z -4 and 5, the first cell one lower.
  SetEnvironmentVariableA("PDT_pdload_PDLOADGETWORKSIZE", "4 2 6 0 0 -4 1");
  SetEnvironmentVariableA("PDT_pdload_PDLOADLOADWORK", "5");
  write_text(dir + "\\part.ldm", "test model\n");
  std::string plain = dir + "\\plain.dmf", swung = dir + "\\swung.dmf";
  BatchResult r = run_paldex(dir, "part.ldm -O " + plain, 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << read_text(dir + "\\paldex.log");
  r = run_paldex(dir, "-DX (1,0,90) part.ldm -O " + swung, 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << read_text(dir + "\\paldex.log");
  expect_model(("swung:X,1,0,90," + plain).c_str(), swung);
  EXPECT_FALSE(exists(dir + "\\###furitmp###.dmf"));
  // No turn about Z for the plug-in's grid either: nothing is saved as if it had been turned.
  r = run_paldex(dir, "-DZ part.ldm -O " + dir + "\\z.dmf", 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 2u);
  EXPECT_FALSE(exists(dir + "\\z.dmf"));
  SetEnvironmentVariableA("PDT_pdload_PDLOADGETWORKSIZE", nullptr);
  SetEnvironmentVariableA("PDT_pdload_PDLOADLOADWORK", nullptr);
}

// A model named on the command line that is in no folder but the program's is taken from there
// (the log says so: nobody is there to be asked); one that is nowhere is logged once, exit code 2.
TEST_F(BatchRun, ACommandLineModelFoundOnlyInTheProgramFolder) {
  std::string dir = example_folder("batch_program_folder");
  std::string exe = program_copy(dir);
  std::string program = dir + "\\program";
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\tests\\data\\work\\small.DMF").c_str(),
                        (program + "\\only_here.DMF").c_str(), FALSE));
  std::string out = dir + "\\copy.dmf";
  BatchResult r = run_paldex(dir, "-D only_here.DMF -O " + out, 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << read_text(dir + "\\paldex.log");
  expect_model(("copy_of:" + program + "\\only_here.DMF").c_str(), out);
  std::string log = read_text(dir + "\\paldex.log");
  EXPECT_NE(log.find("only_here.DMF - taken from the program side folder."), std::string::npos) << log;
  DeleteFileA((dir + "\\paldex.log").c_str());
  r = run_paldex(dir, "-D nowhere.DMF -O " + dir + "\\none.dmf", 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 2u);
  log = read_text(dir + "\\paldex.log");
  size_t at = log.find("nowhere.DMF - The Work data does not exist.");
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist", log.find("does not exist") + 1), std::string::npos) << "told once: " << log;
  EXPECT_FALSE(exists(dir + "\\none.dmf"));
}

// The batch work operations, each the command's lParam in place of its dialog: the model saved
// is read by batch_models.py and compared with the source edited there (moved by the vector or
// to the position, raised by the Z offset, merged with another model as its higher or lower
// surface, turned a quarter). A merge whose model is missing ends with a failure, saving nothing.
TEST_F(BatchRun, WorkOperationsFromTheCommandLine) {
  std::string dir = example_folder("batch_work_operations");
  std::string source = dir + "\\small.DMF", other = dir + "\\flipped.dmf";
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\tests\\data\\work\\small.DMF").c_str(), source.c_str(), FALSE));
  // The other model: the source turned over along X, on the same grid (rows 2 - h, mirrored).
  BatchResult r = run_paldex(dir, "-DPX small.DMF -O " + other);
  ASSERT_TRUE(r.ended);
  ASSERT_EQ(r.exit_code, 0u) << read_text(dir + "\\paldex.log");
  struct Case {
    const char* operation;
    const char* kind;  // batch_models.py's check, before the source's name
    const char* out;
  };
  const Case cases[] = {
      {"-XMS(1,2,3)", "moved:1,2,3,", "shifted.dmf"},
      {"-XMO(5,6,-2)", "moved:5,6,8,", "placed.dmf"},  // Z measured from the file bottom, -10
      {"-XOZ 1.5", "raised:1.5,", "offset.dmf"},
      {"-XAH flipped.dmf", "merged:+1,", "higher.dmf"},
      {"-XAL flipped.dmf", "merged:-1,", "lower.dmf"},
      {"-XR1", "quarter_z:", "turned.dmf"},
  };
  for (const Case& c : cases) {
    std::string out = dir + "\\" + c.out;
    r = run_paldex(dir, std::string("-D small.DMF ") + c.operation + " -O " + out);
    ASSERT_TRUE(r.ended) << c.operation;
    EXPECT_EQ(r.exit_code, 0u) << c.operation << ": " << read_text(dir + "\\paldex.log");
    std::string kind = c.kind;
    if (kind.rfind("merged:", 0) == 0) kind += other + ",";
    expect_model((kind + source).c_str(), out);
  }
  DeleteFileA((dir + "\\paldex.log").c_str());
  r = run_paldex(dir, "-D small.DMF -XAH nowhere.dmf -O " + dir + "\\none.dmf", 30000);
  ASSERT_TRUE(r.ended) << "no box waits for a person";
  EXPECT_EQ(r.exit_code, 8u);
  EXPECT_FALSE(exists(dir + "\\none.dmf"));
  std::string log = read_text(dir + "\\paldex.log");
  EXPECT_NE(log.find("nowhere.dmf - The model to merge could not be read."), std::string::npos) << log;
}

}  // namespace
