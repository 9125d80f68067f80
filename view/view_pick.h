// view_pick.h - the suppress-next-pick switch: the command panel sets it before a view key, so
// that the key acts on the view without the pick under the cursor finding a cell.
#pragma once

struct ViewPick {
  int suppress_next;  // the next pick under the cursor finds no cell, and clears this
};

extern ViewPick g_view_pick;

// The pick under the cursor asks first: 1 when it must find nothing (the switch is cleared).
int view_take_pick_suppression(void);
