// The watcher's decision for one definition file: changed, missing once, reappeared.
#include <gtest/gtest.h>

#include <string>

#include "definitions/def_watch.h"
#include "shell/os.h"
#include "support/scratch.h"

namespace {

class DefWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_def_files[DEF_FILE_CTL];
    path_ = scratch_dir() + "MILL.CTL";
    ASSERT_TRUE(write_file(path_, "PRODUCT NORMAL\n"));
    def_set_file_path(DEF_FILE_CTL, path_.c_str());
    loaded();
  }
  void TearDown() override { g_def_files[DEF_FILE_CTL] = saved_; }
  // As a reader leaves the record after reading the file as it is now.
  void loaded() {
    DefinitionFileState* d = &g_def_files[DEF_FILE_CTL];
    ASSERT_TRUE(app_os_file_write_time(path_.c_str(), &d->write_time));
    d->load_state = DEF_FILE_LOADED;
  }
  int event() { return def_watch_event(DEF_FILE_CTL); }
  DefinitionFileState& file() { return g_def_files[DEF_FILE_CTL]; }

  DefinitionFileState saved_;
  std::string path_;
};

TEST_F(DefWatch, AnUnchangedFileGivesNothingAChangedOneAChange) {
  EXPECT_EQ(event(), DEF_WATCH_NONE);
  file().write_time -= 1;  // the file on disk is newer than the one read
  EXPECT_EQ(event(), DEF_WATCH_CHANGED);
  EXPECT_EQ(event(), DEF_WATCH_CHANGED);  // until the reader records the new time
  loaded();
  EXPECT_EQ(event(), DEF_WATCH_NONE);
}

TEST_F(DefWatch, AFileGoneAfterItsLoadIsReportedOnceAndSeenAgainWhenItReappears) {
  ASSERT_EQ(remove(path_.c_str()), 0);
  EXPECT_EQ(event(), DEF_WATCH_MISSING);
  EXPECT_EQ(file().load_state, DEF_FILE_REPORTED);
  EXPECT_EQ(event(), DEF_WATCH_NONE);
  ASSERT_TRUE(write_file(path_, "PRODUCT OSP\n"));
  file().write_time -= 1;  // a new file, whatever the clock's resolution
  EXPECT_EQ(event(), DEF_WATCH_CHANGED);
}

TEST_F(DefWatch, AFailedReadOfAPresentFileIsReportedOnceNotRetriedAtEveryCheck) {
  file().load_state = DEF_FILE_MISSING;  // the reader took the time, then could not open it
  EXPECT_EQ(event(), DEF_WATCH_MISSING);
  EXPECT_EQ(event(), DEF_WATCH_NONE);
  file().write_time -= 1;  // saved again
  EXPECT_EQ(event(), DEF_WATCH_CHANGED);
}

TEST_F(DefWatch, TheArborFileIsNeverReportedMissingAndAnEmptyPathIsIgnored) {
  DefinitionFileState saved_atl = g_def_files[DEF_FILE_ATL];
  def_set_file_path(DEF_FILE_ATL, (path_ + ".ATL").c_str());
  g_def_files[DEF_FILE_ATL].load_state = DEF_FILE_MISSING;
  EXPECT_EQ(def_watch_event(DEF_FILE_ATL), DEF_WATCH_NONE);
  def_set_file_path(DEF_FILE_ATL, "");
  g_def_files[DEF_FILE_ATL].load_state = DEF_FILE_MISSING;
  EXPECT_EQ(def_watch_event(DEF_FILE_ATL), DEF_WATCH_NONE);
  EXPECT_EQ(g_def_files[DEF_FILE_ATL].load_state, DEF_FILE_MISSING);
  g_def_files[DEF_FILE_ATL] = saved_atl;
}

}  // namespace
