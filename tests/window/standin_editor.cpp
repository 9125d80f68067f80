// standin_editor.cpp - a stand-in for the external text editors the program drives. Copied under
// an editor's name (TeraPad.exe, K2Editor.exe, Hidemaru.exe, maruo.exe, notepad.exe, ...), it
// opens a window titled the way that editor titles its window for the file on its command line
// and records, in <its path>.log, its command line, every message the link sends it (and, for
// the Hidemaru names, the jump macro file it finds beside itself when the macro command comes).
//
// <its path>.cfg may hold lines that change its behaviour:
//   delay <ms>    wait before the window appears
//   dialog 1      Hidemaru: also show the application's own window as a dialog of the editor
//   hang <ms>     stop answering for that long at the first message
//   title <text>  use this title (UTF-8) instead of the editor's own form
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

enum Kind { KIND_OTHER, KIND_TERAPAD, KIND_K2, KIND_HIDEMARU, KIND_MARUO };

Kind g_kind;
std::string g_self, g_log, g_file;
int g_hang;
UINT g_k2_jump;

void log_line(const char* text) {
  FILE* f = fopen(g_log.c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\n", text);
  fclose(f);
}

std::string lower(std::string s) {
  for (char& c : s) c = (char)tolower((unsigned char)c);
  return s;
}

// The file argument: the last argument, without its quotes (options such as /j=120 come first).
std::string file_argument(const char* command_line) {
  std::string s = command_line, last;
  size_t i = 0;
  int first = 1;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') i++;
    if (i >= s.size()) break;
    std::string word;
    int quoted = 0;
    while (i < s.size() && (quoted || s[i] != ' ')) {
      if (s[i] == '"') quoted = !quoted;
      else word += s[i];
      i++;
    }
    if (!first) last = word;
    first = 0;
  }
  return last;
}

std::string name_part(const std::string& path) {
  size_t k = path.find_last_of("\\/");
  return k == std::string::npos ? path : path.substr(k + 1);
}

std::string dir_part(const std::string& path) {
  size_t k = path.find_last_of("\\/");
  return k == std::string::npos ? std::string() : path.substr(0, k + 1);
}

std::string title_for(void) {
  std::string name = name_part(g_file);
  switch (g_kind) {
    case KIND_TERAPAD: return name + " - TeraPad";
    case KIND_K2: return name + "[" + dir_part(g_file) + "] - K2Editor";
    case KIND_HIDEMARU: return g_file + " - \x8f\x47\x8a\xdb";  // " - 秀丸" in code page 932
    case KIND_MARUO: return g_file + " - Maruo";
    default: return name + " - Stand-in";
  }
}

void set_title(HWND wnd, const std::string& cp932) {
  wchar_t wide[1024];
  MultiByteToWideChar(932, 0, cp932.c_str(), -1, wide, 1024);
  SetWindowTextW(wnd, wide);
}

void record_macro(void) {
  FILE* f = fopen((dir_part(g_self) + "PALDEXJUMP.MAC").c_str(), "rb");
  char text[256] = "";
  if (f) {
    size_t n = fread(text, 1, sizeof text - 1, f);
    text[n] = 0;
    fclose(f);
  }
  // Line ends as one "|" whatever their form.
  char* out = text;
  for (const char* p = text; *p; p++)
    if (*p != '\r') *out++ = *p == '\n' ? '|' : *p;
  *out = 0;
  char line[300];
  snprintf(line, sizeof line, "macro %s", f ? text : "(none)");
  log_line(line);
}

LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  int ours = msg == WM_COMMAND || msg == WM_KEYUP || msg == WM_USER + 100 || (g_k2_jump && msg == g_k2_jump);
  if (!ours) {
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(wnd, msg, wp, lp);
  }
  if (g_hang > 0) {
    int ms = g_hang;
    g_hang = 0;
    log_line("hang");
    Sleep((DWORD)ms);
  }
  char line[128];
  snprintf(line, sizeof line, "msg %s %u %ld", msg == g_k2_jump ? "k2jump" : msg == WM_COMMAND ? "command"
                                               : msg == WM_KEYUP ? "keyup" : "user100",
           (unsigned)wp, (long)lp);
  log_line(line);
  if (msg == WM_COMMAND && (g_kind == KIND_HIDEMARU || g_kind == KIND_MARUO) && wp > 100) record_macro();
  int close = msg == WM_COMMAND && ((g_kind == KIND_TERAPAD && (wp == 31 || wp == 42)) ||
                                    (g_kind == KIND_K2 && wp == 17) ||
                                    ((g_kind == KIND_HIDEMARU || g_kind == KIND_MARUO) && wp == 10));
  if (close) {
    log_line("closed");
    DestroyWindow(wnd);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  g_self = self;
  g_log = g_self + ".log";
  std::string name = lower(name_part(g_self));
  if (name.find("terapad") != std::string::npos) g_kind = KIND_TERAPAD;
  else if (name.find("k2editor") != std::string::npos) g_kind = KIND_K2;
  else if (name.find("hidemaru") != std::string::npos) g_kind = KIND_HIDEMARU;
  else if (name.find("maruo") != std::string::npos) g_kind = KIND_MARUO;
  g_file = file_argument(GetCommandLineA());
  log_line((std::string("cmdline ") + command_line).c_str());
  log_line(("file " + g_file).c_str());
  if (g_kind == KIND_K2) g_k2_jump = RegisterWindowMessageA("K2EDITOR LINEJUMP");

  int delay = 0, dialog = 0;
  std::string title = title_for();
  if (FILE* cfg = fopen((g_self + ".cfg").c_str(), "rb")) {
    char line[512];
    while (fgets(line, sizeof line, cfg)) {
      line[strcspn(line, "\r\n")] = 0;
      if (!strncmp(line, "delay ", 6)) delay = atoi(line + 6);
      if (!strncmp(line, "dialog ", 7)) dialog = atoi(line + 7);
      if (!strncmp(line, "hang ", 5)) g_hang = atoi(line + 5);
      if (!strncmp(line, "title ", 6)) {
        wchar_t wide[512];
        char cp932[1024];
        MultiByteToWideChar(CP_UTF8, 0, line + 6, -1, wide, 512);
        WideCharToMultiByte(932, 0, wide, -1, cp932, sizeof cp932, nullptr, nullptr);
        title = cp932;
      }
    }
    fclose(cfg);
  }
  if (delay > 0) Sleep((DWORD)delay);

  // A Unicode window: its title keeps characters outside the system's code page.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"PaldexStandinEditor";
  RegisterClassW(&wc);
  HWND wnd = CreateWindowW(wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr,
                           instance, nullptr);
  if (dialog) {
    // The application's own window, owned by the editor window, as a dialog of it is.
    HWND busy = CreateWindowW(wc.lpszClassName, L"", WS_POPUP | WS_CAPTION, 60, 60, 100, 80, wnd, nullptr,
                              instance, nullptr);
    set_title(busy, g_kind == KIND_MARUO ? "Maruo" : "\x8f\x47\x8a\xdb");  // "秀丸"
    ShowWindow(busy, SW_SHOWNOACTIVATE);
  }
  // The title last: a search that sees it sees the dialog too.
  set_title(wnd, title);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  log_line("window");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
