// file_holder.cpp - holds a file open as another program does (a reader that shares reading and
// writing but not deleting, so the file cannot be renamed over or removed meanwhile).
//   file_holder.exe <path> <milliseconds> <ready file>
// Creates <ready file> once the handle is open, holds it for the given time, then closes it.
// Exit code 0, or 1 when the file could not be opened.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  HANDLE h = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot open %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  Sleep((DWORD)atoi(argv[2]));
  CloseHandle(h);
  return 0;
}
