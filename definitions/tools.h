// tools.h - the tool table (g_tool_table), the active tool (g_active_tool) and its profile.
//
// The tool table holds MAX MAGAZINE + 1 rows: 1..N are the magazine slots of the tool table file
// (.TTL), 0 is the temporary tool that plug-ins fill ("TMP"). The active tool is one row copied
// and completed with the profile every cutting kernel, height query and tool picture reads; they
// never read the table. The machine definition (g_machine) lives in definitions/machine.h.
//
//   table       def_alloc_tool_table, def_free_tool_table, def_reset_tool_slot,
//               def_clear_tmp_tool, def_tool_kind_name
//   files       def_load_tool_file (.TTL, with its arbor files and the activation at the end),
//               def_load_arbor_file, def_load_machine_file
//   activation  def_activate_tool, def_activate_cutting_tool, def_tool_profile,
//               def_update_tool_clearances
//   geometry    def_derive_tool_geometry, def_limit_taper_top_diameter,
//               def_radius_mill_flat_width, def_tool_reach_diameter, def_solve_profile_root
//
// Result codes (DefResult, def_result.h): DEF_DONE 1, DEF_FAILED 0, negative for a refusal.
#pragma once
#include <cstddef>
#include <cstdint>

#include "definitions/def_result.h"
#include "definitions/machine.h"

enum ToolKind {
  TOOL_KIND_EMPTY = -1,  // slot 0 while no plug-in tool is in it
  TOOL_KIND_OTHER = 0,
  TOOL_KIND_BALL = 1,
  TOOL_KIND_FLAT = 2,
  TOOL_KIND_BULL = 3,
  TOOL_KIND_TAPER_BALL = 4,
  TOOL_KIND_VERTICAL = 5,
  TOOL_KIND_OVAL = 6,
  TOOL_KIND_T_SLOT = 7,  // plug-in code only, stored as BALL, FLAT or BULL
  TOOL_KIND_RADIUS = 9,
  TOOL_KIND_KEGAKI = 99  // marking tool
};

enum { TMP_TOOL_SLOT = 0, DEF_DEFAULT_MAX_MAGAZINE = 200 };
// Slot 0's "no shift given" marker; compared as float.
#define TMP_NO_SHIFT (-0.0123f)

enum ToolLengthMode {
  LENGTH_NONE = 0,
  LENGTH_SIMPLE = 1,       // LENGTH
  LENGTH_STEP2 = 2,        // LENGTH2
  LENGTH_STEP3 = 3,        // LENGTH3
  LENGTH_STEP2_AUTO = 12,  // LENGTH2A: cutting height extended over the neck
  LENGTH_STEP3_AUTO = 13   // LENGTH3A
};

enum ArborForm { ARBOR_PAIRS = 0, ARBOR_PAIRS2 = 1, ARBOR_TRIPLES = 2 };
enum { ARBOR_MAX_SECTIONS = 10 };

enum CutDirection { CUT_DIRECTION_MIXED = 0, CUT_DIRECTION_VERTICAL = 1, CUT_DIRECTION_UP = 2,
                    CUT_DIRECTION_DOWN = 3 };
enum { OPT_FEED_MAX_PAIRS = 19 };

enum LoadLimitMode { LOAD_LIMIT_NONE = 0, LOAD_LIMIT = 1, LOAD_LIMITS = 2, LOAD_LIMITP = 11,
                     LOAD_LIMITSP = 12 };

