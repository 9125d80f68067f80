// run_plugin.h - the plug-in run: a simulator plug-in removes the material instead of the
// engine, the system interprets the NC program and hands it the moves.
#pragma once

// Commands 32941 + slot (slot 0..2). Does nothing without a work model or a simulator in the
// slot, or while another run is active. Returns 0 (the window procedure's answer).
int run_plugin_command(void* window, int command_id);

// A reader plug-in that still had records past the pass's bound (nc_plugin_overran): the run
// says so (a box, or the log) and counts as failed; 1 when it did.
int run_report_reader_overrun(void);
