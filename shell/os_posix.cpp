// os_posix.cpp - the POSIX side of the operating-system services (native build).
#include "shell/os.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

// One value for the whole process, not one per thread. Each open function sets it on success as
// well as on failure, so read it right after the failed open.
int g_last_open_error = APP_OS_OK;

// "\" separators become "/"; everything else is kept.
std::string posix_path(const char* path) {
  // A null path becomes the empty path, which the system calls then refuse as not found.
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Tells a missing file from a missing folder after ENOENT: for "a/b/c.nc" it asks whether "a/b" is
// a folder. A bare name lies in the current folder and "/x" in the root, so both count as having a
// parent.
int parent_exists(const std::string& p) {
  size_t cut = p.find_last_of('/');
  if (cut == std::string::npos) return 1;
  if (cut == 0) return 1;
  struct stat st;
  return stat(p.substr(0, cut).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The coarse clock is enough for millisecond ticks and costs a few nanoseconds: the message
// pump reads it once per cutting step.
uint64_t monotonic_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

// Set during static initialisation, so ticks count from program start and stay small enough for 32
// bits.
const uint64_t g_start_ms = monotonic_ms();

// A thread's end and exit code, under a mutex so that a timed wait can be offered.
struct PosixThread {
  pthread_t id;
  pthread_mutex_t lock;
  pthread_cond_t cond;
  // The condition the waiters test. It is kept in the struct because a broadcast is not
  // remembered: a wait begun after the thread's end must still see it.
  int ended;
  unsigned exit_code;
  // proc and arg are written before pthread_create, so the new thread reads them without the lock.
  AppThreadProc proc;
  void* arg;
};

void* thread_main(void* p) {
  PosixThread* t = static_cast<PosixThread*>(p);
  unsigned code = t->proc(t->arg);
  // Code and flag change under one lock, so a waiter that sees ended also finds the final exit
  // code.
  pthread_mutex_lock(&t->lock);
  t->exit_code = code;
  t->ended = 1;
  pthread_cond_broadcast(&t->cond);
  pthread_mutex_unlock(&t->lock);
  return nullptr;
}

}  // namespace

FILE* app_os_fopen(const char* path, const char* mode) {
  // Asked before the path is touched, so a planned failure neither creates nor truncates a file.
  // Every open function asks this same counter, and each call uses up one count.
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  std::string p = posix_path(path);
  FILE* f = fopen(p.c_str(), mode);
  if (f) {
    g_last_open_error = APP_OS_OK;
  } else if (errno == ENOENT) {
    // ENOENT covers both a missing file and a missing folder; only a look at the parent separates
    // them.
    g_last_open_error = parent_exists(p) ? APP_OS_FILE_NOT_FOUND : APP_OS_PATH_NOT_FOUND;
  } else if (errno == EACCES || errno == EROFS || errno == EISDIR) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
  } else {
    g_last_open_error = APP_OS_OTHER_ERROR;
  }
  return f;
}

int app_os_open_error(void) { return g_last_open_error; }

// stat follows symbolic links, so a link whose target is gone counts as missing.
int app_os_file_exists(const char* path) {
  struct stat st;
  return stat(posix_path(path).c_str(), &st) == 0;
}

int app_os_make_dir(const char* path) {
  std::string p = posix_path(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // A folder that already exists makes mkdir fail, so the result is 0 then too.
  return mkdir(p.c_str(), 0777) == 0;
}

int app_os_remove_file(const char* path) { return unlink(posix_path(path).c_str()) == 0; }

// Kept apart from the open error, so that an open made in between does not overwrite the reason.
static int g_replace_error = APP_OS_OK;

// A rename over a file never meets another process's open file here: nothing to wait for.
int app_os_replace_file(const char* from, const char* to) {
  if (app_os_fault_due(APP_OS_FAULT_REPLACE)) {
    g_replace_error = APP_OS_OTHER_ERROR;
    return 0;
  }
  // rename swaps the target in one step: other processes see the old file or the new one. It
  // cannot cross file systems; that failure ends up as APP_OS_OTHER_ERROR.
  if (rename(posix_path(from).c_str(), posix_path(to).c_str()) == 0) {
    g_replace_error = APP_OS_OK;
    return 1;
  }
  g_replace_error = errno == EISDIR                                   ? APP_OS_IS_FOLDER
                    : errno == EROFS                                  ? APP_OS_READ_ONLY
                    : errno == EACCES || errno == EPERM || errno == EBUSY ? APP_OS_ACCESS_DENIED
                                                                      : APP_OS_OTHER_ERROR;
  return 0;
}

int app_os_replace_error(void) { return g_replace_error; }

FILE* app_os_open_append(const char* path, const char* mode) {
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  std::string p = posix_path(path);
  // O_APPEND has the kernel move to the end for each write, which is what keeps appends of several
  // processes from overwriting each other.
  int fd = open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) {
    if (errno == ENOENT) g_last_open_error = parent_exists(p) ? APP_OS_FILE_NOT_FOUND : APP_OS_PATH_NOT_FOUND;
    else g_last_open_error = errno == EACCES || errno == EROFS || errno == EISDIR ? APP_OS_ACCESS_DENIED : APP_OS_OTHER_ERROR;
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  // Until fdopen succeeds the descriptor is ours to close; afterwards the stream owns it and
  // fclose closes it.
  if (!f) close(fd);
  g_last_open_error = f ? APP_OS_OK : APP_OS_OTHER_ERROR;
  return f;
}

// O_APPEND writes are one step here: nothing to hold off.
void app_os_hold_appends(FILE* f, int hold) { (void)f, (void)hold; }

void app_os_list_folder(const char* folder, void (*visit)(const char* name, void* arg), void* arg) {
  std::string p = posix_path(folder);
  // opendir refuses an empty name, so the current folder is spelled out. The entries "." and ".."
  // reach visit as well.
  DIR* d = opendir(p.empty() ? "." : p.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) visit(e->d_name, arg);
  closedir(d);
}

FILE* app_os_create_new(const char* path, const char* mode) {
  if (app_os_fault_due(APP_OS_FAULT_OPEN)) {
    g_last_open_error = APP_OS_ACCESS_DENIED;
    return nullptr;
  }
  // O_EXCL makes the check for an existing name and the creation one step, so of two processes
  // creating the same name only one succeeds.
  int fd = open(posix_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    // With O_CREAT a missing file is no error, so ENOENT here points to the folder.
    g_last_open_error = errno == EEXIST || errno == EACCES ? APP_OS_ACCESS_DENIED
                        : errno == EROFS                   ? APP_OS_READ_ONLY
                        : errno == ENOENT                  ? APP_OS_PATH_NOT_FOUND
                                                           : APP_OS_OTHER_ERROR;
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  g_last_open_error = f ? APP_OS_OK : APP_OS_OTHER_ERROR;
  return f;
}

int app_os_temp_file(char* out, size_t size) {
  const char* dir = getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/paldexXXXXXX";
  // Checked before mkstemp, so no file is left behind whose name could not be returned.
  if (name.size() >= size) return 0;
  // mkstemp writes the unique letters over the X's in place, hence the writable pointer into name.
  int fd = mkstemp(&name[0]);
  if (fd < 0) return 0;
  close(fd);
  memcpy(out, name.c_str(), name.size() + 1);
  return 1;
}

// The stamp is in nanoseconds since 1970: 2 s and 5 ns give 2000000005.
int app_os_file_write_time(const char* path, uint64_t* out) {
  struct stat st;
  if (stat(posix_path(path).c_str(), &st) != 0) return 0;
  *out = (uint64_t)st.st_mtim.tv_sec * 1000000000u + (uint64_t)st.st_mtim.tv_nsec;
  return 1;
}

void app_os_program_names(int on) { (void)on; }

int app_os_file_size(const char* path, uint64_t* out) {
  struct stat st;
  if (stat(posix_path(path).c_str(), &st) != 0) return 0;
  *out = (uint64_t)st.st_size;
  return 1;
}

// The real path of p with every component matched without regard to case, as a
// case-insensitive file system would find it; empty when a component is missing.
static std::string resolve_case_blind(const std::string& p) {
  // done is the part resolved so far, ending in "/" while more is to come. For "/Work/part.nc"
  // with "work" on disk it grows from "/" to "/work/" and then to "/work/part.nc".
  std::string done = p.size() && p[0] == '/' ? "/" : "";
  size_t at = done.size();
  while (at <= p.size()) {
    size_t end = p.find('/', at);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    std::string dir = done.empty() ? "." : done;
    std::string hit;
    struct stat st;
    // An exact match wins over a case-blind one, so "a.nc" and "A.nc" side by side are each found
    // under their own name. Only without one is the folder searched, and its first match is taken.
    if (part == ".." || stat((done + part).c_str(), &st) == 0) {
      hit = part;
    } else if (DIR* d = opendir(dir.c_str())) {
      for (struct dirent* e; hit.empty() && (e = readdir(d)) != nullptr;)
        if (strcasecmp(e->d_name, part.c_str()) == 0) hit = e->d_name;
      closedir(d);
    }
    if (hit.empty()) return "";
    done += hit;
    if (at <= p.size()) done += "/";
  }
  return done;
}

int app_os_find_disk_name(const char* path, char* name, size_t size) {
  std::string p = posix_path(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::string real = resolve_case_blind(p);
  while (real.size() > 1 && real.back() == '/') real.pop_back();
  if (real.empty()) return 0;
  size_t cut = real.find_last_of('/');
  std::string leaf = cut == std::string::npos ? real : real.substr(cut + 1);
  // size must also hold the closing NUL; a leaf that does not fit leaves name untouched.
  if (leaf.empty() || leaf.size() >= size) return 0;
  memcpy(name, leaf.c_str(), leaf.size() + 1);
  return 1;
}

int app_os_current_dir(char* out, size_t size) {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return 0;
  size_t n = strlen(buf);
  // Only the root folder already ends in "/"; other folders get one added, and the size check
  // counts it.
  int add = (n == 0 || buf[n - 1] != '/') ? 1 : 0;
  if (n + add + 1 > size) return 0;
  memcpy(out, buf, n);
  if (add) out[n++] = '/';
  out[n] = 0;
  for (size_t i = 0; i < n; i++)
    if (out[i] == '/') out[i] = '\\';
  return 1;
}

int app_os_module_path(char* out, size_t size) {
  char buf[4096];
  // readlink does not terminate its result; the byte held back makes room for the NUL.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || (size_t)n + 1 > size) return 0;
  buf[n] = 0;
  for (ssize_t i = 0; i < n; i++)
    if (buf[i] == '/') buf[i] = '\\';
  memcpy(out, buf, (size_t)n + 1);
  return 1;
}

int app_os_full_path(const char* name, char* out, size_t size) {
  std::string p = posix_path(name);
  // A relative name is put behind the current folder: "nc/a.nc" in /home/w gives
  // "\home\w\nc\a.nc". Components such as ".." are kept as they are.
  if (p.empty() || p[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    p = std::string(cwd) + "/" + p;
  }
  if (p.size() + 1 > size) return 0;
  for (char& c : p)
    if (c == '/') c = '\\';
  memcpy(out, p.c_str(), p.size() + 1);
  return 1;
}

void app_os_open_document(const char*) {}

long app_os_resolve_shortcut(char* path, size_t size, int* length_out) {
  return -1;  // shell shortcuts exist only on Windows
}

int app_os_map_shared(const char* name, size_t size, AppSharedMemory* out) {
  out->view = nullptr;
  out->size = 0;
  out->handle = 0;
  std::string n = std::string("/") + (name ? name : "");
  // Shared memory names take one leading "/" and no other; a length below 2 means the name was
  // empty.
  if (n.size() < 2 || n.find('/', 1) != std::string::npos) return 0;
  int fd = shm_open(n.c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) return 0;
  struct stat st;
  // The object is grown but never shrunk, so a process asking for less does not cut off bytes
  // another has mapped. Added bytes read as zero.
  if (fstat(fd, &st) != 0 || ((size_t)st.st_size < size && ftruncate(fd, (off_t)size) != 0)) {
    close(fd);
    return 0;
  }
  void* v = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (v == MAP_FAILED) {
    close(fd);
    return 0;
  }
  out->view = v;
  out->size = size;
  // Descriptor 0 is valid, so the number is stored one higher: descriptor 3 becomes handle 4, and
  // app_os_unmap_shared subtracts the 1 again.
  out->handle = fd + 1;  // 0 means none
  return 1;
}

// Ends only this process's mapping. The named object stays, so its contents are there for the next
// process that maps the name.
void app_os_unmap_shared(AppSharedMemory* mem) {
  if (mem->view) munmap(mem->view, mem->size);
  if (mem->handle) close((int)mem->handle - 1);
  mem->view = nullptr;
  mem->size = 0;
  mem->handle = 0;
}

int app_os_thread_start(AppThread* t, AppThreadProc proc, void* arg, size_t stack_size) {
  PosixThread* p = new PosixThread();
  pthread_mutex_init(&p->lock, nullptr);
  pthread_cond_init(&p->cond, nullptr);
  p->proc = proc;
  p->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_size) {
    // pthread_attr_setstacksize rejects sizes below the system's minimum, so small requests are
    // raised to it. A stack_size of 0 keeps the default.
    size_t min = (size_t)PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, stack_size < min ? min : stack_size);
  }
  t->impl = p;
  t->handle = 1;
  int rc = pthread_create(&p->id, &attr, thread_main, p);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete p;
    t->impl = nullptr;
    t->handle = 0;
    return 0;
  }
  return 1;
}

int app_os_thread_wait(AppThread* t, unsigned timeout_ms) {
  PosixThread* p = static_cast<PosixThread*>(t->impl);
  if (!p) return 1;
  struct timespec until;
  // pthread_cond_timedwait takes an absolute time on the condition's clock, which is
  // CLOCK_REALTIME by default.
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeout_ms / 1000;
  until.tv_nsec += (long)(timeout_ms % 1000) * 1000000L;
  // tv_nsec must stay below one second. With 700000000 ns on the clock, a wait of 1500 ms adds 1 s
  // and 500000000 ns; the sum of 1200000000 becomes one more second and 200000000 ns.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&p->lock);
  // Looped because a condition wait may wake without a signal. ended is read again after a
  // timeout, so a thread that finished right at the deadline still counts.
  while (!p->ended)
    if (pthread_cond_timedwait(&p->cond, &p->lock, &until) == ETIMEDOUT) break;
  int ended = p->ended;
  pthread_mutex_unlock(&p->lock);
  return ended;
}

// Gives 0 until the thread has stored its code, so ask after app_os_thread_wait has returned 1.
unsigned app_os_thread_exit_code(AppThread* t) {
  PosixThread* p = static_cast<PosixThread*>(t->impl);
  return p ? p->exit_code : 0;
}

void app_os_thread_terminate(AppThread* t) {
  PosixThread* p = static_cast<PosixThread*>(t->impl);
  // pthread_cancel is only a request: by default the thread ends at its next cancellation point,
  // not at once.
  if (p && !p->ended) pthread_cancel(p->id);
}

void app_os_thread_close(AppThread* t) {
  PosixThread* p = static_cast<PosixThread*>(t->impl);
  if (!p) return;
  // Blocks until the thread has ended. The join must come before the cleanup, since thread_main
  // uses the lock and the struct up to its last steps.
  pthread_join(p->id, nullptr);
  pthread_mutex_destroy(&p->lock);
  pthread_cond_destroy(&p->cond);
  delete p;
  t->impl = nullptr;
  t->handle = 0;
}

// RTLD_NOW resolves the library's functions at load time, so a missing one fails here and not at
// its first call.
void* app_os_load_library(const char* path) { return dlopen(posix_path(path).c_str(), RTLD_NOW); }
void* app_os_load_system_library(const char* name) {
  // dlopen takes a name with "/" as a path and skips its search, so such names are refused.
  return strchr(name, '/') ? nullptr : dlopen(name, RTLD_NOW);
}
void* app_os_find_symbol(void* lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }
void app_os_free_library(void* lib) {
  if (lib) dlclose(lib);
}

// Wraps to 0 after about 49.7 days; the unsigned difference of two ticks stays right across one
// wrap.
uint32_t app_os_tick_ms(void) { return (uint32_t)(monotonic_ms() - g_start_ms); }

void app_os_local_time(AppLocalTime* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  localtime_r(&ts.tv_sec, &tm);
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  out->millis = (int)(ts.tv_nsec / 1000000L);
}

void app_os_sleep_ms(unsigned ms) {
  struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

unsigned app_os_process_id(void) { return (unsigned)getpid(); }

int app_os_process_alive(unsigned id) {
  // kill gives 0 and negative ids a meaning of their own (process groups), so neither may reach
  // it.
  if (id == 0 || id > 0x7FFFFFFFu) return 0;
  // Signal 0 sends nothing and only checks the id. EPERM means that the process exists but belongs
  // to another user.
  return kill((pid_t)id, 0) == 0 || errno == EPERM;
}

int app_os_computer_name(char* out, size_t size) {
  enum { NAME_MAX_CHARS = 15 };  // a network computer name's length
  char host[256];
  if (size) out[0] = 0;
  if (gethostname(host, sizeof host) != 0) return 0;
  // A host name cut to the buffer's size may come without its NUL.
  host[sizeof host - 1] = 0;
  size_t n = strcspn(host, ".");  // the name without its domain
  if (n > NAME_MAX_CHARS) n = NAME_MAX_CHARS;
  if (n == 0 || n + 1 > size) return 0;
  // Only ASCII letters are raised: "mill-01.shop.local" gives "MILL-01".
  for (size_t i = 0; i < n; i++) out[i] = host[i] >= 'a' && host[i] <= 'z' ? (char)(host[i] - 32) : host[i];
  out[n] = 0;
  return 1;
}

int app_os_install_id(char* out, size_t size) {
  if (size) out[0] = 0;
  // Opened with plain fopen, so it neither uses up a planned open failure nor changes the last
  // open error.
  FILE* f = fopen("/etc/machine-id", "r");
  if (!f) return 0;
  char line[128];
  int ok = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  if (!ok) return 0;
  size_t n = strcspn(line, "\r\n");
  if (n == 0 || n + 1 > size) return 0;
  memcpy(out, line, n);
  out[n] = 0;
  return 1;
}

int app_os_processor_count(void) {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? (int)n : 1;
}

void app_os_memory_status(AppMemoryStatus* out) {
  struct sysinfo si;
  memset(out, 0, sizeof *out);
  if (sysinfo(&si) != 0) return;
  // sysinfo counts in units of mem_unit bytes; this turns them into kilobytes, so a unit of 4096
  // gives 4.
  double unit = (double)si.mem_unit / 1024.0;
  out->total_phys = (double)si.totalram * unit;
  out->avail_phys = (double)(si.freeram + si.bufferram) * unit;
  // The page figures are memory and swap space together.
  out->total_page = (double)(si.totalram + si.totalswap) * unit;
  out->avail_page = (double)(si.freeram + si.freeswap) * unit;
  out->total_virtual = 4194304.0;  // the 4 GiB address space of the 32-bit product
  out->avail_virtual = out->total_virtual;
}
