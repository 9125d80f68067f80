// canvas_gui.h - the GDI canvas the renders draw on (window side).
#pragma once
#include "view/render.h"

// A canvas over a DC: ramp brushes for polygons (null pen, the DC's fill mode), the work pen for
// polylines, the background brush for clearing.
ViewCanvas view_gdi_canvas(void* dc);

// Selects the view clip region into a DC (null region: none).
void view_select_view_clip(void* dc, int on);
