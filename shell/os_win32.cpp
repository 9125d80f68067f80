// os_win32.cpp - the Win32 side of the operating-system services (the product).
#include "shell/os.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <string.h>

namespace {

// Wraps files, shortcuts, shared memory, threads, libraries and system queries in small calls over
// Win32. The open calls leave their outcome in g_last_open_error and app_os_replace_file in
// g_replace_error, to be read before the next such call overwrites it. While s_program_names is
// on, opening, existence checks, removal and replacement go through program_name_path and the wide
// calls; the remaining path calls keep to the ANSI ones. Thread and shared memory records must go
// back through app_os_thread_close and app_os_unmap_shared.
int g_last_open_error = APP_OS_OK;
const DWORD g_start_tick = GetTickCount();

// Write protection and a sharing violation count as access denied; a code not listed, such as
// ERROR_FILE_EXISTS from app_os_create_new, becomes APP_OS_OTHER_ERROR.
int map_error(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND: return APP_OS_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND: return APP_OS_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION: return APP_OS_ACCESS_DENIED;
    default: return APP_OS_OTHER_ERROR;
  }
}

// Carries proc and arg through the single pointer CreateThread passes on. The impl field of
// AppThread owns it until app_os_thread_close.
struct Win32Thread {
  AppThreadProc proc;
  void* arg;
};

DWORD WINAPI thread_main(LPVOID p) {
  Win32Thread* t = static_cast<Win32Thread*>(p);
  return t->proc(t->arg);
}

}  // namespace

// The program's own names (app_os_program_names): the folder in the system's code page, the last
// component in CP932, as one UTF-16 path. 0 when it does not convert or fit.
static int s_program_names;

void app_os_program_names(int on) { s_program_names = on; }

enum { WIDE_PATH_SIZE = MAX_PATH * 2 };

// Finds the last separator, then converts the two halves with different code pages into one
// buffer. The folder half gets no terminator; the tail, converted with length -1, brings it.
static int program_name_path(const char* path, wchar_t* out) {
  const char* tail = path;
  for (const char* p = path; *p; p++) {
    unsigned char c = (unsigned char)*p;
    // The byte after a CP932 lead byte is skipped because it can be 0x5C: in 83 5C 2E the 5C is
    // half of a character, not a separator.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (!p[1]) break;
      p++;
    } else if (c == '\\' || c == '/') {
      tail = p + 1;
    }
  }
  int n = 0;
  if (tail > path) {
    // One place is held back so that the call below has at least one left; given a size of 0 it
    // would only report the length needed and write nothing.
    n = MultiByteToWideChar(CP_ACP, 0, path, (int)(tail - path), out, WIDE_PATH_SIZE - 1);
    if (n <= 0) return 0;
  }
  int m = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, tail, -1, out + n, WIDE_PATH_SIZE - n);
  return m > 0;
}

FILE* app_os_fopen(const char* path, const char* mode) {
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  // Cleared so that a failure that sets no error of its own maps to APP_OS_OTHER_ERROR and not to
  // a leftover code.
  SetLastError(0);
  FILE* f = nullptr;
  if (s_program_names) {
    wchar_t w[WIDE_PATH_SIZE], m[8];
    if (program_name_path(path, w) && MultiByteToWideChar(CP_ACP, 0, mode, -1, m, 8) > 0) f = _wfopen(w, m);
  } else {
    f = fopen(path, mode);
  }
  g_last_open_error = f ? APP_OS_OK : map_error(GetLastError());
  return f;
}

int app_os_open_error(void) { return g_last_open_error; }

static DWORD file_attributes(const char* path) {
  if (!s_program_names) return GetFileAttributesA(path);
  wchar_t w[WIDE_PATH_SIZE];
  return program_name_path(path, w) ? GetFileAttributesW(w) : INVALID_FILE_ATTRIBUTES;
}

// A folder counts as existing too; a path whose attributes cannot be read counts as absent.
int app_os_file_exists(const char* path) { return file_attributes(path) != INVALID_FILE_ATTRIBUTES; }

int app_os_make_dir(const char* path) { return CreateDirectoryA(path, nullptr) ? 1 : 0; }

