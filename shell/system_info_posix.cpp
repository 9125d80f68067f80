// system_info_posix.cpp - the native build runs on no Windows: every version reads as unknown.
#include <string.h>

#include "shell/system_info.h"

void app_read_version_facts(OsVersionFacts* f) { memset(f, 0, sizeof *f); }

// No update keys to find: the level and the tag stay as they are.
void app_read_service_pack(OsVersionFacts*) {}
