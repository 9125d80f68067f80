// ctl_rewrite.h - writes the D and H offsets and the work coordinate systems of g_controller back
// into the controller file named by g_def_files, keeping every other line byte for byte.
//
//   def_rewrite_ctl_offsets            the D (kind 0) or H (kind 1) table with its wear
//   def_rewrite_ctl_work_coordinates   the work coordinate systems
//   def_rewrite_ctl_all                all three in one rewrite (one backup of the old file)
//
// Both read the file whole in binary mode, replace the lines the reader would apply to that table
// by the current values (in the line's own form and with its own line end), drop the lines of
// entries that became zero, append the entries the file lacked (with the file's line end), and
// swap the result in through "<path>.new", keeping the previous contents in "<path>.bak".
// A failure at any step leaves the controller file and its backup as they were, removes the
// ".new" file and tells the user; a file changed on disk since it was read is not rewritten.
#pragma once

enum [[nodiscard]] DefRewriteResult {
  DEF_REWRITE_DONE = 1,
  DEF_REWRITE_FAILED = 0,         // a read, write or rename failed; nothing changed
  DEF_REWRITE_CHANGED_ON_DISK = -1  // the file is not the one that was read; nothing changed
};

enum DefRewriteKind { DEF_REWRITE_D = 0, DEF_REWRITE_H = 1 };

int def_rewrite_ctl_offsets(int kind);
int def_rewrite_ctl_work_coordinates(void);
int def_rewrite_ctl_all(void);