int app_os_remove_file(const char* path) {
  if (!s_program_names) return DeleteFileA(path) ? 1 : 0;
  wchar_t w[WIDE_PATH_SIZE];
  return program_name_path(path, w) && DeleteFileW(w) ? 1 : 0;
}

// CreateFile of the path, wide for the program's own names.
static HANDLE create_file(const char* path, DWORD access, DWORD share, DWORD disposition) {
  if (!s_program_names) return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  wchar_t w[WIDE_PATH_SIZE];
  if (!program_name_path(path, w)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(w, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static BOOL move_file(const char* from, const char* to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
  // Write-through holds the return until the move is on disk.
  DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!s_program_names) return MoveFileExA(from, to, flags);
  wchar_t a[WIDE_PATH_SIZE], b[WIDE_PATH_SIZE];
  if (!program_name_path(from, a) || !program_name_path(to, b)) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  return MoveFileExW(a, b, flags);
}

static int g_replace_error = APP_OS_OK;

// A rename that meets a file in use by another process (held open without delete sharing, or
// renamed by another copy at the same moment) can succeed a moment later.
static int in_use_error(DWORD e) {
  return e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION;
}

// Retries the rename while the target looks busy, sleeping on the calling thread. After a 0,
// app_os_replace_error tells a folder, a read-only target, a held file and other causes apart.
int app_os_replace_file(const char* from, const char* to) {
  if (app_os_fault_due(APP_OS_FAULT_REPLACE)) {
    g_replace_error = APP_OS_OTHER_ERROR;
    return 0;
  }
  // Waits of 10 ms growing to 200 ms: about five seconds in all before the target counts as held.
  enum { REPLACE_TRIES = 32 };
  DWORD wait = 10;
  for (int attempt = 1;; attempt++) {
    if (move_file(from, to)) {
      g_replace_error = APP_OS_OK;
      return 1;
    }
    // Read before file_attributes, whose own system call can overwrite the last error.
    DWORD e = GetLastError();
    // A folder in the target's place, or a read-only target, refuses the same way as a held
    // file but never gives way: no wait.
    DWORD at = in_use_error(e) ? file_attributes(to) : INVALID_FILE_ATTRIBUTES;
    if (at != INVALID_FILE_ATTRIBUTES && (at & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
      g_replace_error = at & FILE_ATTRIBUTE_DIRECTORY ? APP_OS_IS_FOLDER : APP_OS_READ_ONLY;
      return 0;
    }
    if (!in_use_error(e) || attempt == REPLACE_TRIES) {
      g_replace_error = in_use_error(e) ? APP_OS_ACCESS_DENIED : APP_OS_OTHER_ERROR;
      return 0;
    }
    Sleep(wait);
    // Doubling stops once wait is 200 or more: 10, 20, 40, 80, 160, then 320 ms for each remaining
    // pause.
    if (wait < 200) wait *= 2;
  }
}

int app_os_replace_error(void) { return g_replace_error; }

// Opens or creates the file, then wraps the handle as a descriptor and that as a stream. Sharing
// is fully open so that several processes can append at once.
FILE* app_os_open_append(const char* path, const char* mode) {
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  // Append data only, no write data: the system puts every write at the end of the file. Read
  // data too: a byte-range lock (app_os_hold_appends) needs read or write access to the handle.
  HANDLE h = create_file(path, FILE_READ_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    g_last_open_error = map_error(GetLastError());
    return nullptr;
  }
  int fd = _open_osfhandle((intptr_t)h, _O_WRONLY | _O_APPEND | (strchr(mode, 'b') ? _O_BINARY : _O_TEXT));
  // Until _open_osfhandle succeeds the handle must be closed here; afterwards the descriptor owns
  // it, and after _fdopen the stream does.
  if (fd < 0) {
    CloseHandle(h);
    g_last_open_error = APP_OS_OTHER_ERROR;
    return nullptr;
  }
  FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);
  g_last_open_error = f ? APP_OS_OK : APP_OS_OTHER_ERROR;
  return f;
}

// Bracket a group of writes with hold 1 and hold 0. Taking the lock waits until another holder
// lets go. Neither call flushes f, so flush before releasing, or buffered text reaches the file
// outside the hold.
void app_os_hold_appends(FILE* f, int hold) {
  HANDLE h = (HANDLE)_get_osfhandle(_fileno(f));
  if (h == INVALID_HANDLE_VALUE) return;
  // A lock on one byte far beyond any end the file reaches: it never stands in the way of
  // reading or writing the file's data, only of the other appenders' locks. Where the system
  // refuses it, the append goes on without it.
  OVERLAPPED at = {};
  at.OffsetHigh = 0x100;  // 2^40
  if (hold) LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  else UnlockFileEx(h, 0, 1, 0, &at);
}

// Subfolders are visited too, as are . and .. where the system reports them. The name sits in a
// buffer the next step reuses, so visit must copy it to keep it.
void app_os_list_folder(const char* folder, void (*visit)(const char* name, void* arg), void* arg) {
  char pattern[MAX_PATH + 4];
  size_t n = strlen(folder);
  const char* sep = n && folder[n - 1] != '\\' && folder[n - 1] != '/' ? "\\" : "";
  if (n + 3 > sizeof pattern) return;
  wsprintfA(pattern, "%s%s*", folder, sep);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    visit(fd.cFileName, arg);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

// CREATE_NEW checks for an existing file and creates it in one step, so of two callers only one
// succeeds. Share mode 0 shuts out other opens until the stream is closed.
FILE* app_os_create_new(const char* path, const char* mode) {
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  HANDLE h = create_file(path, GENERIC_WRITE, 0, CREATE_NEW);
  if (h == INVALID_HANDLE_VALUE) {
    g_last_open_error = map_error(GetLastError());
    return nullptr;
  }
  int fd = _open_osfhandle((intptr_t)h, _O_WRONLY | (strchr(mode, 'b') ? _O_BINARY : _O_TEXT));
  if (fd < 0) {
    CloseHandle(h);
    g_last_open_error = APP_OS_OTHER_ERROR;
    return nullptr;
  }
  FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);  // closes the handle too
  g_last_open_error = f ? APP_OS_OK : APP_OS_OTHER_ERROR;
  return f;
}

// On success an empty file exists under the returned name, and removing it is up to the caller.
int app_os_temp_file(char* out, size_t size) {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return 0;
  if (!GetTempFileNameA(folder, "pdx", 0, name)) return 0;  // creates the file
  size_t len = strlen(name);
  if (len >= size) {
    DeleteFileA(name);
    return 0;
  }
  memcpy(out, name, len + 1);
  return 1;
}

// The time counts 100 ns units since 1601 in UTC. Joining the halves, high 1 and low 5 give
// 4294967301.
int app_os_file_write_time(const char* path, uint64_t* out) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &a)) return 0;
  *out = ((uint64_t)a.ftLastWriteTime.dwHighDateTime << 32) | a.ftLastWriteTime.dwLowDateTime;
  return 1;
}

