// def_watch.cpp - the definition-file watcher's decision for one file.
//
// States of a file (g_def_files[i].load_state) and the events they give:
//   LOADED    time equal: none; time changed: CHANGED; file gone: MISSING, -> REPORTED
//   MISSING   present with a new time: CHANGED; absent (or the same file that failed to load):
//             MISSING, -> REPORTED
//   REPORTED  present with a new time: CHANGED; otherwise none
// The reader called for CHANGED records the new time and state. Because a file that failed to
// load keeps its recorded time, a file that is present but cannot be read is reported once and
// not re-read at every check.
//
// A loaded file that disappears is reported missing at once, not announced as updated and then
// read in vain; and a file that comes back with a new time is read again (with the update
// message) without waiting for a file command. Until then the definitions in memory are the
// ones of the vanished file: ignoring the file the user put back (an editor that saves by
// deleting and writing anew does this) would go on proving programs against definitions that
// no longer exist on disk, without a word.

#include "definitions/def_watch.h"

#include "shell/os.h"

int def_watch_event(int which) {
  DefinitionFileState* d = &g_def_files[which];
  if (!d->path[0]) return DEF_WATCH_NONE;
  uint64_t now = 0;
  int present = app_os_file_write_time(d->path, &now);
  if (present && now != d->write_time) return DEF_WATCH_CHANGED;
  if (present && d->load_state == DEF_FILE_LOADED) return DEF_WATCH_NONE;
  if (d->load_state == DEF_FILE_REPORTED) return DEF_WATCH_NONE;
  d->load_state = DEF_FILE_REPORTED;
  return which == DEF_FILE_ATL ? DEF_WATCH_NONE : DEF_WATCH_MISSING;
}
