// run_sync.cpp - the barrier of synchronised copies and the MAPFILE handshake (run_sync.h).
//
// One copy's slot per block:  RUNNING --arrive--> ARRIVED --(HOLD)--> HELD
//                                ^                   |                  |
//                                +---- RELEASED <----+------------------+
//                                      (the first active copy releases every slot once all
//                                       others have arrived, or are held, or absent)
#include "runs/run_sync.h"

#include "shell/os.h"

// Keeps copies in step through a small state machine on shared bytes, where a copy changes its own
// slot except when the first active one releases them all. A run calls run_sync_start_run, then
// run_sync_wait before each block, which repeats run_sync_step until it gives a result, and
// finally run_sync_end_run. The MAPFILE functions work separately: publish a block, then poll for
// its release. A null pointer in g_run_sync turns the matching start, wait, publish, poll and end
// calls into no-ops that let the run go on.
RunSyncLink g_run_sync;

static volatile uint8_t* states(void) { return g_run_sync.states; }
static int total(void) { return g_run_sync.total; }
// The control byte follows the last slot: with 3 copies it is byte 3.
static uint8_t control(void) { return states()[total()]; }

int run_sync_first_active(void) {
  for (int i = 0; i < total(); i++)
    if (states()[i] != SYNC_ABSENT) return i;
  return 0;
}

// With slots ARRIVED, HELD, ABSENT, copy 0 finds the others arrived, but copy 1 asking with
// held_only gets 0 because copy 0 is not held yet. A lone copy always gets 1.
static int others_in(int own, int held_only) {
  for (int i = 0; i < total(); i++) {
    if (i == own) continue;
    // Read once, so that both tests judge the same value even if another process changes the slot
    // meanwhile.
    uint8_t s = states()[i];
    if (s == SYNC_ABSENT || s == SYNC_HELD) continue;
    if (!held_only && s == SYNC_ARRIVED) continue;
    return 0;
  }
  return 1;
}

int run_sync_others_arrived(int own) { return others_in(own, 0); }
int run_sync_others_held(int own) { return others_in(own, 1); }

static int release_all(int own) {
  for (int i = 0; i < total(); i++)
    if (states()[i] != SYNC_ABSENT) states()[i] = SYNC_RELEASED;
  // The releasing copy goes on at once, so it skips the RELEASED state that the others still have
  // to consume in their own step.
  states()[own] = SYNC_RUNNING;
  return SYNC_GO_ON;
}

int run_sync_step(void) {
  int s = g_run_sync.slot;
  volatile uint8_t* own = states() + s;
  switch (*own) {
    case SYNC_RUNNING:
      *own = SYNC_ARRIVED;
      return -1;
    case SYNC_RELEASED:
      *own = SYNC_RUNNING;
      return SYNC_GO_ON;
    case SYNC_ARRIVED:
      if (!run_sync_others_arrived(s)) return -1;
      if (control() == SYNC_CONTROL_HOLD) {
        *own = SYNC_HELD;
        return -1;
      }
      if (control() == SYNC_CONTROL_END) return SYNC_END;
      // Only one copy may release; the others keep passing until they find their slot RELEASED.
      return run_sync_first_active() == s ? release_all(s) : -1;
    case SYNC_HELD:
      if (!run_sync_others_held(s)) return -1;
      // The slot stays HELD on return, so a later call comes back here and goes on once the
      // control byte has left HOLD.
      if (control() == SYNC_CONTROL_HOLD) return SYNC_HOLD;
      return run_sync_first_active() == s ? release_all(s) : -1;
    default:
      return -1;
  }
}

// Mirrors the conditions of run_sync_step without its writes. A 1 does not promise SYNC_GO_ON: an
// arrived copy that is not the first active still waits for its release.
int run_sync_partners_in(void) {
  int s = g_run_sync.slot;
  switch (states()[s]) {
    case SYNC_RUNNING:
    case SYNC_RELEASED: return 1;
    case SYNC_ARRIVED: return run_sync_others_arrived(s);
    case SYNC_HELD: return run_sync_others_held(s);
    default: return 0;
  }
}

int run_sync_wait(void) {
  if (!states()) return SYNC_GO_ON;
  for (;;) {
    int r = run_sync_step();
    if (r >= 0) return r;
    app_os_sleep_ms(0);
  }
}

void run_sync_start_run(void) {
  if (!states()) return;
  int busy = 0;
  if (control() != SYNC_CONTROL_END)
    for (int i = 0; i < total(); i++)
      if (i != g_run_sync.slot && states()[i] != SYNC_RUNNING && states()[i] != SYNC_ABSENT) busy = 1;
  if (!busy) {
    // The bound includes the control byte, so an END left by the previous run is wiped too.
    for (int i = 0; i <= total(); i++) states()[i] = 0;
    return;
  }
  states()[g_run_sync.slot] = SYNC_RUNNING;  // join the copies already on their way
}

void run_sync_end_run(void) {
  if (!states()) return;
  // Counting as arrived lets the others pass their arrival test, after which the END control makes
  // their step return SYNC_END.
  states()[g_run_sync.slot] = SYNC_ARRIVED;
  states()[total()] = SYNC_CONTROL_END;
}

void run_mapfile_publish(int line, const double* p) {
  volatile SyncMapFileRecord* r = g_run_sync.mapfile;
  if (!r) return;
  r->nc_line = line;
  r->x = p[0], r->y = p[1], r->z = p[2];
  r->state = SYNC_MAP_WAITING;  // last: the partner reads the record once it sees this
}

int run_mapfile_released(void) {
  volatile SyncMapFileRecord* r = g_run_sync.mapfile;
  // Without a record this counts as released, so a caller polling it does not wait.
  return !r || r->state == SYNC_MAP_RELEASED;
}

void run_mapfile_end_run(void) {
  if (g_run_sync.mapfile) g_run_sync.mapfile->state = SYNC_MAP_ENDED;
}
