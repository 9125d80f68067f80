// reader_plugin.cpp - NC programs read by a reader plug-in: the plug-in chosen by the file's
// suffix, its path records fetched one per block and interpreted as moves or tool changes.
//
// A record is the plug-in's own translation of one block: a move (kind below 1000: end point,
// arc centre, plane, feed) or a tool change (1000 + tool number). Whatever it writes is bounded
// before use: the path type to 0..9, the plane to 17..19, the kind to a move kind, a tool or
// no move at all.
#include <climits>
#include <cstdio>
#include <cstring>

#include "cutting/cut.h"
#include "definitions/plugin_tools.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/plugins.h"

NcPluginRecord g_nc_plugin_record;
NcProbeMove g_nc_probe_move;

// Records the run or check pass has read since the reader was last opened for it: an NC search
// during a pause reads them again to put the reader back where the run stopped.
static long s_records_read;

// The reader was opened for a pass and not yet closed: the next open closes it first, so that
// every PDREADOPEN is followed by its PDREADCLOSE.
static int s_reader_open;

// The records a pass may read: the reader's own block total when it states one, else the range
// of the record counter (main_line). A reader that still has more after that never ends; the
// pass ends there and says so (nc_plugin_overran).
static long s_record_bound = INT_MAX;
static int s_overran;

enum { RECORD_TOOL_BASE = 1000, PLANE_XY = 17, PLANE_YZ = 19 };

// A record of a kind below 1000 that is not a move (negative, or 4 and above) is no move: it
// becomes kind 4, which the runs pass over to the next block and the NC search shows as OTHER.
// A reader's NURBS kind would find no curve to step, so it is no move either.
enum { RECORD_NO_MOVE = NC_NO_MOVE };

static int32_t record_kind(int32_t kind) {
  if (kind >= RECORD_TOOL_BASE || (kind >= NC_RAPID && kind <= NC_ARC_CCW)) return kind;
  return RECORD_NO_MOVE;
}

int nc_reader_for_path(const char* path) {
  for (int i = 0; i < g_plugins.reader_count; i++) {
    const PluginReaderSlot* r = &g_plugins.readers[i];
    if (r->handle && r->fn.path && r->suffix[0] && app_plugin_suffix_listed(path, r->suffix)) return i;
  }
  return -1;
}

void nc_select_reader_plugin(int slot) {
  app_set_active_reader_plugin(slot);
  g_nc_reader_plugin_active = g_active_reader_plugin >= 0 ? 1 : 0;
}

static const PluginReaderSlot* active_reader(void) {
  int r = g_active_reader_plugin;
  if (!g_nc_reader_plugin_active || r < 0 || r >= g_plugins.reader_count) return nullptr;
  const PluginReaderSlot* s = &g_plugins.readers[r];
  return s->handle && s->fn.path ? s : nullptr;
}

int nc_plugin_read_path(void) {
  const PluginReaderSlot* r = active_reader();
  if (!r) return 0;
  // Read into a scratch record: the last record delivered stays as it was at the end.
  static NcPluginRecord next;
  NcPluginRecord* rec = &next;
  memcpy(rec, &g_nc_plugin_record, sizeof *rec);
  char area[PLUGIN_PATH_AREA_SIZE];
  int32_t more = 0;
  rec->line = 0;
  rec->path_type = 0;
  r->fn.path(&rec->line, &rec->kind, area, rec->end, rec->centre, &rec->plane, &rec->feed, rec->data,
             &rec->path_type, &more);
  if (!more) return 0;
  if (s_records_read >= s_record_bound) {
    s_overran = 1;
    return 0;
  }
  s_records_read++;
  rec->path_type = app_plugin_clamp(rec->path_type, 0, PLUGIN_MAX_PATH_TYPES - 1);
  if (rec->plane < PLANE_XY || rec->plane > PLANE_YZ) rec->plane = PLANE_XY;
  rec->kind = record_kind(rec->kind);
  memcpy(&g_nc_plugin_record, rec, sizeof *rec);
  NcModalState* m = &g_nc_modal;
  m->main_line = rec->line != 0 ? rec->line : m->main_line + 1;
  if (m->comp_phase == NC_COMP_OFF) m->counted_line = rec->line != 0 ? rec->line : m->counted_line + 1;
  return 1;
}

void nc_plugin_close(void) {
  if (!s_reader_open) return;
  s_reader_open = 0;
  const PluginReaderSlot* r = active_reader();
  if (r && r->fn.close) r->fn.close();
}

int nc_plugin_overran(void) { return s_overran; }
long nc_plugin_record_bound(void) { return s_record_bound; }

enum { READER_PATH_SIZE = 1024 };

