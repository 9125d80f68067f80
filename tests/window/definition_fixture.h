// definition_fixture.h - small definition files for the window tests of the definition dialogs,
// the watcher and the tool display window.
#pragma once
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

// Settings naming mill.TTL, mill.CTL and mill.MTL in the program's folder, quiet start.
static const char k_definition_settings[] =
    "[Table]\nTOOL_TABLE=mill.TTL\nCONTROLLER_TABLE=mill.CTL\nMACHINE_TABLE=mill.MTL\n"
    "[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n";

// Writes text as the whole file (a failure fails the test).
inline void put_file(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fputs(text, f);
  fclose(f);
}

// mill.TTL, mill.CTL (the given text) and mill.MTL in dir.
inline void put_definition_files(const std::string& dir, const char* ttl, const char* ctl) {
  put_file(dir + "\\mill.TTL", ttl);
  put_file(dir + "\\mill.CTL", ctl);
  put_file(dir + "\\mill.MTL", "NAME = TEST\r\n");
}