// One tool's geometry (millimetres, degrees). bottom_angle/bottom_flat and side_angle/
// top_diameter are adjacent pairs: a simulator plug-in is handed a pointer to the first of each.
struct ToolEntry {
  int32_t defined;        // 1 when the slot holds a tool
  int32_t kind;           // ToolKind
  float diameter;         // d, at the sharp corner of bottom and side line
  float corner_radius;    // r; negative: concave corner of radius -r
  float second_radius;    // T-slot second corner radius (plug-in tools, carried only)
  float corner_offset;    // E: corner-arc centre radius; oval horizontal half-axis; radius-mill flat
  float corner_height;    // F: corner-arc centre height; oval vertical half-axis; radius-mill depth
  float bottom_angle;     // conical bottom above the horizontal (0 flat)
  float bottom_flat;      //   diameter of the flat centre of a conical bottom
  float side_angle;       // side flank from the vertical (0 cylindrical)
  float top_diameter;     //   blade diameter at its top (0 derived from the cutting height)
  float tip_width;        // VERTICAL: cutting edge width inward from the outer radius
  float slot_extra1, slot_extra2;  // T-slot extras (plug-in tools only)
  float cutting_height;   // H: effective blade length above the tip
  char* name;             // heap string owned by the table row, or NULL
};

struct ToolLengthEntry {
  int32_t mode;           // ToolLengthMode
  float stick_out;        // height above the tip where the holder begins
  float neck_start;       // height above the tip where the neck begins (blade-top radius)
  float neck_length;      // LENGTH2: rise of the neck to the shank; LENGTH3: first section height
  float neck_angle;       // LENGTH3: first section from the vertical, degrees (0 none)
  float taper_angle;      // LENGTH3: second section up to the shank, degrees
  float shank_diameter;
};

struct ArborEntry {
  int32_t defined;
  int32_t form;           // ArborForm
  int32_t count;          // pairs (forms 0, 1) or rows (form 2), 0..10
  float diameters[ARBOR_MAX_SECTIONS + 1];  // form 2: [0] header, [i + 1] where row i leads
  float lengths[ARBOR_MAX_SECTIONS];
  int32_t taper_flags[ARBOR_MAX_SECTIONS];  // form 2: non-zero = row i is a cone
};

struct OptFeedEntry {
  int32_t enabled[4];     // by CutDirection
  int32_t pair_count[4];  // 0..19
  float feeds[4][OPT_FEED_MAX_PAIRS + 1];
  float loads[4][OPT_FEED_MAX_PAIRS];
};

struct LoadLimitEntry {
  int32_t mode;           // LoadLimitMode
  float limits[4];        // by CutDirection
};

// g_tool_table: every array has max_magazine + 1 rows, indexed by tool number.
struct ToolTable {
  int32_t max_magazine;   // N; 0 while not allocated
  uint8_t* used;          // set by the check pass
  ToolEntry* tools;
  ToolLengthEntry* lengths;
  ArborEntry* arbors;
  OptFeedEntry* opt_feeds;
  LoadLimitEntry* load_limits;
  float* shifts;          // SHIFT: tool tip offset along Z
  int32_t* pens;          // PEN 0..7 (slot 0: 8 paint mark, negative keep the current pen)
};

#include "definitions/def_files.h"  // g_def_files: paths and load states of the four files

// Settings that activation and the tool file reader use. The settings loader fills these from
// [Define] (defaults as in the settings file), the runs set the two run flags.
enum ArborClearanceMode { ARBOR_CLEARANCE_NO = 0, ARBOR_CLEARANCE_YES = 1, ARBOR_CLEARANCE_VALUE = 2 };
enum ToolClearanceMode { TOOL_CLEARANCE_NO = 0, TOOL_CLEARANCE_YES = 1, TOOL_CLEARANCE_VALUE = 2 };
enum ToolBasePoint { BASE_TOOL_TIP = 0, BASE_BALL_CENTER = 1, BASE_F_CENTER = 2, BASE_R_HEIGHT = 3,
                     BASE_LENGTH_TOP = 4, BASE_ARBOR_TOP = 5 };
