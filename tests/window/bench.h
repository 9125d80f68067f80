// bench.h - the window test bench: drives paldex.exe in a real window under Wine and Xvfb.
//
// A test starts the program in a scratch folder with a settings file (and, for English texts, a
// copy of the message file), then drives it the way a user or the batch driver does: posted or
// sent commands, keys, mouse messages; and reads back what it shows: the probe (caption, every
// menu item's id, grey and check state and text, the commands that reached their arms, the view
// and key state), window and control texts of its dialogs and message boxes, screenshots.
//
// The probe: the program is started with PALDEX_WINDOW_PROBE naming a file; bench_probe posts
// the registered message "PALDEX_WINDOW_PROBE" with a sequence number and waits until the file
// carries that number, twice, so it answers after every message posted before it and after the
// messages those posted. Texts are in code
// page 932 (the resources' Japanese texts, byte for byte as this file's literals).
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct BenchMenuItem {
  std::string path;  // positions from the menu bar, "2.10.3"
  std::string kind;  // "item", "popup" or "separator"
  unsigned id;
  int grey, check;
  std::string text;
};

struct BenchCommand {
  int id, live, flags;
  std::string disabled;  // why it is disabled, empty when live
};

struct BenchProbe {
  std::vector<BenchCommand> commands;         // the command table
  std::map<std::string, std::string> values;  // caption, azimuth, ...; "ran" lines in ran
  std::vector<int> ran;                       // command ids that reached their arms, in order
  std::vector<std::pair<int, int>> played;    // sounds played since start (id, mode), in order
  std::vector<BenchMenuItem> menu;
  const BenchMenuItem* item(unsigned id) const;
  const BenchMenuItem* at(const std::string& path) const;
  int number(const std::string& key) const;
  long long big(const std::string& key) const;  // 64-bit values (performance counters)
  double real(const std::string& key) const;
  std::string text(const std::string& key) const;
};

struct Bench {
  PROCESS_INFORMATION pi;
  HWND wnd;
  std::string dir;
  std::string probe_path;
  UINT probe_message;
  int sequence;
};

struct BenchStart {
  const char* settings;   // text of paldex.ini, null for none
  bool english;           // copy the message file beside it
  const char* arguments;  // command line after the program name, null for none
};

// How long a test waits for what must come (a window, the probe's answer, a file, a timer's
// tick, a program's end): only a hang takes that long, also on a machine whose processors other
// programs keep busy. A wait that checks that something does not come is short by its nature.
enum { BENCH_PATIENCE_MS = 120000 };

// Paths the CTest entry passes in the environment: PALDEX_EXE, PALDEX_SCRATCH, PALDEX_MES.
const char* bench_exe(void);
std::string bench_scratch(const char* name);  // a fresh folder under the scratch folder
std::string bench_scratch_path(const char* name);  // the same folder, left as it is

// Starts the program; false (and a message on stdout) when its window never appeared.
bool bench_start(Bench* b, const std::string& dir, const BenchStart& how);
// Reads the probe after everything posted so far and everything that posted in turn; false
// when it did not answer in time.
bool bench_probe(Bench* b, BenchProbe* out);
// Probes until done holds for the answer (true), for at most BENCH_PATIENCE_MS; false when it
// never did or the program stopped answering. out holds the last answer.
bool bench_probe_until(Bench* b, BenchProbe* out, bool (*done)(const BenchProbe&, const void*),
                       const void* context = nullptr);
