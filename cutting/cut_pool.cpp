// cut_pool.cpp - the worker pool of the cutting step: one worker per slice but the last, alive
// for one run, and the chunks of rows that every thread of a step takes in turn.
//
// A step's rows (and a swept move's rows or columns, sweep.cpp) are cut in chunks (chunk k of n
// belongs to slice k * slices / n and those after it up to the next slice's). The caller publishes
// the step's serial and chunk count in the step word and bumps the shared generation word; every
// worker watching the generation, and the caller itself, then takes its own chunks and after them
// every other chunk nobody has taken, cuts each into the chunk's own partial record and counts it
// done. The caller returns once every chunk is done. No thread waits for a particular other one: a
// worker that the system has descheduled (the processors busy with other programs) takes nothing,
// its chunks are cut by whoever is free, and the step waits only for chunks already begun. Each
// chunk's results are merged in chunk order, which is row order, so the result is the same for
// every slice count. Taking its own chunks first keeps a thread on the same rows step after step,
// in its cache.
//
//   step word (64 bits): serial (32) | chunk count (32)
//   chunk claim k:       serial of the step that took it
//
//   worker:  start --(thread up)--> DONE --(generation bumped)--> take chunks --> wait again
//            QUIT (set by the caller before a last bump) ends it
//
// A take moves the chunk's claim from an older serial to the step's with a compare-and-swap: a
// worker still holding the serial of a finished step finds every claim at that serial or newer
// and takes nothing, so it never cuts a chunk of one step with the records of another. The
// chunks' rows and the step record are written before the step word is released; a take
// acquires them.
//
// Between steps a worker spins on the generation for a while (the next step of a run that only
// cuts is a few microseconds away), then counts itself in the sleepers and sleeps on the word.
// The first 20 microseconds of the spin have neither pause hints nor yields: on a virtual
// machine both hand the processor back to the host or the scheduler, and the worker would often
// miss the next step by a whole time slice. Past them the spin yields between looks: on a
// machine whose processors other programs keep busy, a waiting worker must not take a processor
// from a thread that is cutting a chunk (the step waits for that one). The caller ends the spin
// at once (cut_pool_rest) when it turns to other work between two steps (a frame of the window's
// run, a pause): the workers then sleep until the next step and no processor is kept busy by a
// pool that has nothing to cut. Each worker sleeps on a state word of its own, and the caller
// wakes only the sleepers the step has chunks for (a worker that owns none would wake only to
// sleep again, at every step): a busy run makes no system calls and an idle (paused) run uses no
// processor time. Which sleepers a step wakes is decided from the step alone and the sleepers it
// sees (cut_pool_wake_plan).
//
//   slot state:  AWAKE --(worker: going to sleep)--> ENTERING --(worker: no new step)--> ASLEEP
//                ENTERING --(worker: a step came meanwhile)--> AWAKE
//                ENTERING, ASLEEP --(caller: wakes it)--> WOKEN --(worker: runs again)--> AWAKE
//
// The caller moves a sleeper to WOKEN with a compare-and-swap; an ASLEEP worker waits until
// its state is no longer ASLEEP, so a stray return of the wait, or a step that does not wake it,
// leaves it asleep, and it leaves only when the caller wakes it. The state and the generation
// are sequentially consistent on both sides, so a worker going to sleep cannot miss the bump
// that should wake it: either it sees the new generation while ENTERING and leaves again, or
// the caller sees it ENTERING or ASLEEP.
//
// A run that has rested the pool once is paced: its steps come in bursts between frames, and
// every worker awake spins through the burst whatever share of the steps it cuts. There a step
// keeps one worker owning chunks awake (waking it if it sleeps) for every PACED_CELLS_PER_WORKER
// cells it covers; the other owners sleep on and their chunks are cut by the threads awake. On
// a 6 mm tool at 0.1 mm every worker awake made the window's run a tenth shorter than the caller
// alone, for five times the processor time. A run that never rests (batch, a result run) wakes
// every owner for every step.
//
// Failures: a thread that cannot be created leaves the pool with the workers started so far
// (possibly none, then every step runs on the calling thread); the caller never waits on a
// thread, only on chunks that a live thread has begun.
#include <cassert>
#include <chrono>
#include <cstdio>

