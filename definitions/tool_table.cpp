// tool_table.cpp - the tool table rows, their allocation and the module's globals.
#include <cstdlib>
#include <cstring>

#include "definitions/tokenizers.h"
#include "definitions/tools.h"
#include "shell/message_file.h"
#include "shell/files.h"

// Keeps the tool table as parallel arrays indexed by tool number, and turns a row into the name
// shown to the user. A new table is built completely in a local variable and replaces the global
// one only once every array exists, so a failed allocation leaves the current table in use. Rows
// own their name strings, which is why emptying a row or dropping the table frees names before the
// memory holding their pointers goes.
ToolTable g_tool_table;
ActiveTool g_active_tool = {};
ArborEntry g_default_arbor;
int g_current_tool = 1;
int g_shown_tool = 1;
int g_highest_tool_number = 11;
int g_tmp_tool_active;
int g_file_tool_given;
int g_tmp_tool_keep;
int g_nccom_tool_status, g_nccom_length_status, g_nccom_arbor_status;
int g_tool_picture_mode;
uint8_t g_cut_pen_code;
float g_feed_min = 50.0f, g_feed_max = 10000.0f;
double g_tool_clearance_margin, g_blade_reach_margin, g_neck_reach_margin;
int g_cut_contact_tool = -1;

// The values are positional, so their order must follow the fields of DefToolSettings.
DefToolSettings g_tool_settings = {
    BASE_TOOL_TIP,             // tool_base_point
    ARBOR_CLEARANCE_NO, 0.0,   // arbor clearance
    TOOL_CLEARANCE_NO, 0.0,    // tool clearance
    0,                         // length_type_own_radius
    0,                         // arbor_check_on
    0,                         // tool_display
    0,                         // tool_top_color_specified
    0,                         // command_line_tool
    0, 0,                      // run flags
};

static void free_rows(ToolTable* t) {
  if (t->tools) {
    // The bound is inclusive because the arrays hold max_magazine + 1 rows, row 0 included.
    for (int i = 0; i <= t->max_magazine; i++) free(t->tools[i].name);
  }
  free(t->used);
  free(t->tools);
  free(t->lengths);
  free(t->arbors);
  free(t->opt_feeds);
  free(t->load_limits);
  free(t->shifts);
  free(t->pens);
  // Null pointers and a max_magazine of 0 make a second call harmless, as free ignores null.
  memset(t, 0, sizeof *t);
}

// The row's used mark is left as it is.
void def_reset_tool_slot(ToolTable* table, int n) {
  if (n < 0 || n > table->max_magazine) return;
  // Must come before the memset, which wipes the only pointer to the string.
  free(table->tools[n].name);
  memset(&table->tools[n], 0, sizeof table->tools[n]);
  memset(&table->lengths[n], 0, sizeof table->lengths[n]);
  memset(&table->arbors[n], 0, sizeof table->arbors[n]);
  memset(&table->opt_feeds[n], 0, sizeof table->opt_feeds[n]);
  memset(&table->load_limits[n], 0, sizeof table->load_limits[n]);
  table->shifts[n] = 0.0f;
  table->pens[n] = 0;
}

void def_clear_tmp_tool(ToolTable* table) {
  if (table->max_magazine < 1) return;
  // The reset comes first because it would zero the three markers set below.
  def_reset_tool_slot(table, TMP_TOOL_SLOT);
  table->tools[TMP_TOOL_SLOT].kind = TOOL_KIND_EMPTY;
  table->pens[TMP_TOOL_SLOT] = -1;
  table->shifts[TMP_TOOL_SLOT] = TMP_NO_SHIFT;
}

DefResult def_alloc_tool_table(int max_magazine) {
  if (max_magazine < 1) return DEF_FAILED;
  // One extra row for slot 0: a max_magazine of 200 gives 201 rows, numbered 0 to 200.
  size_t rows = (size_t)max_magazine + 1;
  ToolTable t = {};
  t.max_magazine = max_magazine;
  t.used = (uint8_t*)calloc(rows, sizeof *t.used);
  t.tools = (ToolEntry*)calloc(rows, sizeof *t.tools);
  t.lengths = (ToolLengthEntry*)calloc(rows, sizeof *t.lengths);
  t.arbors = (ArborEntry*)calloc(rows, sizeof *t.arbors);
  t.opt_feeds = (OptFeedEntry*)calloc(rows, sizeof *t.opt_feeds);
  t.load_limits = (LoadLimitEntry*)calloc(rows, sizeof *t.load_limits);
  t.shifts = (float*)calloc(rows, sizeof *t.shifts);
  t.pens = (int32_t*)calloc(rows, sizeof *t.pens);
  if (!t.used || !t.tools || !t.lengths || !t.arbors || !t.opt_feeds || !t.load_limits ||
      !t.shifts || !t.pens) {
    t.tools = nullptr;  // calloc'ed rows hold no names yet
    free_rows(&t);
    return DEF_FAILED;
  }
  // Works on the local table, whose max_magazine is already set; otherwise the guard in there
  // would return early.
  def_clear_tmp_tool(&t);
  free_rows(&g_tool_table);
  // The struct copy hands the arrays over to the global table, so t must not be freed after this.
  g_tool_table = t;
  def_forget_logged_tool_faults();
  return DEF_DONE;
}

void def_free_tool_table(void) { free_rows(&g_tool_table); }

struct KindName {
  int kind;
  const char* english;
  const char* japanese;
};

static const KindName kKindNames[] = {
    {TOOL_KIND_OTHER, "Other Tool", "その他の工具"},
    {TOOL_KIND_BALL, "Ball End mill", "ボールエンドミル"},
    {TOOL_KIND_FLAT, "Flat End mill", "フラットエンドミル"},
    {TOOL_KIND_BULL, "Bull End mill", "ブルエンドミル"},
    {TOOL_KIND_TAPER_BALL, "Taper Ball End mill", "テーパーボールエンドミル"},
    {TOOL_KIND_VERTICAL, "Vertical Mill", "バーティカルミル"},
    {TOOL_KIND_OVAL, "Oval Mill", "オーバルミル"},
    {TOOL_KIND_T_SLOT, "T-Throw", "Tスロー"},
    {TOOL_KIND_RADIUS, "Radius Mill", "ラジアスミル"},
    {TOOL_KIND_KEGAKI, "Kegaki Tool", "ケガキ工具"},
};

static const char* kind_name(const ToolEntry* tool) {
  // Tested before the list, which would match the plain oval entry. With diameter 10, an offset of
  // 6 exceeds 5 and gives the Oval-R name, while exactly 5 does not.
  if (tool->kind == TOOL_KIND_OVAL && tool->corner_offset > tool->diameter / 2.0f)
    return g_english_ui ? "Oval-R Mill" : "複合楕円ミル";
  // Searched by value because the kind numbers have gaps (7, 9, 99) and cannot serve as indexes.
  for (const KindName& k : kKindNames) {
    if (k.kind == tool->kind) return g_english_ui ? k.english : k.japanese;
  }
  // Reached by kinds without an entry, such as TOOL_KIND_EMPTY.
  return g_english_ui ? "Other Tool" : "その他の工具";
}

void def_tool_kind_name(const ToolEntry* tool, char* out, size_t size) {
  const char* text;
  // The null test must stay first, since the later branches read the row.
  if (!tool || !tool->defined)
    text = g_english_ui ? "No Tool" : "工具無し";
  else if (tool->name)
    text = tool->name;
  else
    text = kind_name(tool);
  app_copy_text(out, size, text);
}
