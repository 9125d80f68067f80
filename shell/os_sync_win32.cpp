// os_sync_win32.cpp - word waits for the Windows build: WaitOnAddress when the system has it.
#include "shell/os_sync.h"

#include <windows.h>

namespace {

// Binds the two system calls once, on first use, and routes waits and wakes through that shared
// table; without them a waiter sleeps briefly and returns.
typedef BOOL(WINAPI* WaitOnAddressFn)(volatile VOID*, PVOID, SIZE_T, DWORD);
typedef VOID(WINAPI* WakeByAddressAllFn)(PVOID);

struct WordWaitApi {
  WaitOnAddressFn wait;
  WakeByAddressAllFn wake;
};

WordWaitApi load_api(void) {
  WordWaitApi api = {nullptr, nullptr};
  HMODULE m = GetModuleHandleA("kernelbase.dll");
  if (!m) m = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
  if (!m) return api;
  api.wait = (WaitOnAddressFn)(void*)GetProcAddress(m, "WaitOnAddress");
  api.wake = (WakeByAddressAllFn)(void*)GetProcAddress(m, "WakeByAddressAll");
  // Both or neither: a thread asleep in WaitOnAddress with no wake call bound would stay asleep.
  if (!api.wait || !api.wake) api.wait = nullptr, api.wake = nullptr;
  return api;
}

const WordWaitApi& api(void) {
  static const WordWaitApi a = load_api();  // initialised once, thread-safe
  return a;
}

}  // namespace

void app_os_word_wait(uint32_t* word, uint32_t expected) {
  const WordWaitApi& a = api();
  if (__atomic_load_n(word, __ATOMIC_ACQUIRE) != expected) return;
  if (a.wait) {
    // Compares the word with expected again before sleeping, so a change since the load above is
    // not missed.
    a.wait(word, &expected, sizeof expected, INFINITE);
    return;
  }
  Sleep(1);
}

void app_os_word_wake_all(uint32_t* word) {
  const WordWaitApi& a = api();
  if (a.wake) a.wake(word);
}

void app_os_yield(void) { SwitchToThread(); }

void app_os_cpu_relax(void) { YieldProcessor(); }
