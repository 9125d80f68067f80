// cut_pool_internal.h - the pool's hand-over, for the step code.
#pragma once
#include "cutting/cut.h"

// Lets worker slices 0..count-1 cut the rows set in their records.
void cut_pool_dispatch(int32_t count);
// Returns when no worker slice is still cutting.
void cut_pool_wait(void);
// The worker thread's life on its slice; returns 0 when told to quit.
unsigned cut_pool_worker_loop(CutSlice* slice);
// Cuts the rows of a worker slice once (cut_step.cpp).
void cut_run_worker_rows(CutSlice* slice);
// Drops the row costs of earlier steps (a new pool or grid): the next split is by row count.
void cut_forget_row_costs(void);
