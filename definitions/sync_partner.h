// sync_partner.h - the offset exchange with the synchronisation plug-in (the GET and PUT panes).
//
//   def_sync_usable  1 when the plug-in is loaded with the entry and the machine definition let
//                    it take part (its name entry did not switch it off)
//   def_sync_get     the partner's D and H offsets with wear and work coordinate systems 1-200
//                    into g_controller; when it says they changed, the controller file's lines
//                    are rewritten
//   def_sync_put     the same tables handed to the partner
//
// The work coordinates are doubles here and floats on the interface: after GET only the values
// whose float the partner changed are taken, so that an unchanged value keeps its precision.
#pragma once

enum DefSyncEntry { DEF_SYNC_GET = 0, DEF_SYNC_PUT = 1 };

enum [[nodiscard]] DefSyncResult {
  DEF_SYNC_UNAVAILABLE = -1,   // no plug-in, no such entry, or switched off for this machine
  DEF_SYNC_DONE = 0,           // called; nothing to write
  DEF_SYNC_REWRITTEN = 1,      // GET reported changes and the controller file was rewritten
  DEF_SYNC_REWRITE_FAILED = 2  // GET reported changes; the rewrite failed (the user was told)
};

int def_sync_usable(int entry);
DefSyncResult def_sync_get(void);
DefSyncResult def_sync_put(void);
