// Tests of the start-up and shutdown order, the synchronisation memory, the worker buffers and
// the thread pinning rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cutting/cut.h"
#include "cutting/worker_buffers.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "doubles/gui_double.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

#ifdef _WIN32
#include <process.h>
// Runs the start-up and shutdown sequences for real and checks them through the globals they leave
// behind. The first test compares the recorded step names with a text list; the second takes a
// snapshot of facts after each step through an observer callback and looks for the step at which
// each fact changes. The other tests set the globals that one function reads, call it and check
// the result: shared synchronisation memory, worker buffers, thread pinning and the composition
// query. These globals outlive a test, so the order of reset, call and restore matters.
#define getpid _getpid
#else
#include <unistd.h>
#endif

// The window test checks the whole list in paldex.exe; here the core part of it runs alone.
static std::vector<std::string> expected_core_steps(void) {
  std::vector<std::string> steps;
  std::string text = read_file(PALDEX_SOURCE_DIR "/tests/window/startup_order.txt");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline ends with the text; at then becomes one more than the size,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // A carriage return left from a CRLF line end would make the name differ from the traced one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The core calls do not trace these three window steps, so keeping them would make the lists
    // differ.
    if (!line.empty() && line != "register class" && line != "main window" && line != "message loop")
      steps.push_back(line);
    at = end + 1;
  }
  return steps;
}

TEST(Startup, RunsEveryStepInOrderThenShutsDownInOrder) {
  std::vector<std::string> want = expected_core_steps();
  // A short or empty list stops the test here, before it can look like a wrong step order.
  ASSERT_EQ(want.size(), 19u + 12u);
  // Start-up and shutdown append to one trace, so a count started at zero leaves only this run's
  // names in it.
  g_startup_trace_count = 0;
  app_startup_core("");
  EXPECT_EQ(g_stroke_pen_up[0], 1);
  // The stroke arrays live from start-up to shutdown; after app_shutdown_core the pointers
  // themselves must be null.
  ASSERT_NE(g_stroke_points, nullptr);
  app_shutdown_core();
  EXPECT_EQ(g_stroke_points, nullptr);
  EXPECT_EQ(g_stroke_pen_up, nullptr);
  std::vector<std::string> got(g_startup_trace, g_startup_trace + g_startup_trace_count);
  EXPECT_EQ(got, want);
  EXPECT_EQ(g_build_bits, 32);
  EXPECT_GE(g_processor_count, 1);
}

// What each step leaves behind that a later step relies on, observed after every step: a fact
// must appear (start-up) or go (shutdown) at its own step, not before and not later.
enum StartupFact {
  // Each value indexes the vector built by startup_facts. A new fact goes before FACT_COUNT and
  // needs its own line there, or it stays false.
  FACT_ENGLISH, FACT_BUILD_BITS, FACT_OS_TEXT, FACT_COMMAND_LINE, FACT_PROCESSORS, FACT_SETTINGS,
  FACT_TOOL_FILE, FACT_CONTROLLER, FACT_MACHINE, FACT_GDI, FACT_WORKER_BUFFERS, FACT_STROKES,
  FACT_GDI_DELETED, FACT_SUBSTITUTIONS, FACT_TOOL_TABLE, FACT_ALLOWED_CHARS, FACT_COUNT
};

// 0 would not do as the marker, because an unknown system is classified as code 0.
enum { OS_CODE_UNSET = -12345 };  // no system gives this code

static std::vector<bool> startup_facts(void) {
  std::vector<bool> f(FACT_COUNT);
  f[FACT_ENGLISH] = g_english_ui == 1;
  f[FACT_BUILD_BITS] = g_build_bits != 0;
  f[FACT_OS_TEXT] = g_os_code != OS_CODE_UNSET;
  f[FACT_COMMAND_LINE] = std::string(g_cmdline.settings_name) == "paldex.ini";
  f[FACT_PROCESSORS] = g_processor_count >= 1;
  // The 3 comes from threadnc in the test's settings file and must reach both the settings and the
  // cutting code's own copy.
  f[FACT_SETTINGS] = g_settings.cut_slices == 3 && g_cut_settings.slices == 3;
  f[FACT_TOOL_FILE] = g_def_files[DEF_FILE_TTL].load_state == DEF_FILE_LOADED;
  f[FACT_CONTROLLER] = g_def_files[DEF_FILE_CTL].load_state == DEF_FILE_LOADED;
  f[FACT_MACHINE] = g_def_files[DEF_FILE_MTL].load_state == DEF_FILE_LOADED;
  // Exactly one creation counts: a second one would turn the fact false again.
  f[FACT_GDI] = g_gui_double.gdi_created == 1;
  f[FACT_WORKER_BUFFERS] = g_worker_buffers.slice_count == 3;
  f[FACT_STROKES] = g_stroke_points != nullptr;
  f[FACT_GDI_DELETED] = g_gui_double.gdi_deleted == 1;
  // Works as a shutdown fact only while the loaded controller has at least one substitution; with
  // none, the count would be 0 before the free step too.
  f[FACT_SUBSTITUTIONS] = g_controller.substitution_count > 0;
  f[FACT_TOOL_TABLE] = g_tool_table.tools != nullptr;
  f[FACT_ALLOWED_CHARS] = g_controller.allowed_chars != nullptr;
  return f;
}

