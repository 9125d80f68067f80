// Tests of the STL and VRML exports: facet counts and layout, the binary header, the swapped
// kind, refusals and write failures, and (natively) the files read by admesh, numpy-stl and
// Coin's VRML97 reader with the volume computed here from the grid.
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/command_fields.h"
#include "support/scratch.h"
#include "work/crop.h"
#include "work/dmf.h"
#include "work/stl_export.h"
#include "work/stl_import.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

uint32_t u32_at(const std::string& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= (uint32_t)(uint8_t)b[off + i] << (8 * i);
  return v;
}

float& cell(int32_t ix, int32_t iy) { return g_work.heights[(size_t)iy * g_work.nx + ix]; }
// A node's height as the exported solid has it: never below the bottom.
double clamped(int32_t ix, int32_t iy) { return std::max(cell(ix, iy), (float)g_work.bottom_z); }

// A 12 x 9 block with a lowered interior cell, a twisted cell, a sloped strip along X and one
// along Y, and a front edge node at the bottom (a zero-area wall triangle).
void make_featured_model(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(12, 9, 0.5, -2.0, 4.0, 3.0, -1.0));
  g_work.state = WORK_MODIFIED;
  cell(3, 3) = 1.0f;                     // lowered node
  cell(6, 5) = 3.0f, cell(7, 6) = 3.5f;  // twisted cell (6..7, 5..6)
  for (int iy = 0; iy < 9; iy++) cell(10, iy) = 3.0f;  // slope in X between columns 9..11
  for (int ix = 0; ix < 5; ix++) cell(ix, 7) = 3.25f, cell(ix, 8) = 2.5f;  // slope in Y
  cell(0, 0) = -2.0f;  // at the bottom
}

// Volume of the exported solid computed from the grid: every cell as the two triangles
// (P0, P1, P2) and (P3, P2, P1) over the bottom, with node positions as floats.
double grid_volume(void) {
  const WorkModel* w = &g_work;
  double v = 0.0;
  for (int32_t iy = 0; iy + 1 < w->ny; iy++) {
    for (int32_t ix = 0; ix + 1 < w->nx; ix++) {
      double x0 = (float)(w->origin_x + w->pitch * ix), x1 = (float)(w->origin_x + w->pitch * (ix + 1));
      double y0 = (float)(w->origin_y + w->pitch * iy), y1 = (float)(w->origin_y + w->pitch * (iy + 1));
      double a = (x1 - x0) * (y1 - y0);
      double b = (float)w->bottom_z;
      double z00 = clamped(ix, iy) - b, z10 = clamped(ix + 1, iy) - b, z01 = clamped(ix, iy + 1) - b,
             z11 = clamped(ix + 1, iy + 1) - b;
      v += a / 6.0 * (z00 + 2 * z10 + 2 * z01 + z11);
    }
  }
  return v;
}

// A profile cut along an edge of the block: the nodes of the front row and of the row behind it
// down at the bottom over part of the width, the walls coming down to the bottom beside them.
void grid_profile_cut(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(6, 7, 1.0, 0.0, 3.0));
  g_work.state = WORK_MODIFIED;
  for (int ix = 1; ix <= 4; ix++) cell(ix, 0) = cell(ix, 1) = 0.0f;
}

// Cuts along two edges at once, running out through a corner, a through cut from the left edge
// into the block and a notch in the back edge.
void grid_corner_cut(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(6, 7, 1.0, 0.0, 3.0));
  g_work.state = WORK_MODIFIED;
  for (int iy = 0; iy < 7; iy++)
    for (int ix = 0; ix < 6; ix++)
      if (ix >= 4 || iy == 0 || (iy == 3 && ix <= 2)) cell(ix, iy) = 0.0f;
  cell(2, 6) = 0.0f;
}

