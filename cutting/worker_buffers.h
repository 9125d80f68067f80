// worker_buffers.h - the buffers of the two worker pools, allocated once at start-up.
//
// The cutting pool splits a step's rows into slices; the offset pool splits a model's rows into
// bands. The two never run at once, so they share the thread-handle and exit-code arrays, sized
// for the larger count. A count of 0 allocates nothing for that pool; nothing is ever resized.
#pragma once
#include "shell/os.h"
#include "work/work_model.h"  // OffsetBand

// Slice states. A worker between steps is PARKED: it spins briefly on the pool's shared hand-over
// counter, then sleeps on it. The dispatcher sets RUN and bumps the counter; the worker answers
// DONE when its rows are cut, and QUIT ends it.
enum CutSliceState { CUT_SLICE_QUIT = -1, CUT_SLICE_PARKED = 0, CUT_SLICE_RUN = 1, CUT_SLICE_DONE = 2 };

// One row slice of the cutting pool. state is read and written with atomic operations only; the
// record fills a cache line of its own so that workers polling their states do not share lines.
struct CutSlice {
  int first_row;
  int last_row;
  int state;   // CutSliceState
  int worker;  // 1: cut by a worker thread, 0: on the calling thread
  char pad[48];
};

struct WorkerBuffers {
  AppThread* threads;   // thread_capacity entries
  unsigned* exit_codes; // thread_capacity entries (the offset pool reads them)
  int thread_capacity;
  CutSlice* slices;     // slice_count entries
  int slice_count;
  OffsetBand* bands;    // band_count entries
  int band_count;
};

extern WorkerBuffers g_worker_buffers;

// Sizes the buffers for the slice and band counts ([Define] threadnc and threadno; 0 or less:
// none for that pool).
void cut_alloc_worker_buffers(int slices, int bands);
void cut_free_worker_buffers(void);