static std::vector<std::string> g_observed_steps;
// Holds one entry more than g_observed_steps: entry 0 is the state before the first step, so
// entries i and i + 1 are the states before and after step i.
static std::vector<std::vector<bool>> g_observed_facts;

static void observe_step(const char* step) {
  g_observed_steps.push_back(step);
  g_observed_facts.push_back(startup_facts());
}

// Each effect is checked on two neighbouring snapshots, so work done early, late or not at all
// fails. If "settings" were step 5, its fact would have to be false in entry 5 and true in entry
// 6.
TEST(Startup, EachStepHasDoneItsWorkBeforeTheNextRuns) {
  struct Effect {
    const char* step;
    int fact;
    bool after;  // the fact's value once the step has run (before it, the other value)
  } effects[] = {
      {"message file", FACT_ENGLISH, true},        {"build bits", FACT_BUILD_BITS, true},
      {"os detection", FACT_OS_TEXT, true},        {"command line", FACT_COMMAND_LINE, true},
      {"processor count", FACT_PROCESSORS, true},  {"settings", FACT_SETTINGS, true},
      {"tool file", FACT_TOOL_FILE, true},         {"controller file", FACT_CONTROLLER, true},
      {"machine file", FACT_MACHINE, true},        {"gdi objects", FACT_GDI, true},
      {"worker buffers", FACT_WORKER_BUFFERS, true}, {"stroke buffers", FACT_STROKES, true},
      {"free worker buffers", FACT_WORKER_BUFFERS, false},
      {"free substitutions", FACT_SUBSTITUTIONS, false},
      {"delete gdi objects", FACT_GDI_DELETED, true},
      {"free tool table", FACT_TOOL_TABLE, false},
      {"free stroke buffers", FACT_STROKES, false},
      {"free allowed chars", FACT_ALLOWED_CHARS, false},
  };
  // The settings name the fixtures' definition files and a cutting pool of three slices; a
  // message file beside them switches the interface to English.
  std::string dir = current_dir();
  ASSERT_TRUE(write_file(dir + "paldex.ini",
                         "[Define]\nthreadnc=3\n[Table]\nTOOL_TABLE=" + test_data("tools/basic.ttl") +
                             "\nCONTROLLER_TABLE=" + test_data("controller/normal.CTL") +
                             "\nMACHINE_TABLE=" + test_data("machine/full.mtl") + "\n"));
  ASSERT_TRUE(write_file(dir + "paldex.mes", "# empty\n"));
  settings_reset_records();
  // From here on the globals get values that make their start-up facts false; what earlier tests
  // left in them could make a fact true before its step.
  g_english_ui = 0;
  g_build_bits = 0;
  g_os_code = OS_CODE_UNSET;
  strcpy(g_cmdline.settings_name, "unset");
  g_processor_count = 0;
  // Files still marked as loaded by an earlier test would make the three file facts true too soon.
  for (DefinitionFileState& d : g_def_files) d.load_state = DEF_FILE_REPORTED;
  gui_double_reset();
  g_observed_steps.clear();
  // Drops old snapshots and stores the starting state as entry 0, so it must follow the resets and
  // come before app_startup_core.
  g_observed_facts.assign(1, startup_facts());
  g_startup_observer = observe_step;
  app_startup_core("");
  app_shutdown_core();
  // Unhooked so that start-ups in other tests are not recorded.
  g_startup_observer = nullptr;
  // Closed before the removal, since Windows can refuse to delete an open file.
  app_close_message_file();
  app_os_remove_file((dir + "paldex.mes").c_str());
  app_os_remove_file((dir + "paldex.ini").c_str());
  g_english_ui = 0;
  settings_reset_records();  // the machine facts as the other settings tests expect them

  for (const Effect& e : effects) {
    size_t at = 0;
    while (at < g_observed_steps.size() && g_observed_steps[at] != e.step) at++;
    // Must stop the test, because at is used as an index below; once the step is found, at + 1 is
    // valid too.
    ASSERT_LT(at, g_observed_steps.size()) << e.step << " did not run";
    EXPECT_EQ(g_observed_facts[at][e.fact], !e.after) << "before " << e.step;
    EXPECT_EQ(g_observed_facts[at + 1][e.fact], e.after) << "after " << e.step;
  }
}

