// Tests of the start-up and shutdown order, the synchronisation memory, the worker buffers and
// the thread pinning rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "cutting/worker_buffers.h"
#include "support/scratch.h"

#ifdef _WIN32
#include <process.h>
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
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line != "register class" && line != "main window" && line != "message loop")
      steps.push_back(line);
    at = end + 1;
  }
  return steps;
}

TEST(Startup, RunsEveryStepInOrderThenShutsDownInOrder) {
  std::vector<std::string> want = expected_core_steps();
  ASSERT_EQ(want.size(), 19u + 12u);
  g_startup_trace_count = 0;
  app_startup_core("");
  EXPECT_EQ(g_stroke_pen_up[0], 1);
  ASSERT_NE(g_stroke_points, nullptr);
  app_shutdown_core();
  EXPECT_EQ(g_stroke_points, nullptr);
  EXPECT_EQ(g_stroke_pen_up, nullptr);
  std::vector<std::string> got(g_startup_trace, g_startup_trace + g_startup_trace_count);
  EXPECT_EQ(got, want);
  EXPECT_EQ(g_build_bits, 32);
  EXPECT_GE(g_processor_count, 1);
}

static std::string unique_name(const char* base) {
  return std::string(base) + std::to_string((long)getpid());
}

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
    g_sync_mode = SYNC_MODE_STATES;
    g_sync_total = (uint8_t)c.total;
    g_sync_slot = (uint8_t)c.slot;
    app_create_sync_memory();
    EXPECT_EQ(g_sync_mode, SYNC_MODE_OFF) << c.total << " " << c.slot << " " << c.name;
    EXPECT_EQ(g_sync_states, nullptr);
    app_close_sync_memory();
  }
}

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
    EXPECT_EQ(w.slice_count, c.slices > 0 ? c.slices : 0);
    EXPECT_EQ(w.slices != nullptr, c.slices > 0);
    EXPECT_EQ(w.band_count, c.bands);
    EXPECT_EQ(w.bands != nullptr, c.bands > 0);
    app_free_worker_buffers();
    EXPECT_EQ(g_worker_buffers.threads, nullptr);
  }
  g_settings.cut_slices = g_settings.offset_bands = 0;
}

TEST(PinMainThread, OnlyAnExistingProcessorOnAMultiprocessorMachine) {
  struct Case {
    int processors, request, pinned;
  } cases[] = {{4, 3, 3}, {4, 4, -1}, {4, -1, -1}, {1, 0, -1}, {2, 0, 0}};
  int saved = g_processor_count;
  for (const Case& c : cases) {
    g_processor_count = c.processors;
    g_cmdline.pin_processor = c.request;
    EXPECT_EQ(app_pin_main_thread(), c.pinned) << c.processors << " " << c.request;
  }
  g_processor_count = saved;
  g_cmdline.pin_processor = -1;
}

TEST(Composition, QueriedOnlyFromVistaOn) {
  struct Case {
    int code, vista;
  } cases[] = {{0, 0}, {25, 0}, {39, 0}, {40, 1}, {99, 1}, {100, 0}, {125, 0}, {140, 1},
               {199, 1}, {200, 0}, {240, 1}, {299, 1}, {300, 0}};
  int saved = g_os_code;
  for (const Case& c : cases) {
    g_os_code = c.code;
    int vista = -1, composition = -1;
    app_query_composition(&vista, &composition);
    EXPECT_EQ(vista, c.vista) << c.code;
    EXPECT_EQ(composition, c.vista ? app_dwm_composition_enabled() : 0) << c.code;
  }
  g_os_code = saved;
}