struct DefToolSettings {
  int32_t tool_base_point;         // [Define] TOOL BASE POINT, ToolBasePoint
  int32_t arbor_clearance_mode;    // [Define] ARBOR CLEARANCE, ArborClearanceMode
  double arbor_clearance_value;    //   its value in value mode
  int32_t tool_clearance_mode;     // [Define] TOOL CLEARANCE, ToolClearanceMode
  double tool_clearance_value;
  int32_t length_type_own_radius;  // [Define] LENGTH TYPE is TYPE3 or TYPE4: reach = radius
  int32_t arbor_check_on;          // [Define] ARBOR CHECK is not off
  int32_t tool_display;            // [Define] TOOL DISPLAY on
  int32_t tool_top_color_specified;// [Define] TOOL-TOP COLOR MODE is SPECIFIED
  int32_t command_line_tool;       // tool number given behind the tool table file (0 none)
  int32_t high_speed_run;          // g_run: a high-speed run is going on
  int32_t optimise_output_run;     // g_run: optimised NC output is on
};
extern DefToolSettings g_tool_settings;

// Required tool dimensions the cutting engine measures in its COMPUTE check modes; kept with the
// active tool, never read or cleared by activation.
struct CutRequiredValues {
  double required_protrusion;
  double required_blade_length;
  double required_tip_width;
  double required_centre_height;
  double required_neck_height;
  double required_taper_length;
  double required_neck_slope;
};

enum { HOLDER_STEPS = 12, ATTACH_STEPS = 6 };

// ActiveTool (g_active_tool): one table row and the profile derived from it. All derived values
// are doubles; a name ending in 2 is the square of the radius of the same name, which the kernels
// compare squared distances against.
//
// The tool's lower surface z(r) above the tip, by zone of the radial distance r:
//   r <= bottom_end_r     bottom: flat, cone (bottom_slope) with optional flat centre, or ellipse
//   r <= flank_start_r    corner arc of radius rc around (corner_centre_r, corner_centre_z)
//   r <= blade_top_r      side flank: flank_slope * r + flank_offset
//   r <= shank_r          neck/taper above the blade (length forms 2, 3, 12, 13)
//   r <= holder_max_r     holder steps (holder_r, holder_z)
//   beyond                attachment steps (attach_r, attach_z), square around the axis
//
// The engine and the drawing code use other names for the same fields; this is the map
// (theirs -> ours). Beware neck_slope: theirs is our taper_slope.
//   tool_defined, kind, diameter, corner_radius   -> tool.defined, tool.kind, tool.diameter,
//                                                    tool.corner_radius
//   flat_width, f_height, vertical_width          -> tool.corner_offset (E), tool.corner_height (F),
//                                                    tool.tip_width
//   cutting_height, bottom angle                  -> tool.cutting_height, tool.bottom_angle
//   length_mode, protrusion_length                -> length.mode, length.stick_out
//   neck_height, neck_height2, neck_angle1        -> length.neck_start, length.neck_length,
//                                                    length.neck_angle
//   neck_diameter                                 -> length.shank_diameter (as read, unwidened)
//   tip_shift, pen_number, pen_code               -> shift, pen, pen_code (also g_cut_pen_code)
//   corner_circle_radius(_sq)                     -> rc, rc2
//   corner_centre_radius, corner_centre_height    -> corner_centre_r, corner_centre_z
//   oval_height, oval_half_width(_sq)             -> oval_half_height, oval_half_width(2)
//   bottom_slope                                  -> bottom_slope
//   bottom_flat_radius(_sq)                       -> bottom_flat_r(2)
//   bottom_zone_radius(_sq)                       -> bottom_end_r(2)
//   corner_zone_radius(_sq)                       -> flank_start_r(2)
//   cut_radius(_sq), side_slope, side_offset      -> blade_top_r(2), flank_slope, flank_offset
//   reach_radius                                  -> blade_clear_r
//   tool_clearance                                -> tool_clearance (= g_tool_clearance_margin)
//   neck_radius(_sq)                              -> shank_r(2)
//   neck_break_radius(_sq)                        -> neck_r(2)
//   neck_slope   (the last taper)                 -> taper_slope
//   neck_slope1  (the first neck section)         -> neck_slope
//   taper_rise, taper_total_rise                  -> neck_top_z (rise of neck and taper above
//                                                    neck_start)
//   holder_radius(_sq), protrusion                -> holder_max_r(2), holder_z[0]
//   holder_defined/form/count/taper_flags         -> arbor.defined/form/count/taper_flags
//   holder_step_radius(_sq), holder_step_height   -> holder_r(2), holder_z
//   chip_limit_radius_sq, inner_radius_sq         -> vertical_inner_r2, radius_inner_r2
//   attachment_on, attachment_step_count          -> attachment_on, attachment.step_count
//   attachment_half_width[], attachment_height[]  -> attach_r[], attach_z[]
//   attachment_outer_half_width                   -> attach_max_r (the widest step)
//   attachment_square_half_width                  -> attach_pic_half_width[]
//   attachment_step_rise                          -> attachment.step_heights[]
//   widened_cut_radius_sq, cut_widening           -> reach_blade_r2, blade_reach_margin
//   widened_break_radius_sq, break_widening       -> reach_neck_r2, neck_reach_margin
//   feed range (low, high)                        -> feed_min, feed_max (also g_feed_min/max)
//   required_...                                  -> required.required_...
//
// cuts: 1 when the profile is sound. A row whose numbers make no geometric sense (a taper angle
// of 0 below a wider shank, an oval corner that meets no ellipse, a bottom angle not below 90
// degrees...) is activated with cuts = 0 and a finite stand-in profile; the kernels must not
// lower cells with such a tool. The reason is written to the log.
struct ActiveTool {
  ToolEntry tool;          // copy of the row; tool.name is always NULL here, see name
  char name[64];           // the row's name, bounded copy ("" when none)
  ToolLengthEntry length;
  ArborEntry arbor;        // diameters may be widened for the grid
  OptFeedEntry opt_feed;
  float shift;
  int32_t pen;
  uint8_t pen_code;
  int32_t number;          // tool number of the row (-1 before the first activation)
  int32_t cuts;
  AttachmentDef attachment;
  int32_t attachment_on;

