// The .DMF files we write, read back by the independent Python reader (native builds only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "support/scratch.h"
#include "work/dmf.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

// Runs the reader on path; fields by key, empty when python3 is not reachable.
std::map<std::string, std::string> read_with_python(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::string out = path + ".txt";
  std::string cmd = "python3 " + std::string(PALDEX_SOURCE_DIR) + "/tests/work/dmf_reader.py " +
                    path + " > " + out + " 2>&1";
  int rc = std::system(cmd.c_str());
  std::string text = read_file(out);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  fields["exit"] = std::to_string(rc);
  return fields;
}

// The reader is a host python3 program: under Wine it cannot run, and the native build makes
// the comparison. There a missing python3 fails the test: scripts/setup.sh installs it, and a
// check that silently did not run would pass the test command without checking anything.
#ifdef _WIN32
#define REQUIRE_PYTHON() GTEST_SKIP() << "python3 is a host program; the native tests read with it"
#else
#define REQUIRE_PYTHON() \
  ASSERT_EQ(std::system("python3 -c 0 > /dev/null 2>&1"), 0) \
      << "python3 is not reachable: scripts/setup.sh installs it"
#endif

TEST(DmfIndependentReader, FullLayersWithIntegerHeights) {
  REQUIRE_PYTHON();
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 3, 0.25, -1.5, 2.0, 100.0, -50.0));
  for (uint32_t i = 0; i < 15; i++) {
    g_work.heights[i] = 2.0f - 0.125f * (float)i;
    g_work.attrs[i] = (uint8_t)i;
    g_work.line_numbers[i] = (int32_t)(i * 10);
  }
  g_work.state = WORK_MODIFIED;
  g_work.save_level = 3;
  g_work.write_int_heights = 1;
  std::string path = scratch_dir() + "full.dmf";
  ASSERT_EQ(work_write_dmf(path.c_str()), 1);
  auto f = read_with_python(path);
  EXPECT_EQ(f["exit"], "0");
  EXPECT_EQ(f["signature"], "PALDEX__________");
  EXPECT_EQ(f["placement"], "1.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,100.0,-50.0,0.0");
  EXPECT_EQ(f["origin"], "100.0,-50.0,0.0");
  EXPECT_EQ(f["nx"], "5");
  EXPECT_EQ(f["ny"], "3");
  EXPECT_EQ(f["version"], "2");
  EXPECT_EQ(f["pitch"], "0.25,0.25");
  EXPECT_EQ(f["z_unit"], "0.0010000000474974513");
  EXPECT_EQ(f["code"], "5");
  EXPECT_EQ(f["uniform"], "0");
  EXPECT_EQ(f["height_first"], "2.0");
  EXPECT_EQ(f["height_last"], "0.25");
  EXPECT_EQ(f["attr_sum"], "105");
  EXPECT_EQ(f["line_sum"], "1050");
  EXPECT_EQ(f["trailer"], "0,1");
  EXPECT_EQ(f["bottom"], "-1.5000001192092896");  // (float)-1500 * 0.001f
  EXPECT_EQ(f["size_ok"], "1");
}

TEST(DmfIndependentReader, UniformAndEveryLevel) {
  REQUIRE_PYTHON();
  const struct {
    int level;
    const char* code;
  } levels[] = {{1, "0"}, {2, "1"}, {3, "5"}};
  for (auto l : levels) {
    work_fresh();
    ASSERT_TRUE(work_make_block(2, 2, 1.0, 0.0, 7.5));
    g_work.save_level = l.level;
    std::string path = scratch_dir() + "u.dmf";
    ASSERT_EQ(work_write_dmf(path.c_str()), 1);
    auto f = read_with_python(path);
    EXPECT_EQ(f["exit"], "0") << l.level;
    EXPECT_EQ(f["uniform"], "1");
    EXPECT_EQ(f["code"], l.code);
    EXPECT_EQ(f["z_unit"], "0.0");
    EXPECT_EQ(f["height_first"], "7.5");
    EXPECT_EQ(f["bottom"], "0.0");
    EXPECT_EQ(f["size_ok"], "1");
  }
}

}  // namespace
