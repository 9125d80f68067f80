// plugin_tools.cpp - tool rows to and from the plug-in tool lists (see plugin_tools.h).
#include "definitions/plugin_tools.h"

#include <stdlib.h>
#include <string.h>

#include "shell/plugins.h"
#include "work/work_model.h"

// Converts tool, length and holder rows between the table's form and the short argument arrays the
// plug-ins use, and fills slot TMP_TOOL_SLOT from their answers. Requests driven by a comment or
// an NC path work on copies of the rows and store a copy only when its status comes back above 0;
// a reader plug-in writes into the slot itself. Storing a tool only marks the slot as current. The
// request functions activate it afterwards, once length and holder are in place too.
int g_nccom_enabled = 1;

void def_set_nccom_enabled(int on) { g_nccom_enabled = on ? 1 : 0; }

// A T-slot cutter is stored as the corner form its radii give.
static void store_t_slot(ToolEntry* t, const float radius[2], const float extra[2]) {
  float d = t->diameter, r = t->corner_radius;
  t->second_radius = radius[1];
  t->slot_extra1 = extra[0];
  t->slot_extra2 = extra[1];
  // The cutting part is made at least as high as the corner, since the corner height set next is
  // r.
  if (t->cutting_height < r) t->cutting_height = r;
  t->corner_height = r;
  // Distance from the axis to the corner's centre: d = 20 and r = 3 give 7.
  t->corner_offset = d / 2.0f - r;
  t->tip_width = 0.0f;
  t->side_angle = 0.0f;
  t->bottom_angle = 0.0f;
  // With d = 10, r = 0 gives FLAT, r = 5 BALL and r = 2 BULL. Zero is tested first, so a row with
  // d = 0 and r = 0 is FLAT, not BALL.
  t->kind = r == 0.0f ? TOOL_KIND_FLAT : d == 2.0f * r ? TOOL_KIND_BALL : TOOL_KIND_BULL;
}

// On entry t->kind holds the plug-in's code, on return the table's kind, so a row must pass
// through here only once per answer. Diameter and cutting height must already be in the row,
// because the T-slot conversion reads them.
void def_plugin_args_to_tool(ToolEntry* t, const float radius[2], const float side[2], const float extra[2]) {
  t->corner_radius = radius[0];
  t->side_angle = side[0];
  t->tip_width = extra[0];
  int code = t->kind;
  if (code == PLUGIN_CODE_OTHER_BOTH) {
    t->kind = TOOL_KIND_OTHER;
    t->top_diameter = side[1];
  } else if (code == PLUGIN_CODE_OTHER_FLAT) {
    t->kind = TOOL_KIND_OTHER;
    t->top_diameter = 0.0f;
  } else {
    t->bottom_flat = 0.0f;
    if (code >= PLUGIN_CODE_TOP_DIAMETER) {
      t->top_diameter = side[1];
      // Code PLUGIN_CODE_TOP_DIAMETER + k means kind k with a top diameter; a smaller code is
      // already the kind and has none.
      t->kind = code - PLUGIN_CODE_TOP_DIAMETER;
    } else {
      t->top_diameter = 0.0f;
    }
  }
  // Tested after the code offset is removed, so a T-slot cutter sent with a top diameter is caught
  // as well. For this kind extra[0] is not a tip width; store_t_slot resets the one stored above.
  if (t->kind == TOOL_KIND_T_SLOT) {
    store_t_slot(t, radius, extra);
    return;
  }
  t->second_radius = 0.0f;
  t->slot_extra1 = 0.0f;
  t->slot_extra2 = 0.0f;
}

void def_tool_to_plugin_args(const ToolEntry* t, int32_t* code, float radius[2], float side[2], float extra[2]) {
  *code = t->kind + (t->top_diameter > 0.0f ? PLUGIN_CODE_TOP_DIAMETER : 0);
  radius[0] = t->corner_radius;
  radius[1] = 0.0f;
  side[0] = t->side_angle;
  side[1] = t->top_diameter;
  if (t->kind == TOOL_KIND_T_SLOT) {
    radius[1] = t->second_radius;
    extra[0] = t->slot_extra1;
    extra[1] = t->slot_extra2;
    return;
  }
  extra[0] = t->tip_width;
  extra[1] = 0.0f;
}

