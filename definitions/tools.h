// tools.h - the tool table, tool activation and the machine definition.
#pragma once

// Reads the tool table file with its arbor file and activates the current tool.
int def_load_tool_file(void);
// Reads the machine definition file.
int def_load_machine_file(void);
// Frees the tool table.
void def_free_tool_table(void);
