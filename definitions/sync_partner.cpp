// sync_partner.cpp - GET and PUT of the synchronisation plug-in on the controller tables.
#include "definitions/sync_partner.h"

#include "definitions/controller.h"
#include "definitions/ctl_rewrite.h"
#include "definitions/machine.h"
#include "shell/plugins.h"

// Work coordinate systems 1..200 as the interface hands them: three floats each.
enum { SYNC_WORK_SYSTEMS = CTL_WORK_COORD_COUNT - 1 };

static float s_work[SYNC_WORK_SYSTEMS * 3];

static PluginSyncTablesFn entry_of(int entry) {
  const PluginSyncSlot* s = &g_plugins.sync;
  if (!s->handle || !g_sync_display) return nullptr;
  return entry == DEF_SYNC_PUT ? s->fn.put : entry == DEF_SYNC_GET ? s->fn.get : nullptr;
}

int def_sync_usable(int entry) { return entry_of(entry) != nullptr; }

static void work_to_floats(void) {
  for (int n = 1; n <= SYNC_WORK_SYSTEMS; n++) {
    const WorkCoord* w = &g_controller.work_coords[n];
    float* f = &s_work[(n - 1) * 3];
    f[0] = (float)w->x, f[1] = (float)w->y, f[2] = (float)w->z;
  }
}

// Takes back the values whose float the partner changed.
static void floats_to_work(void) {
  for (int n = 1; n <= SYNC_WORK_SYSTEMS; n++) {
    WorkCoord* w = &g_controller.work_coords[n];
    const float* f = &s_work[(n - 1) * 3];
    double* v[3] = {&w->x, &w->y, &w->z};
    for (int k = 0; k < 3; k++)
      if (f[k] != (float)*v[k]) *v[k] = f[k];
  }
}

static void call(PluginSyncTablesFn fn, int32_t* flag) {
  ControllerDef* c = &g_controller;
  work_to_floats();
  // From number 1 on: entry 0 of each table is no offset the partner knows.
  fn(&c->d_offsets[1], &c->d_wear[1], &c->h_offsets[1], &c->h_wear[1], s_work, flag);
}

DefSyncResult def_sync_get(void) {
  PluginSyncTablesFn fn = entry_of(DEF_SYNC_GET);
  if (!fn) return DEF_SYNC_UNAVAILABLE;
  int32_t changed = 0;
  call(fn, &changed);
  floats_to_work();
  if (!changed) return DEF_SYNC_DONE;
  // One rewrite for the three tables: the backup keeps the file as it was before the exchange.
  return def_rewrite_ctl_all() == DEF_REWRITE_DONE ? DEF_SYNC_REWRITTEN : DEF_SYNC_REWRITE_FAILED;
}

DefSyncResult def_sync_put(void) {
  PluginSyncTablesFn fn = entry_of(DEF_SYNC_PUT);
  if (!fn) return DEF_SYNC_UNAVAILABLE;
  int32_t unread = 0;
  call(fn, &unread);
  return DEF_SYNC_DONE;
}
