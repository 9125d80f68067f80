// pump_gui.cpp - the queue side of the message-pump slice.
#include <windows.h>

#include "shell/pump.h"

int app_gui_pump_one(int dispatch) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return 0;
  if (msg.message == WM_QUIT) {
    // Taking the quit message out of the queue would keep the program from ever ending.
    PostQuitMessage((int)msg.wParam);
    return 1;
  }
  if (dispatch && msg.message != WM_TIMER) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 1;
}