// The process id keeps test runs going on at the same time from meeting in one shared block.
static std::string unique_name(const char* base) {
  return std::string(base) + std::to_string((long)getpid());
}

// TearDown also runs after a failed ASSERT, so no test inherits an open block or an active mode.
struct SyncFixture : ::testing::Test {
  void TearDown() override {
    app_close_sync_memory();
    g_sync_mode = SYNC_MODE_OFF;
  }
};

TEST_F(SyncFixture, StatesBlockIsSharedAndZeroedAtStart) {
  std::string name = unique_name("PALDEXTESTSYNC");
  AppSharedMemory other;  // stands for a copy that started earlier under the same name
  ASSERT_EQ(app_os_map_shared(name.c_str(), SYNC_STATES_SIZE, &other), 1);
  // A new mapping starts as zeros anyway; only after this fill do the zeros seen later prove that
  // app_create_sync_memory cleared the block.
  memset(other.view, 7, SYNC_STATES_SIZE);
  strcpy(g_sync_share_name, name.c_str());
  g_sync_mode = SYNC_MODE_STATES;
  g_sync_total = 2;
  g_sync_slot = 1;
  app_create_sync_memory();
  ASSERT_EQ(g_sync_mode, SYNC_MODE_STATES);
  ASSERT_NE(g_sync_states, nullptr);
  const uint8_t* seen = static_cast<const uint8_t*>(other.view);
  for (int i = 0; i < SYNC_STATES_SIZE; i++) EXPECT_EQ(seen[i], 0) << i;
  g_sync_states[g_sync_slot] = SYNC_ARRIVED;
  // The control byte follows the copies' own bytes: with a total of 2, slots 0 and 1 belong to the
  // copies and byte 2 is the control.
  g_sync_states[g_sync_total] = SYNC_CONTROL_END;
  EXPECT_EQ(seen[1], SYNC_ARRIVED);
  EXPECT_EQ(seen[2], SYNC_CONTROL_END);
  app_os_unmap_shared(&other);
}

TEST_F(SyncFixture, MapFileBlockKeepsWhatAnotherCopyWrote) {
  std::string name = unique_name("PALDEXTESTMAP");
  AppSharedMemory other;
  ASSERT_EQ(app_os_map_shared(name.c_str(), SYNC_MAPFILE_SIZE, &other), 1);
  SyncMapFileRecord* rec = static_cast<SyncMapFileRecord*>(other.view);
  rec->state = 1;
  rec->nc_line = 42;
  rec->x = 1.5;
  rec->z = -3.25;
  // Marks the far end of the block, to show that all of it is shared and kept, not just the record
  // at its front.
  static_cast<uint8_t*>(other.view)[SYNC_MAPFILE_SIZE - 1] = 0x5A;
  strcpy(g_sync_share_name, name.c_str());
  g_sync_mode = SYNC_MODE_MAPFILE;
  app_create_sync_memory();
  ASSERT_NE(g_sync_mapfile, nullptr);
  EXPECT_EQ(g_sync_mapfile->state, 1);
  EXPECT_EQ(g_sync_mapfile->nc_line, 42);
  EXPECT_EQ(g_sync_mapfile->x, 1.5);
  EXPECT_EQ(g_sync_mapfile->z, -3.25);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(g_sync_mapfile)[SYNC_MAPFILE_SIZE - 1], 0x5A);
  // The record layout is the file's: state, line, then X, Y, Z from byte 8.
  EXPECT_EQ(offsetof(SyncMapFileRecord, x), 8u);
  // From 8 to 24 leaves 16 bytes for x and y, 8 each. Copies exchange these raw bytes, so a
  // changed field type or order breaks the exchange.
  EXPECT_EQ(offsetof(SyncMapFileRecord, z), 24u);
  app_os_unmap_shared(&other);
}