  double rc, rc2;
  double bottom_slope;
  double bottom_flat_r, bottom_flat_r2;
  double bottom_end_r, bottom_end_r2;
  double corner_centre_r, corner_centre_z;
  double oval_half_width, oval_half_width2, oval_half_height;
  double oval_bottom_z;
  double flank_start_r, flank_start_r2;
  double flank_slope, flank_offset;
  double blade_top_r, blade_top_r2;
  double blade_clear_r;
  double neck_slope;
  double neck_r, neck_r2;
  double neck_top_z;
  double taper_slope;
  double shank_r, shank_r2;
  double vertical_inner_r2;
  double radius_inner_r2;
  double reach_blade_r, reach_blade_r2;
  double reach_neck_r, reach_neck_r2;
  double reach_shank_r, reach_shank_r2;
  double tool_clearance, blade_reach_margin, neck_reach_margin;
  double holder_r[HOLDER_STEPS], holder_r2[HOLDER_STEPS];
  double holder_z[HOLDER_STEPS - 1];
  double holder_max_r, holder_max_r2;
  double holder_top_z;
  double attach_r[ATTACH_STEPS], attach_z[ATTACH_STEPS];
  double attach_max_r;
  double attach_pic_half_width[ATTACH_STEPS - 1];
  float feed_min, feed_max;

  CutRequiredValues required;
};

extern ToolTable g_tool_table;
extern ActiveTool g_active_tool;
extern ArborEntry g_default_arbor;
extern int g_current_tool;
extern int g_shown_tool;             // the tool the tool display window shows ("prepared tool")
extern int g_highest_tool_number;
extern int g_tmp_tool_active;
extern int g_file_tool_given;
extern int g_tmp_tool_keep;
extern int g_nccom_tool_status, g_nccom_length_status, g_nccom_arbor_status;
extern int g_tool_picture_mode;
// Read by the cutting engine without a lock; written only by activation and the clearance update.
extern uint8_t g_cut_pen_code;
extern float g_feed_min, g_feed_max;
extern double g_tool_clearance_margin, g_blade_reach_margin, g_neck_reach_margin;
// The engine's contact record tool number; every tool table read sets it to -1.
extern int g_cut_contact_tool;