int app_os_file_size(const char* path, uint64_t* out) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &a)) return 0;
  *out = ((uint64_t)a.nFileSizeHigh << 32) | a.nFileSizeLow;
  return 1;
}

int app_os_find_disk_name(const char* path, char* name, size_t size) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(path, &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  size_t n = strlen(fd.cFileName);
  if (n >= size) return 0;
  memcpy(name, fd.cFileName, n + 1);
  return 1;
}

int app_os_current_dir(char* out, size_t size) {
  // n is at most 259 here, so with the separator added it reaches 260 and the terminator goes to
  // buf[260], inside the 262 bytes.
  char buf[MAX_PATH + 2];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  if (n == 0 || n >= MAX_PATH) return 0;
  if (buf[n - 1] != '\\') {
    buf[n++] = '\\';
    buf[n] = 0;
  }
  if (n + 1 > size) return 0;
  memcpy(out, buf, n + 1);
  return 1;
}

int app_os_module_path(char* out, size_t size) {
  char buf[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || n + 1 > size) return 0;
  memcpy(out, buf, n + 1);
  return 1;
}

int app_os_full_path(const char* name, char* out, size_t size) {
  char buf[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(name, MAX_PATH, buf, nullptr);
  if (n == 0 || n >= MAX_PATH || n + 1 > size) return 0;
  memcpy(out, buf, n + 1);
  return 1;
}

void app_os_open_document(const char* path) {
  ShellExecuteA(nullptr, nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
}

// Overwrites path with the shortcut's target and returns 0, or returns the failing HRESULT and
// leaves path as it was. Each step runs only while hr still reports success.
long app_os_resolve_shortcut(char* path, size_t size, int* length_out) {
  HRESULT hr = CoInitialize(nullptr);
  // S_FALSE, for a thread already initialised, also needs its CoUninitialize; a refusal, as when
  // the thread uses another model, must not be balanced.
  bool uninit = SUCCEEDED(hr);
  IShellLinkA* link = nullptr;
  hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
  if (SUCCEEDED(hr)) {
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(hr)) {
      WCHAR wide[MAX_PATH];
      if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0) hr = E_INVALIDARG;
      if (SUCCEEDED(hr)) hr = file->Load(wide, STGM_READ);
      if (SUCCEEDED(hr)) {
        // The target goes through a buffer of its own so that a target longer than the
        // caller's buffer fails instead of overrunning it.
        char target[MAX_PATH + 1] = {0};
        hr = link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY);
        if (hr == S_OK) {
          size_t n = strlen(target);
          if (n + 1 > size) {
            hr = E_OUTOFMEMORY;
          } else {
            memcpy(path, target, n + 1);
            if (length_out) *length_out = (int)n;
          }
        } else if (SUCCEEDED(hr)) {
          hr = E_FAIL;  // S_FALSE: the shortcut has no file target
        }
      }
      file->Release();
    }
    link->Release();
  }
  if (uninit) CoUninitialize();
  return SUCCEEDED(hr) ? 0 : (long)hr;
}

