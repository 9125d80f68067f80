// view_state.h - the view's state that other subsystems write before the first drawing.
//
// The settings reader fills the light, the view angles, the projection, the display decimation,
// the mesh switch, the target box and the discoloration band from [Define]; the view reads them.
#pragma once

struct ViewState {
  double light_vector[3];   // LIGHT VECTOR, normalised
  double light_azimuth;     // degrees
  double light_polar;       // the light's angle from the Z axis, degrees
  float azimuth;            // ANGLE-A, degrees
  float elevation;          // ANGLE-B, degrees
  float reset_azimuth;      // what a view reset returns to
  float reset_elevation;
  int perspective;          // 1 perspective, 0 parallel
  int decimation;           // OPTIMIZE DRAWING
  float decimation_cell_size;  // OPTIMIZE DOTS, at least 1.0
  int mesh;                 // MESH MODE
  int target_box_on;        // TARGET AREA given
  double target_box[6];     // x0, y0, z0, x1, y1, z1
};

struct DiscolorationBand {
  int on;       // DISCOLORATION MODE
  float lower;  // DISCOLORATION LOWER LEVEL
  float upper;  // DISCOLORATION UPPER LEVEL
};

extern ViewState g_view;
extern DiscolorationBand g_discoloration_band;

// A new or reset block: unless DISCOLORATION MODE gave the band, it runs from the block's bottom
// up two thirds of its height.
void view_reset_discoloration_band(double bottom_z, double top_z);
