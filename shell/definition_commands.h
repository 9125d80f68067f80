// definition_commands.h - reading the definition files with what must follow each read.
#pragma once

// Reads the controller file (def_load_controller_file) and, when it was read, drops the NC
// pre-scan, which holds text and subprogram positions read under the old controller. Returns
// def_load_controller_file's result.
int app_load_controller(void);
