// batch_run_test.cpp - paldex.exe started by another program with a command line, as a CAM
// system or a scheduler starts it: batch runs of the example program against the example block
// with every model format written, each run request, and the failures that must end an unattended
// run with a non-zero exit code and a line in paldex.log. The models written are listed in
// "expect.txt" for batch_run_test.sh, which reads them with readers of its own.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../work/stl_shapes.h"
#include "batch_support.h"
#include "bench.h"

#include <commctrl.h>

namespace {

const char k_block[] = "-D(100,100,30,0,0,0)";  // the example settings' block, maximum corner first

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text.c_str(), f);
  fclose(f);
}

struct BatchResult {
  DWORD exit_code = 0xFFFFFFFF;  // 0xFFFFFFFF also when it did not end in time
  bool ended = false;
  std::vector<std::string> captions;  // every distinct caption of its main window, in order
  bool minimised = false;             // its main window was seen minimised
};

// A top-level window of process pid with this class (and, when child is not 0, a visible one
// holding that control, also among the windows inside the top-level ones), or null.
struct FindWindowOf {
  DWORD pid;
  const char* cls;
  int child;
  HWND wnd;
};

BOOL CALLBACK match_window_of(HWND wnd, LPARAM param) {
  FindWindowOf* f = (FindWindowOf*)param;
  char cls[16];
  if (!GetClassNameA(wnd, cls, sizeof cls) || strcmp(cls, f->cls) != 0) return TRUE;
  if (f->child && (!IsWindowVisible(wnd) || !GetDlgItem(wnd, f->child))) return TRUE;
  f->wnd = wnd;
  return FALSE;
}

BOOL CALLBACK find_window_of(HWND wnd, LPARAM param) {
  FindWindowOf* f = (FindWindowOf*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != f->pid) return TRUE;
  if (!match_window_of(wnd, param)) return FALSE;
  if (f->child) EnumChildWindows(wnd, match_window_of, param);
  return f->wnd ? FALSE : TRUE;
}

HWND window_of(DWORD pid, const char* cls, int child = 0) {
  FindWindowOf f = {pid, cls, child, nullptr};
  EnumWindows(find_window_of, (LPARAM)&f);
  return f.wnd;
}

// Starts exe (paldex.exe) in dir with the arguments; false when it cannot be started.
bool start_paldex(const std::string& dir, const std::string& args, PROCESS_INFORMATION* pi, const char* exe) {
  if (bench_start_batch(dir, args, pi, exe)) return true;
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
    if (WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0) break;
  }
  r.exit_code = bench_end_batch(&pi, 0, &r.ended);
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

// Every entry of paldex.log is a line of its own: a time-stamped line, a run's "(n) - " report, or
// the empty line that ends a run. A time stamp anywhere else is two entries glued together.
bool is_stamp(const std::string& s, size_t at) {
  static const char pattern[] = "dddd/dd/dd dd:dd:dd";
  if (at + 21 > s.size()) return false;
  for (size_t i = 0; i < 19; i++)
    if (pattern[i] == 'd' ? !isdigit((unsigned char)s[at + i]) : s[at + i] != pattern[i]) return false;
  return (unsigned char)s[at + 19] == 0x81 && (unsigned char)s[at + 20] == 0x46;
}

