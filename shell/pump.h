// pump.h - the message-pump slice of long operations.
//
// app_pump_messages is called inside every long loop. It touches the message queue at most once
// every 3000 ms, so a loop that calls it costs only a clock read per call in between.
#pragma once
#include <cstdint>

void app_pump_messages(void);
// [Define] IME VERSION: 0 OLD, else new (the default).
void app_pump_set_ime_version(int version);
// Sets the clock stamp of the last queue visit (start-up leaves it 0); tests use it to place
// the clock relative to the 3000 ms rule.
void app_pump_set_stamp(uint32_t stamp);
// Window side: when dispatch is 1 and the next queued message is neither a timer nor the quit
// message, removes and dispatches it and returns 1. Otherwise only looks at the queue (so the
// thread counts as responding) and returns 0: no message is ever removed undispatched.
int app_gui_pump_one(int dispatch);
