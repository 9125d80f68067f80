// cut_pool.cpp - the worker pool of the cutting step: one worker per slice but the last, alive
// for one run.
//
// Hand-over: the caller writes the rows of every worker slice, sets each slice's state word to
// RUN and then bumps one shared generation word; every worker watches that one word, cuts its
// rows when it changes and answers DONE in its own slice record (its own cache line). The caller
// waits for each worker slice in turn to leave RUN. So a step costs the caller one store per
// slice and one shared store, and each worker one store.
//
//   start:  state RUN --(thread up)--> DONE        a step: PARKED/DONE --(caller)--> RUN
//           RUN --(rows cut)--> DONE               stop:   any --(caller)--> QUIT, generation bumped
//
// Between steps a worker spins on the generation for a while (the next step is usually a few
// microseconds away), then counts itself in the sleepers and sleeps on the word. The spin has
// neither pause hints nor yields: on a virtual machine both hand the processor back to the host
// or the scheduler, and the worker then often misses the next step by a whole time slice (one
// step in a hundred took a millisecond with 12 slices). The sleep comes early enough that a
// paused run does not keep the processors busy; the caller makes the wake-up call only when someone sleeps, so a busy run makes no system
// calls and an idle (paused) run uses no processor time. The release of a state or generation
// store and the acquire of its load order the step record and the slice results between the
// caller and the workers; the sleeper count and the generation are read-modify-writes on both
// sides, so a worker going to sleep cannot miss the bump that should wake it.
//
// Failures: a thread that cannot be created leaves the pool with the workers started so far
// (possibly none, then every step runs on the calling thread); the pool never waits on a slice
// that has no live thread.
#include <chrono>
#include <cstdio>

#include "cutting/cut_internal.h"
#include "cutting/cut_pool_internal.h"
#include "shell/log.h"
#include "shell/os_sync.h"

namespace {

// How long a worker spins for the next step before it sleeps: well above the time between two
// steps of a busy run, so that busy workers never sleep (a wake-up costs microseconds natively
// and tens of microseconds under Wine). Spin rounds between two looks at the clock; rounds of
// the caller's wait before it starts yielding its time slice.
const double WORKER_SPIN_SECONDS = 0.001;
enum { SPIN_CLOCK_ROUNDS = 64, CALLER_SPIN_ROUNDS = 4096 };
enum { STOP_WAIT_MS = 100, STOP_TRIES = 300 };

struct alignas(64) PoolWord {
  uint32_t value;
  char pad[60];
};

PoolWord g_generation;  // bumped by the caller once per step (and at the stop)
PoolWord g_sleepers;    // workers sleeping on the generation (or about to)

double seconds_now(void) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int load_state(const CutSlice* s) { return __atomic_load_n(&s->state, __ATOMIC_ACQUIRE); }
void store_state(CutSlice* s, int v) { __atomic_store_n(&s->state, v, __ATOMIC_RELEASE); }
uint32_t load_generation(void) { return __atomic_load_n(&g_generation.value, __ATOMIC_ACQUIRE); }

// Tells every worker to look at its state again.
void bump_generation(void) {
  __atomic_fetch_add(&g_generation.value, 1u, __ATOMIC_SEQ_CST);
  if (__atomic_load_n(&g_sleepers.value, __ATOMIC_SEQ_CST) != 0)
    app_os_word_wake_all(&g_generation.value);
}

// Waits until the generation differs from seen and returns the new one.
uint32_t wait_for_generation(uint32_t seen) {
  for (;;) {
    double until = seconds_now() + WORKER_SPIN_SECONDS;
    for (int i = 1;; i++) {
      uint32_t g = load_generation();
      if (g != seen) return g;
      if (i % SPIN_CLOCK_ROUNDS == 0 && seconds_now() > until) break;
    }
    __atomic_fetch_add(&g_sleepers.value, 1u, __ATOMIC_SEQ_CST);
    while (__atomic_load_n(&g_generation.value, __ATOMIC_SEQ_CST) == seen)
      app_os_word_wait(&g_generation.value, seen);
    __atomic_fetch_sub(&g_sleepers.value, 1u, __ATOMIC_SEQ_CST);
  }
}

int thread_start_allowed(void) {
  if (g_cut_fail_thread_after <= 0) return 1;
  return --g_cut_fail_thread_after != 0;
}

unsigned worker_main(void* arg) { return cut_run_slice(static_cast<CutSlice*>(arg)); }

// Slices the pool may run with: [Define] threadnc bounded by the buffers and the wait limit.
int32_t wanted_slices(void) {
  int32_t n = g_cut_settings.slices;
  if (n < 1) return 0;
  const WorkerBuffers& b = g_worker_buffers;
  int32_t cap = b.slices ? b.slice_count : 0;
  if (!b.threads) cap = cap > 1 ? 1 : cap;
  else if (b.thread_capacity < cap) cap = b.thread_capacity;
  if (cap > CUT_MAX_SLICES) cap = CUT_MAX_SLICES;
  if (n > cap) {
    char line[96];
    snprintf(line, sizeof line, "cutting pool: %d slices asked, %d available\n", n, cap);
    app_log_once(line);
    n = cap;
  }
  return n;
}

int start_worker(int32_t k) {
  CutSlice* s = &g_cut_pool.slices[k];
  s->worker = 1;
  s->first_row = 0;
  s->last_row = -1;
  store_state(s, CUT_SLICE_RUN);
  if (thread_start_allowed() && app_os_thread_start(&g_cut_pool.threads[k], worker_main, s, 0))
    return 1;
  s->worker = 0;
  store_state(s, CUT_SLICE_PARKED);
  return 0;
}

}  // namespace

