// window_probe.h - the window test bench's view into the running program.
//
// When the environment variable PALDEX_WINDOW_PROBE names a file, the main window answers the
// registered message "PALDEX_WINDOW_PROBE" (sent by the test driver) by writing its state to
// that file: the caption, every menu item with its id, grey and check state and text (in the
// ANSI code page 932, as the resources hold them), the commands that reached their arms and the
// view and key state. Without the variable the message is not even registered.
#pragma once
#include <windows.h>

#include <stdio.h>

void ui_probe_init(HWND wnd);
// Handles the probe message; returns 1 (and the result) when msg was it.
int ui_probe_message(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result);
// Marks the start of a paint (for the probe's paint time).
void ui_probe_paint_started(void);
// Counts a painted frame (resize_pending: painted while a resize redraw is still owed).
void ui_probe_count_paint(int resize_pending);
// Marks the moments of a run's pause for the probe's timing: the run command entered, the run
// stopped before its held block, the pause's redraw done (the command returned paused).
// PROBE_STOP_KEY_UP: a run read the pause key as up (under Wine a key can read as up for a
// while after it went down).
enum { PROBE_RUN_ENTERED = 0, PROBE_RUN_STOPPED = 1, PROBE_PAUSE_DRAWN = 2, PROBE_STOP_KEY_UP = 3,
       PROBE_RUN_MOMENTS = 4 };
void ui_probe_mark_run(int moment);
// With the probe on: keeps a checksum of the back buffer's view rectangle as the run left it
// (at its stop before the pause's redraw, PROBE_RUN_STOPPED, or at its end, PROBE_RUN_ENDED),
// for the test's comparison with the full re-render that follows.
enum { PROBE_RUN_ENDED = PROBE_RUN_MOMENTS };
void ui_probe_keep_back_buffer(int moment);
// The bench's drop: WM_COPYDATA (PROBE_DROP_DATA) with a flag byte (1: Ctrl held) and a
// double-NUL list of paths becomes a real HDROP posted as WM_DROPFILES to the window.
enum { PROBE_DROP_DATA = 0x44524F50 };
// With PALDEX_MOUSE_CLOCK=manual as well, the mouse code's clock (drag steps, the fling test)
// reads the milliseconds the bench last set: WM_COPYDATA (PROBE_CLOCK_DATA) with one DWORD.
enum { PROBE_CLOCK_DATA = 0x434C4F43 };
// The page the print command would send to a printer (there is none under the bench): the
// view drawn by ui_print_view_page onto a memory page of the screen's resolution, written as a
// PNG to the path of WM_COPYDATA (PROBE_PRINT_DATA, the path with its NUL); the answer is 1 when
// written.
enum { PROBE_PRINT_DATA = 0x50524E54 };
// 1 once when the last bench drop was made with Ctrl held.
int ui_probe_take_drop_ctrl(void);
// The option dialogs' settings, the panels and the view's GDI figures (option_probe.cpp).
void ui_probe_write_options(FILE* f, HWND wnd);
// Notes a key the main window received, with the suppress-next-pick switch as it stood.
void ui_probe_note_key(int vk);
// Marks a modal dialog's command, and the first idle moment of its modal loop (WM_ENTERIDLE of
// the owner): the probe shows the time between them.
void ui_probe_dialog_opening(void);
void ui_probe_dialog_idle(void);