void expect_log_lines(const std::string& log) {
  if (!log.empty()) {
    EXPECT_EQ(log.back(), '\n') << log;
  }
  for (size_t at = 0; at < log.size();) {
    size_t nl = log.find('\n', at);
    std::string line = log.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_TRUE(line.empty() || is_stamp(line, 0) || line[0] == '(') << "line: " << line << "\nlog: " << log;
    for (size_t k = 1; k < line.size(); k++) EXPECT_FALSE(is_stamp(line, k)) << "glued: " << line;
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
}

// The lines of a text file, without their line ends.
std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

std::string padded(std::string text, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  return text;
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
  // The compressed model holds the DMF byte for byte, as small as the native build makes it.
  expect_model(("dmfz_of:" + dir + "\\cut.dmf").c_str(), dir + "\\cut.dmfz");
  // The native build's own readers take it as that DMF, cell for cell; it compresses it no smaller.
  expect_model(("native_reads_as:" + dir + "\\cut.dmf").c_str(), dir + "\\cut.dmfz");
  // The compressed model reads back as the same grid (a conversion: load, save, end).
  BatchResult r = run_paldex(dir, "-D " + dir + "\\cut.dmfz -O " + dir + "\\back.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model(("dmf_same_as:" + dir + "\\cut.dmf").c_str(), dir + "\\back.dmf");
  // The run logged its NC program and the driver closed the log with a line feed after it.
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_NE(log.find("sample.nc"), std::string::npos) << log;
  EXPECT_EQ(log.find("Invalid"), std::string::npos) << log;
  // An unattended run never writes the settings back.
  EXPECT_EQ(bench_read_bytes(dir + "\\paldex.ini"), bench_read_bytes(examples_dir() + "\\paldex.ini"));
}

// Both VRML forms are drawn in the work colour of the settings, whatever [Save] WORK COLOR (write
// the colours back at exit) says; batch_models.py reads the colour with Coin's VRML reader. Both
// end their lines with LF.
TEST_F(BatchRun, VrmlFilesTakeTheWorkColour) {
  struct Case {
    const char* name;
    const char* define_color;  // [Define] WORK COLOR, null for unset
    int save_color;            // [Save] WORK COLOR
    const char* rgb;           // the colour the files must carry
  };
  const Case cases[] = {{"default_save0", nullptr, 0, "127,127,255"},
                        {"default_save1", nullptr, 1, "127,127,255"},
                        {"set_save0", "(200,40,10)", 0, "200,40,10"},
                        {"set_save1", "(3,250,96)", 1, "3,250,96"}};
  for (const Case& c : cases) {
    std::string dir = example_folder((std::string("batch_vrml_") + c.name).c_str());
    std::string ini = bench_read_bytes(dir + "\\paldex.ini");
    size_t define = ini.find("[Define]\n"), save = ini.find("[Save]\n");
    ASSERT_TRUE(define != std::string::npos && save != std::string::npos && define < save);
    ini.insert(save + 7, "WORK COLOR=" + std::to_string(c.save_color) + "\n");
    if (c.define_color) ini.insert(define + 9, std::string("WORK COLOR=") + c.define_color + "\n");
    write_text(dir + "\\paldex.ini", ini);
    const char* forms[][3] = {{"faces.wrl", "faces.wrl", "IndexedFaceSet"}, {"grid.wrl,z", "grid.wrl", "ElevationGrid"}};
    for (const auto& form : forms) {
      BatchResult r = run_paldex(dir, "-D(10,10,5,0,0,0) -O " + dir + "\\" + form[0]);
      ASSERT_TRUE(r.ended) << c.name << " " << form[0];
      EXPECT_EQ(r.exit_code, 0u) << c.name << " " << form[0];
      ASSERT_TRUE(exists(dir + "\\" + form[1])) << c.name << " " << form[0];
      expect_model((std::string("vrml_color:") + c.rgb + ":" + form[2]).c_str(), dir + "\\" + form[1]);
      // Both forms end their lines alike: LF, as the other model exports.
      std::string bytes = bench_read_bytes(dir + "\\" + form[1]);
      EXPECT_NE(bytes.find('\n'), std::string::npos) << form[1];
      EXPECT_EQ(bytes.find('\r'), std::string::npos) << c.name << " " << form[1] << ": a CR in the file";
    }
  }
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
    for (int t = 0; t < BENCH_PATIENCE_MS && !saved; t += 100) {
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

// Started minimised (as "start /min /wait paldex.exe -X5 ..." starts it) the window gets no paint
// to wait for: the run still starts, ends and saves its model, the batch model cell for cell. A
// real run started minimised (-X2), and a real and a skip run in a shown window cut the batch
// model too.
TEST_F(BatchRun, AMinimisedStartRunsAndEndsWithTheBatchModel) {
  std::string dir = example_folder("batch_minimised");
  write_text(dir + "\\raster.nc", raster_program(1));
  BatchResult batch = run_paldex(dir, std::string("-X6 ") + k_block + " raster.nc -O " + dir + "\\batch.dmf", 120000);
  ASSERT_TRUE(batch.ended);
  ASSERT_EQ(batch.exit_code, 0u);
  for (const char* x : {"-X5", "-X2"}) {
    std::string out = dir + "\\min" + std::string(x + 1) + ".dmf";
    std::string cmd = std::string("\"") + bench_exe() + "\" " + x + " " + k_block + " raster.nc -O " + out;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION pi = {};
    SetEnvironmentVariableA("PALDEX_WINDOW_PROBE", nullptr);
    ASSERT_TRUE(CreateProcessA(bench_exe(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) << x;
    if (x[2] == '5') {
      BatchResult r = wait_paldex(pi, 120000);
      ASSERT_TRUE(r.ended) << x << ": the minimised run never ended";
      EXPECT_EQ(r.exit_code, 0u) << x;
      EXPECT_TRUE(r.minimised) << x;
    } else {
      bool saved = false;
      for (int t = 0; t < 120000 && !saved; t += 100) {
        Sleep(100);
        saved = exists(out);
      }
      EXPECT_TRUE(saved) << x << ": the minimised real run never saved";
      HWND wnd = window_of(pi.dwProcessId, "PALDEX");
      EXPECT_TRUE(wnd && IsIconic(wnd)) << x;
      if (wnd) PostMessageA(wnd, WM_CLOSE, 0, 0);
      bool ended = false;
      EXPECT_EQ(bench_end_batch(&pi, 30000, &ended), 0u) << x;
      EXPECT_TRUE(ended) << x;
    }
    ASSERT_TRUE(exists(out)) << x;
    expect_model(("dmf_grid_as:" + dir + "\\batch.dmf").c_str(), out);
  }
  // The shown window's real run (-X2) and skip run (-X3) on the same program.
  for (const char* x : {"-X2", "-X3"}) {
    std::string shown = dir + "\\shown" + std::string(x + 1) + ".dmf";
    Bench b;
    BenchStart how = {nullptr, true, nullptr};
    std::string args = std::string(x) + " " + k_block + " raster.nc -O " + shown;
    how.arguments = args.c_str();
    ASSERT_TRUE(bench_start(&b, dir, how)) << x;
    bool saved = false;
    for (int t = 0; t < 120000 && !saved; t += 100) {
      Sleep(100);
      saved = exists(shown);
    }
    EXPECT_TRUE(saved) << x;
    EXPECT_EQ(bench_close(&b), 0) << x;
    expect_model(("dmf_grid_as:" + dir + "\\batch.dmf").c_str(), shown);
  }
  // The shown batch (-X5) cuts the unattended batch's model and ends by itself.
  BatchResult shown = run_paldex(dir, std::string("-X5 ") + k_block + " raster.nc -O " + dir + "\\shownX5.dmf", 120000);
  ASSERT_TRUE(shown.ended);
  EXPECT_EQ(shown.exit_code, 0u);
  EXPECT_FALSE(shown.minimised);
  expect_model(("dmf_grid_as:" + dir + "\\batch.dmf").c_str(), dir + "\\shownX5.dmf");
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
  // Long enough that the busy window handles its queue (every 3 s) a few times during the run:
  // the passes after the first cut nothing, and such a block costs a few microseconds.
  write_text(dir + "\\raster.nc", raster_program(2000));
  Bench b;
  std::string args = std::string("-X4 ") + k_block + " raster.nc";
  BenchStart how = {nullptr, true, args.c_str()};
  ASSERT_TRUE(bench_start(&b, dir, how));
  std::vector<int> positions;
  std::vector<std::string> texts;
  std::string title;
  bool seen = false, gone = false, inside = false;
  DWORD start = GetTickCount();
  while (!gone && GetTickCount() - start < 120000) {
    if (HWND dlg = window_of(b.pi.dwProcessId, "#32770", 1037)) {
      // The display stands on the view's corner inside the main window, a window of it: a
      // window of its own the display server would take seconds to take off the screen.
      if (!seen) {
        HWND main = window_of(b.pi.dwProcessId, "PALDEX");
        RECT d, c;
        inside = main && GetAncestor(dlg, GA_PARENT) == main && GetWindowRect(dlg, &d) && GetClientRect(main, &c);
        if (inside) {
          MapWindowPoints(main, nullptr, (POINT*)&c, 2);
          inside = d.left >= c.left && d.top >= c.top && d.right <= c.right && d.bottom <= c.bottom;
        }
      }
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
  EXPECT_TRUE(inside) << "the progress dialog is not a window inside the main window's client area";
  EXPECT_EQ(title, "Cutting");
  // The busy window answers only when the run lets it handle its queue (every 3 s), so only a
  // few samples are seen in a run of some seconds.
  ASSERT_GE(positions.size(), 1u);
  std::string seq;
  for (size_t i = 0; i < positions.size(); i++) seq += std::to_string(positions[i]) + " [" + texts[i] + "] ";
  for (size_t i = 0; i < positions.size(); i++) {
    if (i > 0) {
      EXPECT_GT(positions[i], positions[i - 1]) << seq;  // forward only
      EXPECT_LE(positions[i], 1000) << seq;
    }
    // The text is a per-mille value as "%5.1f%" (read a message later than the bar, it may be
    // a step ahead of it), and it grows too.
    double v = atof(texts[i].c_str());
    char want[16];
    snprintf(want, sizeof want, "%5.1f%%", v);
    EXPECT_EQ(texts[i], want) << seq;
    EXPECT_GE(v + 1e-9, positions[i] * 0.1) << seq;
    if (i > 0) {
      EXPECT_GT(v, atof(texts[i - 1].c_str())) << seq;
    }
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
      {std::string("-X6 ") + k_block + " missing.nc -O n.dmf", 3, "missing.nc - The NC data does not exist.", "n.dmf"},
      {std::string("-X6 ") + k_block + " missing.nc", 3, "missing.nc - The NC data does not exist.", ""},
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
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    if (c.logged[0]) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.args << "\nlog: " << log;
    }
    expect_log_lines(log);
    if (c.absent[0]) {
      EXPECT_FALSE(exists(dir + "\\" + c.absent)) << c.args;
    }
  }
  // A stop in the program does not hold an unattended run, and the model saved is the whole run:
  // the cut after M00 is in it.
  std::string ctl = bench_read_bytes(dir + "\\zezuv.ctl");
  size_t at = ctl.find("STOP OPTION NORMAL");
  ASSERT_NE(at, std::string::npos);
  ctl.replace(at, strlen("STOP OPTION NORMAL"), "STOP OPTION SINGLE");  // a stop at every block
  write_text(dir + "\\zezuv.ctl", ctl);
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " stops.nc -O " + dir + "\\stops.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model("dmf_after_stop", dir + "\\stops.dmf");
}

// The names in a folder, sorted.
std::vector<std::string> folder_files(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (strcmp(d.cFileName, ".") && strcmp(d.cFileName, "..")) names.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's files but the log, which every run writes to.
std::vector<std::string> user_files(const std::string& dir) {
  std::vector<std::string> names = folder_files(dir);
  names.erase(std::remove(names.begin(), names.end(), std::string("paldex.log")), names.end());
  return names;
}

// What an abandoned batch run leaves in dir: its log says so, the -O model m.dmf keeps the bytes
// it had (original, when kept) or is not made, and the folder holds the files it held.
void expect_abandoned(const std::string& dir, bool kept, const std::string& original,
                      const std::vector<std::string>& files) {
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_NE(log.find("it was abandoned and nothing was saved"), std::string::npos) << log;
  if (kept) {
    EXPECT_TRUE(bench_read_bytes(dir + "\\m.dmf") == original) << "the -O file was overwritten";
  } else {
    EXPECT_FALSE(exists(dir + "\\m.dmf"));
  }
  EXPECT_EQ(user_files(dir), files);
}

// A batch that ends with any exit code but 0 saves nothing: the -O file a user or a script kept
// there keeps its bytes, and no file appears beside it. With exit code 0 it holds the new model.
TEST_F(BatchRun, AFailedBatchKeepsTheOutputFile) {
  std::string dir = example_folder("batch_keeps_output");
  // A sound start, then a character the controller does not allow: found by the run.
  write_text(dir + "\\bad.nc",
             "%\nG21 G90 G17\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F300.\nX10.@\nM30\n%\n");
  write_text(dir + "\\empty.nc", "");
  write_text(dir + "\\binary.nc", std::string("\x01\x02\xff\xfe\x00\x13PK\x03\x04", 12));
  write_text(dir + "\\nostart.nc", "G21 G90 G17\nG00 X0. Y0.\nM30\n");
  write_text(dir + "\\damaged.dmf", std::string("PALDEX          ") + std::string(168, '\x7f'));
  // A sound start, a plunge, then a rapid through the material: the interference check ends the run.
  write_text(dir + "\\rapid.nc",
             "%\nG21 G90 G17\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F300.\nG00 X20.\nM30\n%\n");
  const std::string original = "ORIGINAL\n";
  struct Case {
    std::string args;  // "OUT" stands for the -O file
    DWORD exit_code;
  };
  const Case cases[] = {
      {"-X6 -D damaged.dmf sample.nc -O OUT", 2},
      {std::string("-X6 ") + k_block + " -O OUT missing.nc", 3},
      {std::string("-X6 ") + k_block + " bad.nc -O OUT", 4},
      {std::string("-X6 ") + k_block + " empty.nc -O OUT", 4},
      {std::string("-X6 ") + k_block + " binary.nc -O OUT", 4},
      {std::string("-X6 ") + k_block + " nostart.nc -O OUT", 4},
      {std::string("-X6 ") + k_block + " rapid.nc -O OUT", 6},
      {std::string("-X6s2 ") + k_block + " sample.nc -O OUT", 8},
      {std::string("-X6 ") + k_block + " sample.nc *.nc -O OUT", 9},
      {std::string("-X6 -T missing.ttl ") + k_block + " sample.nc -O OUT", 11},
  };
  int k = 0;
  for (const Case& c : cases) {
    for (int kept = 0; kept <= 1; kept++) {
      std::string out = dir + "\\out" + std::to_string(k++) + ".dmf";
      std::string args = c.args;
      args.replace(args.find("OUT"), 3, out);
      SCOPED_TRACE(args + (kept ? " (over a file)" : ""));
      if (kept) write_text(out, original);
      DeleteFileA((dir + "\\paldex.log").c_str());
      std::vector<std::string> before = user_files(dir);
      BatchResult r = run_paldex(dir, args);
      ASSERT_TRUE(r.ended) << "a modal box or a window left open";
      EXPECT_EQ(r.exit_code, c.exit_code) << "log: " << bench_read_bytes(dir + "\\paldex.log");
      if (kept) EXPECT_TRUE(bench_read_bytes(out) == original) << "the -O file was overwritten";
      else EXPECT_FALSE(exists(out));
      EXPECT_EQ(user_files(dir), before);
      EXPECT_NE(bench_read_bytes(dir + "\\paldex.log").find(out + " - the batch ends with exit code"), std::string::npos)
          << bench_read_bytes(dir + "\\paldex.log");
    }
  }
  // The save itself fails (another program holds the -O file without sharing): exit 5, the file
  // keeps its bytes and the scratch file is gone.
  std::string locked = dir + "\\locked.dmf";
  write_text(locked, original);
  DeleteFileA((dir + "\\paldex.log").c_str());
  std::vector<std::string> before = user_files(dir);
  HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O locked.dmf");
  CloseHandle(held);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 5u);
  EXPECT_TRUE(bench_read_bytes(locked) == original) << "the -O file was overwritten";
  EXPECT_EQ(user_files(dir), before);
  // The log cannot be opened (a folder holds its name): exit 10, nothing saved.
  DeleteFileA((dir + "\\paldex.log").c_str());
  ASSERT_TRUE(CreateDirectoryA((dir + "\\paldex.log").c_str(), nullptr));
  write_text(dir + "\\nolog.dmf", original);
  r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O nolog.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 10u);
  EXPECT_TRUE(bench_read_bytes(dir + "\\nolog.dmf") == original) << "the -O file was overwritten";
  r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O nolog_new.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 10u);
  EXPECT_FALSE(exists(dir + "\\nolog_new.dmf")) << "a run without its log saved a model";
  RemoveDirectoryA((dir + "\\paldex.log").c_str());
  // Exit 0: the file holds the model the run cut.
  write_text(dir + "\\good.dmf", original);
  r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O good.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(bench_read_bytes(dir + "\\good.dmf").substr(0, 6), "PALDEX");
  expect_model("dmf_cut", dir + "\\good.dmf");
}

TEST_F(BatchRun, TheReportTheHighSpeedAndTheOptimisedRunsRunUnattended) {
  std::string dir = example_folder("batch_outputs");
  write_text(dir + "\\verify_form.def", "NC=$NC\nrapid $LEN1 feed $LEN2 T=$TCODE\nV=$VOLUME\n");
  // -V6: the report of the selected program, not opened, and the end.
  BatchResult r = run_paldex(dir, "-V6 sample.nc");
  ASSERT_TRUE(r.ended) << "a modal box or a window left open";
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_TRUE(r.minimised);
  std::string report = bench_read_bytes(dir + "\\verify.txt");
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
  report = bench_read_bytes(dir + "\\verify.txt");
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
  std::string opt = bench_read_bytes(dir + "\\OPTNC.NC");
  ASSERT_FALSE(opt.empty());
  EXPECT_EQ(opt[0], '%');
  EXPECT_NE(opt.find("G01"), std::string::npos) << opt;
  EXPECT_NE(opt.find("G02"), std::string::npos) << opt;  // the arcs stay arcs
  EXPECT_NE(opt.find("F"), std::string::npos) << opt;
  EXPECT_NE(opt.find("M30"), std::string::npos) << opt;
  EXPECT_EQ(bench_read_bytes(dir + "\\sample.nc"), bench_read_bytes(examples_dir() + "\\sample.nc"));
  expect_model("dmf_cut", dir + "\\x7.dmf");
}

// The first height of a DMF with a height layer (0 and false for a uniform or short file).
bool dmf_first_height(const std::string& path, float* h) {
  std::string d = bench_read_bytes(path);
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
      // The plug-in's own error: logged, a failure exit, and nothing saved.
      {"-X6s", "PDT_pdsim_PDSIMCUTWORK", "-5@3", 6, false, "Tool side (*tapa*) interfered."},
      // No simulator in the second slot.
      {"-X6s2", nullptr, nullptr, 8, false, "32942 is not available"},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::string out = dir + "\\sim" + std::to_string(k++) + ".dmf";
    write_text(out, "ORIGINAL\n");  // a file of the user's: replaced only by a run that succeeded
    if (c.variable) SetEnvironmentVariableA(c.variable, c.value);
    DeleteFileA(calls.c_str());
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string(c.run) + " " + k_block + " sample.nc -O " + out, 60000, exe.c_str());
    if (c.variable) SetEnvironmentVariableA(c.variable, nullptr);
    ASSERT_TRUE(r.ended) << c.run << " " << (c.variable ? c.variable : "");
    EXPECT_EQ(r.exit_code, c.exit_code) << c.run << " " << (c.variable ? c.variable : "");
    EXPECT_EQ(bench_read_bytes(out) != "ORIGINAL\n", c.saved) << c.run << " " << (c.variable ? c.variable : "");
    std::string log = bench_read_bytes(dir + "\\paldex.log");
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
  std::string text = bench_read_bytes(calls), getwork;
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

// A reader plug-in whose records never end (its more-data flag stays 1) ends the unattended run
// after the records its own block total states, the machining run (-X6) and the simulator's
// (-X6s) alike: exit code 6, the log says why, and the -O file keeps what it held.
TEST_F(BatchRun, AReaderPlugInThatNeverEndsEndsTheBatchWithItsExitCode) {
  std::string dir = example_folder("batch_endless_reader");
  std::string exe = program_copy(dir);
  plugin_copy(exe, "reader", "pdread");
  plugin_copy(exe, "sim", "pdsim");
  // "line kind x y z cx cy cz plane feed type": three records, the reader's block total.
  write_text(dir + "\\part.pth", "1 0 20 50 40 0 0 0 17 0 0\n2 1 20 50 25 0 0 0 17 300 0\n3 1 80 50 25 0 0 0 17 300 0\n");
  SetEnvironmentVariableA("PDT_pdread_PDREADPATH_ENDLESS", "1");
  SetEnvironmentVariableA("PDT_pdread_PDREADSTARTPOINT", "20 50 40");  // above the block
  for (const char* run : {"-X6", "-X6s"}) {
    SCOPED_TRACE(run);
    std::string out = dir + "\\endless.dmf";
    write_text(out, "ORIGINAL\n");
    DeleteFileA((dir + "\\paldex.log").c_str());
    std::vector<std::string> before = user_files(dir);
    BatchResult r = run_paldex(dir, std::string(run) + " " + k_block + " part.pth -O " + out, 60000, exe.c_str());
    ASSERT_TRUE(r.ended) << "the batch never ended";
    EXPECT_EQ(r.exit_code, 6u);
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    EXPECT_NE(log.find("The reader plug-in still had records after 3 (its own block total); the run stopped there"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("nothing was saved"), std::string::npos) << log;
    EXPECT_TRUE(bench_read_bytes(out) == "ORIGINAL\n") << "the -O file was overwritten";
    EXPECT_EQ(user_files(dir), before) << "a file was left beside the model";
  }
  SetEnvironmentVariableA("PDT_pdread_PDREADPATH_ENDLESS", nullptr);
  SetEnvironmentVariableA("PDT_pdread_PDREADSTARTPOINT", nullptr);
}

// The grid size of a DMF (0 x 0 for a file too short to have one).
void dmf_size(const std::string& path, int32_t* nx, int32_t* ny) {
  std::string d = bench_read_bytes(path);
  *nx = *ny = 0;
  if (d.size() < 120) return;
  memcpy(nx, d.data() + 112, 4);
  memcpy(ny, d.data() + 116, 4);
}

// Plug-ins that answer wrongly on purpose, unattended: a simulator that writes another grid size
// back or hands back heights that are not numbers, a loader and a modifier that give such
// heights, savers that write nothing. No crash; nothing unreadable is written; the exit code
// tells what failed.
TEST_F(BatchRun, PlugInsThatAnswerWronglyEndAsTheirFailuresSay) {
  std::string dir = example_folder("batch_plugin_answers");
  std::string exe = program_copy(dir);
  plugin_copy(exe, "sim", "pdsim");
  plugin_copy(exe, "loader", "pdload");
  plugin_copy(exe, "mod", "pdmod");
  plugin_copy(exe, "saver", "pdsave");
  plugin_copy(exe, "saver_base", "pdsave1");
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\work\\small.DMF").c_str(), (dir + "\\small.DMF").c_str(),
                        FALSE));
  write_text(dir + "\\part.ldm", "test model\n");
  struct Case {
    const char* what;
    const char* args;  // before " -O <out>"
    const char* out;
    const char* variables;  // "NAME=value;..." for the test plug-ins
    DWORD exit_code;
    const char* logged;  // "" nothing to look for
  };
  const Case cases[] = {
      // The size written back reaches nothing: the run cuts and the cut block is saved.
      {"size", "-X6s -D(100,100,30,0,0,0) sample.nc", "size.dmf",
       "PDT_pdsim_PDSIMGETWORK_SIZE=100000 100000;PDT_pdsim_PDSIMGETWORK_LOWER=1", 0, ""},
      {"size+60", "-X6s -D(100,100,30,0,0,0) sample.nc", "size60.dmf",
       "PDT_pdsim_PDSIMGETWORK_SIZE=261 261;PDT_pdsim_PDSIMGETWORK_LOWER=1", 0, ""},
      // The run's heights refused: a failed run.
      {"sim nan", "-X6s -D(100,100,30,0,0,0) sample.nc", "sim_nan.dmf", "PDT_pdsim_PDSIMGETWORK_BAD=nan", 6,
       "heights that are not numbers"},
      {"sim inf", "-X6s -D(100,100,30,0,0,0) sample.nc", "sim_inf.dmf", "PDT_pdsim_PDSIMGETWORK_BAD=-inf", 6,
       "heights that are not numbers"},
      // A loader's damaged model is not loaded.
      {"loader nan", "part.ldm", "load_nan.dmf",
       "PDT_pdload_PDLOADGETWORKSIZE=4 2 6 0 0 -4 1;PDT_pdload_PDLOADLOADWORK_BAD=nan", 2, "Data Destroyed!"},
      {"loader inf", "part.ldm", "load_inf.dmf",
       "PDT_pdload_PDLOADGETWORKSIZE=4 2 6 0 0 -4 1;PDT_pdload_PDLOADLOADWORK_BAD=inf", 2, "Data Destroyed!"},
      // A modifier's heights refused: the operation failed, nothing is saved.
      {"modifier nan", "-D small.DMF -XTrmod", "mod_nan.dmf", "PDT_pdmod_PDMODMODWORK_BAD=nan", 8,
       "heights that are not numbers"},
      {"modifier inf", "-D small.DMF -XTrmod", "mod_inf.dmf", "PDT_pdmod_PDMODMODWORK_BAD=inf", 8,
       "heights that are not numbers"},
      // Savers that write nothing: the model could not be written.
      {"saver declines", "-D small.DMF", "declined.svm", "PDT_pdsave_PDSAVEPARAMETER=0", 5, "could not be written"},
      {"saver without base", "-D small.DMF", "nobase.dmz", "PDT_pdsave1_PDSAVESUFFIX=.dmz", 5, "Please select!"},
      {"saver", "-D small.DMF", "saved.svm", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (const char* v = c.variables; *v;) {
      const char* end = strchr(v, ';');
      std::string pair = end ? std::string(v, end - v) : std::string(v);
      size_t eq = pair.find('=');
      names.push_back(pair.substr(0, eq));
      SetEnvironmentVariableA(names.back().c_str(), pair.substr(eq + 1).c_str());
      v = end ? end + 1 : v + strlen(v);
    }
    std::string out = dir + "\\" + c.out;
    DeleteFileA(out.c_str());
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string(c.args) + " -O " + out, 60000, exe.c_str());
    for (const std::string& n : names) SetEnvironmentVariableA(n.c_str(), nullptr);
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, c.exit_code) << log;
    if (c.logged[0]) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    if (c.exit_code == 2 || c.exit_code == 5 || c.exit_code == 8) {
      EXPECT_FALSE(exists(out));
    }
    if (exists(out) && strstr(c.out, ".dmf")) {
      // Whatever was saved reads back.
      BatchResult back = run_paldex(dir, "-D " + out + " -O " + dir + "\\back.dmf", 60000, exe.c_str());
      ASSERT_TRUE(back.ended);
      EXPECT_EQ(back.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
    }
  }
  // The runs that got another size back saved the block at its own size, lowered by the plug-in.
  for (const char* name : {"size.dmf", "size60.dmf"}) {
    int32_t nx, ny;
    dmf_size(dir + "\\" + name, &nx, &ny);
    EXPECT_EQ(nx, 201) << name;
    EXPECT_EQ(ny, 201) << name;
    float h = 0;
    ASSERT_TRUE(dmf_first_height(dir + "\\" + name, &h)) << name;
    EXPECT_FLOAT_EQ(h, 29.0f) << name;
  }
  EXPECT_EQ(bench_read_bytes(dir + "\\saved.svm").substr(0, 4), "4 3 ");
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
    std::string ini = bench_read_bytes(dirs[k] + "\\paldex.ini");
    ini += "\r\n[Sync]\r\nSYNC MODE=SYNC\r\nSHARE NAME=" + name + "\r\nSYNC TOTAL=2\r\nSYNC NO=" + std::to_string(k + 1) + "\r\n";
    write_text(dirs[k] + "\\paldex.ini", ini);
  }
  write_text(dirs[1] + "\\s.dmf", "ORIGINAL\n");
  ASSERT_TRUE(start_paldex(dirs[0], std::string("-X6 ") + k_block + " sample.nc -O " + dirs[0] + "\\s.dmf", &pi[0],
                           bench_exe()));
  ASSERT_TRUE(start_paldex(dirs[1], std::string("-X6 ") + k_block + " raster.nc -O " + dirs[1] + "\\s.dmf", &pi[1],
                           bench_exe()));
  BatchResult shorter = wait_paldex(pi[0], 120000);
  BatchResult longer = wait_paldex(pi[1], 120000);
  ASSERT_TRUE(shorter.ended && longer.ended);
  EXPECT_EQ(shorter.exit_code, 0u);
  EXPECT_EQ(longer.exit_code, 0xFFFFFFFFu);  // -1
  EXPECT_TRUE(bench_read_bytes(dirs[1] + "\\s.dmf") == "ORIGINAL\n") << "a failed copy saves nothing";
  std::string log = bench_read_bytes(dirs[1] + "\\paldex.log");
  EXPECT_NE(log.find("The run was ended by another synchronised copy."), std::string::npos) << log;
  EXPECT_EQ(bench_read_bytes(dirs[0] + "\\paldex.log").find("synchronised"), std::string::npos);
  expect_model("dmf_cut", dirs[0] + "\\s.dmf");  // the shorter copy ran its whole program
}

// Unattended MAPFILE copies whose partner dies after some blocks, or never answers at all, end
// after the bounded wait the README states (30 seconds) with exit code 7, a log line naming the
// block's line, no model (the -O file a user kept there keeps its bytes, none appears where there
// was none), and the record marked ended for a partner that comes back. Both run side by side,
// each with its own shared memory, this test being both partners.
TEST_F(BatchRun, AMapFileRunWhosePartnerDiesOrNeverAnswersEndsWithItsExitCode) {
  struct Copy {
    const char* folder;
    int releases;  // blocks the partner releases before it dies; 0: it never answers
    bool kept;     // a file of the user's is there under the -O name
    std::string dir, name;
    HANDLE mapping = nullptr;
    volatile int32_t* record = nullptr;
    PROCESS_INFORMATION pi = {};
    std::vector<std::string> files;  // the folder's files before the run
  } copies[2] = {{"batch_map_dies", 12, false}, {"batch_map_silent", 0, true}};
  const std::string original = "ORIGINAL\n";
  for (Copy& c : copies) {
    c.dir = example_folder(c.folder);
    c.name = std::string("PALDEXBATCHMAP_") + c.folder + "_" + std::to_string(GetCurrentProcessId());
    c.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 120, c.name.c_str());
    ASSERT_NE(c.mapping, nullptr);
    c.record = (volatile int32_t*)MapViewOfFile(c.mapping, FILE_MAP_ALL_ACCESS, 0, 0, 120);
    ASSERT_NE(c.record, nullptr);
    c.record[0] = 0;
    std::string ini = bench_read_bytes(c.dir + "\\paldex.ini");
    ini += "\r\n[Sync]\r\nSYNC MODE=MAPFILE\r\nSHARE NAME=" + c.name + "\r\n";
    write_text(c.dir + "\\paldex.ini", ini);
    if (c.kept) write_text(c.dir + "\\m.dmf", original);
    c.files = user_files(c.dir);
  }
  DWORD t0 = GetTickCount();
  for (Copy& c : copies)
    ASSERT_TRUE(start_paldex(c.dir, std::string("-X6 ") + k_block + " sample.nc -O " + c.dir + "\\m.dmf", &c.pi, bench_exe()));
  // The first partner releases its copy's first blocks, then dies: it never looks again.
  for (int done = 0; done < copies[0].releases && GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS;) {
    if (copies[0].record[0] == 1) {
      copies[0].record[0] = 0;
      done++;
    }
    Sleep(1);
  }
  BatchResult r[2] = {wait_paldex(copies[0].pi, 120000), wait_paldex(copies[1].pi, 120000)};
  DWORD took = GetTickCount() - t0;
  for (int k = 0; k < 2; k++) {
    Copy& c = copies[k];
    SCOPED_TRACE(c.folder);
    ASSERT_TRUE(r[k].ended);
    EXPECT_EQ(r[k].exit_code, 7u);
    std::string log = bench_read_bytes(c.dir + "\\paldex.log");
    std::string line = "The synchronisation partner did not release line " + std::to_string(c.record[1]) +
                       " within 30 seconds; the run stopped there.";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    expect_abandoned(c.dir, c.kept, original, c.files);
    EXPECT_EQ(c.record[0], 2) << "the record says the run ended";
  }
  EXPECT_GT(copies[0].record[1], copies[1].record[1]) << "the first copy got further before its partner died";
  for (Copy& c : copies) {
    UnmapViewOfFile((void*)c.record);
    CloseHandle(c.mapping);
  }
  EXPECT_GE(took, 30000u);
  EXPECT_LT(took, 90000u);
}

// Unattended SYNC copies (SYNC TOTAL=2) whose partner copy is killed mid-run, or never starts,
// end after the bounded wait the README states (30 seconds) with exit code 7, a log line naming
// the line they stopped at, no model (the -O file a user kept there keeps its bytes, none appears
// where there was none), and the end mark in the state block for a partner that comes back.
// Both run side by side, each pair with its own shared memory.
TEST_F(BatchRun, ASyncRunWhosePartnerIsKilledOrNeverStartsEndsWithItsExitCode) {
  struct Copy {
    const char* folder;
    bool partner;  // a second copy runs with it and is killed mid-run
    bool kept;     // a file of the user's is there under the -O name
    std::string dir, name;
    PROCESS_INFORMATION pi = {}, partner_pi = {};
    std::vector<std::string> files;  // the folder's files before the run
  } copies[2] = {{"batch_sync_killed", true, false}, {"batch_sync_alone", false, true}};
  const std::string original = "ORIGINAL\n";
  auto sync_ini = [](const std::string& dir, const std::string& name, int number) {
    std::string ini = bench_read_bytes(dir + "\\paldex.ini");
    ini += "\r\n[Sync]\r\nSYNC MODE=SYNC\r\nSHARE NAME=" + name + "\r\nSYNC TOTAL=2\r\nSYNC NO=" +
           std::to_string(number) + "\r\n";
    write_text(dir + "\\paldex.ini", ini);
  };
  std::string partner_dir = example_folder("batch_sync_killed_partner");
  for (Copy& c : copies) {
    c.dir = example_folder(c.folder);
    // SHARE NAME holds 36 characters.
    c.name = std::string("PALDEXSYNCEND_") + (c.partner ? "K" : "A") + std::to_string(GetCurrentProcessId());
    write_text(c.dir + "\\raster.nc", raster_program(c.partner ? 30 : 6));
    sync_ini(c.dir, c.name, 1);
    if (c.kept) write_text(c.dir + "\\m.dmf", original);
    c.files = user_files(c.dir);
  }
  write_text(partner_dir + "\\raster.nc", raster_program(30));
  sync_ini(partner_dir, copies[0].name, 2);
  DWORD t0 = GetTickCount();
  for (Copy& c : copies)
    ASSERT_TRUE(start_paldex(c.dir, std::string("-X6 ") + k_block + " raster.nc -O " + c.dir + "\\m.dmf", &c.pi, bench_exe()));
  ASSERT_TRUE(start_paldex(partner_dir, std::string("-X6 ") + k_block + " raster.nc -O " + partner_dir + "\\p.dmf",
                           &copies[0].partner_pi, bench_exe()));
  // The pair runs in step: the partner's slot goes round its states at every block. After some
  // hundred blocks seen, the partner is killed as kill -9 would.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 9, copies[0].name.c_str());
  ASSERT_NE(mapping, nullptr);
  volatile uint8_t* states = (volatile uint8_t*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 9);
  ASSERT_NE(states, nullptr);
  int changes = 0;
  uint8_t last = states[1];
  for (DWORD t1 = GetTickCount(); changes < 600 && GetTickCount() - t1 < (DWORD)BENCH_PATIENCE_MS;) {
    uint8_t now = states[1];
    if (now != last) changes++, last = now;
  }
  EXPECT_GE(changes, 600) << "the pair did not run in step";
  TerminateProcess(copies[0].partner_pi.hProcess, 137);
  WaitForSingleObject(copies[0].partner_pi.hProcess, 10000);
  CloseHandle(copies[0].partner_pi.hThread);
  CloseHandle(copies[0].partner_pi.hProcess);
  DWORD killed_at = GetTickCount();
  BatchResult r[2] = {wait_paldex(copies[0].pi, 120000), wait_paldex(copies[1].pi, 120000)};
  DWORD took = GetTickCount() - t0, after_kill = GetTickCount() - killed_at;
  int lines[2] = {0, 0};
  for (int k = 0; k < 2; k++) {
    Copy& c = copies[k];
    SCOPED_TRACE(c.folder);
    ASSERT_TRUE(r[k].ended);
    EXPECT_EQ(r[k].exit_code, 7u);
    std::string log = bench_read_bytes(c.dir + "\\paldex.log");
    const char head[] = "The other synchronised copies did not reach line ";
    size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    lines[k] = atoi(log.c_str() + at + strlen(head));
    EXPECT_NE(log.find(" within 30 seconds; the run stopped there.", at), std::string::npos) << log;
    expect_abandoned(c.dir, c.kept, original, c.files);
  }
  // Copy 1 of the killed pair got past its first blocks before it waited; the end mark waits
  // for a partner that comes back.
  EXPECT_GT(lines[0], lines[1]);
  EXPECT_GT(lines[0], 100);
  EXPECT_EQ(states[0], 2) << "copy 1 counts as arrived";
  EXPECT_EQ(states[2], 2) << "the end mark";
  UnmapViewOfFile((void*)states);
  CloseHandle(mapping);
  // Copy 1 waited the bound after the kill, and not much more (the clock ticks in steps; the
  // slack is for a loaded machine).
  EXPECT_GE(after_kill, 29000u);
  EXPECT_LT(after_kill, 60000u);
  EXPECT_LT(took, 100000u);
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
  std::string ini = bench_read_bytes(dir + "\\paldex.ini");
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
    EXPECT_EQ(r.exit_code, c.exit_code) << c.definitions << "\nlog: " << bench_read_bytes(dir + "\\paldex.log");
    ASSERT_TRUE(exists(out)) << c.definitions;
    expect_model("dmf_cut", out);
  }
  // Without them the run would cut nothing: it is not run, nothing is saved, the exit says why.
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\none.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 11u);
  EXPECT_FALSE(exists(dir + "\\none.dmf"));
  std::string log = bench_read_bytes(dir + "\\paldex.log");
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
    std::string log = bench_read_bytes(dir + "\\paldex.log");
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
  std::string d = bench_read_bytes(path);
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
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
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
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\work\\small.DMF").c_str(), source.c_str(), FALSE));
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
    EXPECT_EQ(r.exit_code, 0u) << c.option << ": " << bench_read_bytes(dir + "\\paldex.log");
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
    EXPECT_EQ(r.exit_code, 0u) << args << ": " << bench_read_bytes(dir + "\\paldex.log");
  }
  expect_model(("quarter_z:" + plain).c_str(), turned);
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, "-DZ small.DMF -O " + dir + "\\z.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 2u);
  EXPECT_FALSE(exists(dir + "\\z.dmf"));
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_NE(log.find("A grid work cannot be swung about the Z axis."), std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist"), std::string::npos) << "the file is there: " << log;
}