// The face set's edges that no face closes: every directed edge of every face is cut at the
// points of the file that lie on it (T-junctions: a long side passing corners of smaller faces),
// and each piece must have its twin, the same piece run the other way by another face. Returns
// the number of pieces without a twin, -1 when the file holds no face set.
long open_face_set_edges(const std::string& file) {
  std::string text = lf_text(file);
  size_t p0 = text.find("point ["), i0 = text.find("coordIndex [");
  if (p0 == std::string::npos || i0 == std::string::npos) return -1;
  std::vector<std::array<double, 3>> pts;
  {
    std::string body = text.substr(p0 + 7, text.find(']', p0) - p0 - 7);
    for (char& c : body)
      if (c == ',') c = ' ';
    const char* at = body.c_str();
    char* end;
    for (;;) {
      std::array<double, 3> v;
      int k = 0;
      for (; k < 3; k++, at = end) {
        v[k] = strtod(at, &end);
        if (end == at) break;
      }
      if (k < 3) break;
      pts.push_back(v);
    }
  }
  std::vector<std::vector<long>> faces(1);
  {
    std::string body = text.substr(i0 + 12, text.find(']', i0) - i0 - 12);
    for (char& c : body)
      if (c == ',') c = ' ';
    const char* at = body.c_str();
    char* end;
    for (long v = strtol(at, &end, 10); end != at; at = end, v = strtol(at, &end, 10)) {
      if (v < 0) faces.emplace_back();
      else if (v >= (long)pts.size()) return -1;
      else faces.back().push_back(v);
    }
  }
  auto on_segment = [&](long a, long b, long q, double* t) {
    double d[3], e[3], dd = 0, de = 0;
    for (int k = 0; k < 3; k++) d[k] = pts[b][k] - pts[a][k], e[k] = pts[q][k] - pts[a][k];
    for (int k = 0; k < 3; k++) dd += d[k] * d[k], de += d[k] * e[k];
    if (dd == 0) return false;
    *t = de / dd;
    if (*t <= 1e-9 || *t >= 1 - 1e-9) return false;
    double off = 0;
    for (int k = 0; k < 3; k++) off += (e[k] - *t * d[k]) * (e[k] - *t * d[k]);
    return off <= 1e-12 * dd;
  };
  std::map<std::pair<long, long>, int> directed;
  for (const auto& f : faces) {
    for (size_t k = 0; k < f.size() && f.size() >= 3; k++) {
      long a = f[k], b = f[(k + 1) % f.size()];
      std::vector<std::pair<double, long>> cut = {{0.0, a}, {1.0, b}};
      for (long q = 0; q < (long)pts.size(); q++) {
        double t;
        if (q != a && q != b && on_segment(a, b, q, &t)) cut.push_back({t, q});
      }
      std::sort(cut.begin(), cut.end());
      for (size_t j = 0; j + 1 < cut.size(); j++) directed[{cut[j].second, cut[j + 1].second}]++;
    }
  }
  long open = 0;
  for (const auto& e : directed) {
    auto twin = directed.find({e.first.second, e.first.first});
    int back = twin == directed.end() ? 0 : twin->second;
    if (e.second != back) open += e.second > back ? e.second - back : 0;
  }
  return open;
}

#ifndef _WIN32
std::string python_check(void) {
  return "/usr/bin/python3 -W ignore " + std::string(PALDEX_SOURCE_DIR) + "/tests/work/stl_check.py";
}
#endif

TEST(StlExport, UniformBlockIsTwelveFacetsInEveryKind) {
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 4, 1.0, -1.0, 2.0));
  std::string dir = scratch_dir();
  std::string bin = dir + "block.stl", swapped = dir + "swapped.stl", ascii = dir + "ascii.stl";
  ASSERT_EQ(work_export_model(MODEL_STL_BINARY, bin.c_str(), 0), 1);
  ASSERT_EQ(work_export_model(MODEL_STL_BINARY_SWAPPED, swapped.c_str(), 0), 1);
  ASSERT_EQ(work_export_model(MODEL_STL_ASCII, ascii.c_str(), 0), 1);
  std::string b = read_file(bin), s = read_file(swapped), a = read_file(ascii);
  ASSERT_EQ(b.size(), 84u + 12 * 50);
  EXPECT_EQ(b.substr(0, 80), "block.stl" + std::string(71, ' '));
  EXPECT_EQ(u32_at(b, 80), 12u);
  // The swapped kind: the same facets with every 32-bit word reversed, attributes zero.
  ASSERT_EQ(s.size(), b.size());
  EXPECT_EQ(s.substr(0, 80), "swapped.stl" + std::string(69, ' '));
  for (size_t k = 0; k < 12; k++) {
    size_t at = 84 + 50 * k;
    for (size_t wd = 0; wd < 12; wd++)
      for (int i = 0; i < 4; i++) EXPECT_EQ(s[at + 4 * wd + i], b[at + 4 * wd + 3 - i]);
    EXPECT_EQ(b.substr(at + 48, 2), std::string(2, '\0'));
    EXPECT_EQ(s.substr(at + 48, 2), std::string(2, '\0'));
  }
  for (int i = 0; i < 4; i++) EXPECT_EQ(s[80 + i], b[83 - i]);
  std::string lf = lf_text(a);
  EXPECT_EQ(lf.substr(0, 6), "solid\n");
  EXPECT_EQ(lf.substr(lf.size() - 9), "endsolid\n");
  size_t facets = 0;
  for (size_t at = lf.find("  facet normal "); at != std::string::npos;
       at = lf.find("  facet normal ", at + 1))
    facets++;
  EXPECT_EQ(facets, 12u);
  EXPECT_NE(lf.find("  facet normal 0.000000 0.000000 1.000000\n    outer loop\n"
                    "      vertex 0.000000 0.000000 2.000000\n      vertex 4.000000 0.000000 2.000000\n"
                    "      vertex 0.000000 3.000000 2.000000\n    endloop\n  endfacet\n"),
            std::string::npos);
}

