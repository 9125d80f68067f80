// The run outputs in the real program under Wine: the cutting report command.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench.h"

enum { CMD_SELECT_NC = 32771, CMD_WRITE_REPORT = 32773, CMD_RUN_RESULT = 32776, CMD_EXAMPLE_BLOCK = 32784 };

static std::string read_text(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  for (int c; (c = fgetc(f)) != EOF;)
    if (c != '\r') s += (char)c;
  fclose(f);
  return s;
}

static bool write_text(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fputs(text.c_str(), f);
  return fclose(f) == 0;
}

class RunOutputs : public ::testing::Test {
 protected:
  Bench b_{};
  bool started_ = false;
  std::string dir_;

  void TearDown() override {
    if (started_ && bench_close(&b_) != 0) bench_kill(&b_);
  }
  // The example definitions in a fresh folder, the program started there with the example
  // block, and sample.nc selected.
  void start_with_sample(const char* folder) {
    dir_ = bench_scratch(folder);
    const char* examples = getenv("PALDEX_EXAMPLES");
    ASSERT_NE(examples, nullptr);
    const char* names[] = {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "sample.nc"};
    for (const char* name : names)
      ASSERT_TRUE(CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir_ + "\\" + name).c_str(), FALSE));
    BenchStart how = {nullptr, true, nullptr};
    ASSERT_TRUE(bench_start(&b_, dir_, how));
    started_ = true;
    BenchProbe p;
    for (int t = 0; t < 5000 && p.number("settled_paints") == 0; t += 50) {
      ASSERT_TRUE(bench_probe(&b_, &p));
      Sleep(50);
    }
    bench_post_command(&b_, CMD_EXAMPLE_BLOCK, 1);
    bench_post_command(&b_, CMD_SELECT_NC);
    ASSERT_TRUE(bench_choose_file(&b_, dir_ + "\\sample.nc"));
    ASSERT_TRUE(bench_probe(&b_, &p));
  }
};

TEST_F(RunOutputs, TheReportCommandWritesTheTemplateAndOpensItUnlessAsked) {
  start_with_sample("report");
  ASSERT_TRUE(write_text(dir_ + "\\verify_form.def", "NC=$NC\nrapid $LEN1 feed $LEN2 T=$TCODE G=$GCODEW\nV=$VOLUME\n"));
  bench_post_command(&b_, CMD_WRITE_REPORT, 1);  // lParam 1: written, not opened
  BenchProbe p;
  ASSERT_TRUE(bench_probe(&b_, &p));
  ASSERT_FALSE(p.ran.empty());
  EXPECT_EQ(p.ran.back(), CMD_WRITE_REPORT);
  std::string r = read_text(dir_ + "\\verify.txt");
  ASSERT_FALSE(r.empty());
  std::string nc = r.substr(0, r.find('\n'));  // the full path as the file dialog gave it
  EXPECT_EQ(nc.substr(0, 3), "NC=");
  EXPECT_EQ(nc.substr(nc.size() - 17), "\\report\\sample.nc") << nc;
  int rapid = 0, feed = 0;
  char tools[32] = {0}, g[32] = {0};
  ASSERT_EQ(4, sscanf(r.c_str() + r.find('\n') + 1, "rapid %d feed %d T=%31s G=%31s", &rapid, &feed, tools, g)) << r;
  EXPECT_GT(rapid, 0);
  EXPECT_GT(feed, 150);  // the pocket outline alone is 160 mm of feed
  EXPECT_STREQ(tools, "02");
  EXPECT_STREQ(g, "54");
  EXPECT_NE(r.find("V=0.000\n"), std::string::npos) << r;  // nothing cut yet
  EXPECT_FALSE(bench_close_window_of_class("Notepad", 1000));

  // After a result run the volume is the run's; lParam 0 opens the report with the shell.
  bench_post_command(&b_, CMD_RUN_RESULT);
  ASSERT_TRUE(bench_probe(&b_, &p));
  ASSERT_TRUE(write_text(dir_ + "\\verify_form.def", "V=$VOLUME\n"));
  bench_post_command(&b_, CMD_WRITE_REPORT, 0);
  ASSERT_TRUE(bench_probe(&b_, &p));
  r = read_text(dir_ + "\\verify.txt");
  ASSERT_EQ(r.substr(0, 2), "V=");
  EXPECT_LT(atof(r.c_str() + 2), -100.0) << r;  // removed material counts negative
  EXPECT_TRUE(bench_close_window_of_class("Notepad", 30000));
}
