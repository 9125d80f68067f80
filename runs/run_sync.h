// run_sync.h - several copies of the program running their NC programs block by block in step,
// through a block of named shared memory (the application maps it at start-up and names it
// here in g_run_sync).
//
//   SYNC      a state byte per copy and a control byte; every copy meets the others at a
//             barrier before each block (run_sync_wait); an outside partner may hold them all
//             (control HOLD) or take a copy out (its slot ABSENT); the end of one run ends all.
//   MAPFILE   one copy publishes the line and tool position of each block it is about to run
//             and waits until an outside partner writes 0 into the record's state.
//
//   barrier  run_sync_first_active, run_sync_others_arrived, run_sync_others_held,
//            run_sync_wait, run_sync_partners_in, run_sync_start_run, run_sync_end_run
//   mapfile  run_mapfile_publish, run_mapfile_released, run_mapfile_end_run
//
// Every access is a single byte or an aligned 32-bit word of the shared block; the waits spin
// and yield the processor between passes (no lock is shared with the other processes).
#pragma once
#include <cstdint>

// The state block: bytes 0..total-1 one SyncSlotState per copy, byte total the SyncControl.
enum { SYNC_STATES_SIZE = 9, SYNC_MAPFILE_SIZE = 120, SYNC_MAX_COPIES = 8 };
enum SyncSlotState { SYNC_RUNNING = 0, SYNC_RELEASED = 1, SYNC_ARRIVED = 2, SYNC_HELD = 3, SYNC_ABSENT = 9 };
enum SyncControl { SYNC_CONTROL_RUN = 0, SYNC_CONTROL_HOLD = 1, SYNC_CONTROL_END = 2 };
// run_sync_wait's results (kept in sync_result of g_run).
enum SyncWaitResult { SYNC_GO_ON = 0, SYNC_HOLD = 3, SYNC_END = 4 };
enum SyncMapState { SYNC_MAP_RELEASED = 0, SYNC_MAP_WAITING = 1, SYNC_MAP_ENDED = 2 };

// SyncMapFileBlock head, little-endian (120 bytes in all, the rest reserved).
struct SyncMapFileRecord {
  int32_t state;    // SyncMapState: 1 this copy waits at a block, 0 released (the partner), 2 ended
  int32_t nc_line;  // main NC line of the block about to run
  double x, y, z;   // the tool position before it
};

struct RunSyncLink {
  volatile uint8_t* states;            // SYNC_STATES_SIZE bytes, or null (SYNC off)
  volatile SyncMapFileRecord* mapfile; // or null (MAPFILE off)
  int32_t total;                       // copies, 1..8
  int32_t slot;                        // this copy's slot, 0..total-1
};

extern RunSyncLink g_run_sync;

int run_sync_first_active(void);
int run_sync_others_arrived(int own);
int run_sync_others_held(int own);
// The barrier before a block: SYNC_GO_ON, SYNC_HOLD (the run pauses) or SYNC_END.
int run_sync_wait(void);
// One pass of the barrier: -1 when it must be passed again.
int run_sync_step(void);
// 1 when the barrier has something for this copy at its next passes: its slot was released, or
// every other copy has come (arrived, or held while this one is held). Reads only.
int run_sync_partners_in(void);
// Run start: the block is cleared unless another copy is in the middle of a run (its slot
// waits or runs and no run has ended), which a clear would release or wipe.
void run_sync_start_run(void);
// Run end: this copy counts as arrived and the others end at their next barrier.
void run_sync_end_run(void);
void run_mapfile_publish(int line, const double* position);
int run_mapfile_released(void);
void run_mapfile_end_run(void);
