// batch_support.h - what the batch tests of paldex.exe share: the bundled examples and a copy of
// them to run a job in.
#pragma once

#include <windows.h>

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "bench.h"

// PALDEX_EXAMPLES: the bundled examples folder.
inline std::string examples_dir(void) {
  const char* e = getenv("PALDEX_EXAMPLES");
  return e ? e : "";
}

// A fresh scratch folder with a copy of examples/ (settings, definitions, sample.nc) and the
// English message file (PALDEX_MES).
inline std::string example_folder(const char* name) {
  std::string dir = bench_scratch(name);
  for (const char* f : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"})
    EXPECT_TRUE(CopyFileA((examples_dir() + "\\" + f).c_str(), (dir + "\\" + f).c_str(), FALSE)) << f;
  const char* mes = getenv("PALDEX_MES");
  EXPECT_TRUE(mes && CopyFileA(mes, (dir + "\\paldex.mes").c_str(), FALSE));
  return dir;
}

// How often what stands in text, not overlapping.
inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}
