// plugin_tools.h - tool rows to and from the plug-in tool lists.
//
// A plug-in passes a tool as a code and pairs of floats: the radius pair (corner radius, second
// radius of a T-slot cutter), the side pair (side angle, top diameter) and the extra pair (tip
// width, or the two T-slot extras); the bottom pair (bottom angle, flat-centre diameter) points
// into the row itself. The code is a ToolKind, + 100 when the side pair carries a top diameter;
// 1000 / 1100 are TOOL_KIND_OTHER with the flat-centre diameter (and the top diameter); 7 is a
// T-slot cutter, stored as FLAT, BALL or BULL.
//
//   def_plugin_args_to_tool, def_tool_to_plugin_args       the row
//   def_plugin_args_to_length, def_length_to_plugin_args   the length triple
//   requests  def_get_plugin_tool_from_comment (each comment of a line read as text),
//             def_get_plugin_tool_from_file (an NC file selected), def_get_plugin_tool_from_reader
//             (the active reader plug-in's tool), def_drop_plugin_tool (another NC file),
//             def_reset_plugin_tool_answers (NC reset)
//   switch    g_nccom_enabled, def_set_nccom_enabled (the "Disable dazoruv.dll" item)
//
// A tool a plug-in gives goes into slot 0 (TMP_TOOL_SLOT), becomes the current tool and is
// activated; the name a plug-in writes is cut to its buffer before it is copied.
#pragma once
#include <cstdint>

#include "definitions/tools.h"

enum { PLUGIN_CODE_TOP_DIAMETER = 100, PLUGIN_CODE_OTHER_FLAT = 1000, PLUGIN_CODE_OTHER_BOTH = 1100 };

// The row whose kind holds the code the plug-in wrote becomes a tool row.
void def_plugin_args_to_tool(ToolEntry* row, const float radius[2], const float side[2], const float extra[2]);
// The reverse, for handing the active tool to a simulator.
void def_tool_to_plugin_args(const ToolEntry* row, int32_t* code, float radius[2], float side[2], float extra[2]);
// Length triple: shank diameter, neck angle, taper angle (the angles for LENGTH3 only).
void def_plugin_args_to_length(ToolLengthEntry* row, const float triple[3]);
void def_length_to_plugin_args(const ToolLengthEntry* row, float triple[3]);

// The NC-comment tool plug-in is asked only while this is 1 (the default).
extern int g_nccom_enabled;
void def_set_nccom_enabled(int on);

// Asks the NC-comment plug-in for the tool, length and holder a comment defines (text behind
// "("). An entry that answered 2 is not asked again until def_reset_plugin_tool_answers.
void def_get_plugin_tool_from_comment(const char* comment);
// Asks the NC-comment plug-in's file entries for the tool of a whole NC file.
void def_get_plugin_tool_from_file(const char* nc_path);
// The tool of reader plug-in slot reader for its NC file: PDREADOPEN, then the tool queries.
// 1 when the reader gave a start point (written to start_point), else 0.
int def_get_plugin_tool_from_reader(int reader, const char* nc_path, double start_point[3]);
// Another NC file is selected: a plug-in tool in slot 0 is given up (no holder, no length) and
// the tool table file is read again.
void def_drop_plugin_tool(void);
// Every comment-line entry is asked again (the NC reset of each run and check pass).
void def_reset_plugin_tool_answers(void);