// row->mode must already hold the plug-in's answer: only LENGTH_STEP3 takes the two angles, and
// other modes leave the row's angles as they were.
void def_plugin_args_to_length(ToolLengthEntry* row, const float triple[3]) {
  row->shank_diameter = triple[0];
  if (row->mode != LENGTH_STEP3) return;
  row->neck_angle = triple[1];
  row->taper_angle = triple[2];
}

// Fills all three values whatever the mode, so the plug-in never receives an uninitialised angle.
void def_length_to_plugin_args(const ToolLengthEntry* row, float triple[3]) {
  triple[0] = row->shank_diameter;
  triple[1] = row->mode == LENGTH_STEP3 ? row->neck_angle : 0.0f;
  triple[2] = row->mode == LENGTH_STEP3 ? row->taper_angle : 0.0f;
}

// ---- requests ----

enum { ANSWER_TAKEN = 1, ANSWER_KEEP = 2 };

// Slot 0's name becomes a copy of what the plug-in wrote (cut to its buffer), or none.
static void take_name(char* name) {
  ToolEntry* t = &g_tool_table.tools[TMP_TOOL_SLOT];
  free(t->name);
  t->name = nullptr;
  // Must come before the strlen below, as the plug-in may have filled the buffer without a
  // terminator.
  app_plugin_text_end(name, PLUGIN_TOOL_NAME_SIZE);
  if (!name[0]) return;
  size_t n = strlen(name) + 1;
  t->name = (char*)malloc(n);
  if (t->name) memcpy(t->name, name, n);
}

// A mutable, terminated copy of a text for a plug-in that may write into it.
static void plugin_text(char* out, size_t size, const char* text) {
  // A null text becomes an empty one, and a longer text is cut to size - 1 bytes. size must be at
  // least 1, or the subtraction wraps.
  size_t n = text ? strlen(text) : 0;
  if (n >= size) n = size - 1;
  if (n) memcpy(out, text, n);
  out[n] = 0;
}

static void activate_tmp_tool(void) {
  (void)def_activate_cutting_tool(g_current_tool);  // slot 0 is defined while the TMP tool is active
}

// Slot 0 takes a converted row: derived, defined, current.
static void store_tmp_tool(ToolEntry* row, float shift, int32_t pen) {
  ToolTable* t = &g_tool_table;
  def_derive_tool_geometry(row);
  row->defined = 1;
  // The slot already owns the name that take_name stored. Without this line the struct copy would
  // overwrite that pointer with the row's null, losing the name and leaking its memory.
  row->name = t->tools[TMP_TOOL_SLOT].name;
  t->tools[TMP_TOOL_SLOT] = *row;
  t->shifts[TMP_TOOL_SLOT] = shift;
  t->pens[TMP_TOOL_SLOT] = pen;
  g_tmp_tool_active = 1;
  g_current_tool = g_shown_tool = TMP_TOOL_SLOT;
}

// The three comment entries (line or file form); 1 when any answered above 0.
struct ComEntries {
  // An entry may be null; it is then skipped and its status stays unchanged.
  PluginComToolFn tool;
  PluginComLengthFn length;
  PluginComArborFn arbor;
};

