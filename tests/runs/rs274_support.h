// rs274_support.h - LinuxCNC's rs274 as the independent reader of the NC programs the runs write.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

// rs274 is a host program: the native build reads the output with it, under Wine it is skipped.
#ifdef _WIN32
#define REQUIRE_RS274() GTEST_SKIP() << "rs274 is a host program; the native tests read with it"
#else
#define REQUIRE_RS274() \
  ASSERT_EQ(system("command -v rs274 >/dev/null 2>&1"), 0) << "rs274 (linuxcnc-uspace): scripts/setup.sh installs it"
#endif

// The numbers of an rs274 canonical call's argument list, in order.
inline std::vector<double> rs274_numbers(const char* p) {
  std::vector<double> v;
  while (*p) {
    char* e;
    double x = strtod(p, &e);
    if (e == p) {
      p++;
      continue;
    }
    v.push_back(x);
    p = e;
  }
  return v;
}
