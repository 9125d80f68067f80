// cut_pool_internal.h - the pool's hand-over, for the step code.
#pragma once
#include "cutting/engine.h"

// Lets worker slice k cut the rows set in its record.
void cut_pool_dispatch(int32_t k);
// Returns when no worker slice is still cutting; each finished one is parked.
void cut_pool_wait(void);
// The worker thread's life on its slice; returns 0 when told to quit.
unsigned cut_pool_worker_loop(CutSlice* slice);
// Cuts the rows of a worker slice once (cut_step.cpp).
void cut_run_worker_rows(CutSlice* slice);
