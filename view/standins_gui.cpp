// standins_gui.cpp - the tool picture's entry of shutdown before the tool picture is built: no
// tool drawing table exists yet, so there is nothing to free.
#include "view/view.h"

void view_free_tool_tables(void) {}