// The invalid file handle asks for memory backed by the paging file. If name already exists, that
// object is opened and both holders see the same bytes.
int app_os_map_shared(const char* name, size_t size, AppSharedMemory* out) {
  out->view = nullptr;
  out->size = 0;
  out->handle = 0;
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)size, name);
  if (!h) return 0;
  void* v = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, size);
  if (!v) {
    CloseHandle(h);
    return 0;
  }
  out->view = v;
  out->size = size;
  out->handle = (intptr_t)h;
  return 1;
}

// Clearing the fields makes a second call, or one after a failed app_os_map_shared, do nothing.
void app_os_unmap_shared(AppSharedMemory* mem) {
  if (mem->view) UnmapViewOfFile(mem->view);
  if (mem->handle) CloseHandle((HANDLE)mem->handle);
  mem->view = nullptr;
  mem->size = 0;
  mem->handle = 0;
}

// The new thread reads w when it starts, so after success only app_os_thread_close may free it; if
// no thread was made, it is freed here.
int app_os_thread_start(AppThread* t, AppThreadProc proc, void* arg, size_t stack_size) {
  Win32Thread* w = new Win32Thread{proc, arg};
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, stack_size, thread_main, w, 0, &id);
  if (!h) {
    delete w;
    t->handle = 0;
    t->impl = nullptr;
    return 0;
  }
  t->handle = (intptr_t)h;
  t->impl = w;
  return 1;
}

int app_os_thread_wait(AppThread* t, unsigned timeout_ms) {
  if (!t->handle) return 1;
  return WaitForSingleObject((HANDLE)t->handle, timeout_ms) == WAIT_OBJECT_0;
}

// While the thread is still running the code is STILL_ACTIVE (259), so wait for it first.
unsigned app_os_thread_exit_code(AppThread* t) {
  DWORD code = 0;
  if (t->handle) GetExitCodeThread((HANDLE)t->handle, &code);
  return code;
}

void app_os_thread_terminate(AppThread* t) {
  if (t->handle) TerminateThread((HANDLE)t->handle, 0);
}

