// Synchronised runs: the barrier's rules over a state block, a run in step with a partner copy
// played by a thread that follows only the block's layout, and the MAPFILE handshake.
#include <atomic>
#include <thread>
#include <vector>

#include "runs/run_sync.h"
#include "run_fixture.h"

namespace {

uint8_t g_block[SYNC_STATES_SIZE];
SyncMapFileRecord g_record_block[4];  // 128 bytes: room for the 120-byte block

void attach_states(int total, int slot) {
  memset(g_block, 0, sizeof g_block);
  g_run_sync = RunSyncLink();
  g_run_sync.states = g_block;
  g_run_sync.total = total;
  g_run_sync.slot = slot;
}

// One pass of copy `slot` (the barrier is one process's view; copies are played in turn).
int pass_as(int slot) {
  g_run_sync.slot = slot;
  return run_sync_step();
}

const char SYNC_PROGRAM[] = "G90 G00 X10. Y10. Z5.\nG01 Z-1. F300\nX20.\nY20.\nG00 Z10.\nM30\n";

}  // namespace

TEST(SyncBarrier, TheFirstActiveCopyReleasesAllOnceEveryOtherHasArrived) {
  attach_states(2, 0);
  EXPECT_EQ(pass_as(0), -1);  // arrives
  EXPECT_EQ(g_block[0], SYNC_ARRIVED);
  EXPECT_EQ(pass_as(0), -1);  // copy 1 is still running
  EXPECT_EQ(pass_as(1), -1);  // copy 1 arrives; it is not the one to release
  EXPECT_EQ(pass_as(1), -1);
  EXPECT_EQ(pass_as(0), SYNC_GO_ON);  // copy 0 releases both and goes on
  EXPECT_EQ(g_block[0], SYNC_RUNNING);
  EXPECT_EQ(g_block[1], SYNC_RELEASED);
  EXPECT_EQ(pass_as(1), SYNC_GO_ON);
  EXPECT_EQ(g_block[1], SYNC_RUNNING);
}

TEST(SyncBarrier, AnAbsentSlotIsSkippedByTheBarrierAndTheChoiceOfReleaser) {
  attach_states(3, 1);
  g_block[0] = SYNC_ABSENT;
  EXPECT_EQ(run_sync_first_active(), 1);
  EXPECT_EQ(pass_as(2), -1);
  EXPECT_EQ(pass_as(1), -1);
  EXPECT_EQ(pass_as(1), SYNC_GO_ON);  // slot 1 releases: slot 0 does not take part
  EXPECT_EQ(g_block[0], SYNC_ABSENT);
  EXPECT_EQ(g_block[2], SYNC_RELEASED);
}

TEST(SyncBarrier, HoldTurnsArrivalsIntoHeldCopiesAndEndEndsThem) {
  attach_states(2, 0);
  g_block[2] = SYNC_CONTROL_HOLD;
  pass_as(0);
  pass_as(1);
  EXPECT_EQ(pass_as(0), -1);
  EXPECT_EQ(g_block[0], SYNC_HELD);
  EXPECT_EQ(pass_as(1), -1);
  EXPECT_EQ(pass_as(0), SYNC_HOLD);  // every copy held: each one pauses
  EXPECT_EQ(pass_as(1), SYNC_HOLD);
  g_block[2] = SYNC_CONTROL_RUN;
  EXPECT_EQ(pass_as(1), -1);          // only the first active copy lets them go
  EXPECT_EQ(pass_as(0), SYNC_GO_ON);
  EXPECT_EQ(pass_as(1), SYNC_GO_ON);
  pass_as(0);
  pass_as(1);
  g_block[2] = SYNC_CONTROL_END;
  EXPECT_EQ(pass_as(0), SYNC_END);
  EXPECT_EQ(pass_as(1), SYNC_END);
}

class SyncRun : public RunTest {
 protected:
  void TearDown() override {
    g_run_sync = RunSyncLink();
    RunTest::TearDown();
  }
};