// ---- table ----
// Allocates every array for max_magazine + 1 tools (max_magazine >= 1), all slots empty.
// DEF_DONE, or DEF_FAILED with the previous table (if any) kept.
DefResult def_alloc_tool_table(int max_magazine);
// Releases every tool name, then every array.
void def_free_tool_table(void);
// Empties slot n: no tool, no name, every value 0, length mode none, no holder, no limits, shift
// and pen 0, no OPT-F sub-table. Numbers outside the table are ignored.
void def_reset_tool_slot(ToolTable* table, int n);
// Gives slot 0 its empty TMP state: kind -1, pen -1 (keep the pen), shift TMP_NO_SHIFT.
void def_clear_tmp_tool(ToolTable* table);
// Display name: "No Tool" when undefined, the row's NAME= when it has one, else its kind's name
// in the current language. Writes at most size - 1 bytes.
void def_tool_kind_name(const ToolEntry* tool, char* out, size_t size);

// ---- files ----
DefResult def_load_tool_file(void);
// Reads the first holder line of an arbor file into holder (emptied first). name (a
// DEF_PATH_SIZE buffer) is made relative to the tool table file when it has no folder part.
// state: the default holder's file record (time and load state), NULL for a tool's own holder.
void def_load_arbor_file(char* name, ArborEntry* holder, DefinitionFileState* state);
// A holder list of the given form read from line at *pos (holder emptied first, defined 1);
// *pos is left on the last number read. 0 when a value lies beyond the float range: the holder
// is then not defined.
int def_read_holder_list(ArborEntry* holder, int form, const char* line, int* pos);
// 1 when text begins with ARBOR3, ARBOR2 or ARBOR (tested in this order): its form and the
// position where its list starts.
int def_holder_keyword(const char* text, int* form, int* skip);
DefResult def_load_machine_file(void);

// ---- activation ----
// Makes tool n the active tool; redraw asks for the tool outline and tool-top pen, pitch > 0 for
// the grid widening. DEF_DONE; DEF_NO_SUCH_SLOT or DEF_UNDEFINED_SLOT leave the active tool
// exactly as it was.
DefResult def_activate_tool(int n, int redraw, double pitch);
// The activation of a tool selected for cutting: once with the outline and the tool-top pen (the
// real tool is shown), then with the cutting profile widened for the work pitch. The result of
// def_activate_tool; a refusal changes nothing.
DefResult def_activate_cutting_tool(int n);
// The profile activation would make of tool n for pitch, into out, without touching the active
// tool or anything activation sets (the tool display draws each slot's tool from it). DEF_DONE;
// DEF_NO_SUCH_SLOT or DEF_UNDEFINED_SLOT leave out as it was.
DefResult def_tool_profile(int n, double pitch, ActiveTool* out);
// Recomputes the clearance margins and reach radii of the active tool for the work pitch.
void def_update_tool_clearances(void);
// A new tool table is being loaded: activation logs each tool's profile faults once per load.
void def_forget_logged_tool_faults(void);

// ---- geometry shared with the readers and the plug-in tools ----
void def_derive_tool_geometry(ToolEntry* tool);
void def_limit_taper_top_diameter(float d, float r, float bottom_angle, float side_angle,
                                  float height, float* top_diameter);
double def_radius_mill_flat_width(double d, double radius, double h);
// The grid-widened diameter for the work pitch (g_work.pitch), and for a given pitch.
float def_tool_reach_diameter(float diameter);
float def_tool_reach_diameter_for(float diameter, double pitch);
// A taper ball's diameter at the tip height: 2 r (cos b + sin b tan b - tan b).
double def_taper_ball_diameter(double r, double side_angle);
// Where an oval mill's corner arc of radius rc meets its bottom ellipse (half-axes E, F); 0 when
// there is no such point strictly between d/2 - rc and d/2.
double def_solve_profile_root(double e, double f, double rc, double d);
// tan of an angle in degrees, exactly 1 at 45.
double def_tan_degrees(double degrees);
