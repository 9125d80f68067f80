// editor_plugin_test.cpp - the editor plug-in's rewrite of the editor texts when the settings
// are read, and its drop, which reads the option text of the settings file again.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "plugin_support.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

class EditorPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, "editor", "pdeditor"));
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_NE(g_plugins.editor.handle, nullptr);
    ini_ = f_.dir + "editor.ini";
    ASSERT_TRUE(write_file(ini_, "[ExecEditor]\nEXEC_PROGRAM=hidemaru.exe\nEXEC_OPTION=/j%2 %1\n"));
  }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
    settings_reset_records();
  }
  PluginFolder f_;
  std::string ini_;
};

TEST_F(EditorPlugin, TheSettingsHandBothTextsToThePlugInWhichMayRewriteThem) {
  plugin_answer(&f_, "pdeditor", "PDEDITOREXECPROGRAM", "myedit.exe");
  plugin_answer(&f_, "pdeditor", "PDEDITOREXECOPTION", "-line %2 %1");
  settings_start(ini_);
  EXPECT_EQ(plugin_calls_of(f_, "PDEDITOREXECPROGRAM"),
            (std::vector<std::string>{"pdeditor PDEDITOREXECPROGRAM hidemaru.exe"}));
  EXPECT_EQ(plugin_calls_of(f_, "PDEDITOREXECOPTION"), (std::vector<std::string>{"pdeditor PDEDITOREXECOPTION /j%2 %1"}));
  EXPECT_STREQ(g_settings.exec_program, "myedit.exe");
  EXPECT_STREQ(g_settings.exec_option, "-line %2 %1");
  EXPECT_EQ(g_settings.editor_kind, EDITOR_KIND_PLUGIN);

  // Dropped, the plug-in is gone and the option text is the file's again.
  app_drop_editor_plugin();
  EXPECT_EQ(g_plugins.editor.handle, nullptr);
  EXPECT_STREQ(g_settings.exec_option, "/j%2 %1");
}

TEST_F(EditorPlugin, ARewrittenTextIsCutToItsBuffer) {
  plugin_answer(&f_, "pdeditor", "PDEDITOREXECPROGRAM", std::string(400, 'P'));
  settings_start(ini_);
  EXPECT_EQ(strlen(g_settings.exec_program), sizeof g_settings.exec_program - 1);
}

}  // namespace
