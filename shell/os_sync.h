// os_sync.h - waiting on a word, for threads that park between bursts of work.
//
// The cutting pool parks idle workers here after a short spin instead of suspending them. A
// waiter sleeps while a 32-bit word still holds the value it saw; a waker changes the word and
// then wakes every thread sleeping on it. Wake-ups may be spurious, so a waiter re-reads the word.
// The native side is a Linux futex; the Windows side WaitOnAddress / WakeByAddressAll, looked up
// at run time (they exist from Windows 8 on and in Wine without a server round trip), with a
// 1 ms sleep-and-look fallback where they are missing.
//
//   app_os_word_wait      sleep while *word == expected (returns at once when it differs)
//   app_os_word_wake_all  wake every thread sleeping on word
//   app_os_yield          give up the rest of the time slice (SwitchToThread, sched_yield)
//   app_os_cpu_relax      a spin-wait hint to the processor
#pragma once
#include <cstdint>

void app_os_word_wait(uint32_t* word, uint32_t expected);
void app_os_word_wake_all(uint32_t* word);

void app_os_yield(void);
void app_os_cpu_relax(void);
