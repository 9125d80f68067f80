// view.h - what the rest of the program calls of the view.
#pragma once

// Creates the cursors, pens and shade brushes (once, at start-up).
void view_create_gdi_objects(void* instance);
// Deletes everything view_create_gdi_objects and the view created.
void view_delete_gdi_objects(void);
// Frees the tool drawing tables.
void view_free_tool_tables(void);