// A gear with thin teeth as a binary STL with bytes after its last facet, converted to a DMF:
// batch_models.py casts a ray through the STL at every node of the DMF it reads.
TEST_F(BatchRun, AnStlImportHoldsOnlyTheMeshsMaterial) {
  std::string dir = example_folder("batch_stl_import");
  std::string stl = dir + "\\gear.stl", out = dir + "\\gear.dmf";
  std::string bytes = stl_shapes::binary(stl_shapes::gear(), false, 77);
  FILE* f = fopen(stl.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  BatchResult r = run_paldex(dir, "gear.stl -O " + out);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
  ASSERT_TRUE(exists(out));
  expect_model(("stl_import:" + stl).c_str(), out);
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
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
  r = run_paldex(dir, "-DX (1,0,90) part.ldm -O " + swung, 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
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
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\work\\small.DMF").c_str(),
                        (program + "\\only_here.DMF").c_str(), FALSE));
  std::string out = dir + "\\copy.dmf";
  BatchResult r = run_paldex(dir, "-D only_here.DMF -O " + out, 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
  expect_model(("copy_of:" + program + "\\only_here.DMF").c_str(), out);
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_NE(log.find("only_here.DMF - taken from the program side folder."), std::string::npos) << log;
  DeleteFileA((dir + "\\paldex.log").c_str());
  r = run_paldex(dir, "-D nowhere.DMF -O " + dir + "\\none.dmf", 60000, exe.c_str());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 2u);
  log = bench_read_bytes(dir + "\\paldex.log");
  size_t at = log.find("nowhere.DMF - The Work data does not exist.");
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("does not exist", log.find("does not exist") + 1), std::string::npos) << "told once: " << log;
  EXPECT_FALSE(exists(dir + "\\none.dmf"));
}

