// check_modes.h - the modes of the checks a run makes ([Define] RAPID CHECK, ARBOR CHECK, LENGTH
// CHECK, TIP WIDTH CHECK, SPINDLE CHECK). The settings read them, the engine and the runs act on
// them.
#pragma once

enum RapidCheckMode { RAPID_CHECK_OFF = 0, RAPID_CHECK_STOP = 1, RAPID_CHECK_PAUSE = 2 };
enum ArborCheckMode {
  ARBOR_CHECK_OFF = 0, ARBOR_CHECK_COMPUTE = 1, ARBOR_CHECK_CUT = 2, ARBOR_CHECK_STOP = 3,
  ARBOR_CHECK_PAUSE = 4
};
enum LimitCheckMode { LIMIT_CHECK_OFF = 0, LIMIT_CHECK_COMPUTE = 1, LIMIT_CHECK_STOP = 2, LIMIT_CHECK_PAUSE = 3 };
enum SpindleCheckMode { SPINDLE_CHECK_OFF = 0, SPINDLE_CHECK_STOP = 1, SPINDLE_CHECK_PAUSE = 2 };