// The partner copy follows the layout alone: arrive, wait for the release, run, per block.
TEST_F(SyncRun, ARunKeepsInStepWithAPartnerCopyAndEndsItAtItsEnd) {
  attach_states(2, 0);
  g_run_settings.sync_mode = RUN_SYNC_STATES;
  g_run_batch.unattended = 1;
  program(SYNC_PROGRAM);
  std::atomic<int> partner_blocks{0};
  std::atomic<bool> early_release{false}, ended{false};
  std::thread partner([&] {
    volatile uint8_t* b = g_block;
    for (int spins = 0; spins < 200000000 && !ended; spins++) {
      b[1] = SYNC_ARRIVED;
      while (b[1] == SYNC_ARRIVED && b[2] != SYNC_CONTROL_END) std::this_thread::yield();
      // A release counts even when the run has ended since: its last block was released too.
      if (b[1] == SYNC_RELEASED) {
        b[1] = SYNC_RUNNING;
        partner_blocks++;
        continue;
      }
      if (b[2] == SYNC_CONTROL_END) {
        ended = true;
        break;
      }
      early_release = true;  // let go without a release
    }
  });
  run(RUN_COMMAND_RESULT);
  partner.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(early_release);
  EXPECT_EQ(g_run.aborted, 0);
  EXPECT_GE(g_run.sync_barriers, 6);  // one barrier before every block
  EXPECT_EQ(partner_blocks.load(), g_run.sync_barriers);
  EXPECT_EQ(g_block[0], SYNC_ARRIVED);  // this copy's end ends the others
  EXPECT_EQ(g_block[2], SYNC_CONTROL_END);
  EXPECT_GT(removed_volume(), 0.0);
}

TEST_F(SyncRun, AnotherCopysEndEndsTheRunAndTheBatchExitsNonZero) {
  attach_states(2, 1);
  g_run_settings.sync_mode = RUN_SYNC_STATES;
  g_run_batch.unattended = 1;
  g_run_batch.exit_code = 0;
  program(SYNC_PROGRAM);
  // Copy 0 finishes its program while this copy waits at its first barrier.
  std::thread other([] {
    volatile uint8_t* b = g_block;
    while (b[1] != SYNC_ARRIVED) std::this_thread::yield();
    b[0] = SYNC_ARRIVED;
    b[2] = SYNC_CONTROL_END;
  });
  run(RUN_COMMAND_RESULT);
  other.join();
  EXPECT_EQ(g_run.sync_result, SYNC_END);
  EXPECT_EQ(g_run_batch.exit_code, -1);
  EXPECT_EQ(g_run.sync_barriers, 0);
  EXPECT_EQ(removed_volume(), 0.0);  // ended before its first block
}

TEST_F(SyncRun, ALateStarterLeavesTheStatesOfWaitingCopies) {
  attach_states(3, 2);
  g_block[0] = SYNC_ARRIVED;   // copies 0 and 1 wait at a barrier of their runs
  g_block[1] = SYNC_RELEASED;
  run_sync_start_run();
  EXPECT_EQ(g_block[0], SYNC_ARRIVED);
  EXPECT_EQ(g_block[1], SYNC_RELEASED);
  EXPECT_EQ(g_block[2], SYNC_RUNNING);
  g_block[3] = SYNC_CONTROL_END;  // their runs are over: the block starts clear
  run_sync_start_run();
  for (int i = 0; i < 4; i++) EXPECT_EQ(g_block[i], 0) << i;
}

TEST_F(SyncRun, MapFileShowsEachBlocksLineAndPositionUntilThePartnerReleasesIt) {
  memset(g_record_block, 0, sizeof g_record_block);
  g_run_sync = RunSyncLink();
  g_run_sync.mapfile = g_record_block;
  g_run_settings.sync_mode = RUN_SYNC_MAPFILE;
  program(SYNC_PROGRAM);
  struct Seen {
    int line;
    double x, y, z;
  };
  std::vector<Seen> seen;
  run_machining_command(nullptr, RUN_COMMAND_RESULT);
  for (int n = 0; n < 100 && g_run.resume; n++) {
    ASSERT_EQ(g_record_block[0].state, SYNC_MAP_WAITING);
    EXPECT_EQ(run_poll_paused_run(), 0);  // held until the partner writes 0
    const SyncMapFileRecord& r = g_record_block[0];
    seen.push_back({r.nc_line, r.x, r.y, r.z});
    g_record_block[0].state = SYNC_MAP_RELEASED;
    int id = run_poll_paused_run();
    ASSERT_EQ(id, RUN_COMMAND_RESULT);
    run_machining_command(nullptr, id);
  }
  EXPECT_EQ(g_record_block[0].state, SYNC_MAP_ENDED);
  const Seen want[] = {{1, 50, 50, 20}, {2, 10, 10, 5}, {3, 10, 10, -1}, {4, 20, 10, -1}, {5, 20, 20, -1},
                       {6, 20, 20, 10}};
  ASSERT_EQ(seen.size(), 6u);
  for (size_t i = 0; i < seen.size(); i++) {
    EXPECT_EQ(seen[i].line, want[i].line) << i;
    EXPECT_DOUBLE_EQ(seen[i].x, want[i].x) << i;
    EXPECT_DOUBLE_EQ(seen[i].y, want[i].y) << i;
    EXPECT_DOUBLE_EQ(seen[i].z, want[i].z) << i;
  }
}

