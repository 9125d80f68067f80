// view_pick.cpp - the view's pick memory (see view_pick.h).
#include "view/view_pick.h"

ViewPick g_view_pick;

int view_take_pick_suppression(void) {
  if (!g_view_pick.suppress_next) return 0;
  g_view_pick.suppress_next = 0;
  return 1;
}
