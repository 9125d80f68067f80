// view_state.cpp - the view state records.
#include "view/view_state.h"

ViewState g_view;
DiscolorationBand g_discoloration_band;
