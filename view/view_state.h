// view_state.h - the view's records: the view state, the display grid, the view rectangle, the
// view flags and the settings values the view draws with.
//
// The settings reader fills the light, the view angles, the projection, the display decimation,
// the mesh switch, the target box and the discoloration band from [Define]; the application's
// settings-apply copies the colours and the display options into g_view_options. Everything else
// here is written only by the view's own functions (projection.cpp, display_grid.cpp, the paint).
//
// Coordinates: model X and Y are work-relative (cell (i, j) at i*pitch, j*pitch), Z absolute;
// screen values are pixels of the main window's client area, y growing downwards.
#pragma once
#include <cstdint>

#include "shell/color_table.h"

// Back-to-front loop bounds of the grid along one axis.
struct DrawOrder {
  int32_t direction;      // +1 or -1
  int32_t first_cell, last_cell;
  int32_t first_node, last_node;  // first and last decimated quad index (0 and dn-2, in order)
  int32_t step;           // direction * decimation step
  int32_t clip_first, clip_last;  // decimated quad range of the visible cells (display grid)
};

// Axis triad: base point and arrow end of X, Y and Z (window pixels).
struct ViewTriad {
  int32_t base[2];
  int32_t tip[3][2];
};

struct ViewState {
  // ---- written by the settings reader ----
  double light_vector[3];   // LIGHT VECTOR, normalised: unit vector towards the light
  double light_azimuth;     // degrees, counter-clockwise from +X
  double light_polar;       // the light's angle from the Z axis, degrees ("light elevation")
  float azimuth;            // ANGLE-A, degrees, [0, 360)
  float elevation;          // ANGLE-B, degrees from the vertical, [0, 90]
  float reset_azimuth;      // what a view reset returns to
  float reset_elevation;
  int perspective;          // 1 perspective, 0 parallel
  int decimation;           // OPTIMIZE DRAWING (1 = decimate)
  float decimation_cell_size;  // OPTIMIZE DOTS ("quality"), at least 1.0
  int mesh;                 // MESH MODE
  int target_box_on;        // TARGET AREA given
  double target_box[6];     // x0, y0, z0, x1, y1, z1 (world)

  // ---- the projection ----
  double scale;             // pixels per millimetre, always above 0
  double center[3];         // model point drawn at the screen origin
  double screen_origin[2];  // pixel position of center
  double azimuth_d, elevation_d;  // the angles the last rotation update took
  double cos_az, sin_az;
  double cos_el, sin_el;    // of -elevation: sin_el = -sin(elevation)
  double view_vector[3];    // unit vector from the model towards the viewer
  double perspective_distance;  // eye distance D along the view direction
  int azimuth_class;        // 0..11
  DrawOrder draw_order[2];  // X, Y
  double light_frame_azimuth, light_frame_tilt, light_frame_along, light_frame_radius;
  int spin_step, spin_axis;
  ViewTriad triad;
  double picked_point[3];
};

// The flags of the next paint (cleared by the paint).
struct ViewFlags {
  int render_due;    // re-render the back buffer
  int panel_skip;    // skip the info panel (view-only change)
  int panel_force;   // draw the panel even so (timers, resizing)
  int view_rotated, zoomed_out, zoomed_in;
};

// The view area of the client rectangle: right of the info panel, below its top band.
struct ViewAreaOrigin {
  int32_t x, y;
};
// The view area: its top-left corner is g_view_area_origin; right and bottom are those of the
// client rectangle.
struct ViewRect {
  int32_t right, bottom;
  int32_t width, height;  // from g_view_area_origin to right and bottom (0 or less: no view)
};
enum { VIEW_PANEL_WIDTH = 140, VIEW_PANEL_TOP = 15 };

// DisplayGrid: which nodes are drawn and where they fell. Node index c along X stands for cell
// c*step, except the last index dnx-1, which stands for the last cell nx-1 (shorter last gap).
// Counts are 32-bit: with every node drawn a grid may be wider than 32767 cells.
struct DisplayGrid {
  int32_t step;                  // decimation step in cells, at least 1
  int32_t render_step, render_mesh;  // step and mesh switch of the last full render
  int32_t dnx, dny;              // decimated node counts
  int32_t last_gap_x, last_gap_y;
  int32_t visible_min_x, visible_min_y, visible_max_x, visible_max_y;  // cells
  int32_t bottom_corners[4][2];  // (0,0), (0,ymax), (xmax,0), (xmax,ymax) at the bottom Z
  int32_t walls_valid;           // wall polygons projected for the current grid
};

struct DiscolorationBand {
  int on;       // DISCOLORATION MODE
  float lower;  // DISCOLORATION LOWER LEVEL
  float upper;  // DISCOLORATION UPPER LEVEL
};

// Settings values of the display (filled by the application's settings-apply).
struct ViewOptions {
  uint32_t colors[COLOR_COUNT];  // a copy of the colour table (ColorIndex)
  int cut_direction_colors;  // COLOR MODE other than TOOL-PEN
  int tool_display;          // TOOL DISPLAY
  int sound;                 // SOUND
  int batch_mode;            // unattended run: nothing is drawn
  int basic_axis;            // BASIC AXIS: the origin marks are drawn
  int construction_point;    // CONSTRUCTION POINT: a square at each path's end
  int boundary_box;          // BOUNDARY BOX: the work box stands in for the work while dragging
};

// What the runs tell the view (view_set_run_display).
struct ViewRunDisplay {
  int display_off;   // a run without display: every view operation returns at once
  int run_active;    // a run is active and not resuming from a pause: every paint re-renders
  int alarm;         // the run's alarm state: newly drawn cells in the red ramp
  int hide_rapid_paths;   // Shift was held when the run started: no rapid paths
  int point_path;         // command-point path run: paths keep the tip shift
};

extern ViewState g_view;
// The cell (column, row) of the last pick under the cursor; column -1 for none.
extern int32_t g_picked_cell[2];
extern ViewFlags g_view_flags;
extern ViewRect g_view_rect;
// The top-left corner of the view area in the main window's client coordinates: the right edge
// of the info panel and the lower edge of its top band. The progress dialog is placed there.
extern ViewAreaOrigin g_view_area_origin;
extern DisplayGrid g_display_grid;
extern DiscolorationBand g_discoloration_band;
extern ViewOptions g_view_options;
extern ViewRunDisplay g_view_run;

// Puts every view record back to its start values (start-up and tests); settings values too.
void view_init_state(void);
// 1 while nothing may be drawn: batch mode or a run without display.
int view_display_off(void);
// The runs' view of a run: no-display switch, run active, alarm state.
void view_set_run_display(int display_off, int run_active, int alarm);
// The run's path rules: rapid paths hidden, command-point path (no tip shift).
void view_set_run_paths(int hide_rapid_paths, int point_path);
// The view rectangle from the client rectangle (right, bottom); the screen origin follows it.
void view_set_client_size(int32_t client_right, int32_t client_bottom);
// 1 when a work model with its layers exists.
int view_model_exists(void);

// Window area still to be copied from the back buffer with the next tool picture (the tool
// picture emits and resets it); empty while min > max.
struct ViewPendingRect {
  int32_t max_x, max_y, min_x, min_y;
};
extern ViewPendingRect g_view_pending;

// A new or reset block: unless DISCOLORATION MODE gave the band, it runs from the block's bottom
// up two thirds of its height.
void view_reset_discoloration_band(double bottom_z, double top_z);