// The small fixture model copied into dir as small.DMF, and (flipped) the model of it turned
// over along X on the same grid as flipped.dmf, made by a batch conversion.
void copy_small_model(const std::string& dir, bool flipped) {
  std::string source = dir + "\\small.DMF";
  ASSERT_TRUE(CopyFileA((examples_dir() + "\\..\\work\\small.DMF").c_str(), source.c_str(), FALSE));
  if (!flipped) return;
  BatchResult r = run_paldex(dir, "-DPX small.DMF -O " + dir + "\\flipped.dmf");
  ASSERT_TRUE(r.ended);
  ASSERT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
}

// A work operation on small.DMF in dir that must fail: it ends (no box waits for a person) with
// the exit code, saves nothing and logs the text.
void expect_failed_operation(const std::string& dir, const std::string& operation, DWORD exit_code,
                             const char* logged) {
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, "-D small.DMF " + operation + " -O " + dir + "\\none.dmf", 30000);
  ASSERT_TRUE(r.ended) << operation << ": no box waits for a person";
  EXPECT_EQ(r.exit_code, exit_code) << operation;
  EXPECT_FALSE(exists(dir + "\\none.dmf")) << operation;
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_NE(log.find(logged), std::string::npos) << operation << "\nlog: " << log;
  expect_log_lines(log);
}

