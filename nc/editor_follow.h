// editor_follow.h - the external editor following the NC program while it is read: the reader
// reports each line it reaches; the application fills the hooks (null: nobody follows) and
// decides whether a run is following the program at all.
#pragma once

struct NcEditorHooks {
  void (*main_line)(int line);                   // a line of the main program was read
  void (*subprogram_line)(int line, int first);  // a line of a subprogram held in memory
  void (*returned)(int line, int memory_level);  // back at a calling level, at its shown line
  void (*resumed)(int line, int record);         // a paused run goes on at its shown line
};

extern NcEditorHooks g_nc_editor;
