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
// Returns when every worker started has come up (the pool's start).
void cut_pool_wait(void);
// The worker thread's life on its slice; returns 0 when told to quit.
unsigned cut_pool_worker_loop(CutSlice* slice);
// Cuts one chunk of the prepared step into its partial record (cut_step.cpp).
void cut_run_chunk(int32_t chunk);
