// bench.cpp - the window test bench (see bench.h).
#include "bench.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

// Entries of kind "popup" and "separator" are passed over even when their id matches, and the
// first match wins. The pointer leads into menu, so it goes stale once the same BenchProbe is
// filled by another probe.
const BenchMenuItem* BenchProbe::item(unsigned id) const {
  for (const BenchMenuItem& m : menu)
    if (m.kind == "item" && m.id == id) return &m;
  return nullptr;
}

// Matches an entry of any kind, so a popup or separator can be fetched by its position too. The
// pointer has the same short life as the one from item().
const BenchMenuItem* BenchProbe::at(const std::string& path) const {
  for (const BenchMenuItem& m : menu)
    if (m.path == path) return &m;
  return nullptr;
}

// A missing key gives -99999, which a test can tell from a real 0. A key that is present but holds
// no number gives 0, as atoi does.
int BenchProbe::number(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? -99999 : atoi(it->second.c_str());
}

long long BenchProbe::big(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? -1 : atoll(it->second.c_str());
}

double BenchProbe::real(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? -99999.0 : atof(it->second.c_str());
}

// A missing key and a key with an empty value both come back as an empty string.
std::string BenchProbe::text(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

const char* bench_exe(void) {
  const char* exe = getenv("PALDEX_EXE");
  return exe ? exe : "paldex.exe";
}

std::string bench_scratch_path(const char* name) {
  const char* root = getenv("PALDEX_SCRATCH");
  return std::string(root ? root : ".") + "\\" + name;
}

// A folder that exists already is reused: CreateDirectoryA's failure is ignored and the files
// lying directly in it are deleted. Subfolders and their contents stay.
std::string bench_scratch(const char* name) {
  std::string dir = bench_scratch_path(name);
  CreateDirectoryA(dir.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  return dir;
}

// The record the two EnumWindows callbacks work on: the caller fills in what to look for, the
// callback stores its hit in wnd. find_class reads cls alone, so its caller leaves pid 0 and title
// null.
struct Found {
  DWORD pid;
  const char* cls;
  const char* title;
  HWND wnd;
};

// Returning FALSE stops the enumeration, so wnd keeps the first match. Class and title must match
// exactly; a null title accepts any caption.
static BOOL CALLBACK find_proc(HWND wnd, LPARAM param) {
  Found* f = (Found*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[64], title[256];
  GetClassNameA(wnd, cls, sizeof cls);
  GetWindowTextA(wnd, title, sizeof title);
  if (pid == f->pid && strcmp(cls, f->cls) == 0 && (!f->title || strcmp(title, f->title) == 0) && IsWindowVisible(wnd)) {
    f->wnd = wnd;
    return FALSE;
  }
  return TRUE;
}

HWND bench_wait_window(Bench* b, const char* cls, const char* title, int ms) {
  return bench_wait_process_window(b->pi.dwProcessId, cls, title, ms);
}

// The search runs before the deadline is tested, so ms = 0 still looks once, and ms = 500 looks 26
// times (t = 0, 20, ... 500). Time spent in the search itself is not counted, so the real wait can
// be somewhat longer than ms.
HWND bench_wait_process_window(DWORD pid, const char* cls, const char* title, int ms) {
  for (int t = 0;; t += 20) {
    Found f = {pid, cls, title, nullptr};
    EnumWindows(find_proc, (LPARAM)&f);
    if (f.wnd || t >= ms) return f.wnd;
    Sleep(20);
  }
}

// Opened in binary mode so that the \r\n in the texts reaches the disk unchanged; text mode would
// turn it into \r\r\n.
static void write_bench_definitions(const std::string& dir) {
  struct File {
    const char *name, *text;
  } files[] = {{"bench.TTL", "MAGAZINE 1 FLAT 10, 25\r\nI1\r\n"},
               {"bench.CTL", "PRODUCT NORMAL\r\nMEMORY G54= (0.000000,0.000000,0.000000)\r\n"},
               {"bench.MTL", "NAME = BENCH\r\n"}};
  for (const File& file : files) {
    FILE* f = fopen((dir + "\\" + file.name).c_str(), "wb");
    if (!f) continue;
    fputs(file.text, f);
    fclose(f);
  }
}

// Settings, definitions, message file and probe variable must all be in place before
// CreateProcessA, since the new process gets its copy of the environment at that moment. The Bench
// is reset first, which forgets any handles in it, so an earlier program has to be ended with
// bench_close or bench_kill beforehand.
bool bench_start(Bench* b, const std::string& dir, const BenchStart& how) {
  *b = Bench();
  b->dir = dir;
  if (how.settings) {
    FILE* f = fopen((dir + "\\paldex.ini").c_str(), "w");
    if (f) {
      // A definition file the settings do not name is one of the bench's, small and valid: the
      // program reports missing definition files at its first paint, which would stand in the way.
      std::string text = how.settings;
      static const char* const keys[] = {"TOOL_TABLE=", "CONTROLLER_TABLE=", "MACHINE_TABLE="};
      static const char* const files[] = {"bench.TTL", "bench.CTL", "bench.MTL"};
      std::string missing;
      for (int i = 0; i < 3; i++)
        if (text.find(keys[i]) == std::string::npos) missing += std::string(keys[i]) + files[i] + "\n";
      if (!missing.empty()) {
        write_bench_definitions(dir);
        // The missing keys must land inside the [Table] section. The header with its newline is 8
        // characters long, so inserting at table + 8 puts them directly below it; settings without
        // that section get one at the end. The search expects a bare \n, which text mode then
        // writes as \r\n.
        size_t table = text.find("[Table]\n");
        if (table == std::string::npos) text += "\n[Table]\n" + missing;
        else text.insert(table + 8, missing);
      }
      fputs(text.c_str(), f);
      fclose(f);
    }
  }
  if (how.english) {
    const char* mes = getenv("PALDEX_MES");
    if (!mes || !CopyFileA(mes, (dir + "\\paldex.mes").c_str(), FALSE)) {
      printf("bench: cannot copy the message file (%s)\n", mes ? mes : "PALDEX_MES not set");
      return false;
    }
  }
  b->probe_path = dir + "\\probe.txt";
  SetEnvironmentVariableA("PALDEX_WINDOW_PROBE", b->probe_path.c_str());
  // Registering the same string gives the same message number in both processes, so the number
  // need not be passed over.
  b->probe_message = RegisterWindowMessageA("PALDEX_WINDOW_PROBE");
  // The quotes keep a program path with spaces together as the first argument.
  std::string cmd = std::string("\"") + bench_exe() + "\"";
  if (how.arguments) cmd += std::string(" ") + how.arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  if (!CreateProcessA(bench_exe(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &b->pi)) {
    printf("bench: cannot start %s (%lu)\n", bench_exe(), GetLastError());
    return false;
  }
  b->wnd = bench_wait_window(b, "PALDEX", nullptr, BENCH_PATIENCE_MS);
  if (!b->wnd) {
    printf("bench: the main window never appeared\n");
    bench_kill(b);
    return false;
  }
  return true;
}

// True only when the file holds both the "end" line and the wanted sequence number: a half-written
// file lacks the first, an answer to an earlier probe fails the second. Once the file could be
// opened, out is overwritten even if the result is false, so it must not be used then.
static bool parse_probe(const std::string& path, int sequence, BenchProbe* out) {
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return false;
  *out = BenchProbe();
  char line[2048];
  bool ended = false, ours = false;
  while (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    std::vector<std::string> fields;
    // Splits at tabs and keeps empty fields, so positions stay fixed. An empty line still gives
    // one empty field, which makes fields[0] valid below. For example "played\t5 1" becomes
    // "played" and "5 1".
    for (char *p = line, *tab;; p = tab + 1) {
      tab = strchr(p, '\t');
      if (!tab) {
        fields.push_back(p);
        break;
      }
      fields.push_back(std::string(p, tab));
    }
    if (fields[0] == "end") ended = true;
    else if (fields[0] == "seq") ours = fields.size() > 1 && atoi(fields[1].c_str()) == sequence;
    else if (fields[0] == "ran" && fields.size() > 1) out->ran.push_back(atoi(fields[1].c_str()));
    else if (fields[0] == "played" && fields.size() > 1) {
      // Id and mode share one tab field, parted by a space, so they need a second split.
      int id = 0, mode = 0;
      sscanf(fields[1].c_str(), "%d %d", &id, &mode);
      out->played.push_back({id, mode});
    } else if (fields[0] == "command" && fields.size() >= 5) {
      BenchCommand c = {atoi(fields[1].c_str()), atoi(fields[2].c_str()), atoi(fields[3].c_str()), fields[4]};
      out->commands.push_back(c);
    } else if (fields[0] == "menu" && fields.size() >= 7) {
      BenchMenuItem m;
      m.path = fields[1];
      m.kind = fields[2];
      m.id = (unsigned)strtoul(fields[3].c_str(), nullptr, 10);
      m.grey = atoi(fields[4].c_str());
      m.check = atoi(fields[5].c_str());
      m.text = fields[6];
      out->menu.push_back(m);
    } else if (fields.size() > 1) out->values[fields[0]] = fields[1];
    else out->values[fields[0]] = "";
  }
  fclose(f);
  return ended && ours;
}

// Counts up before posting, so the first probe of a fresh Bench carries 1 and a later answer can't
// be mistaken for an earlier one.
int bench_probe_post(Bench* b) {
  b->sequence++;
  PostMessageA(b->wnd, b->probe_message, (WPARAM)b->sequence, 0);
  return b->sequence;
}

// Reads the file again every 2 ms until the answer is complete. Unlike the window waits, ms = 0
// doesn't look at all.
bool bench_probe_wait(Bench* b, int sequence, BenchProbe* out, int ms) {
  for (int t = 0; t < ms; t += 2) {
    if (parse_probe(b->probe_path, sequence, out)) return true;
    Sleep(2);
  }
  return false;
}

static bool probe_once(Bench* b, BenchProbe* out) {
  if (bench_probe_wait(b, bench_probe_post(b), out, BENCH_PATIENCE_MS)) return true;
  printf("bench: the probe did not answer\n");
  return false;
}

// Uses two sequence numbers per call: after 4 it posts 5, waits for it, then posts 6. If the first
// goes unanswered the second is not posted. out ends up with the second answer.
bool bench_probe(Bench* b, BenchProbe* out) {
  // The first answer comes after everything posted before it; what those messages posted in
  // turn (a key posting its command) is queued before the second one.
  return probe_once(b, out) && probe_once(b, out);
}

// The condition is tested before the time limit, so an answer that meets it counts even when it
// comes late. The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
// 0x10 gives 32 ms.
bool bench_probe_until(Bench* b, BenchProbe* out, bool (*done)(const BenchProbe&, const void*),
                       const void* context) {
  DWORD start = GetTickCount();
  for (;;) {
    if (!bench_probe(b, out)) return false;
    if (done(*out, context)) return true;
    if (GetTickCount() - start > (DWORD)BENCH_PATIENCE_MS) return false;
    Sleep(20);
  }
}

// Returns before the command is handled, which is what a command that opens a modal dialog needs;
// the test can then work on the dialog.
void bench_post_command(Bench* b, int id, LPARAM lparam) { PostMessageA(b->wnd, WM_COMMAND, (WPARAM)id, lparam); }

// Waits until the command has been handled. A timeout leaves result at 0, so 0 may also mean that
// no reply came.
LRESULT bench_send_command(Bench* b, int id, LPARAM lparam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(b->wnd, WM_COMMAND, (WPARAM)id, lparam, SMTO_NORMAL, BENCH_PATIENCE_MS, &result);
  return (LRESULT)result;
}

// lParam follows the Windows key message layout: repeat count 1 in the low word, the scan code
// from bit 16, and on release the top two bits for "was down" and "going up". With scan code 0x1E
// the press is 0x001E0001 and the release 0xC01E0001.
void bench_key(Bench* b, int vk) {
  UINT scan = MapVirtualKeyA((UINT)vk, 0);
  PostMessageA(b->wnd, WM_KEYDOWN, (WPARAM)vk, 1 | (scan << 16));
  PostMessageA(b->wnd, WM_KEYUP, (WPARAM)vk, 1 | (scan << 16) | 0xC0000000);
}

// x goes into the low and y into the high 16 bits: (10, 20) becomes 0x0014000A.
void bench_mouse(Bench* b, UINT msg, int x, int y, WPARAM keys) {
  PostMessageA(b->wnd, msg, keys, MAKELPARAM(x, y));
}

// The size counts the terminating NUL, so the receiver gets a complete C string. WM_COPYDATA has
// to be sent, not posted, because the buffer need only live until the call returns. Success takes
// both a delivered message and a reply of 1.
bool bench_print_page(Bench* b, const std::string& path) {
  COPYDATASTRUCT cd = {0x50524E54, (DWORD)path.size() + 1, (void*)path.c_str()};
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(b->wnd, WM_COPYDATA, 0, (LPARAM)&cd, SMTO_NORMAL, BENCH_PATIENCE_MS, &result) && result == 1;
}

void bench_set_clock(Bench* b, DWORD ms) {
  COPYDATASTRUCT cd = {0x434C4F43, sizeof ms, &ms};
  DWORD_PTR result = 0;
  SendMessageTimeoutA(b->wnd, WM_COPYDATA, 0, (LPARAM)&cd, SMTO_NORMAL, BENCH_PATIENCE_MS, &result);
}

// Process id and counter give a new marker file name for each call, so a marker left by an earlier
// call isn't taken for this one's. commands is placed inside a double-quoted shell script and must
// not contain double quotes itself.
bool bench_x_input(const std::string& commands) {
  // Wine starts a Unix program named by its Windows path, but gives no handle to wait on: the
  // shell around xdotool leaves a file once it is done.
  static int calls;
  char done[96];
  snprintf(done, sizeof done, "/tmp/paldex_bench_x_%lu_%d", GetCurrentProcessId(), ++calls);
  // (Wine splits the command line by Windows rules: the shell's script in double quotes.)
  std::string line = std::string("/bin/sh -c \"/usr/bin/xdotool ") + commands + "; : >" + done + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA("Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    printf("xdotool did not start (error %lu)\n", GetLastError());
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  // Turns the Unix path into the form the Windows file calls take: /tmp/x becomes Z:\tmp\x, as
  // Wine's drive Z: stands for the root.
  std::string windows_path = std::string("Z:") + done;
  for (char& c : windows_path)
    if (c == '/') c = '\\';
  for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)BENCH_PATIENCE_MS;) {
    if (GetFileAttributesA(windows_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      DeleteFileA(windows_path.c_str());
      return true;
    }
    Sleep(5);
  }
  printf("xdotool did not finish: %s\n", commands.c_str());
  return false;
}

// Text beyond 2047 bytes is cut off; when nothing can be read the result is empty.
std::string bench_window_text(HWND wnd) {
  char text[2048] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

std::string bench_control_text(HWND dlg, int id) {
  char text[2048] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Posted so that the test isn't blocked if the button's handler opens another box. The result
// comes from whether the window still exists, so a dialog that refuses the button gives false
// after ms.
bool bench_answer(HWND dlg, int button, int ms) {
  PostMessageA(dlg, WM_COMMAND, (WPARAM)button, 0);
  for (int t = 0; t < ms && IsWindow(dlg); t += 20) Sleep(20);
  return !IsWindow(dlg);
}

static BOOL CALLBACK find_class(HWND wnd, LPARAM param) {
  Found* f = (Found*)param;
  char cls[64];
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, f->cls) != 0) return TRUE;
  f->wnd = wnd;
  return FALSE;
}

// Posts the close request and returns at once; true means a window was found, not that it has
// gone.
bool bench_close_window_of_class(const char* cls, int ms) {
  for (int t = 0; t <= ms; t += 50) {
    Found f = {0, cls, nullptr, nullptr};
    EnumWindows(find_class, (LPARAM)&f);
    if (f.wnd) {
      PostMessageA(f.wnd, WM_CLOSE, 0, 0);
      return true;
    }
    Sleep(50);
  }
  return false;
}

// Stores the first visible child of class "Edit" through param. EnumChildWindows also visits
// nested children, so the field is found inside a combo box too.
static BOOL CALLBACK find_edit(HWND wnd, LPARAM param) {
  char cls[32];
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "Edit") == 0 && IsWindowVisible(wnd)) {
    *(HWND*)param = wnd;
    return FALSE;
  }
  return TRUE;
}

bool bench_choose_file(Bench* b, const std::string& path, int ms) {
  HWND dlg = bench_wait_window(b, "#32770", nullptr, ms);
  if (!dlg) return false;
  HWND edit = nullptr;
  // The dialog can be visible before its controls are, hence a second wait. The dialog, the field
  // and the closing may take up to ms each.
  for (int t = 0; t < ms && !edit; t += 50) {
    EnumChildWindows(dlg, find_edit, (LPARAM)&edit);
    if (!edit) Sleep(50);
  }
  if (!edit) {
    printf("bench: the open dialog has no file name field\n");
    return false;
  }
  // The dialog wants a drive path ("Z:\\..."), not the Unix form the scratch folder may have.
  char full[MAX_PATH];
  if (!GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) lstrcpynA(full, path.c_str(), sizeof full);
  // Sent, so the path is in the field before bench_answer posts OK.
  SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)full);
  if (bench_answer(dlg, IDOK, ms)) return true;
  printf("bench: the open dialog did not take %s\n", full);
  return false;
}

