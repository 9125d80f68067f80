// base_difference_gui.h - the base-model difference lines of the view (window side).
#pragma once

// Draws into dc, at the displayed cells, a line from the base height to the work height where
// they differ: sign 1 only where the work lies above the base (PLUS pen), -1 only below (MINUS
// pen), 0 both. 0 drawn; 1 when no base grid of the work's size is loaded.
int work_draw_base_difference(void* dc, int sign);
