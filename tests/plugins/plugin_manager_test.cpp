// plugin_manager_test.cpp - loading, binding, initialising, releasing and unloading the plug-in
// libraries, with the test libraries of tests/plugins/dll copied under the names the program
// tries.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "definitions/machine.h"
#include "plugin_support.h"
#include "shell/plugins.h"
#include "support/scratch.h"

// Checks the life of the plug-in libraries in g_plugins through real DLL files copied into a
// scratch folder. A test adds libraries with add(), sets their answers, then calls load() and,
// where menu items or kind names matter, init(); the answers must be set before the step that asks
// for them. Results are read from the slots in g_plugins and from the call log the libraries
// write, which shows who was asked and in what order. TearDown() unloads before it gives up the
// folder, as Windows locks loaded DLL files.
class PluginManager : public ::testing::Test {
 protected:
  void SetUp() override { plugin_folder_make(&f_); }
  void TearDown() override {
    app_unload_plugins();
    plugin_folder_done(&f_);
  }
  // The variant picks the test library to copy; the name is the file name it gets, which decides
  // its kind and its turn in the loading order.
  void add(const char* variant, const char* name) { ASSERT_TRUE(plugin_folder_add(&f_, variant, name)); }
  void load() { app_load_plugins_from(f_.dir.c_str()); }
  // The modules whose entry was called, in call order.
  std::vector<std::string> callers(const char* entry) {
    std::vector<std::string> out;
    // A log line reads "module ENTRY arguments", so the text up to the first blank is the module.
    for (const std::string& line : plugin_calls_of(f_, entry)) out.push_back(line.substr(0, line.find(' ')));
    return out;
  }
  // Fills items from the front and returns how many were written; the array needs room for
  // PLUGIN_MAX_MENU_ITEMS.
  int init(int english, PluginMenuItem* items) { return app_init_plugin_libraries(english, items); }
  PluginFolder f_;
};

using Names = std::vector<std::string>;

TEST_F(PluginManager, SlotsCountAcceptedLibrariesAndARefusedOneIsFreedAndCleared) {
  add("reader", "pdread");
  add("reader_noprobe", "pdread1");  // neither PDREADSUFFIX nor _PDREADSUFFIX
  add("reader", "pdread2");
  load();
  EXPECT_EQ(g_plugins.reader_count, 2);
  EXPECT_EQ(callers("PDREADSUFFIX"), (Names{"pdread", "pdread2"}));
  // Slots are packed: pdread2 takes slot 1, which the refused pdread1 did not keep, and slot 2
  // stays empty.
  EXPECT_NE(g_plugins.readers[1].handle, nullptr);
  EXPECT_NE(g_plugins.readers[1].fn.path, nullptr);
  EXPECT_EQ(g_plugins.readers[2].handle, nullptr);
  EXPECT_EQ(g_plugins.readers[2].fn.path, nullptr);
  EXPECT_STREQ(g_plugins.readers[1].suffix, ".pth");
  EXPECT_EQ(g_active_reader_plugin, -1);
}

TEST_F(PluginManager, OnlyThreeOfFourValidLibrariesAreAccepted) {
  for (const char* n : {"pdread", "pdread1", "pdread2", "pdread3"}) add("reader", n);
  load();
  EXPECT_EQ(g_plugins.reader_count, 3);
  // With the three slots full, pdread3 is not even asked for its suffix.
  EXPECT_EQ(callers("PDREADSUFFIX"), (Names{"pdread", "pdread1", "pdread2"}));
}

TEST_F(PluginManager, TheProbeFormDecidesHowEveryEntryIsBound) {
  add("sim_mixed", "pdsim");       // "_PDSIMMENUITEM" but a plain "PDSIMGETWORK": refused
  add("sim_underscore", "pdsim1"); // every entry with the underscore: accepted as slot 0
  load();
  ASSERT_EQ(g_plugins.simulator_count, 1);
  const PluginSimulatorSlot& s = g_plugins.simulators[0];
  // The accepted library exports underscored names only, so these pointers are set only if the
  // form found by the probe is used for the other entries too.
  EXPECT_NE(s.fn.get_work, nullptr);
  EXPECT_NE(s.fn.cut_work, nullptr);
  EXPECT_NE(s.fn.path_type, nullptr);
  EXPECT_NE(s.fn.free, nullptr);
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  ASSERT_EQ(init(1, items), 1);
  EXPECT_EQ(callers("PDSIMMENUITEM"), (Names{"pdsim1"}));
  EXPECT_EQ(callers("PDSIMINIT"), (Names{"pdsim1"}));
}

