// def_watch.h - what the definition-file watcher must do about each file: compares the file's
// last-write time with the one its reader recorded (g_def_files), and marks a missing file as
// reported so that it is reported once. The window side (def_watch_gui.cpp) shows the messages
// and re-reads the files.
//
//   def_watch_event   CHANGED, MISSING or nothing for one file
#pragma once
#include "definitions/def_files.h"

enum DefWatchEvent { DEF_WATCH_NONE = 0, DEF_WATCH_CHANGED = 1, DEF_WATCH_MISSING = 2 };

// The event of file which (DefFileIndex) now:
//   loaded and its time changed                   CHANGED
//   loaded, missing or reported, and now present
//     with a time other than the recorded one     CHANGED (a file that reappeared, for example
//                                                  replaced by delete-and-rename)
//   loaded or missing, and now absent              MISSING once (the state becomes
//                                                  DEF_FILE_REPORTED); the definitions in memory
//                                                  stay. The arbor file is never reported.
// A file without a path has no events.
int def_watch_event(int which);
