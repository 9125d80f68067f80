// What the progress display decides: the totals of its sources, the per-mille value, the bar's
// moves and the batch caption's rate (on a simulated clock).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/progress.h"
#include "support/scratch.h"

namespace {

uint32_t g_prescan = 0;
uint32_t prescan_bytes(void) { return g_prescan; }
int reader_total(const char* path, uint32_t* total) {
  *total = 42;
  return 1;
}

TEST(Progress, TotalsOfEachSource) {
  std::string dir = scratch_dir();
  ASSERT_TRUE(write_file(dir + "five.nc", "12345"));
  ASSERT_TRUE(write_file(dir + "one.nc", "1"));
  ProgressSources saved = g_progress_sources;
  g_progress_sources = {};
  EXPECT_EQ(app_progress_total(PROGRESS_COUNT, 0, nullptr), 1u);
  EXPECT_EQ(app_progress_total(PROGRESS_COUNT, 1, nullptr), 1u);
  EXPECT_EQ(app_progress_total(PROGRESS_COUNT, 7, nullptr), 7u);
  EXPECT_EQ(app_progress_total(PROGRESS_FILE_SIZE, 0, (dir + "five.nc").c_str()), 5u);
  EXPECT_EQ(app_progress_total(PROGRESS_FILE_SIZE, 0, (dir + "one.nc").c_str()), 1u);
  EXPECT_EQ(app_progress_total(3, 0, (dir + "five.nc").c_str()), 5u);  // any other source: the size
  EXPECT_EQ(app_progress_total(PROGRESS_FILE_SIZE, 0, (dir + "missing.nc").c_str()), UINT32_MAX);
  EXPECT_EQ(app_progress_total(PROGRESS_PRESCAN, 0, nullptr), 1u);  // nothing pre-scanned
  g_progress_sources.prescan_bytes = prescan_bytes;
  g_prescan = 1234;
  EXPECT_EQ(app_progress_total(PROGRESS_PRESCAN, 0, nullptr), 1234u);
  EXPECT_EQ(app_progress_total(PROGRESS_READER, 0, "x.nc"), 1u);  // no reader total
  g_progress_sources.reader_total = reader_total;
  EXPECT_EQ(app_progress_total(PROGRESS_READER, 0, "x.nc"), 42u);
  g_progress_sources = saved;
}

TEST(Progress, BarMovesOnlyForwardInPerMille) {
  ProgressState s = {};
  app_progress_begin(&s, 3);
  int pos = -1;
  ASSERT_EQ(app_progress_bar_due(&s, &pos), 1);  // the first display: 0 %
  EXPECT_EQ(pos, 0);
  EXPECT_STREQ(s.text, "  0.0%");
  EXPECT_EQ(app_progress_bar_due(&s, &pos), 0);
  const int want[] = {333, 667, 1000};  // 0.5 is added before truncation
  for (int i = 0; i < 3; i++) {
    s.counter++;
    ASSERT_EQ(app_progress_bar_due(&s, &pos), 1) << i;
    EXPECT_EQ(pos, want[i]);
  }
  EXPECT_STREQ(s.text, "100.0%");
  s.counter = 1;  // a caller that counts less than before
  EXPECT_EQ(app_progress_bar_due(&s, &pos), 0);
  EXPECT_EQ(s.last_per_mille, 1000);
  // Past the total, and a counter wrapped by a negative add: never beyond 100 %, the text fits.
  s.counter = 10;
  EXPECT_EQ(app_progress_per_mille(&s), 1000);
  s.counter = UINT32_MAX;
  EXPECT_EQ(app_progress_per_mille(&s), 1000);
  EXPECT_LT(strlen(s.text), sizeof s.text);
  // A first value above 0 counts as shown: the display then waits for the next growth.
  app_progress_begin(&s, 1000);
  s.counter = 30;
  ASSERT_EQ(app_progress_bar_due(&s, &pos), 1);
  EXPECT_EQ(pos, 30);
  EXPECT_EQ(s.shown_once, 1);
  EXPECT_EQ(app_progress_bar_due(&s, &pos), 0);
}

// A batch caption run: total units, one update per unit every ms_per_unit; returns the clock of
// every caption write and the texts.
struct CaptionRun {
  std::vector<uint32_t> at;
  std::vector<std::string> texts;
};

CaptionRun run_captions(uint32_t total, uint32_t ms_per_unit, const char* name, const char* title) {
  ProgressState s = {};
  app_progress_begin(&s, total);
  uint32_t now = 5000;
  app_progress_caption_begin(&s, name, title, now);
  CaptionRun r;
  for (uint32_t i = 0; i <= total; i++) {
    if (i > 0) s.counter++, now += ms_per_unit;
    if (!app_progress_caption_due(&s)) continue;
    r.at.push_back(now);
    r.texts.push_back(s.text);
    now += 10;  // the writer lets the caption appear
    app_progress_caption_written(&s, now);
  }
  return r;
}

TEST(Progress, BatchCaptionIsRewrittenAboutEvery700Ms) {
  CaptionRun r = run_captions(1000, 1, "", "Cutting");
  ASSERT_GE(r.texts.size(), 3u);
  EXPECT_EQ(r.texts.front(), "Cutting:  0.0%");  // at the first update
  EXPECT_EQ(r.texts.back(), "Cutting:100.0%");   // and at the end
  // In between, writes come about every 700 ms of work whatever the update rate.
  for (size_t i = 2; i + 1 < r.at.size(); i++) {
    uint32_t gap = r.at[i] - r.at[i - 1];
    EXPECT_GE(gap, 600u) << i;
    EXPECT_LE(gap, 800u) << i;
  }
  // A slower rate: the same rhythm in time, fewer updates between writes.
  CaptionRun slow = run_captions(1000, 7, "", "Cutting");
  for (size_t i = 3; i + 1 < slow.at.size(); i++) {
    uint32_t gap = slow.at[i] - slow.at[i - 1];
    EXPECT_GE(gap, 600u) << i;
    EXPECT_LE(gap, 800u) << i;
  }
}

TEST(Progress, BatchCaptionTitleAndJumps) {
  CaptionRun r = run_captions(10, 1, "", "Calculating Basic Z-Value");
  EXPECT_EQ(r.texts.front(), "Calculating Basic Z-:  0.0%");  // the title's first 20 characters
  r = run_captions(10, 1, "NIGHTLY", "Cutting");
  EXPECT_EQ(r.texts.front(), "NIGHTLY:  0.0%");  // PROGRESS NAME wins
  // A jump of more than 200 per mille is shown at once, however high the step limit has grown.
  ProgressState s = {};
  app_progress_begin(&s, 1000);
  app_progress_caption_begin(&s, "", "Cutting", 0);
  ASSERT_EQ(app_progress_caption_due(&s), 1);
  s.step_limit = 1000000;
  s.counter = 100;
  EXPECT_EQ(app_progress_caption_due(&s), 0);
  s.counter = 400;
  ASSERT_EQ(app_progress_caption_due(&s), 1);
  EXPECT_STREQ(s.text, "Cutting: 40.0%");
  s.counter = 300;  // backwards: nothing
  EXPECT_EQ(app_progress_caption_due(&s), 0);
}

}  // namespace
