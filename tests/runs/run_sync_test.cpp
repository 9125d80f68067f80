// Synchronised runs: the barrier's rules over a state block, a run in step with a partner copy
// played by a thread that follows only the block's layout, and the MAPFILE handshake.
#include <atomic>
#include <chrono>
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

// What a MAPFILE partner reads from a published record.
struct MapSeen {
  int line;
  double x, y, z;
};

void attach_mapfile(void) {
  memset(g_record_block, 0, sizeof g_record_block);
  g_run_sync = RunSyncLink();
  g_run_sync.mapfile = g_record_block;
  g_run_settings.sync_mode = RUN_SYNC_MAPFILE;
}

const char SYNC_PROGRAM[] = "G90 G00 X10. Y10. Z5.\nG01 Z-1. F300\nX20.\nY20.\nG00 Z10.\nM30\n";
// The same without its end code: after the last block the barrier comes before the end of the text.
const char SYNC_PROGRAM_TO_EOF[] = "G90 G00 X10. Y10. Z5.\nG01 Z-1. F300\nX20.\nY20.\nG00 Z10.\n";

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
  // A run in a window: at each pause the partner reads the record, the timer's probe finds the
  // block held, the partner releases it and the probe's resume goes on; the records read.
  std::vector<MapSeen> run_released_at_each_pause() {
    std::vector<MapSeen> seen;
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    for (int n = 0; n < 200 && g_run.resume; n++) {
      const SyncMapFileRecord& r = g_record_block[0];
      EXPECT_EQ(r.state, SYNC_MAP_WAITING);
      EXPECT_EQ(run_poll_paused_run(), 0);  // held until the partner writes 0
      seen.push_back({r.nc_line, r.x, r.y, r.z});
      g_record_block[0].state = SYNC_MAP_RELEASED;
      int id = run_poll_paused_run();
      EXPECT_EQ(id, RUN_COMMAND_RESULT);
      if (id != RUN_COMMAND_RESULT) break;
      run_machining_command(nullptr, id);
    }
    EXPECT_EQ(g_record_block[0].state, SYNC_MAP_ENDED);
    return seen;
  }
  // An unattended run of nc whose partner may not come: it waits mapfile_wait_ms (300) for it,
  // and logs into a fresh paldex.log of the fixture's folder (a new scratch_dir() would empty it).
  void start_unattended(const char* nc) {
    g_run_settings.mapfile_wait_ms = 300;
    g_run_batch.unattended = 1;
    g_run = RunState();
    app_set_log_dir(dir.c_str());
    app_os_remove_file((dir + "paldex.log").c_str());  // this case's lines only
    ASSERT_NE(app_open_log(), nullptr);
    program(nc);
  }
  // The lines the run logged, the log closed.
  std::string closed_log() {
    app_close_log();
    return read_file(dir + "paldex.log");
  }
  // An unattended run with a partner thread that reads and releases every record until the run
  // ends; the records it read.
  std::vector<MapSeen> run_released_by_partner() {
    g_run_batch.unattended = 1;
    std::vector<MapSeen> seen;
    std::thread partner([&] {
      volatile SyncMapFileRecord* r = g_record_block;
      for (;;) {
        int s = r->state;
        if (s == SYNC_MAP_ENDED) break;
        if (s != SYNC_MAP_WAITING) {
          std::this_thread::yield();
          continue;
        }
        seen.push_back({(int)r->nc_line, r->x, r->y, r->z});
        r->state = SYNC_MAP_RELEASED;
      }
    });
    run(RUN_COMMAND_RESULT);
    partner.join();
    return seen;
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

// Another copy's end aborts this run; the program's exit code becomes -1 only for a run that
// logs its errors (-X5 to -X7), never for one merely unattended.
TEST_F(SyncRun, AnotherCopysEndEndsTheRunAndTheBatchExitsNonZero) {
  for (int digit : {6, 4}) {
    SCOPED_TRACE(digit);
    attach_states(2, 1);
    g_run_settings.sync_mode = RUN_SYNC_STATES;
    g_run_batch.unattended = 1;
    g_run_batch.run_digit = digit;
    g_exit_code = 0;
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
    EXPECT_EQ(g_exit_code, digit > 4 ? -1 : 0);
    EXPECT_EQ(g_run.sync_barriers, 0);
    EXPECT_EQ(removed_volume(), 0.0);  // ended before its first block
  }
  g_exit_code = 0;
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
  attach_mapfile();
  program(SYNC_PROGRAM);
  std::vector<MapSeen> seen = run_released_at_each_pause();
  const MapSeen want[] = {{1, 50, 50, 20}, {2, 10, 10, 5}, {3, 10, 10, -1}, {4, 20, 10, -1}, {5, 20, 20, -1},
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
  attach_mapfile();
  program(SYNC_PROGRAM);
  std::vector<int> lines;
  for (const MapSeen& m : run_released_by_partner()) lines.push_back(m.line);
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

namespace {

// Two drilling cycles: G81 at X15 Y15 on line 2 and its repeat at X35 Y35 on line 3.
const char CYCLE_PROGRAM[] = "G90 G00 X0. Y0. Z20.\nG81 X15. Y15. Z-2. R2. F100\nX35. Y35.\nG80\nG00 Z30.\nM30\n";

// Checks the records of a cycle block: the first one shows where the previous block left the
// tool, every later one a point of the cycle over the block's own X and Y.
void expect_cycle_records(const std::vector<MapSeen>& seen, int line, double from_x, double from_y, double x, double y) {
  std::vector<MapSeen> of;
  for (const MapSeen& m : seen)
    if (m.line == line) of.push_back(m);
  ASSERT_GE(of.size(), 3u) << "line " << line << ": one record per move of its cycle";
  EXPECT_DOUBLE_EQ(of[0].x, from_x) << line;
  EXPECT_DOUBLE_EQ(of[0].y, from_y) << line;
  for (size_t k = 1; k < of.size(); k++) {
    EXPECT_DOUBLE_EQ(of[k].x, x) << "line " << line << " record " << k;
    EXPECT_DOUBLE_EQ(of[k].y, y) << "line " << line << " record " << k;
  }
}

void expect_cycle_lines(const std::vector<MapSeen>& seen) {
  for (size_t i = 1; i < seen.size(); i++) EXPECT_GE(seen[i].line, seen[i - 1].line) << i;
  expect_cycle_records(seen, 2, 0.0, 0.0, 15.0, 15.0);
  expect_cycle_records(seen, 3, 15.0, 15.0, 35.0, 35.0);
  int second = 0, third = 0;
  for (const MapSeen& m : seen) second += m.line == 2, third += m.line == 3;
  EXPECT_EQ(second, third);  // the repeat makes the same moves
}

}  // namespace

// Every record names the block whose move runs next: the moves a canned cycle still owes belong
// to the cycle's line, though the stop test has read the next line already.
TEST_F(SyncRun, MapFileRecordsOfADrillingCycleCarryTheCyclesLine) {
  attach_mapfile();
  use_tool(3);
  program(CYCLE_PROGRAM);
  std::vector<MapSeen> seen = run_released_at_each_pause();
  expect_cycle_lines(seen);
}

TEST_F(SyncRun, UnattendedMapFileRecordsOfADrillingCycleCarryTheCyclesLine) {
  attach_mapfile();
  use_tool(3);
  program(CYCLE_PROGRAM);
  expect_cycle_lines(run_released_by_partner());
}

// An unattended run whose partner dies after some blocks, or never answers at all, stops at the
// block it published after its bounded wait, says so in the log, and is left paused for the
// batch to abandon; the partner's record then says the run ended.
TEST_F(SyncRun, AnUnattendedMapFileRunStopsWhenItsPartnerDiesOrNeverAnswers) {
  struct Case {
    int releases;  // blocks the partner releases before it dies; 0: it never answers
    int line;      // the line the run stops at
  } cases[] = {{0, 1}, {3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releases);
    attach_mapfile();
    ASSERT_NO_FATAL_FAILURE(start_unattended(SYNC_PROGRAM));
    std::thread partner([&] {
      volatile SyncMapFileRecord* r = g_record_block;
      for (int done = 0; done < c.releases;) {
        if (r->state != SYNC_MAP_WAITING) {
          std::this_thread::yield();
          continue;
        }
        r->state = SYNC_MAP_RELEASED;
        done++;
      }
    });
    auto t0 = std::chrono::steady_clock::now();
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    auto waited = std::chrono::steady_clock::now() - t0;
    partner.join();
    EXPECT_GE(waited, std::chrono::milliseconds(250));  // the clock ticks in steps
    ASSERT_TRUE(g_run.resume);  // paused at the block it waits for
    EXPECT_TRUE(run_waits_for_partner());
    EXPECT_EQ(g_record_block[0].state, SYNC_MAP_WAITING);
    EXPECT_EQ(g_record_block[0].nc_line, c.line);
    std::string log = closed_log();
    char want[128];
    snprintf(want, sizeof want, "The synchronisation partner did not release line %d within 0.3 seconds", c.line);
    EXPECT_NE(log.find(want), std::string::npos) << log;
    run_abandon_paused_run();  // what the batch does with a paused run
    EXPECT_FALSE(g_run.resume);
    EXPECT_EQ(g_run.mode, RUN_IDLE);
    EXPECT_EQ(g_record_block[0].state, SYNC_MAP_ENDED);
  }
  app_set_log_dir("");
}

namespace {

// A partner copy in slot 1 that follows the layout for `blocks` barriers and then stops answering
// (it died; 0: it never started). A run that has not come back after `watchdog_ms` is let go with
// the end mark, so that a run that would wait for ever fails the checks instead of hanging them.
struct SyncPartner {
  std::atomic<bool> done{false};
  std::atomic<int> blocks_run{0};
  std::atomic<bool> let_go{false};
  std::thread thread;
  void start(int blocks, int watchdog_ms) {
    thread = std::thread([this, blocks, watchdog_ms] {
      volatile uint8_t* b = g_block;
      auto t0 = std::chrono::steady_clock::now();
      auto late = [&] { return std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(watchdog_ms); };
      for (int k = 0; k < blocks && !done; k++) {
        b[1] = SYNC_ARRIVED;
        while (b[1] == SYNC_ARRIVED && !done && !late()) std::this_thread::yield();
        if (b[1] != SYNC_RELEASED) break;
        b[1] = SYNC_RUNNING;
        blocks_run++;
      }
      while (!done && !late()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!done) {  // as a copy whose run ended
        let_go = true;
        b[1] = SYNC_ARRIVED;
        b[2] = SYNC_CONTROL_END;
      }
    });
  }
  void stop(void) {
    done = true;
    thread.join();
  }
};

}  // namespace

// An unattended copy whose partner dies after some blocks, or never starts, stops before the
// block it waits at once the bounded wait is over (before the end of a program that has no
// block left), says so in the log naming that block's line, and is left paused for the batch to
// abandon; abandoned, it ends the partner when it comes back.
TEST_F(SyncRun, AnUnattendedSyncRunStopsWhenItsPartnerDiesOrNeverStarts) {
  struct Case {
    const char* nc;
    int blocks;  // barriers the partner passes before it dies; 0: it never starts
    int line;    // the line the run stops at, 0: the end of the program
  } cases[] = {{SYNC_PROGRAM, 0, 1}, {SYNC_PROGRAM, 3, 4}, {SYNC_PROGRAM, 5, 6}, {SYNC_PROGRAM_TO_EOF, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    attach_states(2, 0);
    g_run_settings.sync_mode = RUN_SYNC_STATES;
    ASSERT_NO_FATAL_FAILURE(start_unattended(c.nc));
    SyncPartner partner;
    partner.start(c.blocks, 5000);
    auto t0 = std::chrono::steady_clock::now();
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    auto waited = std::chrono::steady_clock::now() - t0;
    partner.stop();
    EXPECT_FALSE(partner.let_go) << "the run waited for ever";
    EXPECT_EQ(partner.blocks_run.load(), c.blocks);
    EXPECT_GE(waited, std::chrono::milliseconds(250));  // the clock ticks in steps
    EXPECT_EQ(g_run.sync_barriers, c.blocks);
    ASSERT_TRUE(g_run.resume);  // paused at the block it waits for
    EXPECT_TRUE(g_run.wait_flag);
    EXPECT_TRUE(run_waits_for_partner());
    std::string log = closed_log();
    char want[128];
    if (c.line) snprintf(want, sizeof want, "The other synchronised copies did not reach line %d within 0.3 seconds", c.line);
    else snprintf(want, sizeof want, "The other synchronised copies did not reach the end of the program within 0.3 seconds");
    EXPECT_NE(log.find(want), std::string::npos) << log;
    run_abandon_paused_run();  // what the batch does with a paused run
    EXPECT_FALSE(g_run.resume);
    EXPECT_EQ(g_run.mode, RUN_IDLE);
    EXPECT_EQ(g_block[0], SYNC_ARRIVED);
    EXPECT_EQ(g_block[2], SYNC_CONTROL_END) << "a partner that comes back ends at its next barrier";
  }
  app_set_log_dir("");
}

// In a window the copy pauses at a barrier whose partner has not come (the thread goes back to
// its messages) and says that it waits for a partner: G leaves it paused, the timer goes on once
// the partner has come, and the run then keeps in step to its end. Without the partner the
// abandonment (abort key, ESC pane) ends it and the partner with it. A partner that dies before
// the end of a program with no block left leaves the run paused before its end.
TEST_F(SyncRun, AWindowRunPausesAtABarrierWhosePartnerDoesNotComeAndGoesOnWhenItDoes) {
  struct Case {
    const char* nc;
    int blocks;  // barriers the first partner passes before it dies; 0: it never starts
    bool partner_comes;
  } cases[] = {{SYNC_PROGRAM, 0, true}, {SYNC_PROGRAM, 0, false}, {SYNC_PROGRAM_TO_EOF, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks + (c.partner_comes ? 100 : 0));
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    attach_states(2, 0);
    g_run_settings.sync_mode = RUN_SYNC_STATES;
    g_run = RunState();
    program(c.nc);
    SyncPartner dead;
    dead.start(c.blocks, 5000);
    run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
    // A partner later than the run's spin pauses it early: it goes on once the partner has come.
    for (auto t0 = std::chrono::steady_clock::now();
         g_run.resume && dead.blocks_run < c.blocks && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10);) {
      int id = run_poll_paused_run();
      if (id > 0) run_machining_command(g_run_window.window, id);
      else std::this_thread::yield();
    }
    dead.stop();
    EXPECT_FALSE(dead.let_go) << "the run waited for ever in the window procedure";
    EXPECT_EQ(dead.blocks_run.load(), c.blocks);
    EXPECT_EQ(g_run.sync_barriers, c.blocks);
    ASSERT_TRUE(g_run.resume);
    EXPECT_TRUE(g_run.wait_flag);
    EXPECT_TRUE(run_waits_for_partner());
    EXPECT_EQ(run_release_paused_run(), 0) << "G does not end a partner's wait";
    EXPECT_EQ(run_poll_paused_run(), 0);
    EXPECT_EQ(g_block[0], SYNC_ARRIVED);
    if (!c.partner_comes) {
      run_abandon_paused_run();
      EXPECT_EQ(g_run.mode, RUN_IDLE);
      EXPECT_FALSE(g_run.resume);
      EXPECT_EQ(g_block[0], SYNC_ARRIVED);
      EXPECT_EQ(g_block[2], SYNC_CONTROL_END);
      EXPECT_EQ(removed_volume(), 0.0);
      continue;
    }
    SyncPartner partner;
    partner.start(1000, 20000);
    int resumes = 0;
    for (auto t0 = std::chrono::steady_clock::now();
         g_run.resume && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10);) {
      int id = run_poll_paused_run();
      if (id <= 0) {
        std::this_thread::yield();
        continue;
      }
      EXPECT_EQ(id, RUN_COMMAND_RESULT);
      resumes++;
      run_machining_command(g_run_window.window, id);
    }
    partner.stop();
    EXPECT_FALSE(g_run.resume);
    EXPECT_EQ(g_run.mode, RUN_IDLE);
    EXPECT_EQ(g_run.aborted, 0);
    EXPECT_GE(resumes, 1);
    EXPECT_EQ(g_run.sync_barriers, 6);  // one before each block, the last before the end of the text
    EXPECT_EQ(dead.blocks_run + partner.blocks_run, g_run.sync_barriers);
    EXPECT_GT(removed_volume(), 0.0);
  }
}
