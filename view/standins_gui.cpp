// standins_gui.cpp - view entries of start-up and shutdown before the view is built: no GDI
// object and no tool drawing table exists yet, so there is nothing to create or free.
#include "view/view.h"

void view_create_gdi_objects(void* instance) {}
void view_delete_gdi_objects(void) {}
void view_free_tool_tables(void) {}