// The batch work operations, each the command's lParam in place of its dialog: the model saved
// is read by batch_models.py and compared with the source edited there (moved by the vector or
// to the position, raised by the Z offset, merged with another model as its higher or lower
// surface, turned a quarter). A merge whose model is missing ends with a failure, saving nothing.
TEST_F(BatchRun, WorkOperationsFromTheCommandLine) {
  std::string dir = example_folder("batch_work_operations");
  std::string source = dir + "\\small.DMF", other = dir + "\\flipped.dmf";
  // The other model: the source turned over along X, on the same grid (rows 2 - h, mirrored).
  copy_small_model(dir, true);
  BatchResult r;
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
    EXPECT_EQ(r.exit_code, 0u) << c.operation << ": " << bench_read_bytes(dir + "\\paldex.log");
    std::string kind = c.kind;
    if (kind.rfind("merged:", 0) == 0) kind += other + ",";
    expect_model((kind + source).c_str(), out);
  }
  expect_failed_operation(dir, "-XAH nowhere.dmf", 8, "nowhere.dmf - The model to merge could not be read.");
}

// The example program with its lines joined into lines longer than a block: a word across the
// 255th character, a comment across it whose words must not run, a line of over 20000
// characters. It must cut exactly what the same lines split by hand cut.
TEST_F(BatchRun, LongNcLinesCutWhatTheirLinesSplitByHandCut) {
  std::string dir = example_folder("batch_long_lines");
  std::vector<std::string> lines = text_lines(bench_read_bytes(dir + "\\sample.nc"));
  ASSERT_GE(lines.size(), 24u);
  ASSERT_EQ(lines[7], "X40. Y0.");
  ASSERT_EQ(lines[13], "G01 Y0.");
  // Each line of long.nc: its hand-split lines, each with the width it takes in the long line
  // (the blanks that pad it there are no words).
  struct Piece {
    std::string text;
    size_t width;
  };
  std::vector<std::vector<Piece>> joined;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i == 2) {
      // The comment starts before the 255th character and holds words that would plunge.
      joined.push_back({{lines[2], 240}, {"(X99. Y99. Z-20. " + std::string(40, 'c') + ")", 0}});
    } else if (i == 7) {
      // The pocket outline: "G03" crosses the 255th character; the line is over 20000 long.
      std::vector<Piece> group = {{lines[7], 253}};
      for (size_t k = 8; k <= 13; k++) group.push_back({lines[k], 3500});
      joined.push_back(group);
      i = 13;
    } else {
      joined.push_back({{lines[i], 0}});
    }
  }
  std::string whole, split;
  size_t longest = 0;
  for (const auto& group : joined) {
    std::string line;
    for (const Piece& piece : group) {
      line += padded(piece.text, piece.width);
      split += piece.text + "\r\n";
    }
    longest = std::max(longest, line.size());
    whole += line + "\r\n";
  }
  ASSERT_GT(longest, 20000u);
  write_text(dir + "\\long.nc", whole);
  write_text(dir + "\\split.nc", split);
  for (const char* name : {"split", "long"}) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " " + name + ".nc -O " + dir + "\\" + name + ".dmf");
    ASSERT_TRUE(r.ended) << name;
    EXPECT_EQ(r.exit_code, 0u) << name << ": " << bench_read_bytes(dir + "\\paldex.log");
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    EXPECT_EQ(log.find(" - "), std::string::npos) << name << ": no run error: " << log;
    expect_log_lines(log);
  }
  expect_model("dmf_cut", dir + "\\split.dmf");
  expect_model(("dmf_same_as:" + dir + "\\split.dmf").c_str(), dir + "\\long.dmf");
}

