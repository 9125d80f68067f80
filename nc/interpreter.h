// interpreter.h - the NC interpreter.
#pragma once

// Forgets the last-write time of the last pre-scanned NC file, so that the next run pre-scans.
void nc_clear_prescan_time(void);
// Frees the buffers of the NC pre-scan.
void def_free_nc_prescan(void);