TEST(StlExport, BinaryHeaderNeverStartsWithSolid) {
  const struct {
    const char* path;
    std::string header;
  } cases[] = {
      {"C:\\parts\\solid_part.stl", "STL solid_part.stl"},
      {"dir/Solid.STL", "STL Solid.STL"},
      {"sol.stl", "sol.stl"},
      {"a/b\\part.stl", "part.stl"},
  };
  for (const auto& c : cases) {
    char h[80];
    work_stl_binary_header(c.path, h);
    EXPECT_EQ(std::string(h, 80), c.header + std::string(80 - c.header.size(), ' ')) << c.path;
  }
  std::string long_name = "dir/" + std::string(100, 'n') + ".stl";
  char h[80];
  work_stl_binary_header(long_name.c_str(), h);
  EXPECT_EQ(std::string(h, 80), std::string(80, 'n'));
}

TEST(StlExport, RefusesAnUncreatableTargetAndKeepsNothing) {
  make_featured_model();
  std::string dir = scratch_dir();
  const int kinds[] = {MODEL_STL_ASCII, MODEL_STL_BINARY, MODEL_STL_BINARY_SWAPPED,
                       MODEL_VRML_FACES};
  for (int kind : kinds) {
    std::string path = dir + "no/such/folder/x.stl";
    EXPECT_EQ(work_export_model(kind, path.c_str(), 0), DMF_WRITE_FAILED) << kind;
  }
  EXPECT_EQ(work_export_vrml_grid((dir + "no/such/folder/x.wrl").c_str(), 0), DMF_WRITE_FAILED);
  EXPECT_EQ(work_export_model(7, (dir + "x.stl").c_str(), 0), DMF_WRITE_FAILED);
  EXPECT_FALSE(app_os_file_exists((dir + "x.stl").c_str()));
  work_fresh();  // no model
  EXPECT_EQ(work_export_model(MODEL_STL_BINARY, (dir + "y.stl").c_str(), 0), DMF_WRITE_FAILED);
}

#ifndef _WIN32
// A full disk: no file grows past 100 bytes, so the export's writes fail part-way. The export
// reports it, the previous file stays and the partial file is gone.
TEST(StlExport, FullDiskIsReportedAndThePreviousFileKept) {
  make_featured_model();
  std::string dir = scratch_dir();
  const int kinds[] = {MODEL_STL_ASCII, MODEL_STL_BINARY, MODEL_STL_BINARY_SWAPPED,
                       MODEL_VRML_FACES, MODEL_VRML_GRID};
  for (int kind : kinds) {
    std::string path = dir + "full.out";
    ASSERT_TRUE(write_file(path, "previous"));
    limit_file_size(100);
    int rc = kind == MODEL_VRML_GRID ? work_export_vrml_grid(path.c_str(), 0)
                                     : work_export_model(kind, path.c_str(), 0);
    limit_file_size(-1);
    EXPECT_EQ(rc, DMF_WRITE_FAILED) << kind;
    EXPECT_EQ(read_file(path), "previous") << kind;
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"full.out"}) << kind;
  }
}

// admesh and numpy-stl read every exported STL: no degenerate facet, no flipped normal, and the
// volume of the grid.
TEST(StlExport, IndependentReadersAgreeOnFacetsNormalsAndVolume) {
  make_featured_model();
  double volume = grid_volume();
  std::string dir = scratch_dir();
  const struct {
    int kind;
    const char* name;
  } cases[] = {{MODEL_STL_ASCII, "ascii.stl"}, {MODEL_STL_BINARY, "binary.stl"}};
  for (auto c : cases) {
    std::string path = dir + c.name;
    ASSERT_EQ(work_export_model(c.kind, path.c_str(), 0), 1);
    auto py = run_command_fields(python_check() + " check " + path, path + ".py.txt", '=');
    ASSERT_EQ(py["exit"], "0") << read_file(path + ".py.txt");
    EXPECT_EQ(py["degenerate"], "0") << c.name;
    EXPECT_GT(std::stod(py["worst_normal"]), 0.99999) << c.name;
    EXPECT_NEAR(std::stod(py["volume"]), volume, 1e-5 * volume) << c.name;
    int facets = std::stoi(py["facets"]);
    EXPECT_GT(facets, 12);
    EXPECT_LT(facets, 2 * 11 * 8 + 2 * 2 * (11 + 8) + 2) << "the top is merged";
    if (c.kind == MODEL_STL_BINARY) {
      EXPECT_EQ(u32_at(read_file(path), 80), (uint32_t)facets);
    }

    auto am = run_command_fields("admesh --exact --normal-directions --normal-values " + path,
                         path + ".admesh.txt", ':');
    ASSERT_EQ(am["exit"], "0") << read_file(path + ".admesh.txt");
    EXPECT_EQ(am["Number of facets"].substr(0, am["Number of facets"].find(' ')),
              std::to_string(facets));
    EXPECT_EQ(am["Degenerate facets"], "0") << c.name;
    EXPECT_EQ(am["Facets reversed"], "0") << c.name;
    EXPECT_EQ(am["Backwards edges"], "0") << c.name;
    EXPECT_EQ(am["Normals fixed"], "0") << c.name;
    // "Number of parts :  1        Volume   :  12.345"
    std::string text = read_file(path + ".admesh.txt");
    size_t at = text.find("Volume   :");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(at + 10)), volume, 1e-4 * volume) << c.name;
  }
}

