// Tests of the window side of start-up: the main window, the exit code, the pump's queue side.
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/pump.h"
#include "shell/startup.h"
#include "shell/startup_gui.h"
#include "shell/system_info.h"

TEST(MainWindow, ACreationFailureIsNotASuccess) {
  // The class was never registered in this process, so the window cannot be created.
  EXPECT_EQ(app_create_main_window(GetModuleHandleA(nullptr), SW_HIDE), 0);
  EXPECT_NE(app_exit_code(0, 0, 0), 0);
  EXPECT_EQ(app_exit_code(0, 0, 0), APP_EXIT_NO_WINDOW);
}

TEST(MainWindow, ExitCodeFollowsTheQuitMessageUnlessARunWasAborted) {
  EXPECT_EQ(app_exit_code(1, 0, 0), 0);
  EXPECT_EQ(app_exit_code(1, 0, 3), 3);
  EXPECT_EQ(app_exit_code(1, -1, 0), -1);
}

static int g_dispatched;
static LRESULT CALLBACK counting_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 1 || msg == WM_TIMER || msg == WM_KEYUP || msg == WM_LBUTTONUP || msg == WM_COMMAND) {
    g_dispatched++;
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

static HWND pump_window(void) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = counting_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PumpTest";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("PumpTest", "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  return w;
}

// The number of messages still queued, removed without dispatching.
static int drain(void) {
  MSG m;
  int n = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) n++;
  return n;
}

TEST(Pump, TheQuitMessageStaysQueued) {
  drain();
  PostQuitMessage(7);
  EXPECT_EQ(app_gui_pump_one(1), 0);
  EXPECT_EQ(app_gui_pump_one(0), 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(Pump, NeverRemovesAMessageItDoesNotDispatch) {
  HWND w = pump_window();
  ASSERT_NE(w, nullptr);
  // What a run pumps on a build that may not dispatch, and the timers nobody dispatches: each
  // must still be in the queue for the message loop afterwards.
  struct Case {
    UINT msg;
    int dispatch, result, counted, left;
  } cases[] = {{WM_USER + 1, 1, 1, 1, 0}, {WM_USER + 1, 0, 0, 0, 1}, {WM_KEYUP, 0, 0, 0, 1},
               {WM_LBUTTONUP, 0, 0, 0, 1},  {WM_COMMAND, 0, 0, 0, 1},  {WM_TIMER, 1, 0, 0, 1},
               {WM_COMMAND, 1, 1, 1, 0}};
  for (const Case& c : cases) {
    g_dispatched = 0;
    PostMessageA(w, c.msg, 0, 0);
    EXPECT_EQ(app_gui_pump_one(c.dispatch), c.result) << c.msg << " " << c.dispatch;
    EXPECT_EQ(g_dispatched, c.counted) << c.msg << " " << c.dispatch;
    EXPECT_EQ(drain(), c.left) << c.msg << " " << c.dispatch;
  }
  EXPECT_EQ(app_gui_pump_one(1), 0);  // empty queue
  DestroyWindow(w);
}

TEST(Pump, DispatchesInQueueOrder) {
  HWND w = pump_window();
  ASSERT_NE(w, nullptr);
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(w, WM_KEYUP, 0, 0);
  g_dispatched = 0;
  EXPECT_EQ(app_gui_pump_one(1), 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_KEYUP);  // the first one went, the second one waits
  DestroyWindow(w);
}

TEST(OtherWindows, CountsEveryTopLevelWindowButOwn) {
  HWND a = CreateWindowA("STATIC", "a", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  int with_a_as_own = app_list_other_windows(a);
  int with_none = app_list_other_windows(nullptr);
  EXPECT_EQ(with_none, with_a_as_own + 1);
  HWND b = CreateWindowA("STATIC", "b", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(app_list_other_windows(a), with_a_as_own + 1);
  DestroyWindow(b);
  DestroyWindow(a);
}

TEST(DetectOs, TheRunningWineVersionIsNamed) {
  int code = -1, build = -1;
  char text[OS_TEXT_SIZE], sp[OS_SP_TEXT_SIZE];
  app_detect_os(&code, &build, text, sp);
  EXPECT_GT(code, 0) << text;
  EXPECT_NE(text[0], 0);
}
