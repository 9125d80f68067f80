// panel_fixture.h - the info panel's tests start from a fresh 11 x 11 view with English texts,
// the display resolution 1000, no move, no work offset, no recorded point and the panel's
// switches at their start values.
#pragma once
#include <cstring>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/message_file.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view_fixture.h"

inline void panel_fresh(void) {
  view_fresh(11, 11, 1.0, 0.0, 10.0);
  g_english_ui = 1;
  g_controller.length_units = 1000;
  memset(&g_nc_move, 0, sizeof g_nc_move);
  memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
  g_nc_modal.work_offset_index = 0;
  g_nc_levels.level = 0;
  g_nc_reader_plugin_active = 0;
  view_reset_strokes();
  g_view_measure = ViewMeasure{};
  g_view_measure.traced_as_stored = 1;
  g_view_panel.machine_coords = 0;
  g_view_panel.mouse_tool = 11;
  g_view_panel.label_right = 220;
}