// The grids of the watertightness table, each built on a fresh g_work.
void grid_uniform(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 4, 1.0, -1.0, 2.0));
}

// Terraces and slopes running out through every edge: the walls' tops go up and down, and the
// merged rectangles meet the edges and each other between their corners.
void grid_cut_edges(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(17, 13, 0.5, 0.0, 6.0, 1.0, 2.0));
  g_work.state = WORK_MODIFIED;
  for (int iy = 0; iy < 13; iy++)
    for (int ix = 0; ix < 17; ix++) {
      float z = 6.0f;
      if (ix >= 3 && ix <= 6) z = 4.0f;                      // a groove across Y
      if (ix == 7) z = 5.0f;                                 // its sloped side
      if (iy >= 8 && ix >= 9) z = 3.0f - 0.25f * (iy - 8);   // a slope out of the back
      if (iy <= 2 && ix >= 12) z = 2.0f;                     // a step at the front right
      if (ix == 15 && iy == 6) z = 1.0f;                     // a pit beside the right edge
      cell(ix, iy) = z;
    }
}

// Nodes of the edges down at the bottom: a corner, one node of the front, a run along the
// left side and a whole flat region at the bottom reaching the back.
void grid_edge_at_bottom(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(12, 9, 0.5, -2.0, 4.0, 3.0, -1.0));
  g_work.state = WORK_MODIFIED;
  cell(0, 0) = -2.0f;
  cell(5, 0) = -2.0f;
  for (int iy = 3; iy <= 5; iy++) cell(0, iy) = -2.0f;
  for (int iy = 6; iy < 9; iy++)
    for (int ix = 7; ix <= 9; ix++) cell(ix, iy) = -2.0f;
}

// Nodes below the bottom, as a cut through a thin block leaves them: the file holds the grid
// clamped to its bottom. One node of a 4 x 4 block, and a through cut that reaches the front
// and the right edge with a node below the bottom in a corner.
void grid_below_bottom(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(4, 4, 1.0, 0.0, 3.0));
  g_work.state = WORK_MODIFIED;
  cell(1, 2) = -2.0f;
}
void grid_cut_through(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(10, 8, 0.5, 1.0, 2.0));
  g_work.state = WORK_MODIFIED;
  for (int iy = 0; iy <= 3; iy++)
    for (int ix = 5; ix <= 9; ix++) cell(ix, iy) = 0.25f - 0.1f * (float)(ix + iy);
  cell(2, 0) = -3.0f, cell(3, 0) = 1.0f, cell(4, 0) = 0.5f;
  cell(0, 5) = 1.0f, cell(0, 6) = 1.0f;  // a zero-height wall on the left
}

void grid_twisted(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(6, 5, 1.0, 0.0, 2.0));
  g_work.state = WORK_MODIFIED;
  cell(2, 2) = 3.0f, cell(3, 3) = 3.5f, cell(3, 2) = 1.0f;
}

// The featured model cropped with limits between its nodes.
void grid_cropped(void) {
  make_featured_model();
  g_xyz_cut = XyzCutSettings{100.0f, (float)g_work.bottom_z, 0, 0, {0, 0}, {0, 0}};
  ASSERT_EQ(work_crop_xy(4.26, -0.1, 8.3, 2.9), WORK_EDIT_OK);
}

// Heights of three levels by a fixed pseudo-random rule: rectangles of every shape.
void grid_plateaus(void) {
  work_fresh();
  ASSERT_TRUE(work_make_block(31, 23, 0.25, 0.0, 3.0, -4.0, 7.0));
  g_work.state = WORK_MODIFIED;
  uint32_t r = 12345;
  for (int iy = 0; iy < 23; iy++)
    for (int ix = 0; ix < 31; ix++) {
      r = r * 1103515245u + 12345u;
      int level = ((r >> 16) % 7 == 0) ? (int)((r >> 20) % 3) : ((ix / 5 + iy / 4) % 3);
      cell(ix, iy) = 1.0f + level;
    }
}