// -K names the base model of a batch difference: the marks are those of the work against that
// file (batch_models.py computes them cell by cell from the two files, and the native build's
// own difference painting gives the same model), and a base model that cannot be read ends the
// batch with exit 2, saving nothing.
TEST_F(BatchRun, TheBaseModelOfADifferenceIsTheFileKNames) {
  std::string dir = example_folder("batch_base_model");
  std::string source = dir + "\\small.DMF", base = dir + "\\flipped.dmf";
  copy_small_model(dir, true);
  BatchResult r;
  // The marks are saved with the model: the attribute layer is written from save level 2 on.
  std::string ini = bench_read_bytes(dir + "\\paldex.ini");
  size_t at = ini.find("[DMFdata]");
  ASSERT_NE(at, std::string::npos);
  ini.insert(at + strlen("[DMFdata]"), "\r\nSAVE_LEVEL=2");
  write_text(dir + "\\paldex.ini", ini);
  for (const char* margin : {"0.5", "0"}) {
    std::string out = dir + "\\diff" + (margin[0] == '0' && !margin[1] ? "0" : "5") + ".dmf";
    r = run_paldex(dir, std::string("-D small.DMF -K flipped.dmf -XD+") + margin + "HP -O " + out);
    ASSERT_TRUE(r.ended) << margin;
    EXPECT_EQ(r.exit_code, 0u) << margin << ": " << bench_read_bytes(dir + "\\paldex.log");
    std::string files = std::string("+") + margin + "," + base + "," + source;
    expect_model(("differs:" + files).c_str(), out);
    expect_model(("native_differs:" + files).c_str(), out);
  }
  expect_failed_operation(dir, "-K nowhere.dmf -XD+0.5HP", 2, "nowhere.dmf - the base model could not be read");
  // Without a base model of its own (no -K, or -K naming the work) a difference would only clear
  // every mark: refused with exit 8, nothing saved.
  expect_failed_operation(dir, "-XD+0.5HP", 8, "a difference (-XD) needs a base model (-K) other than the work");
  expect_failed_operation(dir, "-K small.DMF -XD+0.5HP", 8, "needs a base model (-K) other than the work");
}

// A numeric value the program refuses ends the batch with exit 9 and a log line naming the
// option; nothing is run or saved.
TEST_F(BatchRun, RefusedNumbersEndTheBatchWithNine) {
  std::string dir = example_folder("batch_refused_values");
  const char* const words[] = {"-P(-1,-1)", "-P(0.5,0)", "-P(0.5,20000)", "-P(0.5)", "-S(0,0,1e999)",
                               "-(0,0,99999999999,300)", "-F 99999999999", "-D(100,100,1e999,0,0,0)"};
  for (const char* word : words) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    DeleteFileA((dir + "\\r.dmf").c_str());
    std::string args = std::string("-X6 ") + k_block + " " + word + " sample.nc -O r.dmf";
    BatchResult r = run_paldex(dir, args, 30000);
    ASSERT_TRUE(r.ended) << args;
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    std::string shown = std::string(word).substr(0, std::string(word).find(' '));
    if (std::string(word) == "-P(0.5,0)") {
      // A move pitch of 0 gives none: the settings' pitch is taken, as 0 always meant.
      EXPECT_EQ(r.exit_code, 0u) << args << ": " << log;
      continue;
    }
    EXPECT_EQ(r.exit_code, 9u) << args;
    EXPECT_NE(log.find("\"" + shown + "\" is refused"), std::string::npos) << args << "\nlog: " << log;
    EXPECT_FALSE(exists(dir + "\\r.dmf")) << args;
    expect_log_lines(log);
  }
  // Operations: -XO, -XM and -XD values.
  copy_small_model(dir, false);
  // A value that is no number at all is refused as one out of range; the -O after it is read as
  // its own option, so no box asks for a model and an output.
  for (const char* word : {"-XMS(1,2,1e999)", "-XD+0.5H9", "-XOZ 1e999", "-XOZ nan", "-XON inf", "-XOZ"}) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, std::string("-D small.DMF ") + word + " -O o.dmf", 30000);
    ASSERT_TRUE(r.ended) << word;
    EXPECT_EQ(r.exit_code, 9u) << word;
    std::string shown = std::string(word).substr(0, std::string(word).find(' '));
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    EXPECT_NE(log.find("\"" + shown + "\" is refused"), std::string::npos) << word << "\nlog: " << log;
    EXPECT_FALSE(exists(dir + "\\o.dmf")) << word;
  }
}

// A condition of a pass is logged once, however often the program meets it: 4500 subprograms
// of a memory run, of which 1000 are indexed.
TEST_F(BatchRun, AConditionIsLoggedOncePerRun) {
  std::string dir = example_folder("batch_log_once");
  std::vector<std::string> lines = text_lines(bench_read_bytes(dir + "\\sample.nc"));
  std::string nc;
  for (const std::string& l : lines) {
    if (l == "M30") nc += "M98 P1\r\n";
    if (l == "%" && !nc.empty()) {
      for (int n = 1; n <= 4500; n++) nc += "O" + std::to_string(n) + "\r\nG00 Z50.\r\nM99\r\n";
    }
    nc += l + "\r\n";
  }
  write_text(dir + "\\subs.nc", nc);
  DeleteFileA((dir + "\\paldex.log").c_str());
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " subs.nc -O " + dir + "\\subs.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u) << bench_read_bytes(dir + "\\paldex.log");
  std::string log = bench_read_bytes(dir + "\\paldex.log");
  EXPECT_EQ(1u, count_of(log, "more than 1000 subprograms")) << log.substr(0, 2000);
  expect_log_lines(log);
  expect_model("dmf_cut", dir + "\\subs.dmf");
}

