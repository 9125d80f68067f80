// view_state.cpp - the view state records.
#include "view/view_state.h"

ViewState g_view;
DiscolorationBand g_discoloration_band;

void view_reset_discoloration_band(double bottom_z, double top_z) {
  if (g_discoloration_band.on) return;
  g_discoloration_band.lower = (float)bottom_z;
  g_discoloration_band.upper = (float)(bottom_z + (top_z - bottom_z) * 2.0 * (1.0 / 3.0));
}
