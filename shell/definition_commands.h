// definition_commands.h - reading the definition files with what must follow each read.
#pragma once

#include "definitions/def_result.h"

// Reads the controller file (def_load_controller_file) and, when it was read, drops the NC
// pre-scan, which holds text and subprogram positions read under the old controller. Returns
// def_load_controller_file's result.
DefResult app_load_controller(void);

// The grid pitch changed (a model loaded or imported, a block defined, a grid edit, the pitch
// setting): the current tool is activated again so that its cutting profile is widened for the
// new pitch. DEF_DONE, or def_activate_tool's refusal (no table, or the current slot holds no
// tool), which keeps the active tool as it was.
DefResult app_activate_tool_for_pitch(void);
