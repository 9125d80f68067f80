// os_sync.h - a wake-up event for threads that park between bursts of work.
//
// The cutting pool parks idle workers here after a short spin instead of suspending them: an
// auto-reset event that one thread waits on and another sets. A set that comes before the wait
// is kept, so no wake-up is lost; one wait consumes one set. The Win32 side is a kernel event
// (CreateEventA, SetEvent, WaitForSingleObject), the POSIX side a flag under a mutex.
//
//   app_os_event_create, app_os_event_set, app_os_event_wait, app_os_event_destroy
//   app_os_yield      give up the rest of the time slice (Sleep(0), sched_yield)
//   app_os_cpu_relax  a spin-wait hint to the processor
#pragma once
#include <cstdint>

struct AppOsEvent {
  intptr_t handle;  // 0 while not created
  void* impl;
};

// 1 created (not set), 0 failed (the event stays unusable and every call on it does nothing).
int app_os_event_create(AppOsEvent* e);
void app_os_event_set(AppOsEvent* e);
// Sleeps until the event is set, then clears it. Returns at once on an event never created.
void app_os_event_wait(AppOsEvent* e);
void app_os_event_destroy(AppOsEvent* e);

void app_os_yield(void);
void app_os_cpu_relax(void);
