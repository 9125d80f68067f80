// message_box_gui.cpp - topmost message boxes owned by the main window; in batch mode the
// boxes that only tell something go to the log (app_set_boxes_unattended).
//
// Wine shows a box asked for with MB_TOPMOST without the topmost style, so a hook on this
// thread puts the box above other windows itself once it is set up (redundant on Windows).
#include <windows.h>

#include <stdio.h>

#include "shell/log.h"
#include "shell/message_box.h"

namespace {

HHOOK g_box_hook;

LRESULT CALLBACK raise_box(int code, WPARAM wparam, LPARAM lparam) {
  const CWPRETSTRUCT* m = (const CWPRETSTRUCT*)lparam;
  if (code == HC_ACTION && m->message == WM_INITDIALOG) {
    char cls[16] = "";
    GetClassNameA(m->hwnd, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0)
      SetWindowPos(m->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return CallNextHookEx(g_box_hook, code, wparam, lparam);
}

}  // namespace

int app_message_box(void* owner, const char* text, const char* caption, int kind) {
  if (app_boxes_unattended() && kind != APP_BOX_YESNO) {
    char line[1024];
    snprintf(line, sizeof line, "%s %s\n", caption ? caption : "", text ? text : "");
    app_log_once(line);
    return APP_ANSWER_OK;
  }
  UINT style = MB_TOPMOST;
  if (kind == APP_BOX_YESNO) style |= MB_YESNO | MB_ICONQUESTION;
  else if (kind == APP_BOX_ERROR) style |= MB_OK | MB_ICONERROR;
  else style |= MB_OK;
  // One hook for the outermost box: a box shown from inside another one's message loop (a
  // timer, say) is raised by the hook already in place.
  const bool outer = g_box_hook == nullptr;
  if (outer) g_box_hook = SetWindowsHookExA(WH_CALLWNDPROCRET, raise_box, nullptr, GetCurrentThreadId());
  int answer = MessageBoxA((HWND)owner, text, caption, style);
  if (outer && g_box_hook) {
    UnhookWindowsHookEx(g_box_hook);
    g_box_hook = nullptr;
  }
  return answer;
}
