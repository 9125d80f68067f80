// model_commands.h - the model operations that span subsystems, in the order their effects
// must follow, and how their failures reach the user.
//
//   app_show_message     a box over the main window, or a log line in batch mode
//   app_reset_block      a new block: heights, the engine's stop cell, the view's band
//   app_new_block        the layers of a new block and its reset
//   app_load_model       a .DMF as the workpiece, then the tool for its pitch
//   app_import_stl       an .STL as the workpiece, then the tool for its pitch
//   app_report_dmf_load, app_report_dmf_write   the message of a failed load or save
#pragma once

// Shows text under caption: a box owned by the main window, or in batch mode (nobody to answer)
// the line "caption text" in the log.
void app_show_message(const char* text, const char* caption);

// Completes a new block: the heights at the block's top (work_reset_heights), the stop cell
// cleared for the new cell count, the discoloration band from the block unless given.
void app_reset_block(void);
// A new block of the current size and extents (nx, ny, origin, corners set): the layers with
// the coordinate table, the block reset, no line numbers or attributes, the backup copy.
// Returns work_alloc_grid's result (0: no layers, no model).
int app_new_block(void);

// Loads path as the workpiece (tilted: by the axis swing) and completes the load as a reset
// block (stop cell, band, the view centred on the work with its perspective distance); the
// active tool is activated again because its grid widening follows the pitch. Returns
// work_load_dmf's result and leaves reporting a failure to the caller (app_report_dmf_load).
int app_load_model(const char* path, int tilted);

// Imports path as the workpiece (work_load_stl; swing: the axis swing), activates the active
// tool again for the pitch the import chose and completes the import as a reset block (stop
// cell, band, the view centred on the work). Returns work_load_stl's result; the window, the
// drop handler and the batch driver import only through here.
int app_import_stl(void* window, const char* path, int swing);

// The control point (where the tool stands and the next run starts) on a new model, by rule:
// CONTROL_POINT_BOX_TOP the block's XY minimum at its top, CONTROL_POINT_CURRENT kept with Z
// raised to the top when below it, CONTROL_POINT_SPECIFIED the given point.
enum { CONTROL_POINT_BOX_TOP = 0, CONTROL_POINT_CURRENT = 1, CONTROL_POINT_SPECIFIED = 2 };
void app_place_control_point(int rule, const double specified[3]);
// The rule of a loaded model or a new block from the current definition ([Define] NEW CONTROL
// POINTD with SPECIFIED POINTD); a start point named on the command line is kept instead, once.
void app_place_loaded_control_point(void);

void app_report_dmf_load(int result, const char* path);
// In batch mode the log line names the cause beside the message when the output's cause is more
// than the message says (a read-only folder, a folder in the file's place).
void app_report_dmf_write(int result);
