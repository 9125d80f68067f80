// log_capture.h - the log lines a piece of code writes, caught in a file of their own: while a
// capture runs, the log is that file (code that logs writes to an open log when there is one).
#pragma once
#include <cstdio>
#include <string>

#include "shell/log.h"
#include "support/scratch.h"

inline const char* capture_path() { return "test_capture.log"; }
inline void log_capture_begin() { g_log_file = fopen(capture_path(), "w+b"); }
// Ends the capture; the lines written since it began.
inline std::string log_capture_end() {
  if (g_log_file) fclose(g_log_file);
  g_log_file = nullptr;
  std::string text = read_file(capture_path());
  remove(capture_path());
  return text;
}
