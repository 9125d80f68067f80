// pump.h - the message-pump slice of long operations.
//
// app_pump_messages is called inside every long loop. It touches the message queue at most once
// every 3000 ms, so a loop that calls it costs only a clock read per call in between. The queue
// is the window side's: it fills g_pump_hook when it exists (a console program has none).
#pragma once
#include <cstdint>

struct AppPumpHook {
  // Removes one queued message; dispatches it when dispatch is 1. 1 when one was removed.
  int (*visit)(int dispatch);
};
extern AppPumpHook g_pump_hook;

void app_pump_messages(void);
// Visits of the queue so far (each may have dispatched a message): a long loop that keeps state
// across calls of app_pump_messages compares two readings to know whether anything ran between.
uint32_t app_pump_visits(void);
// [Define] IME VERSION: 0 OLD, else new (the default).
void app_pump_set_ime_version(int version);
// Sets the clock stamp of the last queue visit (start-up leaves it 0); tests use it to place
// the clock relative to the 3000 ms rule.
void app_pump_set_stamp(uint32_t stamp);
// Window side (the hook's visit in paldex.exe): when dispatch is 1 and the next queued message is
// neither a timer nor the quit message, removes and dispatches it and returns 1. Otherwise only
// looks at the queue (so the thread counts as responding) and returns 0: no message is ever
// removed undispatched.
int app_gui_pump_one(int dispatch);
