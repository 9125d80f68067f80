// view_pick.h - what the view remembers between picks: the suppress-next-pick switch the command
// panel sets before a view key, and the last measured height the discoloration dialog offers.
#pragma once

struct ViewPick {
  int suppress_next;       // the next pick under the cursor finds no cell, and clears this
  int measured;            // a measure pick found a cell since start-up
  double measured_height;  // that cell's height
};

extern ViewPick g_view_pick;

// The pick under the cursor asks first: 1 when it must find nothing (the switch is cleared).
int view_take_pick_suppression(void);