TEST_F(PluginManager, SimulatorMenuItemsWithTheirKeyHints) {
  add("sim", "pdsim");
  add("sim", "pdsim1");
  add("sim_minimal", "pdsim2");  // no INIT: counts as ok
  plugin_answer(&f_, "pdsim", "PDSIMMENUITEM", "First");
  plugin_answer(&f_, "pdsim1", "PDSIMMENUITEM", "Second");
  plugin_answer(&f_, "pdsim2", "PDSIMMENUITEM", "Third");
  load();
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  ASSERT_EQ(init(1, items), 3);
  // Position and command follow the slot: 6 + slot and 32941 + slot, so slot 2 gives 8 and 32943.
  // Only slots 0 and 1 have a key hint, F8 and F9.
  struct Want { int position, command; const char* text; } want[] = {
      {6, 32941, "First or F8"}, {7, 32942, "Second or F9"}, {8, 32943, "Third"}};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].menu, 2);
    EXPECT_EQ(items[i].position, want[i].position);
    EXPECT_EQ(items[i].command, want[i].command);
    EXPECT_EQ(items[i].enabled, 0);
    EXPECT_STREQ(items[i].text, want[i].text);
  }
  // The English flag reaches the plug-in.
  EXPECT_EQ(plugin_calls_of(f_, "PDSIMMENUITEM")[0], "pdsim PDSIMMENUITEM 1");
}

TEST_F(PluginManager, JapaneseHintsAndFlag) {
  add("sim", "pdsim");
  add("sim", "pdsim1");
  plugin_answer(&f_, "pdsim", "PDSIMMENUITEM", "A");
  plugin_answer(&f_, "pdsim1", "PDSIMMENUITEM", "B");
  load();
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  ASSERT_EQ(init(0, items), 2);
  // Flag 0 changes only the key's name in the hint; the plug-in's own text and the "or" stay as
  // they are.
  EXPECT_STREQ(items[0].text, "A or F8キー");
  EXPECT_STREQ(items[1].text, "B or F9キー");
  EXPECT_EQ(plugin_calls_of(f_, "PDSIMMENUITEM")[0], "pdsim PDSIMMENUITEM 0");
}

TEST_F(PluginManager, AnInitAnsweringNoDropsTheLibraryAndItsItem) {
  add("sim", "pdsim");
  add("sim", "pdsim1");
  // The answer 0 makes the initialisation fail after the library was already accepted by load().
  plugin_answer(&f_, "pdsim", "PDSIMINIT", "0");
  load();
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  ASSERT_EQ(init(1, items), 1);
  // The count stays; slot 0 is emptied, slot 1 keeps its number and its command.
  EXPECT_EQ(g_plugins.simulator_count, 2);
  EXPECT_EQ(g_plugins.simulators[0].handle, nullptr);
  EXPECT_EQ(g_plugins.simulators[0].fn.cut_work, nullptr);
  // The items are packed although the slots are not: the first item belongs to slot 1, hence 32941
  // + 1 = 32942 and position 6 + 1 = 7.
  EXPECT_EQ(items[0].command, 32942);
  EXPECT_EQ(items[0].position, 7);
  // INIT comes before MENUITEM, so a library that declines is never asked for its menu text.
  EXPECT_EQ(callers("PDSIMMENUITEM"), (Names{"pdsim1"}));
  // No release of the dropped library.
  app_release_plugins();
  EXPECT_EQ(callers("PDSIMFREE"), (Names{"pdsim1"}));
}

