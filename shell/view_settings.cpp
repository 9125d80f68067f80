// view_settings.cpp - copies the display settings into the view's own record (g_view_options):
// the colour table, the colour mode and the tool display switch. Run after the settings are read
// and whenever a dialog changed them.
#include "shell/view_settings.h"

#include <string.h>

#include "shell/colors.h"
#include "shell/settings.h"
#include "view/view_state.h"

static_assert((int)COLOR_COUNT == (int)VIEW_COLOR_COUNT, "the view keeps the whole colour table");
static_assert((int)COLOR_VIEW_BACKGROUND == (int)VIEW_COLOR_BACKGROUND, "same colour order");
static_assert((int)COLOR_PENKI == (int)VIEW_COLOR_PENKI, "same colour order");

void app_apply_view_settings(void) {
  memcpy(g_view_options.colors, g_colors.c, sizeof g_view_options.colors);
  g_view_options.cut_direction_colors = g_settings.color_mode != 0;
  g_view_options.tool_display = g_settings.tool_display;
}
