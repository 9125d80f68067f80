// settings_fixture.h - the settings records around settings tests: everything the settings
// loader fills put back to "before start-up", and a start-up's load of a named settings file.
#pragma once
#include <string>

// Every record the settings loader fills, back to before start-up. The machine facts the loader
// reads (build bits, processor count, system version) are fixed to a 32-bit build on four
// processors of a current system, so results do not follow the machine the tests run on.
void settings_reset_records(void);
// A start as the program makes it: every record reset, then the settings file named (as the
// command line's settings name: a bare name is looked for, a path is used as it is) loaded.
void settings_start(const std::string& settings_name);