TEST_F(PluginManager, EveryKindInitialisedInOrderWithItsTexts) {
  add("reader", "pdread");
  add("sim", "pdsim");
  add("loader", "pdload");
  add("mod", "pdmod");
  add("saver", "pdsave");
  add("nccom", "pdnccom");
  add("editor", "pdeditor");
  add("sync", "pdsync");
  load();
  // Loading already calls entries such as the suffix probes; they are cleared so that the list
  // below holds the initialisation alone.
  plugin_calls_clear(f_);
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  int n = init(1, items);
  Names entries;
  // Keeps module and entry and cuts the arguments at the second blank; a line without arguments
  // has no second blank and is kept whole.
  for (const std::string& line : plugin_calls(f_)) entries.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  // Each library gets its INIT before its kind or menu text is asked for. The editor plug-in is
  // loaded too but has no call here, nor in the release below.
  EXPECT_EQ(entries, (Names{"pdread PDREADINIT", "pdread PDREADKIND", "pdsim PDSIMINIT", "pdsim PDSIMMENUITEM",
                            "pdload PDLOADINIT", "pdload PDLOADKIND", "pdmod PDMODINIT", "pdmod PDMODMENUITEM",
                            "pdsave PDSAVEINIT", "pdsave PDSAVEKIND", "pdnccom DAZORUVINIT", "pdsync PDSYNCINIT"}));
  // The simulator, the modifier and the nccom library give one item each, in that order; readers,
  // loaders and savers give a kind name instead.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(items[1].menu, 1);
  EXPECT_EQ(items[1].position, 13);
  EXPECT_EQ(items[1].command, 32911);
  EXPECT_STREQ(items[1].text, "Test modifier");
  EXPECT_EQ(items[1].enabled, 0);
  EXPECT_EQ(items[2].menu, 3);
  EXPECT_EQ(items[2].position, 0);
  EXPECT_EQ(items[2].command, 32931);
  EXPECT_EQ(items[2].enabled, 1);
  EXPECT_STREQ(items[2].text, "Disable dazoruv.dll(&N)");
  EXPECT_STREQ(g_plugins.readers[0].kind_name, "Test paths");
  EXPECT_STREQ(g_plugins.loaders[0].kind_name, "Test models");
  EXPECT_STREQ(g_plugins.savers[0].kind_name, "Test saver");
  EXPECT_STREQ(g_plugins.loaders[0].suffix, ".ldm");
  EXPECT_STREQ(g_plugins.savers[0].suffix, ".svm");

  plugin_calls_clear(f_);
  app_release_plugins();
  // The release follows the same order as the initialisation, with one call for each library.
  EXPECT_EQ(plugin_calls(f_), (Names{"pdread PDREADFREE", "pdsim PDSIMFREE", "pdload PDLOADFREE", "pdmod PDMODFREE",
                                     "pdsave PDSAVEFREE", "pdnccom DAZORUVFREE", "pdsync PDSYNCFREE"}));
  // Releasing only tells the libraries; unloading clears counts, handles and function pointers.
  // TearDown() unloads once more, so a second call must do no harm.
  app_unload_plugins();
  EXPECT_EQ(g_plugins.reader_count, 0);
  EXPECT_EQ(g_plugins.editor.handle, nullptr);
  EXPECT_EQ(g_plugins.sync.fn.get, nullptr);
}

TEST_F(PluginManager, ANccomInitAnsweringNoAddsNoItemAndASyncInitDropsIt) {
  add("nccom", "pdnccom");
  add("sync", "pdsync");
  plugin_answer(&f_, "pdnccom", "DAZORUVINIT", "0");
  plugin_answer(&f_, "pdsync", "PDSYNCINIT", "0");
  load();
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  EXPECT_EQ(init(1, items), 0);
  // Both slots are emptied at once, handle and functions, which is why the release below finds
  // nobody to call.
  EXPECT_EQ(g_plugins.nccom.handle, nullptr);
  EXPECT_EQ(g_plugins.nccom.fn.tool, nullptr);
  EXPECT_EQ(g_plugins.sync.handle, nullptr);
  app_release_plugins();
  EXPECT_TRUE(plugin_calls_of(f_, "DAZORUVFREE").empty());
  EXPECT_TRUE(plugin_calls_of(f_, "PDSYNCFREE").empty());
}

TEST_F(PluginManager, SingleKindsBindEitherProbeAndEitherForm) {
  add("nccom_underscore", "pdnccom");
  add("sync_minimal", "pdsync");  // only PDSYNCGET
  add("editor", "pdeditor");
  load();
  EXPECT_NE(g_plugins.nccom.fn.tool, nullptr);
  EXPECT_NE(g_plugins.nccom.fn.arbor_f, nullptr);
  EXPECT_NE(g_plugins.sync.handle, nullptr);
  EXPECT_NE(g_plugins.sync.fn.get, nullptr);
  // The library is accepted without PDSYNCPUT, so a valid handle does not promise that every
  // function pointer is set.
  EXPECT_EQ(g_plugins.sync.fn.put, nullptr);
  EXPECT_NE(g_plugins.editor.fn.find_window, nullptr);
  EXPECT_NE(g_plugins.editor.fn.exec_option, nullptr);
  // Frees the editor plug-in alone, and its function pointers go with the handle, so none is left
  // pointing into an unloaded library.
  app_free_editor_plugin();
  EXPECT_EQ(g_plugins.editor.handle, nullptr);
  EXPECT_EQ(g_plugins.editor.fn.find_window, nullptr);
}

TEST_F(PluginManager, ALibraryWithoutARequiredEntryIsRefused) {
  add("mod_noprobe", "pdmod");
  add("mod", "pdmod1");
  add("mod", "pdmod3");
  load();
  EXPECT_EQ(g_plugins.modifier_count, 2);
  // The index is the number in the file name, with pdmod as 0, and the value is the slot plus one,
  // 0 meaning none. The refused pdmod and the absent pdmod2 both give 0, while pdmod3 sits in slot
  // 1 and gives 2.
  EXPECT_EQ(g_plugins.modifier_by_name[0], 0);
  EXPECT_EQ(g_plugins.modifier_by_name[1], 1);
  EXPECT_EQ(g_plugins.modifier_by_name[2], 0);
  EXPECT_EQ(g_plugins.modifier_by_name[3], 2);
}