TEST_F(SyncFixture, UnusableSettingsOrMappingSwitchSyncOff) {
  struct Case {
    int total, slot;
    const char* name;
  } cases[] = {
      {0, 0, "PALDEXTESTOFF"},   // default total: slot 0 would be the control byte
      {9, 0, "PALDEXTESTOFF"},   // more copies than the block holds
      {2, 2, "PALDEXTESTOFF"},   // own slot beyond the total
      {2, 0, "bad\\name/x"},     // a name the system refuses
  };
  for (const Case& c : cases) {
    strcpy(g_sync_share_name, c.name);
    // Set again for each row, because the call before has switched it off.
    g_sync_mode = SYNC_MODE_STATES;
    g_sync_total = (uint8_t)c.total;
    g_sync_slot = (uint8_t)c.slot;
    app_create_sync_memory();
    EXPECT_EQ(g_sync_mode, SYNC_MODE_OFF) << c.total << " " << c.slot << " " << c.name;
    EXPECT_EQ(g_sync_states, nullptr);
    app_close_sync_memory();
  }
}

// Both pools share one thread array, sized by the larger: 4 slices and 2 bands need 4 threads, 0
// slices and 3 bands need 3.
TEST(WorkerBuffers, SizedByTheLargerPoolAndNothingForZero) {
  struct Case {
    int slices, bands, threads;
  } cases[] = {{4, 2, 4}, {0, 3, 3}, {2, 0, 2}, {0, 0, 0}, {-3, 0, 0}};
  for (const Case& c : cases) {
    g_settings.cut_slices = c.slices;
    g_settings.offset_bands = c.bands;
    app_alloc_worker_buffers();
    const WorkerBuffers& w = g_worker_buffers;
    EXPECT_EQ(w.thread_capacity, c.threads);
    EXPECT_EQ(w.threads != nullptr, c.threads > 0);
    EXPECT_EQ(w.exit_codes != nullptr, c.threads > 0);
    // A negative slice count is taken as 0, so -3 leaves no slice array.
    EXPECT_EQ(w.slice_count, c.slices > 0 ? c.slices : 0);
    EXPECT_EQ(w.slices != nullptr, c.slices > 0);
    EXPECT_EQ(w.band_count, c.bands);
    EXPECT_EQ(w.bands != nullptr, c.bands > 0);
    app_free_worker_buffers();
    EXPECT_EQ(g_worker_buffers.threads, nullptr);
  }
  g_settings.cut_slices = g_settings.offset_bands = 0;
}

// Processors count from 0, so on a machine with 4 the request 3 is pinned and 4 is refused. With a
// single processor even the valid request 0 gives -1.
TEST(PinMainThread, OnlyAnExistingProcessorOnAMultiprocessorMachine) {
  struct Case {
    int processors, request, pinned;
  } cases[] = {{4, 3, 3}, {4, 4, -1}, {4, -1, -1}, {1, 0, -1}, {2, 0, 0}};
  int saved = g_processor_count;
  for (const Case& c : cases) {
    g_processor_count = c.processors;
    g_main_thread_processor = c.request;
    EXPECT_EQ(app_pin_main_thread(), c.pinned) << c.processors << " " << c.request;
  }
  g_processor_count = saved;
  g_main_thread_processor = -1;
}

// The hundreds of a code only mark WOW64 or a 64-bit build, so the last two digits decide: 125
// counts as 25, before Vista, and 140 as 40, Vista.
TEST(Composition, QueriedOnlyFromVistaOn) {
  struct Case {
    int code, vista;
  } cases[] = {{0, 0}, {25, 0}, {39, 0}, {40, 1}, {99, 1}, {100, 0}, {125, 0}, {140, 1},
               {199, 1}, {200, 0}, {240, 1}, {299, 1}, {300, 0}};
  int saved = g_os_code;
  for (const Case& c : cases) {
    g_os_code = c.code;
    // Starting at -1 shows that both outputs are written even when the answer is 0.
    int vista = -1, composition = -1;
    app_query_composition(&vista, &composition);
    EXPECT_EQ(vista, c.vista) << c.code;
    // Whether composition is on depends on the machine running the test, so the expected value is
    // asked from the system.
    EXPECT_EQ(composition, c.vista ? app_dwm_composition_enabled() : 0) << c.code;
  }
  g_os_code = saved;
}