// A compensation alarm (a slot narrower than the tool) does not end the run: the batch goes on
// to its end and exit 0 as with the checks that only pause a run in a window, and each alarm is
// a line of paldex.log, "(<line>) - " and the alarm's entry of alarm.txt, once per alarm, with and
// without look-ahead.
TEST_F(BatchRun, EachCompensationAlarmIsALineOfTheLog) {
  std::string dir = example_folder("batch_compensation_alarm");
  const std::string example_ctl = bench_read_bytes(dir + "\\zezuv.ctl");
  // The example's tool, spindle and length offset, then a pocket with a slot 4 mm wide in its top
  // wall cut with G41 and the 10 mm D01: the slot's end (line 12) and the way out (line 13)
  // cannot be offset.
  write_text(dir + "\\slot.nc",
             "%\r\nG21 G90 G17 G40 G49 G80\r\nT2 M06\r\nG54 G00 X-20. Y-20. S3000 M03\r\nG43 H02 Z10.\r\n"
             "G41 D01 G01 Z-1. F1000.\r\nX0. Y0.\r\nX50.\r\nY30.\r\nX34.\r\nY40.\r\nX30.\r\nY30.\r\nX0.\r\n"
             "Y0.\r\nG40 X-20. Y-20.\r\nG00 Z50.\r\nM05\r\nM30\r\n%\r\n");
  struct Case {
    const char* run;
    const char* pre_read;
  };
  const Case cases[] = {{"-X6", "PRE READ 20"}, {"-X6", "PRE READ 0"}, {"-X5", "PRE READ 20"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.run) + " " + c.pre_read);
    // The keys the case needs, whatever the example sets: the last line of a key holds.
    write_text(dir + "\\zezuv.ctl", example_ctl + "\r\nCHECK RADIUS OFFSET = STOP+LIST\r\n" + c.pre_read + "\r\n");
    DeleteFileA((dir + "\\paldex.log").c_str());
    DeleteFileA((dir + "\\alarm.txt").c_str());
    DeleteFileA((dir + "\\slot.dmf").c_str());
    BatchResult r = run_paldex(dir, std::string(c.run) + " " + k_block + " slot.nc -O slot.dmf");
    ASSERT_TRUE(r.ended) << "a modal box or a window left open";
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    EXPECT_EQ(r.exit_code, 0u) << log;
    EXPECT_TRUE(exists(dir + "\\slot.dmf"));
    // alarm.txt by its layout: per alarm "INTERFERENCE IN RADIUS(<D>) OFFSET" and "<line>:<text>".
    std::vector<std::string> alarm = text_lines(bench_read_bytes(dir + "\\alarm.txt"));
    std::vector<std::string> want;
    for (size_t i = 0; i + 1 < alarm.size(); i++) {
      if (alarm[i].rfind("INTERFERENCE IN RADIUS(", 0) != 0) continue;
      const std::string& ref = alarm[i + 1];
      size_t colon = ref.find(':');
      ASSERT_NE(colon, std::string::npos) << ref;
      want.push_back("(" + ref.substr(0, colon) + ") - " + alarm[i] + ": " + ref.substr(colon + 1));
    }
    ASSERT_EQ(want.size(), 2u) << bench_read_bytes(dir + "\\alarm.txt");
    EXPECT_EQ(want[0].substr(0, 5), "(12) ");
    EXPECT_EQ(want[1].substr(0, 5), "(13) ");
    std::vector<std::string> lines = text_lines(log);
    for (const std::string& w : want) EXPECT_EQ(std::count(lines.begin(), lines.end(), w), 1) << w << "\nlog: " << log;
    EXPECT_EQ(count_of(log, "INTERFERENCE"), want.size()) << log;
    expect_log_lines(log);
  }
}

// The program is marked large-address-aware: a block whose layers take more than the 2 GB a
// 32-bit program has without the mark is made and cut (under Wine on a 64-bit system, as on 64-bit
// Windows, the process holds 4 GB), the cut the same as on a small block; a block beyond what the
// process can hold is refused with "Memory over" in the log and exit code 2, nothing saved.
TEST_F(BatchRun, ABlockAboveTwoGigabytesIsCutAndOneBeyondTheProcessIsRefused) {
  std::string dir = example_folder("batch_large_block");
  // A 10 mm flat end mill plunged 2 mm: the cutting report gives the volume change alone.
  write_text(dir + "\\plunge.nc",
             "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X50. Y50. S3000 M03\r\nG43 H02 Z10.\r\n"
             "G01 Z-2. F300.\r\nG00 Z50.\r\nM05\r\nM30\r\n%\r\n");
  write_text(dir + "\\verify_form.def", "V=$VOLUME\r\n");
  struct Case {
    int size;     // the block's side, mm, at 0.025 mm
    bool fits;
  };
  // 276 mm: 11,041 x 11,041 cells of 18 bytes (heights, attributes, line numbers, the backup of
  // heights and attributes) = 2.19 GB; 400 mm: 16,001 x 16,001 cells, 4.6 GB.
  const Case cases[] = {{100, true}, {276, true}, {400, false}};
  ASSERT_GT(11041.0 * 11041.0 * 18.0, 2147483648.0);
  ASSERT_GT(16001.0 * 16001.0 * 18.0, 4294967296.0);
  std::string small_volume;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string side = std::to_string(c.size);
    DeleteFileA((dir + "\\paldex.log").c_str());
    DeleteFileA((dir + "\\verify.txt").c_str());
    write_text(dir + "\\kept.dmf", "kept");
    // The refused block names a model to save (a file that stays as it is); the others none.
    BatchResult r = run_paldex(dir, "-X6 -D(" + side + "," + side + ",30,0,0,0) -P(0.025,0.025) plunge.nc -VA" +
                                        (c.fits ? "" : " -O kept.dmf"),
                               300000);
    ASSERT_TRUE(r.ended);
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    if (!c.fits) {
      EXPECT_EQ(r.exit_code, 2u) << log;
      EXPECT_EQ(count_of(log, "Memory over!"), 1u) << log;
      EXPECT_EQ(bench_read_bytes(dir + "\\kept.dmf"), "kept");
      continue;
    }
    EXPECT_EQ(r.exit_code, 0u) << log;
    EXPECT_EQ(count_of(log, "Memory over"), 0u) << log;
    std::string report = bench_read_bytes(dir + "\\verify.txt");
    ASSERT_EQ(report.rfind("V=", 0), 0u) << report;
    // The plunge removes a disc of radius 5 mm, 2 mm deep: pi 25 2 = 157.08 mm3, less the cells
    // its rim leaves at 0.025 mm.
    double volume = atof(report.c_str() + 2);
    EXPECT_NEAR(volume, -157.08, 0.5) << report;
    if (small_volume.empty()) small_volume = report;
    EXPECT_EQ(report, small_volume) << "the large block's cut differs from the small one's";
  }
}

// Two jobs in one folder raising thousands of compensation alarms at the same time, each alarm a
// line of their one paldex.log: the run gathers its lines and appends them in blocks, and every
// line stays whole and comes once, each job's alarms all there. The jobs' pockets differ in their
// top wall (Y30. and Y30.5), so each alarm line names its job; the outlines run above the work.
TEST_F(BatchRun, TwoJobsWritingAlarmsKeepEveryLogLineWhole) {
  std::string dir = example_folder("batch_alarms_two_jobs");
  const std::string example_ctl = bench_read_bytes(dir + "\\zezuv.ctl");
  write_text(dir + "\\zezuv.ctl", example_ctl + "\r\nCHECK RADIUS OFFSET = STOP+LIST\r\nPRE READ 20\r\n");
  const int outlines = 4000;  // 8,000 alarms a job: many blocks of lines from each
  const char* walls[2] = {"Y30.", "Y30.5"};
  for (int j = 0; j < 2; j++) {
    std::string text = "%\r\nG21 G90 G17 G40 G49 G80\r\nT2 M06\r\nG54 G00 X-20. Y-20. S3000 M03\r\nG43 H02 Z10.\r\n"
                       "G41 D01 G01 F1000.\r\n";
    for (int i = 0; i < outlines; i++)
      text += std::string("X0. Y0.\r\nX50.\r\n") + walls[j] + "\r\nX34.\r\nY40.\r\nX30.\r\n" + walls[j] + "\r\nX0.\r\n";
    text += "Y0.\r\nG40 X-20. Y-20.\r\nG00 Z50.\r\nM05\r\nM30\r\n%\r\n";
    write_text(dir + "\\job" + std::to_string(j) + ".nc", text);
  }
  DeleteFileA((dir + "\\paldex.log").c_str());
  PROCESS_INFORMATION pi[2];
  for (int j = 0; j < 2; j++)
    ASSERT_TRUE(start_paldex(dir, std::string("-X6 ") + k_block + " job" + std::to_string(j) + ".nc", &pi[j],
                             bench_exe()));
  for (int j = 0; j < 2; j++) {
    BatchResult r = wait_paldex(pi[j], 300000);
    ASSERT_TRUE(r.ended) << "job " << j;
    EXPECT_EQ(r.exit_code, 0u) << "job " << j;
  }
  std::vector<std::string> lines = text_lines(bench_read_bytes(dir + "\\paldex.log"));
  // An alarm line: "(<line>) - INTERFERENCE IN RADIUS(<D>) OFFSET: <block>".
  const std::string head = "INTERFERENCE IN RADIUS(", tail = ") OFFSET: ";
  size_t bad = 0, cut_x = 0, wall[2] = {0, 0};
  std::string first_bad;
  for (const std::string& line : lines) {
    bool whole = line.empty() || (is_stamp(line, 0) && line.size() > 21);
    size_t dash = line.find(") - ");
    if (!line.empty() && line[0] == '(' && dash != std::string::npos) {
      std::string what = line.substr(dash + 4);
      size_t at = what.find(tail);
      std::string block = at == std::string::npos ? std::string() : what.substr(at + tail.size());
      whole = what.rfind(head, 0) == 0 && at != std::string::npos;
      if (whole && block == "X30.") cut_x++;
      else if (whole && block == walls[0]) wall[0]++;
      else if (whole && block == walls[1]) wall[1]++;
      else whole = false;
    }
    for (size_t k = 1; k < line.size() && whole; k++) whole = !is_stamp(line, k);
    if (!whole && !bad++) first_bad = line;
  }
  EXPECT_EQ(bad, 0u) << "first line not whole: " << first_bad;
  EXPECT_EQ(cut_x, 2u * outlines);
  EXPECT_EQ(wall[0], (size_t)outlines);
  EXPECT_EQ(wall[1], (size_t)outlines);
  for (int j = 0; j < 2; j++) {
    std::string name = "job" + std::to_string(j) + ".nc";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.size() > name.size() && is_stamp(l, 0) &&
                                                               l.compare(l.size() - name.size(), name.size(), name) == 0; }),
              1)
        << name;
  }
}