// The model's volume as the removed-volume rule weights it: every node's height above the
// bottom times the cell area, halved along each edge of the grid.
double weighted_volume(void) {
  const WorkModel* w = &g_work;
  double v = 0.0;
  for (int32_t iy = 0; iy < w->ny; iy++)
    for (int32_t ix = 0; ix < w->nx; ix++) {
      double fx = ix == 0 || ix == w->last_ix ? 0.5 : 1.0;
      double fy = iy == 0 || iy == w->last_iy ? 0.5 : 1.0;
      v += (clamped(ix, iy) - (float)w->bottom_z) * w->pitch * w->pitch * fx * fy;
    }
  return v;
}

// Whether every cell is a plane; a twisted cell's two triangles then hold other volume than the
// weighting gives.
bool cells_planar(void) {
  for (int32_t iy = 0; iy + 1 < g_work.ny; iy++)
    for (int32_t ix = 0; ix + 1 < g_work.nx; ix++)
      if (clamped(ix, iy) + clamped(ix + 1, iy + 1) != clamped(ix + 1, iy) + clamped(ix, iy + 1)) return false;
  return true;
}

// The first number of an admesh statistics value ("34                   0" -> 34).
long admesh_number(std::map<std::string, std::string>& f, const char* key) {
  if (!f.count(key)) return -1;
  return std::strtol(f[key].c_str(), nullptr, 10);
}

struct GridCase {
  const char* name;
  void (*make)(void);
};
const GridCase k_grids[] = {{"uniform", grid_uniform},
                            {"cut edges", grid_cut_edges},
                            {"edge nodes at the bottom", grid_edge_at_bottom},
                            {"a node below the bottom", grid_below_bottom},
                            {"cut through the bottom", grid_cut_through},
                            {"twisted cells", grid_twisted},
                            {"cropped off the nodes", grid_cropped},
                            {"plateaus", grid_plateaus},
                            {"featured", make_featured_model},
                            {"profile cut along the front", grid_profile_cut}};