void app_os_thread_close(AppThread* t) {
  if (t->handle) {
    // The thread may still be reading the Win32Thread deleted below, so this blocks until it has
    // ended.
    WaitForSingleObject((HANDLE)t->handle, INFINITE);
    CloseHandle((HANDLE)t->handle);
  }
  delete static_cast<Win32Thread*>(t->impl);
  t->handle = 0;
  t->impl = nullptr;
}

void* app_os_load_library(const char* path) { return (void*)LoadLibraryA(path); }
// Loads by full path from the system folder, so the usual library search order plays no part.
void* app_os_load_system_library(const char* name) {
  char path[MAX_PATH + 1];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || n + 1 + strlen(name) + 1 > sizeof path) return nullptr;
  if (path[n - 1] != '\\') path[n++] = '\\';
  strcpy(path + n, name);
  return (void*)LoadLibraryA(path);
}
void* app_os_find_symbol(void* lib, const char* name) {
  return lib ? (void*)GetProcAddress((HMODULE)lib, name) : nullptr;
}
void app_os_free_library(void* lib) {
  if (lib) FreeLibrary((HMODULE)lib);
}

// Unsigned subtraction survives the counter's wrap: a start of 0xFFFFFF00 and a count of 0x100
// give 512 ms. The result itself wraps after about 49.7 days.
uint32_t app_os_tick_ms(void) { return (uint32_t)(GetTickCount() - g_start_tick); }

void app_os_local_time(AppLocalTime* out) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  out->year = st.wYear;
  out->month = st.wMonth;
  out->day = st.wDay;
  out->hour = st.wHour;
  out->minute = st.wMinute;
  out->second = st.wSecond;
  out->millis = st.wMilliseconds;
}

void app_os_sleep_ms(unsigned ms) { Sleep(ms); }

unsigned app_os_process_id(void) { return (unsigned)GetCurrentProcessId(); }

int app_os_process_alive(unsigned id) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER ? 0 : 1;  // no such process: invalid id
  DWORD code = 0;
  // An ended process can still be opened while someone holds a handle to it, so the exit code
  // decides; if that cannot be read, the process counts as alive.
  int alive = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
}

int app_os_computer_name(char* out, size_t size) {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = sizeof name;
  if (size) out[0] = 0;
  if (!GetComputerNameA(name, &n) || n == 0 || n + 1 > size) return 0;
  CharUpperBuffA(name, n);
  memcpy(out, name, n);
  out[n] = 0;
  return 1;
}

int app_os_install_id(char* out, size_t size) {
  if (size) out[0] = 0;
  HKEY h;
  // The 64-bit view on a 64-bit system (a 32-bit program's own view lacks the value there).
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY, &h) !=
      ERROR_SUCCESS)
    return 0;
  char value[128];
  // One byte is kept free because a registry string may be stored without its terminator; value[n]
  // = 0 then stays inside the buffer.
  DWORD type = 0, n = sizeof value - 1;
  LONG rc = RegQueryValueExA(h, "MachineGuid", nullptr, &type, (BYTE*)value, &n);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_SZ || n == 0) return 0;
  value[n] = 0;
  size_t len = strlen(value);
  if (len == 0 || len + 1 > size) return 0;
  memcpy(out, value, len + 1);
  return 1;
}

int app_os_processor_count(void) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwNumberOfProcessors > 0 ? (int)si.dwNumberOfProcessors : 1;
}

void app_os_memory_status(AppMemoryStatus* out) {
  MEMORYSTATUSEX ms;
  // The call fails unless the size is set first; after a failure the caller gets all zeros.
  ms.dwLength = sizeof ms;
  memset(out, 0, sizeof *out);
  if (!GlobalMemoryStatusEx(&ms)) return;
  // Bytes become KiB: 8 GiB is reported as 8388608.
  out->total_phys = (double)ms.ullTotalPhys / 1024.0;
  out->avail_phys = (double)ms.ullAvailPhys / 1024.0;
  out->total_page = (double)ms.ullTotalPageFile / 1024.0;
  out->avail_page = (double)ms.ullAvailPageFile / 1024.0;
  out->total_virtual = (double)ms.ullTotalVirtual / 1024.0;
  out->avail_virtual = (double)ms.ullAvailVirtual / 1024.0;
}
