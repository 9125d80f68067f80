// def_files.cpp - the paths and load states of the four definition files.
#include "definitions/def_files.h"

#include <cstdio>

DefinitionFileState g_def_files[4];

void def_set_file_path(int which, const char* path) {
  snprintf(g_def_files[which].path, sizeof g_def_files[which].path, "%s", path);
}
