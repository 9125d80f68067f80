// pump_gui.cpp - the queue side of the message-pump slice.
//
// A message is taken out of the queue only when it is dispatched. A slice that may not dispatch
// (older builds, the old IME), or whose next message is a timer (no timer handler runs during a
// long operation), only looks at the queue: looking is enough for the system to see the thread
// respond and to deliver messages sent from other threads, and every button-up, key-up and
// posted command stays queued for the message loop.
#include <windows.h>

#include "shell/pump.h"

int app_gui_pump_one(int dispatch) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return 0;
  // The quit message stays too: taking it would keep the program from ever ending.
  if (!dispatch || msg.message == WM_TIMER || msg.message == WM_QUIT) return 0;
  // Take exactly the message looked at (the filter keeps another one from overtaking it).
  if (!PeekMessageA(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE)) return 0;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return 1;
}
