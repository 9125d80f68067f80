// message_box_gui.cpp - topmost message boxes owned by the main window.
#include <windows.h>

#include "shell/message_box.h"

int app_message_box(void* owner, const char* text, const char* caption, int kind) {
  UINT style = MB_TOPMOST;
  if (kind == APP_BOX_YESNO) style |= MB_YESNO | MB_ICONQUESTION;
  else if (kind == APP_BOX_ERROR) style |= MB_OK | MB_ICONERROR;
  else style |= MB_OK;
  return MessageBoxA((HWND)owner, text, caption, style);
}
