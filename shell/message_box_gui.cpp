// message_box_gui.cpp - topmost message boxes owned by the main window; in batch mode the
// boxes that only tell something go to the log (app_set_boxes_unattended).
//
// Wine shows a box asked for with MB_TOPMOST without the topmost style, so a hook on this
// thread puts the box above other windows itself once it is set up (redundant on Windows).
// The system sizes a box by its text alone, and under Wine may wrap a long path inside a text
// narrower than it; the same hook makes the box show its whole text and its whole caption (a
// run error's message over a short path, say).
#include <windows.h>

#include <stdio.h>

#include "shell/log.h"
#include "shell/message_box.h"

namespace {

HHOOK g_box_hook;

// Children of a box: its text (0xFFFF) and icon keep their row, the buttons below them move
// down by dy; the text moves right by text_dx, every other child by dx.
struct BoxShift {
  HWND text;
  int dx, text_dx, dy, below;  // below: the text's bottom in the box's client coordinates
};

BOOL CALLBACK shift_child(HWND child, LPARAM param) {
  const BoxShift* s = (const BoxShift*)param;
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), (POINT*)&r, 2);
  int dy = child != s->text && r.top >= s->below ? s->dy : 0;
  int dx = child == s->text ? s->text_dx : s->dx;
  SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// The size of text in the font on dc, wrapped only where it holds a line end or is wider than
// most pixels.
SIZE text_size(HDC dc, HFONT font, const char* text, int most) {
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, most, 0};
  DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  SIZE size = {r.right - r.left, r.bottom - r.top};
  return size;
}

// Widens and heightens the box's text to show all of it (the system may wrap a path inside a
// narrower text than it needs, cutting it); then widens the box for its caption: the caption in
// the caption font, the caption's buttons and the frame. The box grows about its centre, within
// the screen, and its controls move along.
void fit_box(HWND box) {
  NONCLIENTMETRICSA m = {};
  m.cbSize = sizeof m;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0)) return;
  int screen = GetSystemMetrics(SM_CXSCREEN);
  RECT w, t = {};
  GetWindowRect(box, &w);
  int width = w.right - w.left, height = w.bottom - w.top;
  BoxShift shift = {GetDlgItem(box, 0xFFFF), 0, 0, 0, 0};
  int grow_w = 0, grow_h = 0, text_grew = 0;
  char text[2048];
  HDC dc = GetDC(box);
  if (shift.text && GetWindowTextA(shift.text, text, sizeof text) > 0) {
    GetWindowRect(shift.text, &t);
    MapWindowPoints(nullptr, box, (POINT*)&t, 2);
    HFONT font = (HFONT)SendMessageA(shift.text, WM_GETFONT, 0, 0);
    if (!font) font = (HFONT)GetStockObject(SYSTEM_FONT);
    SIZE need = text_size(dc, font, text, screen * 3 / 4);
    need.cx += 8;  // the static's own margin and the last glyph's overhang
    int tw = t.right - t.left, th = t.bottom - t.top;
    if (need.cx > tw || need.cy > th) {
      text_grew = grow_w = need.cx > tw ? need.cx - tw : 0;
      grow_h = need.cy > th ? need.cy - th : 0;
      SetWindowPos(shift.text, nullptr, 0, 0, tw + grow_w, th + grow_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    shift.below = t.bottom;
  }
  char caption[512];
  int n = GetWindowTextA(box, caption, sizeof caption);
  if (n > 0) {
    HFONT font = CreateFontIndirectA(&m.lfCaptionFont);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32A(dc, caption, n, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    int need = size.cx + 3 * GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 8;
    if (need > width + grow_w) grow_w = need - width;
  }
  ReleaseDC(box, dc);
  if (width + grow_w > screen) grow_w = screen - width;
  if (grow_w <= 0 && grow_h <= 0) return;
  if (grow_w < 0) grow_w = 0;
  int left = w.left - grow_w / 2;
  if (left + width + grow_w > screen) left = screen - width - grow_w;
  if (left < 0) left = 0;
  SetWindowPos(box, nullptr, left, w.top - grow_h / 2, width + grow_w, height + grow_h, SWP_NOZORDER | SWP_NOACTIVATE);
  // Everything stays centred: the text, which grew by text_grew itself, moves by the rest.
  shift.dx = grow_w / 2;
  shift.text_dx = (grow_w - text_grew) / 2;
  shift.dy = grow_h;
  EnumChildWindows(box, shift_child, (LPARAM)&shift);
}

LRESULT CALLBACK raise_box(int code, WPARAM wparam, LPARAM lparam) {
  const CWPRETSTRUCT* m = (const CWPRETSTRUCT*)lparam;
  if (code == HC_ACTION && m->message == WM_INITDIALOG) {
    char cls[16] = "";
    GetClassNameA(m->hwnd, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") == 0) {
      SetWindowPos(m->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      fit_box(m->hwnd);
    }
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