static int ask_comment_entries(const ComEntries& e, char* text, int32_t* tool_status, int32_t* length_status,
                               int32_t* arbor_status, int keep_answers) {
  ToolTable* t = &g_tool_table;
  int any = 0;
  // With keep_answers, a status of ANSWER_KEEP from an earlier call leaves this entry unasked;
  // ANSWER_TAKEN does not, so the plug-in is asked again for the next comment.
  if (e.tool && !(keep_answers && *tool_status == ANSWER_KEEP)) {
    ToolEntry row = t->tools[TMP_TOOL_SLOT];
    row.name = nullptr;
    float radius[2] = {row.corner_radius, row.second_radius}, side[2] = {row.side_angle, row.top_diameter};
    float extra[2] = {row.tip_width, row.slot_extra2};
    char name[PLUGIN_TOOL_NAME_SIZE] = "";
    float shift = t->shifts[TMP_TOOL_SLOT];
    int32_t pen = t->pens[TMP_TOOL_SLOT];
    e.tool(text, &row.kind, &row.diameter, radius, &row.corner_offset, &row.corner_height, &row.bottom_angle, side,
           extra, &row.cutting_height, name, &shift, &pen, tool_status);
    take_name(name);
    def_plugin_args_to_tool(&row, radius, side, extra);
    if (*tool_status > 0) {
      store_tmp_tool(&row, shift, pen);
      any = 1;
    }
  }
  if (e.length && !(keep_answers && *length_status == ANSWER_KEEP)) {
    ToolLengthEntry l = t->lengths[TMP_TOOL_SLOT];
    float triple[3];
    def_length_to_plugin_args(&l, triple);
    e.length(text, &l.mode, &l.stick_out, &l.neck_start, &l.neck_length, triple, length_status);
    def_plugin_args_to_length(&l, triple);
    if (*length_status > 0) {
      t->lengths[TMP_TOOL_SLOT] = l;
      any = 1;
    }
  }
  if (e.arbor && !(keep_answers && *arbor_status == ANSWER_KEEP)) {
    ArborEntry b = t->arbors[TMP_TOOL_SLOT];
    e.arbor(text, &b.defined, &b.form, &b.count, b.diameters, b.lengths, b.taper_flags, arbor_status);
    // The count comes from the plug-in and is held to the number of sections a holder row has.
    b.count = app_plugin_clamp(b.count, 0, ARBOR_MAX_SECTIONS);
    if (*arbor_status > 0) {
      t->arbors[TMP_TOOL_SLOT] = b;
      any = 1;
    }
  }
  return any;
}

void def_get_plugin_tool_from_comment(const char* comment) {
  const PluginNccomSlot* p = &g_plugins.nccom;
  if (!p->handle || !p->fn.tool || !g_nccom_enabled || !g_tool_table.tools) return;
  char text[1024];
  plugin_text(text, sizeof text, comment);
  ComEntries e = {p->fn.tool, p->fn.tool_len, p->fn.arbor};
  // The statuses carry over from one comment to the next, which is how ANSWER_KEEP lasts until
  // def_reset_plugin_tool_answers.
  int32_t ts = g_nccom_tool_status, ls = g_nccom_length_status, as = g_nccom_arbor_status;
  int any = ask_comment_entries(e, text, &ts, &ls, &as, 1);
  g_nccom_tool_status = ts, g_nccom_length_status = ls, g_nccom_arbor_status = as;
  // A new length or holder alone also activates again, provided the TMP tool is already active.
  if (g_tmp_tool_active && any) activate_tmp_tool();
}

void def_get_plugin_tool_from_file(const char* nc_path) {
  const PluginNccomSlot* p = &g_plugins.nccom;
  if (!p->handle || !p->fn.tool_f || !g_nccom_enabled || !g_tool_table.tools) return;
  char text[1024];
  plugin_text(text, sizeof text, nc_path);
  ComEntries e = {p->fn.tool_f, p->fn.tool_len_f, p->fn.arbor_f};
  // Statuses start at 0 and are not kept, so a file request asks each available entry and leaves
  // the comment answers alone.
  int32_t ts = 0, ls = 0, as = 0;
  ask_comment_entries(e, text, &ts, &ls, &as, 0);
  if (ts > 0) {
    g_file_tool_given = 1;
    g_tmp_tool_keep = 1;
  }
  if (g_tmp_tool_active) activate_tmp_tool();
}

