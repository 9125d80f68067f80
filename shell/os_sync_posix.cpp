// os_sync_posix.cpp - word waits for the native build: a futex on Linux, a short sleep elsewhere.
#include "shell/os_sync.h"

#include <sched.h>
#include <time.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

// Parks a thread on a 32-bit word and wakes those parked there; the caller must change the word
// before waking.
void app_os_word_wait(uint32_t* word, uint32_t expected) {
  if (__atomic_load_n(word, __ATOMIC_ACQUIRE) != expected) return;
#if defined(__linux__)
  // The kernel compares the word with expected again before sleeping, so a change after the load
  // above is not missed.
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
#else
  struct timespec t = {0, 1000000};
  nanosleep(&t, nullptr);
#endif
}

void app_os_word_wake_all(uint32_t* word) {
#if defined(__linux__)
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
#else
  (void)word;
#endif
}

void app_os_yield(void) { sched_yield(); }

void app_os_cpu_relax(void) {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}