template <class F>
bool bench_probe_until(Bench* b, BenchProbe* out, const F& done) {
  return bench_probe_until(
      b, out, [](const BenchProbe& p, const void* f) { return (*(const F*)f)(p); }, &done);
}
// The probe in two halves: post it (returns its sequence number), and wait for its answer, which
// comes when the program next handles its queue (after a command that runs for a while).
int bench_probe_post(Bench* b);
bool bench_probe_wait(Bench* b, int sequence, BenchProbe* out, int ms);
void bench_post_command(Bench* b, int id, LPARAM lparam = 0);
LRESULT bench_send_command(Bench* b, int id, LPARAM lparam = 0);
// A key press and release as posted messages (the window procedure's own path).
void bench_key(Bench* b, int vk);
// Mouse messages at client coordinates.
void bench_mouse(Bench* b, UINT msg, int x, int y, WPARAM keys = 0);
// Sets the program's mouse clock (milliseconds) when it was started with
// PALDEX_MOUSE_CLOCK=manual: drag steps and the fling test then read this time.
void bench_set_clock(Bench* b, DWORD ms);
// Real input through the X server (xdotool's commands, "mousemove 10 20 mousedown 1"): the
// display's pointer, buttons and keys then agree with what Wine reports, which input injected
// through Wine alone does not always do. Waits until xdotool has sent it; false when it failed.
bool bench_x_input(const std::string& commands);
// A visible top-level window of the program with this class and title (null title: any),
// waited for up to ms; null when none appeared.
HWND bench_wait_window(Bench* b, const char* cls, const char* title, int ms);
// The same for any process id.
HWND bench_wait_process_window(DWORD pid, const char* cls, const char* title, int ms);
std::string bench_window_text(HWND wnd);
std::string bench_control_text(HWND dlg, int id);
// Presses a dialog or message-box button (IDOK, IDYES, ...) and waits until it is gone.
bool bench_answer(HWND dlg, int button, int ms = BENCH_PATIENCE_MS);
// Answers the program's open dialog with path (typed into its file name field, then OK); false
// when no open dialog appeared or it did not close.
bool bench_choose_file(Bench* b, const std::string& path, int ms = BENCH_PATIENCE_MS);
// The program's NC program selection (its File menu command) with path chosen in its open dialog.
bool bench_select_nc(Bench* b, const std::string& path);
// Drops files on the main window as the shell does: the program builds the HDROP of the list
// and posts WM_DROPFILES to itself (ctrl: as if Ctrl was held).
void bench_drop_files(Bench* b, const std::vector<std::string>& paths, bool ctrl = false);
// Closes the first top-level window of this class of any process (a viewer the program opened
// with the shell), waiting up to ms for it; false when none appeared.
bool bench_close_window_of_class(const char* cls, int ms);
// The page the print command draws (its printer is replaced by a memory page of the screen's
// resolution inside the program) written as a PNG to path; false when the program did not.
bool bench_print_page(Bench* b, const std::string& path);
// Writes a 24-bit BMP of the window as the screen shows it.
bool bench_screenshot(HWND wnd, const std::string& path);
// The pixels (0x00RRGGBB, rows top down) of client rectangle r of the window as the screen shows it.
std::vector<uint32_t> bench_client_pixels(HWND wnd, RECT r);
// The info panel (the 140-pixel strip left of the view) against a paint of the whole window
// from the model now: the number of its pixels on the screen that differ (0: it shows what is
// true; -1: the program did not answer or no pixels were read).
int bench_stale_panel_pixels(Bench* b);
// Small file helpers: a whole file's bytes and a whole text file with its CRs dropped (both
// empty when missing), a text file written whole (true when done), and a file's write time moved
// on by seconds.
std::string bench_read_bytes(const std::string& path);
std::string bench_read_text(const std::string& path);
bool bench_write_text(const std::string& path, const std::string& text);
bool bench_move_write_time(const std::string& path, int seconds);
// A .DMF of nx x ny float heights (rows from the low Y) at pitch 1 from (ox, oy), as the format
// has it: identity placement, no layers, bottom 0 (true when written whole).
bool bench_write_dmf(const std::string& path, int nx, int ny, const std::vector<float>& heights,
                     double ox = 0.0, double oy = 0.0);
// WM_CLOSE and the exit code (or -1 when the program did not end in time).
int bench_close(Bench* b);
// A batch job: the program (exe, else PALDEX_EXE) started in dir with the arguments and without
// the probe of an earlier bench_start; false (and a message on stdout) when it cannot be started.
bool bench_start_batch(const std::string& dir, const std::string& args, PROCESS_INFORMATION* pi,
                       const char* exe = nullptr);
// Waits up to ms for the job's end; a job still running then is ended (exit code 99) and waited
// for, so that it writes nothing afterwards. Its exit code; the handles are closed. ended (may be
// null): the job ended by itself.
DWORD bench_end_batch(PROCESS_INFORMATION* pi, DWORD ms, bool* ended = nullptr);
// Ends the program without asking (after a failed check).
void bench_kill(Bench* b);
