// controller_support.h - helpers of the controller reader tests: records, loads of text, the log.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "definitions/controller.h"
#include "shell/log.h"
#include "support/log_capture.h"
#include "support/scratch.h"

inline void delete_controller(ControllerDef* c) {
  def_free_controller_texts(c);
  delete c;
}
using ControllerPtr = std::unique_ptr<ControllerDef, void (*)(ControllerDef*)>;

// A record in its program-start state.
inline ControllerPtr fresh_controller() {
  ControllerPtr c(new ControllerDef, delete_controller);
  def_init_controller(c.get());
  return c;
}

// Loads text as a controller file into c (kept fields of c carry over). Returns the result.
// Log lines of a load nobody captures go to a scratch log, not to paldex.log.
inline int load_text_into(ControllerDef* c, const std::string& text, ControllerNcStart* start = nullptr) {
  const char* path = "ctl_test_file.CTL";
  const char* discard = "ctl_test_discard.log";
  EXPECT_TRUE(write_file(path, text));
  int own_log = g_log_file == nullptr;
  if (own_log) g_log_file = fopen(discard, "wb");
  int result = def_load_controller_from(path, c, start);
  if (own_log) {
    if (g_log_file) fclose(g_log_file);
    g_log_file = nullptr;
    remove(discard);
  }
  remove(path);
  return result;
}

inline ControllerPtr load_text(const std::string& text, ControllerNcStart* start = nullptr) {
  ControllerPtr c = fresh_controller();
  EXPECT_EQ(load_text_into(c.get(), text, start), 1);
  return c;
}

// Log capture (support/log_capture.h): the reader's log lines go to an open log file when there
// is one.