TEST_F(PluginManager, TextsAndCountsAPlugInWritesAreBounded) {
  add("reader", "pdread");
  add("sim", "pdsim");
  add("reader", "pdread1");
  plugin_answer(&f_, "pdread", "PDREADSUFFIX", ".abcdefghijklmnop");  // no NUL within 10 bytes
  plugin_answer(&f_, "pdread", "PDREADPATHCOLOR", "25");
  plugin_answer(&f_, "pdread1", "PDREADPATHCOLOR", "-4");
  plugin_answer(&f_, "pdsim", "PDSIMMENUITEM", std::string(80, 'M'));
  plugin_answer(&f_, "pdread", "PDREADKIND", std::string(60, 'K'));
  // Suffix and path count are read while loading, the menu text and the kind name only in init(),
  // so the checks stand on both sides of that call.
  load();
  // Nine characters and the closing NUL fill the 10 bytes.
  EXPECT_STREQ(g_plugins.readers[0].suffix, ".abcdefgh");
  // The count is held between 0 and 10: 25 becomes 10 and -4 becomes 0.
  EXPECT_EQ(g_plugins.readers[0].path_types, 10);
  EXPECT_EQ(g_plugins.readers[1].path_types, 0);
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  ASSERT_EQ(init(1, items), 1);
  EXPECT_EQ(strlen(g_plugins.simulators[0].menu_text), (size_t)PLUGIN_TEXT_SIZE - 1);
  // The hint is added after the plug-in's text was cut, so the item's buffer must hold more than
  // PLUGIN_TEXT_SIZE bytes.
  EXPECT_EQ(std::string(items[0].text), std::string(PLUGIN_TEXT_SIZE - 1, 'M') + " or F8");
  EXPECT_EQ(std::string(g_plugins.readers[0].kind_name), std::string(PLUGIN_TEXT_SIZE - 1, 'K'));
}

TEST_F(PluginManager, NothingIsLoadedFromTheCurrentDirectoryOrARelativeFolder) {
  // A simulator in the working folder, where the program is often started with an NC file,
  // must never be picked up: only the folder given (the program's) is looked in.
  std::string cwd = current_dir();
  ASSERT_TRUE(plugin_folder_add(&f_, "sim", "pdsim"));
  std::string copied = read_file(f_.dir + "pdsim.dll");
  // The copy is a valid simulator under a name the program tries, so a search of the current
  // directory would find it and raise the count.
  ASSERT_TRUE(write_file(cwd + "pdsim.dll", copied));
  std::string empty = f_.dir + "empty";
  PluginFolder other;
  plugin_folder_make(&other);  // a second fresh, empty folder
  app_load_plugins_from(other.dir.c_str());
  EXPECT_EQ(g_plugins.simulator_count, 0);
  app_load_plugins_from("");  // a relative (empty) folder means the current one: refused
  EXPECT_EQ(g_plugins.simulator_count, 0);
  // This folder does hold the copy, so a count of 0 means the relative path was refused, not that
  // nothing was there.
  app_load_plugins_from(".");
  EXPECT_EQ(g_plugins.simulator_count, 0);
  // Left behind, the copy would stay in the working folder for later tests and runs.
  remove((cwd + "pdsim.dll").c_str());
  plugin_folder_done(&other);
}

TEST_F(PluginManager, TheSyncPartnerLearnsTheMachineNameAndMaySwitchItsPanesOff) {
  add("sync", "pdsync");
  // The answer 0 is what switches the panes off; it ends up in g_sync_display.
  plugin_answer(&f_, "pdsync", "PDSYNCGETNAME", "0");
  load();
  ASSERT_TRUE(write_file(f_.dir + "m.mtl", "NAME=MILL-7\nATC TYPE=DIRECT\n"));
  MachineDef m = {};
  int saved = g_sync_display;
  // Starts from 1 so that the change to 0 can be seen; the old value is put back at the end
  // because the flag is global.
  g_sync_display = 1;
  ASSERT_EQ(def_load_machine_from((f_.dir + "m.mtl").c_str(), &m), 1);
  // Loading the machine definition alone triggers the call, without init(); the partner gets the
  // name read from the file and the flag's value at that time.
  EXPECT_EQ(plugin_calls_of(f_, "PDSYNCGETNAME"), (Names{"pdsync PDSYNCGETNAME MILL-7 1"}));
  EXPECT_EQ(g_sync_display, 0);
  EXPECT_STREQ(m.name, "MILL-7");  // what the partner wrote stays in its copy
  g_sync_display = saved;
}