bool bench_select_nc(Bench* b, const std::string& path) {
  enum { CMD_SELECT_NC = 32771 };
  bench_post_command(b, CMD_SELECT_NC);
  return bench_choose_file(b, path);
}

void bench_drop_files(Bench* b, const std::vector<std::string>& paths, bool ctrl) {
  // Layout of the block: one byte for Ctrl (1 or 0), then the full paths, each ended by a NUL,
  // then one more NUL closing the list. With C:\a and C:\b that makes 1 + 5 + 5 + 1 = 12 bytes.
  // The embedded NULs are why the length is passed from data.size().
  std::string data(1, ctrl ? '\1' : '\0');
  for (const std::string& p : paths) {
    char full[MAX_PATH];
    if (!GetFullPathNameA(p.c_str(), sizeof full, full, nullptr)) lstrcpynA(full, p.c_str(), sizeof full);
    data += full;
    data += '\0';
  }
  data += '\0';
  COPYDATASTRUCT cd = {0x44524F50, (DWORD)data.size(), (void*)data.data()};
  DWORD_PTR result = 0;
  SendMessageTimeoutA(b->wnd, WM_COPYDATA, 0, (LPARAM)&cd, SMTO_NORMAL, BENCH_PATIENCE_MS, &result);
}

std::string bench_read_bytes(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

std::string bench_read_text(const std::string& path) {
  std::string s = bench_read_bytes(path);
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

// Binary mode keeps the line ends as given. fclose runs even after a short write, and its result
// counts because buffered bytes may fail to reach the disk only then.
bool bench_write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

bool bench_write_dmf(const std::string& path, int nx, int ny, const std::vector<float>& heights,
                     double ox, double oy) {
  // Checked before the file is opened, so a wrong number of heights leaves an existing file
  // untouched.
  if (heights.size() != (size_t)nx * (size_t)ny) return false;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  // The first nine values are the identity axes and the last three the origin. The fields are
  // written one by one, so no struct padding gets in between: 168 bytes besides the heights, or
  // 192 for a 2 x 3 map.
  const double e[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, ox, oy, 0};
  const int32_t size[3] = {nx, ny, 2}, layers[2] = {0, 0}, trailer[2] = {0, 1};
  const double pitches[3] = {1.0, 1.0, 0.0};
  const float bottom = 0.0f;
  bool ok = fwrite("PALDEX          ", 1, 16, f) == 16 && fwrite(e, 8, 12, f) == 12 &&
            fwrite(size, 4, 3, f) == 3 && fwrite(pitches, 8, 3, f) == 3 && fwrite(layers, 4, 2, f) == 2 &&
            fwrite(heights.data(), 4, heights.size(), f) == heights.size() &&
            fwrite(trailer, 4, 2, f) == 2 && fwrite(&bottom, 4, 1, f) == 1;
  return fclose(f) == 0 && ok;
}

bool bench_move_write_time(const std::string& path, int seconds) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME t;
  ULARGE_INTEGER u;
  bool ok = GetFileTime(h, nullptr, nullptr, &t) != 0;
  u.LowPart = t.dwLowDateTime;
  u.HighPart = t.dwHighDateTime;
  // File times count units of 100 ns, so a second is 10,000,000. Adding in 64 bits carries from
  // the low into the high half. Negative seconds work too: the unsigned arithmetic wraps round to
  // the earlier time.
  u.QuadPart += (ULONGLONG)seconds * 10000000ull;
  t.dwLowDateTime = u.LowPart;
  t.dwHighDateTime = u.HighPart;
  ok = ok && SetFileTime(h, nullptr, nullptr, &t) != 0;
  CloseHandle(h);
  return ok;
}

// The screen's pixels in the rectangle at (x, y) of w by h, 0x00RRGGBB, rows top down.
static std::vector<uint32_t> screen_pixels(int x, int y, int w, int h) {
  std::vector<uint32_t> pixels((size_t)w * (size_t)h);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height asks for rows from the top down, so the pixel at (x, y) is pixels[y * w +
  // x]. With a positive one the picture would be upside down for the callers.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, x, y, SRCCOPY);
  // GDI may batch its drawing; the copy has to be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  if (bits) memcpy(pixels.data(), bits, pixels.size() * 4);
  // The bitmap must be out of the device context before it is deleted, as a selected one can't be.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return pixels;
}

bool bench_screenshot(HWND wnd, const std::string& path) {
  RECT r;
  if (!GetWindowRect(wnd, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  const std::vector<uint32_t> pixels = screen_pixels(r.left, r.top, w, h);
  // A 24-bit BMP: rows bottom up, each padded to four bytes.
  int stride = ((w * 3 + 3) / 4) * 4;
  std::vector<unsigned char> rows((size_t)stride * (size_t)h, 0);
  for (int y = 0; y < h; y++) {
    // Row y of the top-down pixels goes to row h - 1 - y of the file. The padding stays zero: a
    // width of 5 needs 15 bytes and has a stride of 16.
    unsigned char* row = &rows[(size_t)(h - 1 - y) * (size_t)stride];
    for (int x = 0; x < w; x++) {
      uint32_t px = pixels[(size_t)y * (size_t)w + (size_t)x];
      // The file wants blue, green, red; blue is the lowest byte of a 0x00RRGGBB pixel.
      row[3 * x] = (unsigned char)px, row[3 * x + 1] = (unsigned char)(px >> 8), row[3 * x + 2] = (unsigned char)(px >> 16);
    }
  }
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + (DWORD)rows.size();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&ih, sizeof ih, 1, f) == 1 &&
            fwrite(rows.data(), 1, rows.size(), f) == rows.size();
  fclose(f);
  return ok;
}

// Only the corner is converted to screen coordinates; the size comes from r, whose right and
// bottom edges are exclusive. An empty rectangle gives an empty vector. Whatever covers the window
// on the screen is captured as well.
std::vector<uint32_t> bench_client_pixels(HWND wnd, RECT r) {
  POINT origin = {r.left, r.top};
  ClientToScreen(wnd, &origin);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return {};
  return screen_pixels(origin.x, origin.y, w, h);
}

int bench_stale_panel_pixels(Bench* b) {
  BenchProbe p;
  if (!bench_probe(b, &p)) return -1;
  RECT c;
  GetClientRect(b->wnd, &c);
  RECT strip = {0, 0, 140, c.bottom};
  // This picture must be taken before InvalidateRect, because the repaint replaces the very
  // content that is to be compared.
  std::vector<uint32_t> shown = bench_client_pixels(b->wnd, strip);
  InvalidateRect(b->wnd, nullptr, TRUE);
  if (!bench_probe(b, &p)) return -1;
  std::vector<uint32_t> fresh = bench_client_pixels(b->wnd, strip);
  if (shown.empty() || fresh.size() != shown.size()) return -1;
  int differ = 0;
  for (size_t k = 0; k < shown.size(); k++) differ += shown[k] != fresh[k];
  return differ;
}

// If the program doesn't end in time, bench_kill ends it, closes the handles and nulls them, so
// the block below is skipped and nothing is closed twice.
int bench_close(Bench* b) {
  PostMessageA(b->wnd, WM_CLOSE, 0, 0);
  DWORD waited = WaitForSingleObject(b->pi.hProcess, BENCH_PATIENCE_MS);
  DWORD code = (DWORD)-1;
  if (waited == WAIT_OBJECT_0) GetExitCodeProcess(b->pi.hProcess, &code);
  else bench_kill(b);
  if (b->pi.hProcess) {
    CloseHandle(b->pi.hThread);
    CloseHandle(b->pi.hProcess);
    b->pi.hProcess = b->pi.hThread = nullptr;
  }
  return waited == WAIT_OBJECT_0 ? (int)code : -1;
}

// Does nothing once the handles are cleared, so it may follow bench_close or be called twice. The
// wait is needed because TerminateProcess returns before the process has really gone.
void bench_kill(Bench* b) {
  if (!b->pi.hProcess) return;
  TerminateProcess(b->pi.hProcess, 99);
  WaitForSingleObject(b->pi.hProcess, 5000);
  CloseHandle(b->pi.hThread);
  CloseHandle(b->pi.hProcess);
  b->pi.hProcess = b->pi.hThread = nullptr;
}

bool bench_start_batch(const std::string& dir, const std::string& args, PROCESS_INFORMATION* pi, const char* exe) {
  if (!exe) exe = bench_exe();
  std::string cmd = std::string("\"") + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  *pi = PROCESS_INFORMATION{};
  // bench_start sets the variable in the test's own environment, which child processes inherit; a
  // null value removes it.
  SetEnvironmentVariableA("PALDEX_WINDOW_PROBE", nullptr);
  if (CreateProcessA(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, pi)) return true;
  printf("bench: cannot start %s\n", exe);
  return false;
}

// The exit code must be read before the handle is closed. Clearing pi afterwards keeps the closed
// handles from being used again. Since a job might return 99 by itself, ended is the sure way to
// tell the two cases apart.
DWORD bench_end_batch(PROCESS_INFORMATION* pi, DWORD ms, bool* ended) {
  bool own = WaitForSingleObject(pi->hProcess, ms) == WAIT_OBJECT_0;
  if (!own) {
    TerminateProcess(pi->hProcess, 99);
    WaitForSingleObject(pi->hProcess, 5000);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(pi->hProcess, &code);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
  *pi = PROCESS_INFORMATION{};
  if (ended) *ended = own;
  return code;
}
