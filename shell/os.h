// os.h - operating-system services of the core.
//
// The core never includes <windows.h>; what it needs of the system comes through here.
// os_win32.cpp implements it with the real Win32 API (the product), os_posix.cpp with POSIX
// (native tests and benchmarks). Paths may use "\" or "/" as separators on both sides; the POSIX
// side opens a "\"-path with "/".
//
//   files        app_os_fopen, app_os_open_error, app_os_file_exists, app_os_make_dir,
//                app_os_remove_file, app_os_replace_file, app_os_create_new,
//                app_os_file_write_time, app_os_open_append, app_os_hold_appends,
//                app_os_replace_error,
//                app_os_list_folder,
//                app_os_find_disk_name, app_os_current_dir, app_os_module_path,
//                app_os_full_path, app_os_resolve_shortcut, app_os_open_document,
//                app_os_temp_file
//   shared memory app_os_map_shared, app_os_unmap_shared (named paging-file mappings)
//   threads      app_os_thread_start, _wait, _exit_code, _terminate, _close (waiting and
//                waking between threads: os_sync.h)
//   libraries    app_os_load_library, app_os_load_program_library, app_os_load_system_library,
//                app_os_find_symbol, app_os_free_library
//   whole files  app_os_write_file; app_os_inject_fault makes a chosen call fail (tests)
//   time         app_os_tick_ms, app_os_local_time, app_os_sleep_ms
//   machine      app_os_processor_count, app_os_memory_status
//   processes    app_os_process_id, app_os_process_alive, app_os_computer_name, app_os_install_id
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Result of the last failed app_os_fopen, in the system's terms.
enum AppOsError {
  APP_OS_OK = 0,
  APP_OS_FILE_NOT_FOUND = 2,
  APP_OS_PATH_NOT_FOUND = 3,  // a folder of the path does not exist
  APP_OS_ACCESS_DENIED = 5,
  APP_OS_READ_ONLY = 19,      // the file (or its folder) is read-only
  APP_OS_OTHER_ERROR = 31,
  APP_OS_IS_FOLDER = 267      // a folder stands where the file was to be
};

struct AppLocalTime {
  int year, month, day, hour, minute, second, millis;
};

// A named mapping shared by every process that maps the same name.
struct AppSharedMemory {
  void* view;      // the mapped bytes, or nullptr
  size_t size;
  intptr_t handle; // system handle (Win32 mapping handle, POSIX descriptor); 0 when none
};

struct AppMemoryStatus {
  // kilobytes (unsigned byte counts divided by 1024)
  double total_phys, avail_phys, total_page, avail_page, total_virtual, avail_virtual;
};

typedef unsigned (*AppThreadProc)(void* arg);

struct AppThread {
  intptr_t handle;  // 0 when no thread
  void* impl;       // side-specific bookkeeping
};

// ---- files ----
FILE* app_os_fopen(const char* path, const char* mode);
int app_os_open_error(void);                          // AppOsError of the last failed open
int app_os_file_exists(const char* path);             // 1 when a file or folder of that name exists
int app_os_make_dir(const char* path);                // one level; 1 done, 0 failed
int app_os_remove_file(const char* path);             // 1 done
// Renames from over an existing target; 1 done. A target or file another process holds open
// for a moment (a reader, a virus scanner, another copy's rename) is tried again for a bounded
// time before the call fails.
int app_os_replace_file(const char* from, const char* to);
// Why the last failed app_os_replace_file failed: APP_OS_IS_FOLDER when a folder has the target's
// name, APP_OS_READ_ONLY when the target is read-only (neither is waited for: it does not pass),
// APP_OS_ACCESS_DENIED when the target or the file stayed in use by another process, else
// APP_OS_OTHER_ERROR.
int app_os_replace_error(void);
// Opens path for appending only, created when missing (mode "a" text or "ab" binary): every
// write goes to the end of the file as it is then, in one piece, whatever other processes
// append at the same time. Counts as an open of app_os_fopen.
FILE* app_os_open_append(const char* path, const char* mode);
// Holds off (hold 1) and lets go (hold 0) the appends of other processes to the file of f, a
// stream of app_os_open_append: where the system's appends are not one step (Wine finds the end,
// then writes there), the writes between the two calls still land whole at the end.
void app_os_hold_appends(FILE* f, int hold);
// Calls visit with the name (without the folder) of every entry of folder ("" the current one).
void app_os_list_folder(const char* folder, void (*visit)(const char* name, void* arg), void* arg);
// Creates path for writing (mode "wb" or "w", as fopen takes them) only when no file or folder of
// that name exists (an existing one is never opened or truncated); nullptr otherwise. Counts as
// an open of app_os_fopen.
FILE* app_os_create_new(const char* path, const char* mode);
int app_os_file_write_time(const char* path, uint64_t* out); // 1 and a comparable stamp, 0 when missing
int app_os_file_size(const char* path, uint64_t* out);       // 1 and the size in bytes, 0 when missing
// While on, the last component of every path handed to the file functions (open, create, exists,
// remove, replace, append) is a name the program gives in CP932 text, the folder before it text
// of the system's code page: on Windows both are converted for the wide file functions, so the
// name is right whatever the system's code page. Off by default; POSIX paths are bytes.
void app_os_program_names(int on);
// On-disk spelling of the last component of path (directory search); 1 found, 0 not.
int app_os_find_disk_name(const char* path, char* name, size_t size);
int app_os_current_dir(char* out, size_t size);       // always ends in "\" on success; 1 done
int app_os_module_path(char* out, size_t size);       // path of the running program file; 1 done
int app_os_full_path(const char* name, char* out, size_t size); // absolute form; 1 done
// Replaces a shell shortcut's path by its target (one level). Returns 0 on success, else the
// system's failure status; the path is untouched on failure.
long app_os_resolve_shortcut(char* path, size_t size, int* length_out);
// Creates a new empty file of a unique name in the system's temporary folder and gives its
// path; 1 done, 0 failed. The caller removes it.
int app_os_temp_file(char* out, size_t size);
// Opens a file with the shell's default application for it, shown normally; the result is not
// examined. The POSIX side opens nothing (tests record the request through the callers' hooks).
void app_os_open_document(const char* path);

