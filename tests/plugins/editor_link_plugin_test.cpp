// The editor plug-in driving the editor link: it finds the window, jumps, steps and closes in
// place of the built-in ways, and the detection drops it for the editors the program knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_support.h"
#include "shell/editor_link.h"
#include "shell/plugins.h"
#include "shell/progress.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

// Drives the editor link with a test plug-in loaded and the window functions behind g_editor_ops
// replaced by fakes. The fakes note program starts in g_started and count window searches and sent
// messages, while the plug-in's own calls land in a log; comparing the two shows which side
// carried out a step. start() has to run first in a test: it loads the plug-in, reads the
// settings, installs the fakes and clears the counters and the log last, so that only the test's
// own calls are seen.
std::vector<std::string> g_started;
int g_sent, g_searches;

int started(const char* program, const char* parameters) {
  g_started.push_back(std::string(program) + " | " + parameters);
  return 1;
}
void* no_window(const char*) {
  g_searches++;
  return nullptr;
}
int no_windows(EditorWindowInfo*, int) {
  g_searches++;
  return 0;
}
int sent(void*, unsigned, uintptr_t, intptr_t) {
  g_sent++;
  return 1;
}
int exists(void*) { return 1; }
unsigned registered(const char*) { return 0xC001; }
uint32_t g_clock;
// Pausing moves the fake clock instead of waiting, so a wait measured with tick() passes without
// real time.
void pause_ms(unsigned ms) { g_clock += ms; }
uint32_t tick(void) { return g_clock; }

class EditorLinkPlugin : public ::testing::Test {
 protected:
  void start(const char* variant, const char* program) {
    plugin_folder_make(&f_);
    ASSERT_TRUE(plugin_folder_add(&f_, variant, "pdeditor"));
    // The plug-in is loaded before settings_start(), because reading the settings already hands it
    // the editor texts.
    app_load_plugins_from(f_.dir.c_str());
    ASSERT_NE(g_plugins.editor.handle, nullptr);
    std::string ini = f_.dir + "editor.ini";
    ASSERT_TRUE(write_file(ini, std::string("[ExecEditor]\nEXEC_PROGRAM=") + program + "\nEXEC_OPTION=/x %1\n"));
    settings_start(ini);
    g_editor = EditorLink();
    g_editor_ops = EditorOps{started, no_window, no_windows, exists, nullptr, sent, registered, nullptr, pause_ms, tick};
    g_started.clear();
    g_sent = g_searches = 0;
    plugin_calls_clear(f_);
  }
  void TearDown() override {
    g_editor_ops = EditorOps();
    g_editor = EditorLink();
    // The libraries are unloaded before their folder is finished with, since Windows keeps the
    // file of a loaded DLL locked.
    app_unload_plugins();
    plugin_folder_done(&f_);
    settings_reset_records();
  }
  // Takes program and option from g_settings, so it is only useful after start() has read them.
  EditorRequest request(const char* path) {
    return EditorRequest{g_settings.exec_program, g_settings.exec_option, -1, "PALDEXJUMP.MAC", path, 0, 1};
  }
  PluginFolder f_;
};

TEST_F(EditorLinkPlugin, ThePlugInTakesOverEveryStep) {
  start("editor", "myedit.exe");
  EditorRequest q = request("C:\\NC\\P1.nc");
  app_open_nc_in_editor(nullptr, &q);
  EXPECT_EQ(g_started, std::vector<std::string>{"myedit.exe | /x C:\\NC\\P1.nc"});
  EXPECT_EQ(plugin_calls_of(f_, "PDEDITORFINDWINDOW"),
            std::vector<std::string>{"pdeditor PDEDITORFINDWINDOW C:\\NC\\P1.nc 0"});
  EXPECT_EQ(g_searches, 0);  // the built-in search does not run
  EXPECT_EQ(g_editor.open, 1);
  EXPECT_EQ(g_editor.can_jump, 1);

  // An odd value that no other argument has, so the 777 logged for PDEDITORDOWN2 can only come
  // from this counter.
  g_progress.counter = 777;
  app_editor_jump_to_line(g_editor.kind, 120, 35);
  app_editor_step_line(g_editor.kind, 1);
  app_editor_step_line(g_editor.kind, 2);
  app_close_editor(g_editor.kind);
  std::vector<std::string> calls = plugin_calls(f_);
  // Step 1 becomes PDEDITORTOP without an argument, step 2 becomes PDEDITORDOWN2 with the counter,
  // and PDEDITORJUMP2 gets 35, not 120.
  std::vector<std::string> want = {"pdeditor PDEDITORFINDWINDOW C:\\NC\\P1.nc 0", "pdeditor PDEDITORJUMP2 35",
                                   "pdeditor PDEDITORTOP", "pdeditor PDEDITORDOWN2 777", "pdeditor PDEDITOREXIT 0"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(g_sent, 0);
  g_progress.counter = 0;
}

TEST_F(EditorLinkPlugin, ThePlugInsFirstFormsGetTheLine) {
  start("editor_minimal", "myedit.exe");
  // Kind and window are set by hand because nothing is opened here; even with a built-in kind the
  // jump and the steps go to the loaded plug-in.
  g_editor.kind = EDITOR_TERAPAD;
  g_editor.window = (void*)1;
  app_editor_jump_to_line(g_editor.kind, 120, 35);
  app_editor_step_line(g_editor.kind, 1);  // no PDEDITORTOP: the line goes to PDEDITORDOWN
  app_editor_step_line(g_editor.kind, 9);
  std::vector<std::string> want = {"pdeditor PDEDITORJUMP 120 35", "pdeditor PDEDITORDOWN 1",
                                   "pdeditor PDEDITORDOWN 9"};
  EXPECT_EQ(plugin_calls(f_), want);
  EXPECT_EQ(g_sent, 0);
}

TEST_F(EditorLinkPlugin, AKnownEditorDropsThePlugInAndReadsTheOptionAgain) {
  struct Row {
    const char* program;
    int dropped;
  };
  // Every row of the detection but MIW and the unknown programs drops the plug-in.
  for (Row r : {Row{"C:\\tp\\TeraPad.exe", 1}, Row{"notepad", 1}, Row{"hidemaru", 1}, Row{"K2Editor.exe", 1},
                Row{"MIW.exe", 0}, Row{"myedit.exe", 0}}) {
    start("editor", r.program);
    plugin_answer(&f_, "pdeditor", "PDEDITORFINDWINDOW", "0");
    EditorRequest q = request("C:\\NC\\P1.nc");
    app_open_nc_in_editor(nullptr, &q);
    EXPECT_EQ(g_plugins.editor.handle == nullptr, r.dropped != 0) << r.program;
    ASSERT_EQ(g_started.size(), 1u) << r.program;
    EXPECT_EQ(g_started[0], std::string(r.program) + " | /x C:\\NC\\P1.nc") << r.program;
    // A dropped plug-in is gone before the window search, so it logs no call; a kept one is asked
    // once, even though it answers 0.
    EXPECT_EQ(plugin_calls_of(f_, "PDEDITORFINDWINDOW").size(), r.dropped ? 0u : 1u) << r.program;
    // Each row needs a fresh folder and plug-in. The fixture runs TearDown() again after the last
    // row, so it must bear being called twice.
    TearDown();
  }
}

}  // namespace
