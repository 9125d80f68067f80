// startup_gui.h - the window side of start-up: the class, the main window and the message loop.
#pragma once

// Exit code when the main window cannot be created.
enum { APP_EXIT_NO_WINDOW = 1 };

// Runs the whole program; returns the process exit code.
int app_win_main(void* instance, void* previous, const char* command_line, int show);
// Registers the main window class; 1 done.
int app_register_main_class(void* instance);
// Creates and shows the main window; 1 when it exists.
int app_create_main_window(void* instance, int show);
// The process exit code from how the program ended.
int app_exit_code(int window_created, int exit_code, int quit_code);
