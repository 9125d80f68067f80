// machine.h - the machine definition (g_machine) read from the machine file (.MTL).
//
// The machine names itself for the caption, says when a T word changes the tool, gives the
// rapid, feed and acceleration limits per axis (accelerations in g; 1 g = 9800 mm/s^2) and lists
// up to 10 attachments (square heads mounted on the spindle side), one of which the "INI" line
// puts in use; tool activation copies that one into the active tool.
//
// A load resets only atc_type, t_code_split and the attachment list; every other field keeps the
// value of the last file that set it (the start values below). The file is read into a staging
// copy and taken over only when it could be opened and read.
#pragma once
#include <cstdint>

#include "definitions/def_result.h"

enum AtcType { ATC_DIRECT = 1, ATC_WAIT = 2, ATC_WAIT2 = 3 };
enum { MACHINE_MAX_ATTACHMENTS = 10, ATTACHMENT_MAX_STEPS = 5, MACHINE_NAME_SIZE = 256 };
#define MACHINE_G_MM_PER_S2 9800.0

struct AttachmentDef {
  int32_t defined;         // 1 once an ATTACHMENT line with SQUARE filled it
  int32_t shape;           // 0 SQUARE, the only shape
  int32_t step_count;      // 0..5
  float step_sizes[ATTACHMENT_MAX_STEPS];
  float step_heights[ATTACHMENT_MAX_STEPS];
};

struct MachineDef {
  char name[MACHINE_NAME_SIZE];
  int32_t name_length;
  int32_t atc_type;                // AtcType
  int32_t t_code_split;            // T word = tool number then offset digits
  int32_t t_code_offset_digits;    // 0..9
  float tool_change_time;          // seconds
  float rapid_rate[3];             // mm/min, X Y Z
  float rapid_acceleration[3];     // g
  float max_feedrate[3];           // mm/min
  float acceleration[3];           // g
  int32_t attachment_list[MACHINE_MAX_ATTACHMENTS];  // attachment numbers in file order
  int32_t attachment_count;        // 0..10
  int32_t attachment_in_use;       // 1-based position in attachment_list, 0 none
  AttachmentDef attachments[MACHINE_MAX_ATTACHMENTS + 1];  // by attachment number 0..10
};

extern MachineDef g_machine;
// The synchronisation display flag the sync plug-in's name entry may change (1 at start).
extern int g_sync_display;

// g_machine's values at program start (tests reset with it).
void def_init_machine(MachineDef* m);
// The attachment the machine puts in use, or NULL when none is listed at that position.
const AttachmentDef* def_machine_attachment_in_use(const MachineDef* m);
// Reads the machine file named by g_def_files[DEF_FILE_MTL]: DEF_DONE, or DEF_FAILED when it
// could not be opened or read (g_machine unchanged, load state -1). A load clears the active
// tool's attachment until the next activation; the caller activates the current tool again.
DefResult def_load_machine_file(void);
// The same for an explicit path and record (kept fields stay); *target untouched on failure.
DefResult def_load_machine_from(const char* path, MachineDef* target);
// Applies one line of a machine file.
void def_apply_machine_line(MachineDef* m, const char* line);