// Every grid's STL, ASCII, binary and byte-swapped, is one closed part to admesh (no open edge,
// nothing reversed or added by its repairs) and to the edge count here over numpy-stl's reading,
// and holds the grid's volume: the weighting of the removed volume where every cell is planar;
// a twisted cell's two facets hold a twelfth of its twist times its area more or less than that.
TEST(StlExport, EveryGridExportsAClosedMesh) {
  std::string dir = scratch_dir();
  for (const GridCase& g : k_grids) {
    for (int kind : {MODEL_STL_BINARY, MODEL_STL_ASCII, MODEL_STL_BINARY_SWAPPED}) {
      std::string what = std::string(g.name) + (kind == MODEL_STL_ASCII    ? ", ascii"
                                                : kind == MODEL_STL_BINARY ? ", binary"
                                                                           : ", swapped");
      g.make();
      if (::testing::Test::HasFatalFailure()) return;
      double volume = grid_volume(), weighted = weighted_volume();
      if (cells_planar()) {
        EXPECT_NEAR(volume, weighted, 1e-9 * weighted) << what;
      }
      std::string path = dir + "grid.stl";
      if (kind == MODEL_STL_BINARY_SWAPPED) {
        // The readers take little-endian files: they read the swapped file turned back.
        std::string swapped = dir + "grid_swapped.stl";
        ASSERT_EQ(work_export_model(kind, swapped.c_str(), 0), 1) << what;
        auto back = run_command_fields(python_check() + " unswap " + swapped + " " + path, path + ".unswap.txt", '=');
        ASSERT_EQ(back["exit"], "0") << read_file(path + ".unswap.txt");
      } else {
        ASSERT_EQ(work_export_model(kind, path.c_str(), 0), 1) << what;
      }
      auto am = run_command_fields("admesh " + path, path + ".admesh.txt", ':');
      ASSERT_EQ(am["exit"], "0") << read_file(path + ".admesh.txt");
      EXPECT_EQ(admesh_number(am, "Total disconnected facets"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Facets with 1 disconnected edge"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Number of parts"), 1) << what;
      EXPECT_EQ(admesh_number(am, "Facets reversed"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Facets added"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Edges fixed"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Degenerate facets"), 0) << what;
      EXPECT_EQ(admesh_number(am, "Normals fixed"), 0) << what;
      std::string text = read_file(path + ".admesh.txt");
      size_t at = text.find("Volume   :");
      ASSERT_NE(at, std::string::npos) << what;
      EXPECT_NEAR(std::stod(text.substr(at + 10)), volume, 1e-4 * volume) << what;

      auto py = run_command_fields(python_check() + " check " + path, path + ".py.txt", '=');
      ASSERT_EQ(py["exit"], "0") << read_file(path + ".py.txt");
      EXPECT_EQ(py["open_edges"], "0") << what;
      EXPECT_EQ(py["misdirected_edges"], "0") << what;
      EXPECT_EQ(py["degenerate"], "0") << what;
      EXPECT_GT(std::stod(py["worst_normal"]), 0.99999) << what;
      EXPECT_NEAR(std::stod(py["volume"]), volume, 1e-6 * volume) << what;
    }
  }
}

// The area of a side wall from the grid: a trapezoid under every segment of its edge.
double wall_area(int32_t ix, int32_t iy, int32_t dx, int32_t dy, int32_t count) {
  double a = 0.0, b = (float)g_work.bottom_z;
  for (int32_t k = 0; k + 1 < count; k++, ix += dx, iy += dy)
    a += g_work.pitch * ((clamped(ix, iy) - b) + (clamped(ix + dx, iy + dy) - b)) / 2;
  return a;
}

// Both VRML forms of every grid read by Coin, whose own triangles of the faces give the side
// walls' areas (no triangle facing inwards) and the solid's volume, and of the elevation grid
// the volume under it (heights from 0); a twisted cell may hold up to a twelfth of its twist
// times its area otherwise, as Coin chooses its diagonal.
TEST(StlExport, CoinReadsEveryGridsVrmlWithItsWallsAndVolume) {
  std::string dir = scratch_dir();
  std::string check = std::string("ASAN_OPTIONS=detect_leaks=0 ") + PALDEX_VRML_CHECK + " ";
  for (const GridCase& g : k_grids) {
    g.make();
    if (::testing::Test::HasFatalFailure()) return;
    const WorkModel* w = &g_work;
    std::string faces = dir + "faces.wrl", grid = dir + "grid.wrl";
    ASSERT_EQ(work_export_model(MODEL_VRML_FACES, faces.c_str(), 0), 1) << g.name;
    ASSERT_EQ(work_export_vrml_grid(grid.c_str(), 0), 1) << g.name;
    auto f = run_command_fields(check + faces, faces + ".txt", '=');
    ASSERT_EQ(f["exit"], "0") << read_file(faces + ".txt");
    double volume = grid_volume();
    EXPECT_NEAR(std::stod(f["volume"]), volume, 1e-5 * volume) << g.name;
    const struct {
      const char* key;
      double area;
    } walls[] = {{"wall_front", wall_area(0, 0, 1, 0, w->nx)},
                 {"wall_right", wall_area(w->nx - 1, 0, 0, 1, w->ny)},
                 {"wall_back", wall_area(0, w->ny - 1, 1, 0, w->nx)},
                 {"wall_left", wall_area(0, 0, 0, 1, w->ny)}};
    for (const auto& wl : walls)
      EXPECT_NEAR(std::stod(f[wl.key]), wl.area, 1e-5 * (1 + wl.area)) << g.name << " " << wl.key;
    EXPECT_EQ(f["inward"], "0") << g.name;
    EXPECT_EQ(f["open_edges"], "0") << g.name;
    EXPECT_EQ(open_face_set_edges(read_file(faces)), 0) << g.name;

    auto e = run_command_fields(check + grid, grid + ".txt", '=');
    ASSERT_EQ(e["exit"], "0") << read_file(grid + ".txt");
    double under = 0.0, twist = 0.0, area = w->pitch * w->pitch;
    for (int32_t iy = 0; iy < w->ny; iy++)
      for (int32_t ix = 0; ix < w->nx; ix++)
        under += clamped(ix, iy) * area * (ix == 0 || ix == w->last_ix ? 0.5 : 1.0) *
                 (iy == 0 || iy == w->last_iy ? 0.5 : 1.0);
    for (int32_t iy = 0; iy + 1 < w->ny; iy++)
      for (int32_t ix = 0; ix + 1 < w->nx; ix++)
        twist += area / 12 *
                 std::fabs(clamped(ix + 1, iy) + clamped(ix, iy + 1) - clamped(ix, iy) - clamped(ix + 1, iy + 1));
    EXPECT_NEAR(std::stod(e["volume_under"]), under, twist + 1e-5 * (1 + std::fabs(under)))
        << g.name;
  }
}

// The checker's open edges on hand-made face sets: a closed box counts none, the box without its
// top counts the four edges of the hole, and a box whose top is two faces closes, though the
// front and back walls' long top edges pass the top's middle points (T-junctions) without
// naming them.
TEST(StlExport, TheVrmlCheckerFindsTheEdgesOfAnOpenFaceSet) {
  std::string dir = scratch_dir();
  std::string check = std::string("ASAN_OPTIONS=detect_leaks=0 ") + PALDEX_VRML_CHECK + " ";
  const std::string box_points = "0 0 0, 2 0 0, 2 1 0, 0 1 0, 0 0 1, 2 0 1, 2 1 1, 0 1 1";
  const std::string sides = "0 1 5 4 -1 1 2 6 5 -1 2 3 7 6 -1 3 0 4 7 -1 0 3 2 1 -1 ";
  const struct {
    const char* name;
    std::string points, faces;
    const char* open;
  } cases[] = {
      {"closed", box_points, sides + "4 5 6 7 -1", "0"},
      {"no top", box_points, sides, "4"},
      {"split top", box_points + ", 1 0 1, 1 1 1",
       sides + "4 8 9 7 -1 8 5 6 9 -1", "0"},
  };
  for (const auto& c : cases) {
    std::string path = dir + "hand.wrl";
    ASSERT_TRUE(write_file(path, "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [ " +
                                     c.points + " ] }\n coordIndex [ " + c.faces + " ]\n} }\n"));
    auto f = run_command_fields(check + path, path + ".txt", '=');
    ASSERT_EQ(f["exit"], "0") << read_file(path + ".txt");
    EXPECT_EQ(f["open_edges"], c.open) << c.name;
  }
}

// Coin's VRML97 reader parses both VRML files with the expected nodes.
TEST(StlExport, VrmlFilesParseWithCoin) {
  make_featured_model();
  std::string dir = scratch_dir();
  std::string faces = dir + "faces.wrl", grid = dir + "grid.wrl";
  const uint32_t color = 0x00204080;  // red 0x80, green 0x40, blue 0x20
  ASSERT_EQ(work_export_model(MODEL_VRML_FACES, faces.c_str(), color), 1);
  ASSERT_EQ(work_export_vrml_grid(grid.c_str(), color), 1);
  std::string check = std::string("ASAN_OPTIONS=detect_leaks=0 ") + PALDEX_VRML_CHECK + " ";
  auto f = run_command_fields(check + faces, faces + ".txt", '=');
  ASSERT_EQ(f["exit"], "0") << read_file(faces + ".txt");
  EXPECT_EQ(f["vrml2"], "1");
  EXPECT_EQ(f["shapes"], "1");
  EXPECT_EQ(f["geometry"], "VRMLIndexedFaceSet");
  EXPECT_EQ(f["color"], "0.5020 0.2510 0.1255");
  EXPECT_EQ(f["points"], std::to_string(12 * 9 + 4));
  EXPECT_EQ(f["bad_indices"], "0");
  // The walls are one polygon each: their top nodes and two bottom corners.
  EXPECT_EQ(f["largest_face"], std::to_string(12 + 2));
  int total = std::stoi(f["faces"]), triangles = std::stoi(f["triangles"]);
  EXPECT_EQ(triangles % 2, 0) << "twisted rectangles give pairs of triangles";
  EXPECT_GE(triangles, 2);
  // Top rectangles and the bottom have three or four corners; the four walls more.
  EXPECT_EQ(total, triangles + std::stoi(f["quads"]) + 4);

  auto g = run_command_fields(check + grid, grid + ".txt", '=');
  ASSERT_EQ(g["exit"], "0") << read_file(grid + ".txt");
  EXPECT_EQ(g["geometry"], "VRMLElevationGrid");
  EXPECT_EQ(g["xdimension"], "12");
  EXPECT_EQ(g["zdimension"], "9");
  EXPECT_EQ(g["xspacing"], "0.500000");
  EXPECT_EQ(g["heights"], std::to_string(12 * 9));
  // The last row comes first; the very last value is column nx - 1 of row 0.
  char first[32], last[32];
  snprintf(first, sizeof first, "%.6f", cell(0, 8));
  snprintf(last, sizeof last, "%.6f", cell(11, 0));
  EXPECT_EQ(g["first_height"], first);
  EXPECT_EQ(g["last_height"], last);
}
#endif

// The binary mesh, read back here: its signed volume (sum over facets of v0 . (v1 x v2) / 6)
// is the grid's, and every stored normal agrees with its facet's vertex order.
TEST(StlExport, BinaryMeshEnclosesTheGridVolume) {
  make_featured_model();
  std::string path = scratch_dir() + "v.stl";
  ASSERT_EQ(work_export_model(MODEL_STL_BINARY, path.c_str(), 0), 1);
  std::string b = read_file(path);
  uint32_t n = u32_at(b, 80);
  ASSERT_EQ(b.size(), 84u + 50u * n);
  double volume = 0.0;
  for (uint32_t k = 0; k < n; k++) {
    float f[12];
    memcpy(f, b.data() + 84 + 50 * k, sizeof f);
    const float *nn = f, *a = f + 3, *p = f + 6, *q = f + 9;
    double u[3] = {(double)p[0] - a[0], (double)p[1] - a[1], (double)p[2] - a[2]};
    double v[3] = {(double)q[0] - a[0], (double)q[1] - a[1], (double)q[2] - a[2]};
    double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    ASSERT_GT(len, 0.0) << k;
    EXPECT_GT((c[0] * nn[0] + c[1] * nn[1] + c[2] * nn[2]) / len, 0.99999) << k;
    volume += (a[0] * ((double)p[1] * q[2] - (double)p[2] * q[1]) -
               a[1] * ((double)p[0] * q[2] - (double)p[2] * q[0]) +
               a[2] * ((double)p[0] * q[1] - (double)p[1] * q[0])) / 6.0;
  }
  EXPECT_NEAR(volume, grid_volume(), 1e-6 * grid_volume());
}

// Every kind exported and imported again gives the grid back, node for node.
TEST(StlExport, ReimportGivesTheGridBack) {
  make_featured_model();
  std::vector<float> heights(g_work.heights, g_work.heights + g_work.cell_count);
  int32_t nx = g_work.nx, ny = g_work.ny;
  double ox = g_work.origin_x, oy = g_work.origin_y;
  std::string dir = scratch_dir();
  const int kinds[] = {MODEL_STL_ASCII, MODEL_STL_BINARY, MODEL_STL_BINARY_SWAPPED};
  for (int kind : kinds) {
    make_featured_model();
    std::string path = dir + "again.stl";
    ASSERT_EQ(work_export_model(kind, path.c_str(), 0), 1) << kind;
    work_fresh();
    g_work.auto_pitch = 0;
    g_work.requested_pitch = 0.5;
    ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1) << kind;
    ASSERT_EQ(g_work.nx, nx);
    ASSERT_EQ(g_work.ny, ny);
    EXPECT_NEAR(g_work.origin_x, ox, 1e-6);
    EXPECT_NEAR(g_work.origin_y, oy, 1e-6);
    for (uint32_t i = 0; i < g_work.cell_count; i++)
      ASSERT_NEAR(g_work.heights[i], heights[i], 1e-5) << kind << " node " << i;
  }
}

// A face set whose edge nodes come down to the bottom is closed: every directed edge of its
// faces, cut at the T-junctions, has its twin. The cases: cuts along the edges of the block.
TEST(StlExport, AFaceSetWithEdgeNodesAtTheBottomIsClosed) {
  const struct {
    const char* name;
    void (*make)(void);
  } cases[] = {{"profile cut along the front", grid_profile_cut},
               {"cuts through a corner and across", grid_corner_cut},
               {"featured", make_featured_model}};
  std::string path = scratch_dir() + "closed.wrl";
  for (const auto& c : cases) {
    c.make();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(work_export_model(MODEL_VRML_FACES, path.c_str(), 0), 1) << c.name;
    EXPECT_EQ(open_face_set_edges(read_file(path)), 0) << c.name;
  }
}

// Both VRML forms end their lines alike: LF, as the other model exports, on every system.
TEST(StlExport, BothVrmlFormsEndTheirLinesAlike) {
  make_featured_model();
  std::string dir = scratch_dir();
  std::string faces = dir + "faces.wrl", grid = dir + "grid.wrl";
  ASSERT_EQ(work_export_model(MODEL_VRML_FACES, faces.c_str(), 0), 1);
  ASSERT_EQ(work_export_vrml_grid(grid.c_str(), 0), 1);
  for (const std::string& path : {faces, grid}) {
    std::string bytes = read_file(path);
    EXPECT_GT(count_of(bytes, "\n"), 10u) << path;
    EXPECT_EQ(count_of(bytes, "\r"), 0u) << path;
  }
}

TEST(StlExport, TwistedCellAndWallStrips) {
  // 3 x 3 nodes: one twisted cell at (0..1, 0..1); the others flat.
  work_fresh();
  ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 2.0));
  g_work.state = WORK_MODIFIED;
  cell(1, 1) = 3.0f;
  std::string dir = scratch_dir();
  std::string wrl = dir + "t.wrl", stl = dir + "t.stl";
  ASSERT_EQ(work_export_model(MODEL_VRML_FACES, wrl.c_str(), 0), 1);
  ASSERT_EQ(work_export_model(MODEL_STL_BINARY, stl.c_str(), 0), 1);
  std::string v = lf_text(read_file(wrl));
  // Every cell touches the raised middle node: each is twisted and becomes two triangles.
  EXPECT_NE(v.find("coordIndex [\n  0 1 3 -1,\n  4 3 1 -1,\n"), std::string::npos) << v;
  EXPECT_EQ(v.substr(v.size() - 26), "9 11 12 10 -1\n    ]\n  }\n}\n");
  EXPECT_NE(v.find("2,\n1,\n0,\n9 10 -1,\n"), std::string::npos) << "front wall";
  // STL: 8 top triangles; each wall 3, as its top passes the corner of two top cells at its
  // middle node; bottom 2.
  EXPECT_EQ(u32_at(read_file(stl), 80), 8u + 12u + 2u);
}

}  // namespace