TEST_F(SyncRun, AnUnattendedMapFileRunWaitsForThePartnerAtEveryBlock) {
  memset(g_record_block, 0, sizeof g_record_block);
  g_run_sync = RunSyncLink();
  g_run_sync.mapfile = g_record_block;
  g_run_settings.sync_mode = RUN_SYNC_MAPFILE;
  g_run_batch.unattended = 1;
  program(SYNC_PROGRAM);
  std::vector<int> lines;
  std::thread partner([&] {
    volatile SyncMapFileRecord* r = g_record_block;
    for (;;) {
      int s = r->state;
      if (s == SYNC_MAP_ENDED) break;
      if (s != SYNC_MAP_WAITING) {
        std::this_thread::yield();
        continue;
      }
      lines.push_back((int)r->nc_line);
      r->state = SYNC_MAP_RELEASED;
    }
  });
  run(RUN_COMMAND_RESULT);
  partner.join();
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_GT(removed_volume(), 0.0);
}

TEST_F(SyncRun, TheAbortKeyLeavesABarrierWhosePartnersNeverCome) {
  attach_states(2, 0);
  g_run_settings.sync_mode = RUN_SYNC_STATES;
  g_gui_double.key_down_after[27] = 3;  // Esc, held down from its third poll on
  program(SYNC_PROGRAM);
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(g_run.mode, RUN_IDLE);
  EXPECT_EQ(g_run.sync_barriers, 0);
  EXPECT_EQ(g_block[0], SYNC_ARRIVED);  // its end ends the partner when it comes
  EXPECT_EQ(g_block[2], SYNC_CONTROL_END);
  EXPECT_EQ(removed_volume(), 0.0);
}

// The partner may let the copies go and hold them again before a held copy's timer looks. The
// first copy has opened the barrier by then: the held copy must go on to the next barrier (and
// be held there), or the first copy waits for it there for ever.
TEST_F(SyncRun, AHeldCopyReleasedByTheFirstGoesOnThoughThePartnerHoldsAgain) {
  attach_states(2, 1);
  g_run_settings.sync_mode = RUN_SYNC_STATES;
  program(SYNC_PROGRAM);
  g_block[0] = SYNC_HELD;  // copy 0 is held at its barrier
  g_block[2] = SYNC_CONTROL_HOLD;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  ASSERT_TRUE(g_run.resume);  // this copy is held too: its run pauses
  EXPECT_EQ(g_block[1], SYNC_HELD);
  EXPECT_EQ(run_poll_paused_run(), 0);
  // The partner lets go; copy 0, the first active one, opens the barrier for both and runs on;
  // the partner holds again before this copy's timer comes.
  g_block[2] = SYNC_CONTROL_RUN;
  g_run_sync.slot = 0;
  ASSERT_EQ(run_sync_step(), SYNC_GO_ON);
  g_run_sync.slot = 1;
  EXPECT_EQ(g_block[1], SYNC_RELEASED);
  g_block[2] = SYNC_CONTROL_HOLD;
  int id = run_poll_paused_run();
  ASSERT_EQ(id, RUN_COMMAND_RESULT);
  // Copy 0 leaves the barrier (the partner takes it out), so that this copy runs to its end alone.
  g_block[0] = SYNC_ABSENT;
  g_block[2] = SYNC_CONTROL_RUN;
  run_machining_command(g_run_window.window, id);
  EXPECT_FALSE(g_run.resume);
  EXPECT_EQ(g_run.mode, RUN_IDLE);
  EXPECT_GE(g_run.sync_barriers, 6);
  EXPECT_GT(removed_volume(), 0.0);
}
