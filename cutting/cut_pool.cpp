// cut_pool.cpp - the worker pool of the cutting step: one worker per slice but the last, alive
// for one run.
//
// Each worker slice has a state word (CutSliceState), read and written atomically:
//
//            dispatch (exchange)            rows cut (store)
//   PARKED ------------------------> RUN -------------------> DONE
//   SLEEPING --(exchange + event)--^   ^                        |
//      ^                               |   caller's wait (CAS)  v
//      +------ worker, after a spin (CAS from DONE or PARKED) PARKED
//   any state --(stop: exchange, event if SLEEPING)--> QUIT: the worker returns
//
// A worker that has finished spins briefly on its state (so that the next step, usually a few
// microseconds away, costs no system call), then moves itself to SLEEPING and waits on its
// wake-up event; the dispatcher sets the event only when it takes a slice out of SLEEPING, so a
// busy run makes no system calls and an idle (paused) run uses no processor time. The release
// of a state store and the acquire of its load order the step record and the slice results
// between the caller and the workers.
//
// Failures: a thread or event that cannot be created leaves the pool with the workers started
// so far (possibly none, then every step runs on the calling thread); the pool never waits on a
// slice that has no live thread.
#include <chrono>
#include <cstdio>

#include "cutting/cut_internal.h"
#include "cutting/cut_pool_internal.h"
#include "shell/log.h"
#include "shell/os_sync.h"
#include "shell/settings.h"

namespace {

// How long a parked worker spins before it sleeps: well above the time between two steps of a
// run, so that busy workers never sleep (a sleeping worker costs a wake-up of tens of
// microseconds, and the slowest worker sets the pace of every step). Rounds of the caller's wait
// before it starts yielding its time slice.
const double WORKER_SPIN_SECONDS = 0.0005;
enum { CALLER_SPIN_ROUNDS = 2000, STOP_WAIT_MS = 100, STOP_TRIES = 300 };

double seconds_now(void) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AppOsEvent g_events[CUT_MAX_SLICES];

int load_state(const CutSlice* s) { return __atomic_load_n(&s->state, __ATOMIC_ACQUIRE); }
void store_state(CutSlice* s, int v) { __atomic_store_n(&s->state, v, __ATOMIC_RELEASE); }
int exchange_state(CutSlice* s, int v) { return __atomic_exchange_n(&s->state, v, __ATOMIC_ACQ_REL); }
int swap_state(CutSlice* s, int expected, int v) {
  return __atomic_compare_exchange_n(&s->state, &expected, v, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_ACQUIRE);
}

int32_t slice_index(const CutSlice* s) { return (int32_t)(s - g_cut_pool.slices); }

// Waits until the state says RUN or QUIT and returns it.
int wait_for_work(CutSlice* s) {
  AppOsEvent* event = &g_events[slice_index(s)];
  for (;;) {
    double until = seconds_now() + WORKER_SPIN_SECONDS;
    for (int i = 1;; i++) {
      int v = load_state(s);
      if (v == CUT_SLICE_RUN || v == CUT_SLICE_QUIT) return v;
      if ((i & 63) == 0 && seconds_now() > until) break;
    }
    int v = load_state(s);
    if (v != CUT_SLICE_DONE && v != CUT_SLICE_PARKED) continue;
    if (!swap_state(s, v, CUT_SLICE_SLEEPING)) continue;
    do {
      app_os_event_wait(event);
    } while (load_state(s) == CUT_SLICE_SLEEPING);
  }
}

int thread_start_allowed(void) {
  if (g_cut_fail_thread_after <= 0) return 1;
  return --g_cut_fail_thread_after != 0;
}

unsigned worker_main(void* arg) { return cut_run_slice(static_cast<CutSlice*>(arg)); }

// Slices the pool may run with: [Define] threadnc bounded by the buffers and the wait limit.
int32_t wanted_slices(void) {
  int32_t n = g_settings.cut_slices;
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
  if (!app_os_event_create(&g_events[k])) return 0;
  s->worker = 1;
  s->first_row = 0;
  s->last_row = -1;
  store_state(s, CUT_SLICE_RUN);
  if (thread_start_allowed() && app_os_thread_start(&g_cut_pool.threads[k], worker_main, s, 0))
    return 1;
  s->worker = 0;
  store_state(s, CUT_SLICE_PARKED);
  app_os_event_destroy(&g_events[k]);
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
  for (int32_t k = 0; k < p.worker_count; k++) {
    CutSlice* s = &p.slices[k];
    if (exchange_state(s, CUT_SLICE_QUIT) == CUT_SLICE_SLEEPING) app_os_event_set(&g_events[k]);
  }
  for (int32_t k = 0; k < p.worker_count; k++) {
    AppThread* t = &p.threads[k];
    int ended = 0;
    for (int i = 0; i < STOP_TRIES && !ended; i++) ended = app_os_thread_wait(t, STOP_WAIT_MS);
    if (!ended) {
      app_log_once("cutting pool: a worker did not end and was terminated\n");
      app_os_thread_terminate(t);
    }
    app_os_thread_close(t);
    app_os_event_destroy(&g_events[k]);
    p.slices[k].worker = 0;
    p.slices[k].state = CUT_SLICE_PARKED;
  }
  p.worker_count = 0;
  p.slice_count = 0;
  p.started = 0;
}

void cut_pool_dispatch(int32_t k) {
  CutSlice* s = &g_cut_pool.slices[k];
  if (exchange_state(s, CUT_SLICE_RUN) == CUT_SLICE_SLEEPING) app_os_event_set(&g_events[k]);
}

void cut_pool_wait(void) {
  CutPool& p = g_cut_pool;
  int rounds = 0;
  for (int32_t k = 0; k < p.worker_count;) {
    CutSlice* s = &p.slices[k];
    int v = load_state(s);
    if (v == CUT_SLICE_RUN) {
      if (++rounds >= CALLER_SPIN_ROUNDS) app_os_yield();
      k = 0;
      continue;
    }
    if (v == CUT_SLICE_DONE) swap_state(s, CUT_SLICE_DONE, CUT_SLICE_PARKED);
    k++;
  }
}

unsigned cut_pool_worker_loop(CutSlice* slice) {
  store_state(slice, CUT_SLICE_DONE);
  for (;;) {
    if (wait_for_work(slice) == CUT_SLICE_QUIT) return 0;
    cut_run_worker_rows(slice);
    store_state(slice, CUT_SLICE_DONE);
  }
}