// Writes size bytes as the whole file (replacing it), checked up to the close; 1 done, 0 failed
// (a partial file may remain: the caller removes it).
int app_os_write_file(const char* path, const void* data, size_t size);

// Failure injection, so that tests run every error path: the nth next call of one kind (1: the
// very next) fails as the system would; 0 clears the kind. Opens are those of app_os_fopen,
// writes and closes those of app_os_write_file, replaces those of app_os_replace_file,
// allocations those of the NC pre-scan's text (a program too large for the memory).
enum AppOsFault {
  APP_OS_FAULT_OPEN = 0,
  APP_OS_FAULT_WRITE = 1,
  APP_OS_FAULT_CLOSE = 2,
  APP_OS_FAULT_REPLACE = 3,
  APP_OS_FAULT_ALLOC = 4,
  APP_OS_FAULT_KINDS = 5
};
void app_os_inject_fault(int kind, int nth);
// 1 when this call of that kind is the one to fail (the two sides ask before acting).
int app_os_fault_due(int kind);

// ---- shared memory ----
int app_os_map_shared(const char* name, size_t size, AppSharedMemory* out);  // 1 mapped, 0 failed
void app_os_unmap_shared(AppSharedMemory* mem);

// ---- threads ----
// Starts proc(arg) on a new thread.
int app_os_thread_start(AppThread* t, AppThreadProc proc, void* arg, size_t stack_size);
int app_os_thread_wait(AppThread* t, unsigned timeout_ms);  // 1 when the thread has ended
unsigned app_os_thread_exit_code(AppThread* t);
void app_os_thread_terminate(AppThread* t);
void app_os_thread_close(AppThread* t);

// ---- libraries ----
void* app_os_load_library(const char* path);
// A library by name from the running program's own folder only (never the current folder or
// PATH, where a file of that name could have been placed); nullptr when it is not there.
// The folder (ending in a separator) goes to folder when given.
void* app_os_load_program_library(const char* name, char* folder, size_t folder_size);
// A library of the system by name: on Windows from the system folder only; on POSIX through the
// dynamic linker's own search, which never looks in the current folder.
void* app_os_load_system_library(const char* name);
void* app_os_find_symbol(void* lib, const char* name);
void app_os_free_library(void* lib);

// ---- time ----
uint32_t app_os_tick_ms(void);              // monotonic milliseconds since the program started
void app_os_local_time(AppLocalTime* out);
void app_os_sleep_ms(unsigned ms);

// ---- processes ----
unsigned app_os_process_id(void);
// 0 only when no process of that id runs (1 when it runs or the system cannot tell).
int app_os_process_alive(unsigned id);
// The computer's name as the network knows it (at most 15 characters, upper case); 1 done, 0 when
// the system cannot tell (out empty).
int app_os_computer_name(char* out, size_t size);
// The identity of this installation of the system (Windows' machine GUID, the POSIX machine-id):
// two set-ups that share a computer's name (cloned, or two Wine prefixes) differ in it. 1 done,
// 0 when the system has none (out empty).
int app_os_install_id(char* out, size_t size);

// ---- machine ----
int app_os_processor_count(void);
void app_os_memory_status(AppMemoryStatus* out);
