// os_sync_win32.cpp - wake-up events for the Windows build: auto-reset kernel events.
#include "shell/os_sync.h"

#include <windows.h>

int app_os_event_create(AppOsEvent* e) {
  e->impl = nullptr;
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  e->handle = (intptr_t)h;
  return h ? 1 : 0;
}

void app_os_event_set(AppOsEvent* e) {
  if (e->handle) SetEvent((HANDLE)e->handle);
}

void app_os_event_wait(AppOsEvent* e) {
  if (e->handle) WaitForSingleObject((HANDLE)e->handle, INFINITE);
}

void app_os_event_destroy(AppOsEvent* e) {
  if (e->handle) CloseHandle((HANDLE)e->handle);
  e->handle = 0;
}

void app_os_yield(void) { Sleep(0); }

void app_os_cpu_relax(void) { YieldProcessor(); }