// The reader's block total for the pass (PDREADTOTALBLOCK), or INT_MAX when it states none.
static long stated_bound(const PluginReaderSlot* r) {
  if (!r->fn.total_block) return INT_MAX;
  char copy[READER_PATH_SIZE];
  snprintf(copy, sizeof copy, "%s", g_nc_path);
  int32_t total = 0;
  r->fn.total_block(copy, &total);
  return total > 0 ? total : INT_MAX;
}

void nc_interpret_plugin_record(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  const NcPluginRecord* rec = &g_nc_plugin_record;
  memcpy(mv->start, mv->end, sizeof mv->start);
  if (rec->kind >= RECORD_TOOL_BASE) {
    g_tmp_tool_active = 0;  // the record's tool replaces the reader's own
    m->t_word = rec->kind - RECORD_TOOL_BASE;
    if (m->t_word > 0) m->tool_request = m->t_word;
    return;
  }
  memcpy(mv->end, rec->end, sizeof mv->end);
  memcpy(mv->centre, rec->centre, sizeof mv->centre);
  mv->feed = rec->feed;
  mv->kind = rec->kind;
  m->plane = rec->plane;
  if (mv->kind != NC_ARC_CW && mv->kind != NC_ARC_CCW) return;
  nc_select_plane();
  const int* ax = m->plane_axes;
  m->arc_direction = mv->kind;
  mv->axial_length = mv->end[ax[2]] - mv->start[ax[2]];
  mv->arc_normal[ax[0]] = 0, mv->arc_normal[ax[1]] = 0, mv->arc_normal[ax[2]] = 1;
  mv->start_vector[ax[0]] = mv->start[ax[0]] - mv->centre[ax[0]];
  mv->start_vector[ax[1]] = mv->start[ax[1]] - mv->centre[ax[1]];
  nc_complete_block_arc();
}

void nc_plugin_start_pass(void) {
  const PluginReaderSlot* r = active_reader();
  s_overran = 0;
  s_record_bound = INT_MAX;
  if (!r) return;
  nc_plugin_close();
  s_records_read = 0;
  s_reader_open = 1;
  double p[3];
  int started = def_get_plugin_tool_from_reader(g_active_reader_plugin, g_nc_path, p);
  s_record_bound = stated_bound(r);
  if (!started) return;
  // The reader's start point is where the tool stands before its first record.
  memcpy(g_nc_modal.current_position, p, sizeof p);
  memcpy(g_nc_move.start, p, sizeof p);
  memcpy(g_nc_move.end, p, sizeof p);
  memcpy(g_prev_tool_position, p, sizeof p);
}

// One record into scratch space; 0 at the program's end.
static int read_scratch(const PluginReaderSlot* r, int32_t* line, int32_t* kind, double end[3]) {
  static NcPluginRecord rec;
  char area[PLUGIN_PATH_AREA_SIZE];
  int32_t more = 0;
  *line = 0;
  rec.path_type = 0;
  r->fn.path(line, kind, area, end, rec.centre, &rec.plane, &rec.feed, rec.data, &rec.path_type, &more);
  return more != 0;
}

int nc_plugin_read_probe_path(void) {
  const PluginReaderSlot* r = active_reader();
  if (!r) return 0;
  NcProbeMove* p = &g_nc_probe_move;
  int32_t line = 0, kind = 0;
  double end[3] = {0, 0, 0};
  if (!read_scratch(r, &line, &kind, end)) return 0;
  p->line = line;
  p->kind = record_kind(kind);
  memcpy(p->end, end, sizeof end);
  return 1;
}

static void open_reader(const PluginReaderSlot* r, const char* path) {
  if (!r->fn.open) return;
  char copy[READER_PATH_SIZE];  // the plug-in gets a buffer of its own
  snprintf(copy, sizeof copy, "%s", path);
  r->fn.open(copy);
}

int nc_plugin_search_line(const char* path, long line, int run_paused) {
  const PluginReaderSlot* r = active_reader();
  NcProbeMove* p = &g_nc_probe_move;
  memset(p, 0, sizeof *p);
  // A path cut to the buffer would name another file.
  if (!r || line <= 0 || strlen(path) >= READER_PATH_SIZE) return 0;
  // Closed first whatever it was: the search reads the program again from its start.
  if (r->fn.close) r->fn.close();
  s_reader_open = 0;
  open_reader(r, path);
  // The reader's current line: its record's own number, or one more than the last when it
  // gives none, as the run counts them.
  long current = 0;
  for (long n = 1; n <= line; n++) {
    if (!nc_plugin_read_probe_path()) break;
    current = p->line != 0 ? p->line : current + 1;
    if (n == line || current == line) {
      p->found = 1;
      break;
    }
  }
  if (r->fn.close) r->fn.close();
  if (run_paused) {
    open_reader(r, path);
    s_reader_open = 1;
    int32_t l, k;
    double e[3];
    for (long n = 0; n < s_records_read; n++)
      if (!read_scratch(r, &l, &k, e)) break;
  }
  return p->found;
}