// A log that cannot be written (batch_run_test.sh makes logs\paldex.log a link to /dev/full, a
// device that is always full) ends the batch with exit 10, not as a success.
TEST_F(BatchRun, ABatchThatCannotWriteItsLogEndsWithTen) {
  std::string dir = example_folder("batch_full_log");
  std::string logs = dir + "\\logs";
  std::string ini = bench_read_bytes(dir + "\\paldex.ini");
  write_text(dir + "\\paldex.ini", ini + "\r\n[OUTPUTdata]\r\nTarget_LOGdir=" + logs + "\r\n");
  // The log folder is full from the job's start: the model the user kept under the -O name
  // stays as it was, as after any other failure.
  const std::string kept = "the model kept under this name\n";
  write_text(dir + "\\full.dmf", kept);
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\full.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 10u);
  EXPECT_TRUE(bench_read_bytes(dir + "\\full.dmf") == kept) << "the -O model was replaced";
  // A failure of its own keeps its exit code: it says what went wrong.
  r = run_paldex(dir, std::string("-X6 ") + k_block + " missing.nc");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 3u);
  // The same batch with a log it can write ends with 0.
  write_text(dir + "\\paldex.ini", ini);
  r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\full.dmf");
  EXPECT_EQ(r.exit_code, 0u);
}

// The example settings' move pitch leaves no fins: the example's cut stands at most 0.6 mm
// above the same cut with tool steps ten times shorter (the limit the steps converge to). The
// move pitch of 1 mm on the 0.5 mm grid, which the example had, leaves fins of the full 2 mm
// depth on the rims of its arcs.
TEST_F(BatchRun, TheExampleMovePitchLeavesNoFins) {
  std::string dir = example_folder("batch_move_pitch");
  struct Cut {
    const char* pitch;  // -P, "" the settings' own
    const char* out;
  };
  const Cut cuts[] = {{"", "settings.dmf"}, {"-P(0.5,0.05)", "fine.dmf"}, {"-P(0.5,1)", "coarse.dmf"}};
  std::vector<std::vector<float>> heights;
  for (const Cut& c : cuts) {
    BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " " + c.pitch + " sample.nc -O " + dir + "\\" + c.out);
    ASSERT_TRUE(r.ended) << c.out;
    ASSERT_EQ(r.exit_code, 0u) << c.out << ": " << bench_read_bytes(dir + "\\paldex.log");
    int nx = 0, ny = 0;
    heights.push_back(dmf_heights(dir + "\\" + c.out, &nx, &ny));
    ASSERT_EQ(201 * 201, (int)heights.back().size()) << c.out;
  }
  auto most_above = [&](const std::vector<float>& h) {
    double worst = -1e9;
    for (size_t i = 0; i < h.size(); i++) worst = std::max(worst, (double)h[i] - heights[1][i]);
    return worst;
  };
  EXPECT_LE(most_above(heights[0]), 0.6) << "fins left by the example's move pitch";
  EXPECT_GT(most_above(heights[2]), 1.5) << "the measure sees the fins of a coarse move pitch";
  expect_model("dmf_cut", dir + "\\settings.dmf");
}

// The example's cut compressed by the native build (tests/data/work/example_cut.DMFZ).
std::string native_dmfz(void) { return examples_dir() + "\\..\\work\\example_cut.DMFZ"; }

TEST_F(BatchRun, ReadsADmfzWrittenNatively) {
  std::string dir = example_folder("native_dmfz");
  std::string in = dir + "\\native.dmfz";
  ASSERT_TRUE(CopyFileA(native_dmfz().c_str(), in.c_str(), FALSE));
  BatchResult r = run_paldex(dir, "-D " + in + " -O " + dir + "\\back.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model(("dmf_decoded_from:" + in).c_str(), dir + "\\back.dmf");
}

// Runs after the native build's readers have read this run's models (batch_run_test.sh): the
// .DMFZ the native build wrote of the example's cut that RunsTheExampleAndSavesEveryFormat saved
// here loads under Wine as that cut, cell for cell.
class BatchRunAfterNativeReaders : public BatchRun {};

TEST_F(BatchRunAfterNativeReaders, ReadsTheDmfzTheNativeBuildWroteOfThisRunsCut) {
  std::string cut = bench_scratch_path("batch_formats") + "\\cut.dmf";
  std::string native = bench_scratch_path("batch_formats") + "\\native.dmfz";
  ASSERT_TRUE(exists(native)) << "the native build's readers did not write " << native;
  std::string dir = example_folder("native_cut");
  BatchResult r = run_paldex(dir, "-D " + native + " -O " + dir + "\\back.dmf");
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  expect_model(("dmf_same_as:" + cut).c_str(), dir + "\\back.dmf");
  expect_model(("dmf_decoded_from:" + native).c_str(), dir + "\\back.dmf");
}

// Wine takes its own cabinet.dll wherever a file of that name is found. While this lives,
// paldex.exe takes a cabinet.dll of the folders searched first, as Windows does, so that the
// search order tells.
struct NativeCabinetFirst {
  const char* key = "Software\\Wine\\AppDefaults\\paldex.exe\\DllOverrides";
  NativeCabinetFirst() {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS) {
      ADD_FAILURE() << "cannot set " << key;
      return;
    }
    RegSetValueExA(k, "cabinet", 0, REG_SZ, (const BYTE*)"native,builtin", 15);
    RegCloseKey(k);
  }
  ~NativeCabinetFirst() {
    RegDeleteKeyA(HKEY_CURRENT_USER, key);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\paldex.exe");
  }
};

// The codec DLL is taken from the program's folder only and cabinet.dll from the system folder
// only: copies of a DLL that records its loading, under both names, in the current folder, on
// PATH and (cabinet.dll) beside the program, are never loaded. Without the codec beside the
// program, a compressed file is refused with the log naming what is missing and a save stores
// its blocks; with it, files compress and read as in the build folder.
TEST_F(BatchRun, CodecLibrariesComeOnlyFromTheirOwnFolders) {
  const char* marker = getenv("PALDEX_MARKER_DLL");
  ASSERT_NE(marker, nullptr);
  std::string dir = example_folder("codec_folders");
  std::string exe = program_copy(dir);
  std::string program = dir + "\\program", on_path = dir + "\\on_path";
  CreateDirectoryA(on_path.c_str(), nullptr);
  DeleteFileA((program + "\\libwim-15.dll").c_str());  // left by an earlier run
  std::string in = dir + "\\native.dmfz";
  ASSERT_TRUE(CopyFileA(native_dmfz().c_str(), in.c_str(), FALSE));
  char old_path[32768] = "";
  GetEnvironmentVariableA("PATH", old_path, sizeof old_path);
  SetEnvironmentVariableA("PATH", (on_path + ";" + old_path).c_str());
  NativeCabinetFirst native_cabinet;
  std::vector<std::string> all;

  // Where the markers are: the current folder is searched before PATH, so PATH alone as well.
  const struct {
    const char* where;
    std::vector<std::string> folders;
  } layouts[] = {{"current folder, PATH, program folder", {dir, on_path, program}},
                 {"PATH only", {on_path}}};
  for (const auto& layout : layouts) {
    std::vector<std::string> markers;
    for (const std::string& folder : {dir, on_path, program})
      for (const char* name : {"libwim-15.dll", "cabinet.dll"}) {
        std::string m = folder + "\\" + name;
        DeleteFileA(m.c_str());
        DeleteFileA((m + ".loaded").c_str());
        bool here = false;
        for (const std::string& f : layout.folders) here = here || f == folder;
        if (here && !(folder == program && std::string(name) == "libwim-15.dll")) markers.push_back(m);
      }
    for (const std::string& m : markers) ASSERT_TRUE(CopyFileA(marker, m.c_str(), FALSE)) << m;
    all.insert(all.end(), markers.begin(), markers.end());
    // No codec beside the program: the compressed file is refused, the log says why.
    DeleteFileA((dir + "\\paldex.log").c_str());
    BatchResult r = run_paldex(dir, "-D " + in + " -O " + dir + "\\refused.dmf", 60000, exe.c_str());
    EXPECT_TRUE(r.ended) << layout.where;
    EXPECT_NE(r.exit_code, 0u) << layout.where;
    EXPECT_FALSE(exists(dir + "\\refused.dmf")) << layout.where;
    std::string log = bench_read_bytes(dir + "\\paldex.log");
    EXPECT_NE(log.find("libwim-15.dll is not in the program's folder"), std::string::npos) << log;
    EXPECT_NE(log.find("no Compression API (cabinet.dll)"), std::string::npos) << log;
    for (const std::string& m : markers) EXPECT_FALSE(exists(m + ".loaded")) << m << " was loaded (" << layout.where << ")";
  }
  // A save stores its blocks: the whole DMF after the container's header and block length.
  BatchResult r = run_paldex(dir, std::string("-X6 ") + k_block + " sample.nc -O " + dir + "\\stored.dmfz", 60000,
                             exe.c_str());
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  std::string stored = bench_read_bytes(dir + "\\stored.dmfz");
  EXPECT_EQ(stored.size(), 24u + 4u + 161772u);
  EXPECT_EQ(stored.substr(28, 6), "PALDEX");
  EXPECT_NE(bench_read_bytes(dir + "\\paldex.log").find("blocks written stored"), std::string::npos);

  // The codec beside the program: it compresses and reads.
  std::string build_dir = std::string(bench_exe()).substr(0, std::string(bench_exe()).find_last_of("\\/"));
  ASSERT_TRUE(CopyFileA((build_dir + "\\libwim-15.dll").c_str(), (program + "\\libwim-15.dll").c_str(), FALSE));
  r = run_paldex(dir, "-D " + in + " -O " + dir + "\\again.dmfz", 60000, exe.c_str());
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_LT(bench_read_bytes(dir + "\\again.dmfz").size(), 1000u);
  expect_model(("dmfz_same_dmf_as:" + in).c_str(), dir + "\\again.dmfz");
  SetEnvironmentVariableA("PATH", old_path);
  for (const std::string& m : all) EXPECT_FALSE(exists(m + ".loaded")) << m << " was loaded";
}

}  // namespace
