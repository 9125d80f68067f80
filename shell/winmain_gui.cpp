// winmain_gui.cpp - the program entry of paldex.exe.
#include <windows.h>

#include "shell/startup_gui.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  return app_win_main(instance, previous, command_line, show);
}
