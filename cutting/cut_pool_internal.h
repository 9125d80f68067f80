// cut_pool_internal.h - the pool's hand-over, for the step code.
#pragma once
#include "cutting/cut.h"

// Cuts one chunk of the prepared work into its partial record.
typedef void (*CutChunkFunction)(int32_t chunk);
// Cuts chunks 0..count-1 of the prepared work (cut each) on the calling thread and every worker
// that is free, and returns when all are cut. cells: the cells the chunks cover together, which
// decides whether a sleeping worker is worth waking in a paced run (CUT_POOL_CELLS_UNKNOWN: it is).
enum { CUT_POOL_CELLS_UNKNOWN = -1 };
void cut_pool_run_chunks(int32_t count, CutChunkFunction cut, int64_t cells);

// The wake decision of a step. A step of `chunks` chunks (-1: the stop) over `cells` cells, on a
// pool of `slices` slices and `workers` workers, in a run that has rested the pool (`paced`) or
// not. Slot t's bit of a CutPoolSlots stands for worker t.
typedef uint64_t CutPoolSlots;
struct CutPoolStep {
  int32_t slices;
  int32_t workers;
  int32_t chunks;
  int64_t cells;
  int paced;
};
// Workers owning chunks that the step keeps awake: one per 2,048 cells in a paced run; -1 (every
// owner) in a run that never rests, for cells CUT_POOL_CELLS_UNKNOWN, and at the stop.
int32_t cut_pool_step_helpers(const CutPoolStep& step);
// The sleepers the step wakes, of those it sees asleep: going from the last worker down, each
// worker owning chunks (every worker at the stop) counts towards the helpers, and is woken when
// it sleeps, until the helpers are counted.
CutPoolSlots cut_pool_wake_plan(const CutPoolStep& step, CutPoolSlots sleepers);
// What the last step (or the stop) saw and did: the workers asleep when it looked (none when it
// did not look: no helpers, or nobody sleeping), and those it woke (the plan's, but for a
// sleeper still entering its sleep that saw the step and left by itself); for tests.
struct CutPoolWakes {
  CutPoolSlots sleepers;
  CutPoolSlots woken;
};
CutPoolWakes cut_pool_last_wakes(void);
// Since the pool started: the sleeps the workers began, and the returns of a sleeper's wait
// that found it still asleep (a wait that does not block returns at once, again and again).
int32_t cut_pool_sleeps(void);
int32_t cut_pool_idle_returns(void);
// Test hook: how long a waiting worker spins for the next step before it sleeps (seconds).
extern double g_cut_pool_spin_seconds;

// Returns when every worker started has come up (the pool's start).
void cut_pool_wait(void);
// The worker thread's life on its slice; returns 0 when told to quit.
unsigned cut_pool_worker_loop(CutSlice* slice);
// Cuts one chunk of the prepared step into its partial record (cut_step.cpp).
void cut_run_chunk(int32_t chunk);
