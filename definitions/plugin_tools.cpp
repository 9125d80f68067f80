// plugin_tools.cpp - tool rows to and from the plug-in tool lists (see plugin_tools.h).
#include "definitions/plugin_tools.h"

// A T-slot cutter is stored as the corner form its radii give.
static void store_t_slot(ToolEntry* t, const float radius[2], const float extra[2]) {
  float d = t->diameter, r = t->corner_radius;
  t->second_radius = radius[1];
  t->slot_extra1 = extra[0];
  t->slot_extra2 = extra[1];
  if (t->cutting_height < r) t->cutting_height = r;
  t->corner_height = r;
  t->corner_offset = d / 2.0f - r;
  t->tip_width = 0.0f;
  t->side_angle = 0.0f;
  t->bottom_angle = 0.0f;
  t->kind = r == 0.0f ? TOOL_KIND_FLAT : d == 2.0f * r ? TOOL_KIND_BALL : TOOL_KIND_BULL;
}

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
      t->kind = code - PLUGIN_CODE_TOP_DIAMETER;
    } else {
      t->top_diameter = 0.0f;
    }
  }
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

void def_plugin_args_to_length(ToolLengthEntry* row, const float triple[3]) {
  row->shank_diameter = triple[0];
  if (row->mode != LENGTH_STEP3) return;
  row->neck_angle = triple[1];
  row->taper_angle = triple[2];
}

void def_length_to_plugin_args(const ToolLengthEntry* row, float triple[3]) {
  triple[0] = row->shank_diameter;
  triple[1] = row->mode == LENGTH_STEP3 ? row->neck_angle : 0.0f;
  triple[2] = row->mode == LENGTH_STEP3 ? row->taper_angle : 0.0f;
}
