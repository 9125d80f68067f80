// worker_buffers.cpp - the buffers of the two worker pools.
#include "cutting/worker_buffers.h"

#include <stdlib.h>
#include <string.h>

// Fills one global record with zeroed arrays for both pools and releases them together; allocating
// again without a free in between would lose the earlier pointers.
WorkerBuffers g_worker_buffers;

static int max_int(int a, int b) { return a > b ? a : b; }

void cut_alloc_worker_buffers(int slices, int bands) {
  WorkerBuffers* w = &g_worker_buffers;
  slices = max_int(slices, 0);
  bands = max_int(bands, 0);
  // With 8 slices and 4 bands, both shared arrays get 8 entries.
  int n = max_int(slices, bands);
  if (n > 0) {
    w->threads = static_cast<AppThread*>(calloc((size_t)n, sizeof(AppThread)));
    w->exit_codes = static_cast<unsigned*>(calloc((size_t)n, sizeof(unsigned)));
    w->thread_capacity = n;
  }
  if (slices > 0) {
    // Zero fill starts every slice as CUT_SLICE_PARKED.
    w->slices = static_cast<CutSlice*>(calloc((size_t)slices, sizeof(CutSlice)));
    w->slice_count = slices;
  }
  if (bands > 0) {
    w->bands = static_cast<OffsetBand*>(calloc((size_t)bands, sizeof(OffsetBand)));
    w->band_count = bands;
  }
}

void cut_free_worker_buffers(void) {
  WorkerBuffers* w = &g_worker_buffers;
  free(w->threads);
  free(w->exit_codes);
  free(w->slices);
  free(w->bands);
  // Nulls the pointers and counts, so a repeated call frees only null.
  memset(w, 0, sizeof *w);
}
