// sync_partner_test.cpp - the GET and PUT exchange with a recording synchronisation plug-in: what
// it is handed (the tables from number 1 on, the work coordinate systems as floats), what GET
// takes back (only the values the partner changed), and the controller file rewritten only when
// the partner says something changed.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/sync_partner.h"
#include "doubles/gui_double.h"
#include "plugin_support.h"
#include "shell/plugins.h"
#include "support/scratch.h"

namespace {

const char k_ctl[] =
    "PRODUCT = FANUC\r\n"
    "TOOL OFFSET MEMORY = A\r\n"
    "MEMORY D01= 4.000000\r\n"
    "MEMORY D05= 2.000000\r\n"
    "MEMORY H03= 1.000000\r\n"
    "MEMORY G54= (12.5,-3.0,0.25)\r\n";

class SyncPartner : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_folder_make(&f_);
    saved_display_ = g_sync_display;
    g_sync_display = 1;
    ctl_ = scratch_dir() + "SYNC.CTL";
    ASSERT_TRUE(write_file(ctl_, k_ctl));
    def_set_file_path(DEF_FILE_CTL, ctl_.c_str());
    ASSERT_EQ(def_load_controller_file(), 1);
    ASSERT_FLOAT_EQ(g_controller.d_offsets[5], 2.0f);
  }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
    g_sync_display = saved_display_;
  }
  void load(const char* variant) {
    ASSERT_TRUE(plugin_folder_add(&f_, variant, "pdsync"));
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_NE(g_plugins.sync.handle, nullptr);
    plugin_calls_clear(f_);
  }
  PluginFolder f_;
  std::string ctl_;
  int saved_display_ = 1;
};

TEST_F(SyncPartner, UsableOnlyWithTheEntryAndTheMachinesConsent) {
  EXPECT_EQ(def_sync_usable(DEF_SYNC_GET), 0);
  EXPECT_EQ(def_sync_get(), DEF_SYNC_UNAVAILABLE);
  EXPECT_EQ(def_sync_put(), DEF_SYNC_UNAVAILABLE);
  load("sync_minimal");  // GET only
  EXPECT_EQ(def_sync_usable(DEF_SYNC_GET), 1);
  EXPECT_EQ(def_sync_usable(DEF_SYNC_PUT), 0);
  EXPECT_EQ(def_sync_put(), DEF_SYNC_UNAVAILABLE);
  g_sync_display = 0;  // the name entry switched the partner off for this machine
  EXPECT_EQ(def_sync_usable(DEF_SYNC_GET), 0);
  EXPECT_EQ(def_sync_get(), DEF_SYNC_UNAVAILABLE);
  EXPECT_TRUE(plugin_calls_of(f_, "PDSYNCGET").empty());
}

TEST_F(SyncPartner, PutHandsTheTablesFromNumberOneAndChangesNothing) {
  load("sync");
  g_controller.work_coords[200].z = -7.5;
  g_controller.h_offsets[999] = 9.5f;
  EXPECT_EQ(def_sync_put(), DEF_SYNC_DONE);
  // D1, D1 wear, H1, H1 wear, D999, H999, G54 X Y Z, the Z of system 200.
  EXPECT_EQ(plugin_calls_of(f_, "PDSYNCPUT"), (std::vector<std::string>{"pdsync PDSYNCPUT 4 0 0 0 0 9.5 12.5 -3 0.25 0 -7.5"}));
  EXPECT_EQ(read_file(ctl_), k_ctl);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[1].x, 12.5);
}

TEST_F(SyncPartner, GetTakesOnlyChangedValuesAndRewritesWhenTold) {
  load("sync");
  // A value a float cannot hold: it must survive a GET that leaves it alone.
  g_controller.work_coords[1].y = -3.000000001;
  plugin_answer(&f_, "pdsync", "PDSYNCGET_SET", "d 4 2.5;wc 3 7.25;h 2 1.5");
  EXPECT_EQ(def_sync_get(), DEF_SYNC_DONE);  // changed flag 0: the file stays
  EXPECT_FLOAT_EQ(g_controller.d_offsets[5], 2.5f);
  EXPECT_FLOAT_EQ(g_controller.h_offsets[3], 1.5f);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[2].x, 7.25);
  EXPECT_EQ(g_controller.work_coords[1].y, -3.000000001) << "an unchanged work coordinate keeps its precision";
  EXPECT_EQ(read_file(ctl_), k_ctl);

  plugin_answer(&f_, "pdsync", "PDSYNCGET_SET", "d 0 6.0;wc 0 20.0");
  plugin_answer(&f_, "pdsync", "PDSYNCGET", "1");
  EXPECT_EQ(def_sync_get(), DEF_SYNC_REWRITTEN);
  EXPECT_EQ(read_file(ctl_ + ".bak"), k_ctl) << "the old bytes kept";
  // Read back, the file gives the partner's tables.
  ASSERT_EQ(def_load_controller_file(), 1);
  EXPECT_FLOAT_EQ(g_controller.d_offsets[1], 6.0f);
  EXPECT_FLOAT_EQ(g_controller.d_offsets[5], 2.5f);
  EXPECT_FLOAT_EQ(g_controller.h_offsets[3], 1.5f);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[1].x, 20.0);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[2].x, 7.25);
  EXPECT_DOUBLE_EQ(g_controller.work_coords[1].z, 0.25);
  std::vector<std::string> gets = plugin_calls_of(f_, "PDSYNCGET");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(gets[1], "pdsync PDSYNCGET 4 0 0 0 0 0 12.5 -3 0.25 0 0 0") << "the second GET sees the first one's values";
}

TEST_F(SyncPartner, AFailedRewriteIsReported) {
  load("sync");
  plugin_answer(&f_, "pdsync", "PDSYNCGET", "1");
  ASSERT_EQ(remove(ctl_.c_str()), 0);  // gone since its load
  gui_double_reset();
  EXPECT_EQ(def_sync_get(), DEF_SYNC_REWRITE_FAILED);
  EXPECT_EQ(g_gui_double.boxes.size(), 1u) << "one message for the exchange";
  FILE* f = fopen(ctl_.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "no controller file made up";
  if (f) fclose(f);
}

}  // namespace
