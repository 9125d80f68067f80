// def_result.h - the result of the tool table, machine file and activation operations.
#pragma once

enum [[nodiscard]] DefResult {
  DEF_DONE = 1,
  DEF_FAILED = 0,
  DEF_NO_SUCH_SLOT = -1,   // tool number outside 0..MAX MAGAZINE or no table
  DEF_UNDEFINED_SLOT = -2, // the slot holds no tool
};