void cut_start_pool(void) {
  if (g_cut_pool.started) cut_stop_pool();
  CutPool& p = g_cut_pool;
  p.slice_count = 0;
  p.worker_count = 0;
  int32_t n = wanted_slices();
  if (n < 1) return;
  p.slices = g_worker_buffers.slices;
  p.threads = g_worker_buffers.threads;
  cut_forget_row_costs();
  // No worker lives now; a count left by a worker that had to be terminated is void.
  __atomic_store_n(&g_sleepers.value, 0u, __ATOMIC_SEQ_CST);
  int32_t workers = 0;
  while (workers < n - 1 && start_worker(workers)) workers++;
  if (workers < n - 1) {
    char line[96];
    snprintf(line, sizeof line, "cutting pool: %d of %d worker threads started\n", workers, n - 1);
    app_log_once(line);
  }
  p.worker_count = workers;
  p.slice_count = workers + 1;
  p.slices[workers].worker = 0;
  p.slices[workers].state = CUT_SLICE_PARKED;
  p.started = 1;
  cut_pool_wait();
}

void cut_stop_pool(void) {
  CutPool& p = g_cut_pool;
  if (!p.started) return;
  for (int32_t k = 0; k < p.worker_count; k++) store_state(&p.slices[k], CUT_SLICE_QUIT);
  bump_generation();
  for (int32_t k = 0; k < p.worker_count; k++) {
    AppThread* t = &p.threads[k];
    int ended = 0;
    for (int i = 0; i < STOP_TRIES && !ended; i++) ended = app_os_thread_wait(t, STOP_WAIT_MS);
    if (!ended) {
      app_log_once("cutting pool: a worker did not end and was terminated\n");
      app_os_thread_terminate(t);
    }
    app_os_thread_close(t);
    p.slices[k].worker = 0;
    p.slices[k].state = CUT_SLICE_PARKED;
  }
  p.worker_count = 0;
  p.slice_count = 0;
  p.started = 0;
}

void cut_pool_dispatch(int32_t count) {
  for (int32_t k = 0; k < count; k++) store_state(&g_cut_pool.slices[k], CUT_SLICE_RUN);
  bump_generation();
}

void cut_pool_wait(void) {
  CutPool& p = g_cut_pool;
  for (int32_t k = 0; k < p.worker_count; k++) {
    CutSlice* s = &p.slices[k];
    for (int rounds = 1; load_state(s) == CUT_SLICE_RUN; rounds++) {
      app_os_cpu_relax();
      if (rounds >= CALLER_SPIN_ROUNDS) app_os_yield();
    }
  }
}

unsigned cut_pool_worker_loop(CutSlice* slice) {
  // Read before the first DONE: the caller bumps the generation only after seeing it.
  uint32_t seen = load_generation();
  store_state(slice, CUT_SLICE_DONE);
  for (;;) {
    seen = wait_for_generation(seen);
    int v = load_state(slice);
    if (v == CUT_SLICE_QUIT) return 0;
    if (v != CUT_SLICE_RUN) continue;
    cut_run_worker_rows(slice);
    store_state(slice, CUT_SLICE_DONE);
  }
}