#include "cutting/cut_internal.h"
#include "cutting/cut_pool_internal.h"
#include "shell/log.h"
#include "shell/os_sync.h"

namespace {

// How long a worker spins for the next step before it sleeps (g_cut_pool_spin_seconds, 1 ms):
// well above the time between two steps of a run that only cuts (the interpreter's work on the
// blocks between two moves included), so that the workers of a batch run never sleep (a wake-up
// costs microseconds natively and tens of microseconds under Wine, and a shorter spin makes a
// pooled batch run slower by a tenth). A caller that turns to other work says so
// (cut_pool_rest) and the workers sleep at once. For the first WORKER_EAGER_SECONDS (longer than
// a step and the interpreter's work between two steps) it only spins; after that it yields
// between looks. Spin rounds between two looks at the clock; rounds of the caller's wait before
// it starts yielding its time slice.
const double WORKER_EAGER_SECONDS = 0.00002;
enum { SPIN_CLOCK_ROUNDS = 64, CALLER_SPIN_ROUNDS = 4096 };
enum { STOP_WAIT_MS = 100, STOP_TRIES = 300 };
// Cells of a step of a paced run for each worker it keeps awake (see the top of the file): a
// 6 mm tool's step at 0.1 mm covers about 3,600 cells, at 0.025 mm about 57,600.
const int64_t PACED_CELLS_PER_WORKER = 2048;

struct alignas(64) PoolWord {
  uint32_t value;
  char pad[60];
};

PoolWord g_generation;  // bumped by the caller once per step (and at the stop)
PoolWord g_sleepers;    // workers asleep or on their way in or out (0: none the caller must wake)
// Per worker slot: its state (see the top of the file), which is also the word it sleeps on.
enum { SLOT_AWAKE = 0, SLOT_ENTERING = 1, SLOT_ASLEEP = 2, SLOT_WOKEN = 3 };
PoolWord g_slot_state[CUT_MAX_SLICES];
PoolWord g_done;        // chunks of the current step cut
PoolWord g_rest;        // 1: the caller does other work until the next step, sleep at once
int g_paced;            // the caller has rested the pool in this run (its thread only)
int32_t g_wakes;        // sleepers woken by the caller since the pool started (its thread only)
CutPoolWakes g_last_wakes;  // what the last bump saw and did (the caller's thread only)
int32_t g_sleeps;       // sleeps begun by the workers since the pool started
int32_t g_idle_returns; // returns of a sleeper's wait that found it still asleep

// The step word: serial << 32 | chunk count. Chunk k is taken in step S by moving its claim
// serial from an older serial to S.
struct alignas(64) StepWord {
  uint64_t value;
  char pad[56];
};
struct alignas(64) ChunkClaim {
  uint32_t serial;
  char pad[60];
};
StepWord g_step;
ChunkClaim g_chunk_claims[CUT_MAX_SLICES];
// What cuts a chunk of the current step (a step's rows, or a swept move's lines); written before
// the step word is released.
CutChunkFunction g_chunk_cut;

double seconds_now(void) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int load_state(const CutSlice* s) { return __atomic_load_n(&s->state, __ATOMIC_ACQUIRE); }
void store_state(CutSlice* s, int v) { __atomic_store_n(&s->state, v, __ATOMIC_RELEASE); }
uint32_t load_generation(void) { return __atomic_load_n(&g_generation.value, __ATOMIC_ACQUIRE); }

CutPoolSlots slot_bit(int32_t t) { return (CutPoolSlots)1 << t; }
int sleeping(uint32_t state) { return state == SLOT_ENTERING || state == SLOT_ASLEEP; }

// Tells the workers to look at the step word (or their state) again: the spinning ones see the
// generation change, and the sleepers that the plan for the step names are woken.
void bump_generation(const CutPoolStep& step) {
  __atomic_fetch_add(&g_generation.value, 1u, __ATOMIC_SEQ_CST);
  CutPoolWakes w = {0, 0};
  if (cut_pool_step_helpers(step) != 0 &&
      __atomic_load_n(&g_sleepers.value, __ATOMIC_SEQ_CST) != 0) {
    for (int32_t t = 0; t < step.workers; t++)
      if (sleeping(__atomic_load_n(&g_slot_state[t].value, __ATOMIC_SEQ_CST)))
        w.sleepers |= slot_bit(t);
    CutPoolSlots plan = cut_pool_wake_plan(step, w.sleepers);
    for (int32_t t = 0; t < step.workers; t++) {
      if (!(plan & slot_bit(t))) continue;
      uint32_t* state = &g_slot_state[t].value;
      uint32_t v = __atomic_load_n(state, __ATOMIC_SEQ_CST);
      // A worker still ENTERING that sees the step leaves by itself (then it is not woken here).
      while (sleeping(v) && !__atomic_compare_exchange_n(state, &v, (uint32_t)SLOT_WOKEN, false,
                                                         __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
      }
      if (!sleeping(v)) continue;
      w.woken |= slot_bit(t);
      g_wakes++;
      app_os_word_wake_all(state);
    }
  }
  g_last_wakes = w;
}

// The pool's own step record for a step of count chunks (-1: the stop) over cells.
CutPoolStep pool_step(int32_t count, int64_t cells) {
  CutPoolStep s;
  s.slices = g_cut_pool.slice_count;
  s.workers = g_cut_pool.worker_count;
  s.chunks = count;
  s.cells = cells;
  s.paced = g_paced;
  return s;
}

// Waits until the generation differs from seen and returns the new one. eager: spin without
// yielding for the first WORKER_EAGER_SECONDS (a worker that had chunks in the last step); a
// worker that had none yields from the start, so that workers the steps do not need leave the
// processors to those that cut.
uint32_t wait_for_generation(int32_t slot, uint32_t seen, int eager) {
  for (;;) {
    double now = seconds_now();
    double until = now + g_cut_pool_spin_seconds, polite = eager ? now + WORKER_EAGER_SECONDS : now;
    for (int i = 1;; i++) {
      uint32_t g = load_generation();
      if (g != seen) return g;
      if (__atomic_load_n(&g_rest.value, __ATOMIC_RELAXED)) break;
      if (i % SPIN_CLOCK_ROUNDS == 0) {
        double t = seconds_now();
        if (t > until) break;
        if (t > polite) app_os_yield();
      }
    }
    // Asleep until the caller wakes this slot (a step that has chunks for it, or the stop). No
    // step since the last look: ENTERING becomes ASLEEP; a step came: AWAKE again. Either move
    // fails when the caller has woken it meanwhile (WOKEN).
    uint32_t* state = &g_slot_state[slot].value;
    __atomic_fetch_add(&g_sleeps, 1, __ATOMIC_RELAXED);
    __atomic_store_n(state, (uint32_t)SLOT_ENTERING, __ATOMIC_SEQ_CST);
    __atomic_fetch_add(&g_sleepers.value, 1u, __ATOMIC_SEQ_CST);
    uint32_t g = __atomic_load_n(&g_generation.value, __ATOMIC_SEQ_CST);
    uint32_t entering = SLOT_ENTERING, next = g == seen ? SLOT_ASLEEP : SLOT_AWAKE;
    if (__atomic_compare_exchange_n(state, &entering, next, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST) &&
        next == SLOT_ASLEEP) {
      while (__atomic_load_n(state, __ATOMIC_SEQ_CST) == SLOT_ASLEEP) {
        app_os_word_wait(state, SLOT_ASLEEP);
        if (__atomic_load_n(state, __ATOMIC_SEQ_CST) == SLOT_ASLEEP)
          __atomic_fetch_add(&g_idle_returns, 1, __ATOMIC_RELAXED);
      }
    }
    g = __atomic_load_n(&g_generation.value, __ATOMIC_SEQ_CST);
    __atomic_store_n(state, (uint32_t)SLOT_AWAKE, __ATOMIC_SEQ_CST);
    __atomic_fetch_sub(&g_sleepers.value, 1u, __ATOMIC_SEQ_CST);
    // Woken by the step it had already seen (it went to sleep while the caller looked): wait on.
    if (g != seen) return g;
  }
}

// Takes chunk k for step serial: 1 when this thread got it. A thread still holding the serial
// of an earlier step finds the claim at that serial or newer and takes nothing.
int take_chunk(int32_t k, uint32_t serial) {
  uint32_t* claim = &g_chunk_claims[k].serial;
  uint32_t seen = __atomic_load_n(claim, __ATOMIC_RELAXED);
  if ((int32_t)(serial - seen) <= 0) return 0;
  return __atomic_compare_exchange_n(claim, &seen, serial, false, __ATOMIC_ACQ_REL,
                                     __ATOMIC_RELAXED);
}

// The chunks slot t owns in a step of count chunks on n slices: [*first, *end). Ownership runs
// from the last chunk backwards, so that the caller (slot n - 1) always owns the last ones and,
// with fewer chunks than slices, the lowest slots own none.
void owned_chunks(int32_t t, int32_t count, int32_t n, int32_t* first, int32_t* end) {
  int64_t rev = n - 1 - t;
  *first = count - (int32_t)(((rev + 1) * count + n - 1) / n);
  *end = count - (int32_t)((rev * count + n - 1) / n);
}

}  // namespace

double g_cut_pool_spin_seconds = 0.001;

int32_t cut_pool_step_helpers(const CutPoolStep& step) {
  if (step.chunks < 0 || !step.paced || step.cells == CUT_POOL_CELLS_UNKNOWN) return -1;
  int64_t helpers = step.cells / PACED_CELLS_PER_WORKER;
  return helpers > CUT_MAX_SLICES ? -1 : (int32_t)helpers;
}

CutPoolSlots cut_pool_wake_plan(const CutPoolStep& step, CutPoolSlots sleepers) {
  assert(step.workers >= 0 && step.workers < CUT_MAX_SLICES);
  int32_t helpers = cut_pool_step_helpers(step);
  CutPoolSlots plan = 0;
  // From the caller's side (the owners of the last chunks) down: an owner awake is kept, one
  // asleep is woken, until the step's helpers are there.
  for (int32_t t = step.workers - 1; t >= 0 && helpers != 0; t--) {
    if (step.chunks >= 0) {
      int32_t first, end;
      owned_chunks(t, step.chunks, step.slices, &first, &end);
      if (first >= end) continue;
    }
    if (sleepers & slot_bit(t)) plan |= slot_bit(t);
    if (helpers > 0) helpers--;
  }
  return plan;
}

namespace {

// Cuts the chunks of the current step slot t owns and then every chunk still not taken. A worker
// that owns none stays out of the step: it would only contend for the claims of the others.
// Returns the chunks owned (0 when none).
int32_t cut_taken_chunks(int32_t t) {
  uint64_t w = __atomic_load_n(&g_step.value, __ATOMIC_ACQUIRE);
  uint32_t serial = (uint32_t)(w >> 32);
  int32_t count = (int32_t)(uint32_t)w, first, end;
  if (count <= 0) return 0;
  owned_chunks(t, count, g_cut_pool.slice_count, &first, &end);
  if (first >= end) return 0;
  // Read after the step word: a thread that takes a chunk of this step calls this step's function
  // (the next step is published only once every chunk of this one is done).
  CutChunkFunction cut = __atomic_load_n(&g_chunk_cut, __ATOMIC_ACQUIRE);
  for (int32_t i = 0; i < count; i++) {
    int32_t k = first + i < count ? first + i : first + i - count;
    if (!take_chunk(k, serial)) continue;
    cut(k);
    __atomic_fetch_add(&g_done.value, 1u, __ATOMIC_RELEASE);
  }
  return end - first;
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
  // No worker lives now; a count left by a worker that had to be terminated is void.
  __atomic_store_n(&g_sleepers.value, 0u, __ATOMIC_SEQ_CST);
  for (int32_t t = 0; t < CUT_MAX_SLICES; t++)
    __atomic_store_n(&g_slot_state[t].value, (uint32_t)SLOT_AWAKE, __ATOMIC_SEQ_CST);
  __atomic_store_n(&g_rest.value, 0u, __ATOMIC_RELAXED);
  g_paced = 0;
  g_wakes = 0;
  g_last_wakes = CutPoolWakes{0, 0};
  __atomic_store_n(&g_sleeps, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&g_idle_returns, 0, __ATOMIC_RELAXED);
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
  bump_generation(pool_step(-1, CUT_POOL_CELLS_UNKNOWN));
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

void cut_pool_run_chunks(int32_t count, CutChunkFunction cut, int64_t cells) {
  assert(count >= 1);
  uint32_t serial = (uint32_t)(__atomic_load_n(&g_step.value, __ATOMIC_RELAXED) >> 32) + 1u;
  __atomic_store_n(&g_done.value, 0u, __ATOMIC_RELAXED);
  __atomic_store_n(&g_chunk_cut, cut, __ATOMIC_RELEASE);
  __atomic_store_n(&g_step.value, (uint64_t)serial << 32 | (uint32_t)count, __ATOMIC_RELEASE);
  __atomic_store_n(&g_rest.value, 0u, __ATOMIC_RELAXED);
  bump_generation(pool_step(count, cells));
  cut_taken_chunks(g_cut_pool.slice_count - 1);  // the caller's own chunks are the last ones
  for (int rounds = 1; __atomic_load_n(&g_done.value, __ATOMIC_ACQUIRE) != (uint32_t)count;
       rounds++) {
    app_os_cpu_relax();
    if (rounds >= CALLER_SPIN_ROUNDS) app_os_yield();
  }
}

void cut_pool_rest(void) {
  if (!g_cut_pool.started) return;
  __atomic_store_n(&g_rest.value, 1u, __ATOMIC_RELAXED);
  g_paced = 1;
}

int32_t cut_pool_wakes(void) { return g_cut_pool.started ? g_wakes : 0; }

int32_t cut_pool_sleeping_workers(void) {
  if (!g_cut_pool.started) return 0;
  // Only those past their look at the generation: each stays asleep until a step wakes it. A
  // sleeper that a step has woken but the system has not yet run is WOKEN: awake.
  int32_t n = 0;
  for (int32_t t = 0; t < g_cut_pool.worker_count; t++)
    n += __atomic_load_n(&g_slot_state[t].value, __ATOMIC_SEQ_CST) == SLOT_ASLEEP;
  return n;
}

CutPoolWakes cut_pool_last_wakes(void) {
  return g_cut_pool.started ? g_last_wakes : CutPoolWakes{0, 0};
}
int32_t cut_pool_sleeps(void) {
  return g_cut_pool.started ? __atomic_load_n(&g_sleeps, __ATOMIC_RELAXED) : 0;
}
int32_t cut_pool_idle_returns(void) {
  return g_cut_pool.started ? __atomic_load_n(&g_idle_returns, __ATOMIC_RELAXED) : 0;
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
  int32_t owned = 1;
  for (;;) {
    seen = wait_for_generation((int32_t)(slice - g_cut_pool.slices), seen, owned > 0);
    if (load_state(slice) == CUT_SLICE_QUIT) return 0;
    while (__atomic_load_n(&g_cut_hold_first_worker, __ATOMIC_ACQUIRE) &&
           slice == &g_cut_pool.slices[0])
      app_os_yield();
    owned = cut_taken_chunks((int32_t)(slice - g_cut_pool.slices));
  }
}