void def_drop_plugin_tool(void) {
  ToolTable* t = &g_tool_table;
  // Without an active TMP tool nothing is dropped, and the tool file is not read again.
  if (!g_tmp_tool_active || !t->tools) return;
  g_tmp_tool_active = 0;
  t->arbors[TMP_TOOL_SLOT].defined = 0;
  t->lengths[TMP_TOOL_SLOT].mode = LENGTH_NONE;
  (void)def_load_tool_file();  // unread, the table keeps its rows (the file watch tells of the file)
  g_file_tool_given = 0;
  g_tmp_tool_keep = 0;
}

void def_reset_plugin_tool_answers(void) {
  g_nccom_tool_status = g_nccom_length_status = g_nccom_arbor_status = 0;
}

// The reader's tool goes straight into slot 0; its length and holder only after it.
static void ask_reader_tool(const PluginReaderSlot* r) {
  ToolTable* t = &g_tool_table;
  ToolEntry* row = &t->tools[TMP_TOOL_SLOT];
  // A plug-in that leaves the kind untouched thus answers 0 rather than the previous tool's kind.
  row->kind = 0;
  char* old = row->name;
  row->name = nullptr;
  free(old);
  float radius[2] = {row->corner_radius, row->second_radius}, side[2] = {row->side_angle, row->top_diameter};
  float extra[2] = {row->tip_width, row->slot_extra2};
  char name[PLUGIN_TOOL_NAME_SIZE] = "";
  r->fn.tool(&row->kind, &row->diameter, radius, &row->corner_offset, &row->corner_height, &row->bottom_angle, side,
             extra, &row->cutting_height, name, &t->shifts[TMP_TOOL_SLOT], &t->pens[TMP_TOOL_SLOT]);
  take_name(name);
  // Leaving here keeps the active flag, the current tool, and the slot's length and holder as they
  // were.
  if (row->kind < 0) return;  // no tool
  def_plugin_args_to_tool(row, radius, side, extra);
  def_derive_tool_geometry(row);
  row->defined = 1;
  g_tmp_tool_active = 1;
  g_current_tool = g_shown_tool = TMP_TOOL_SLOT;
  // Cleared before the optional entries are asked, so a reader without them does not inherit the
  // previous tool's holder and length.
  t->arbors[TMP_TOOL_SLOT].defined = 0;
  t->lengths[TMP_TOOL_SLOT].mode = LENGTH_NONE;
  if (!r->fn.tool_len) return;
  ToolLengthEntry* l = &t->lengths[TMP_TOOL_SLOT];
  float triple[3];
  def_length_to_plugin_args(l, triple);
  r->fn.tool_len(&l->mode, &l->stick_out, &l->neck_start, &l->neck_length, triple);
  def_plugin_args_to_length(l, triple);
  // The holder is asked for only if the reader also has a length entry, because of the return
  // above.
  if (!r->fn.arbor) return;
  ArborEntry* b = &t->arbors[TMP_TOOL_SLOT];
  r->fn.arbor(&b->defined, &b->form, &b->count, b->diameters, b->lengths, b->taper_flags);
  b->count = app_plugin_clamp(b->count, 0, ARBOR_MAX_SECTIONS);
}

// Returns 1 only when start_point was filled. A result of 0 does not mean that no tool was taken,
// since the tool is handled first.
int def_get_plugin_tool_from_reader(int reader, const char* nc_path, double start_point[3]) {
  if (reader < 0 || reader >= g_plugins.reader_count || !g_tool_table.tools) return 0;
  const PluginReaderSlot* r = &g_plugins.readers[reader];
  if (!r->handle) return 0;
  char path[1024];
  plugin_text(path, sizeof path, nc_path);
  if (r->fn.open) r->fn.open(path);
  if (r->fn.tool) ask_reader_tool(r);
  if (g_tmp_tool_active) activate_tmp_tool();
  if (!r->fn.start_point) return 0;
  r->fn.start_point(start_point);
  return 1;
}
