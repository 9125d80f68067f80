// Tests of the STL import: kind detection, the sampled heights of a cube, a sphere and a turned
// prism against their analytic surfaces (files made here by hand, and natively by numpy-stl),
// the progress display, refusals that leave the model alone, and the sampling rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "support/scratch.h"
#include "work/axis_swing.h"
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

const double PI = 3.14159265358979323846;

struct Tri {
  double v[3][3];
};

void put32(std::string& s, uint32_t v, bool big) {
  for (int i = 0; i < 4; i++) s.push_back((char)(v >> (8 * (big ? 3 - i : i))));
}
void putf(std::string& s, float f, bool big) {
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(s, v, big);
}

void normal_of(const Tri& t, double n[3]) {
  double u[3], w[3];
  for (int i = 0; i < 3; i++) u[i] = t.v[1][i] - t.v[0][i], w[i] = t.v[2][i] - t.v[0][i];
  n[0] = u[1] * w[2] - u[2] * w[1];
  n[1] = u[2] * w[0] - u[0] * w[2];
  n[2] = u[0] * w[1] - u[1] * w[0];
  double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; i++) n[i] = l > 0 ? n[i] / l : 0;
}

std::string binary_stl(const std::vector<Tri>& tris, bool big, const std::string& head = "") {
  std::string s = head + std::string(80 - head.size(), ' ');
  put32(s, (uint32_t)tris.size(), big);
  for (const Tri& t : tris) {
    double n[3];
    normal_of(t, n);
    for (double c : n) putf(s, (float)c, big);
    for (const auto& p : t.v)
      for (double c : p) putf(s, (float)c, big);
    s += std::string(2, '\0');
  }
  return s;
}

// ASCII in the loose forms readers meet: "+" signs, exponents, "end loop", mixed case.
std::string ascii_stl(const std::vector<Tri>& tris) {
  std::string s = "solid test\n";
  char line[200];
  int k = 0;
  for (const Tri& t : tris) {
    double n[3];
    normal_of(t, n);
    snprintf(line, sizeof line, " facet normal %.6e %+.6e %.6e\n", n[0], n[1], n[2]);
    s += line;
    s += k % 2 ? "  OUTER LOOP\n" : "  outer loop\n";
    for (const auto& p : t.v) {
      snprintf(line, sizeof line, "   vertex %.9g\t%+.9g %.9e\n", p[0], p[1], p[2]);
      s += line;
    }
    s += k % 2 ? "  end loop\n endfacet\n" : "  endloop\n end facet\n";
    k++;
  }
  return s + "endsolid test\n";
}

// A 10 x 8 x 5 box from (1, 2, -3).
std::vector<Tri> cube(void) {
  const double x0 = 1, y0 = 2, z0 = -3, x1 = 11, y1 = 10, z1 = 2;
  const double p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                          {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Tri> out;
  for (const auto& t : f) {
    Tri tri;
    for (int k = 0; k < 3; k++) memcpy(tri.v[k], p[t[k]], sizeof tri.v[k]);
    out.push_back(tri);
  }
  return out;
}

// Radius 5 about the origin, 48 x 24 latitude-longitude facets.
std::vector<Tri> sphere(void) {
  const double r = 5;
  const int nu = 48, nv = 24;
  auto pt = [&](int i, int j, double* out) {
    double u = 2 * PI * i / nu, v = PI * j / nv - PI / 2;
    out[0] = r * std::cos(v) * std::cos(u);
    out[1] = r * std::cos(v) * std::sin(u);
    out[2] = r * std::sin(v);
  };
  std::vector<Tri> out;
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      Tri a, b;
      pt(i, j, a.v[0]), pt(i + 1, j, a.v[1]), pt(i + 1, j + 1, a.v[2]);
      pt(i, j, b.v[0]), pt(i + 1, j + 1, b.v[1]), pt(i, j + 1, b.v[2]);
      if (j > 0) out.push_back(a);
      if (j < nv - 1) out.push_back(b);
    }
  return out;
}

const double PRISM_TURN = 30.0 * PI / 180.0;

// Cross-section (0, 0), (8, 0), (3, 6) in XZ, 12 long in Y, turned 30 degrees about Z.
std::vector<Tri> prism(void) {
  const double s[3][2] = {{0, 0}, {8, 0}, {3, 6}};
  double lo[3][3], hi[3][3];
  for (int k = 0; k < 3; k++) {
    double lp[3] = {s[k][0], 0, s[k][1]}, hp[3] = {s[k][0], 12, s[k][1]};
    memcpy(lo[k], lp, sizeof lp);
    memcpy(hi[k], hp, sizeof hp);
  }
  std::vector<std::vector<const double*>> faces = {{lo[0], lo[1], lo[2]}, {hi[0], hi[2], hi[1]}};
  for (int k = 0; k < 3; k++) {
    int a = k, b = (k + 1) % 3;
    faces.push_back({lo[a], hi[b], lo[b]});
    faces.push_back({lo[a], hi[a], hi[b]});
  }
  std::vector<Tri> out;
  double c = std::cos(PRISM_TURN), sn = std::sin(PRISM_TURN);
  for (const auto& f : faces) {
    Tri t;
    for (int k = 0; k < 3; k++) {
      t.v[k][0] = c * f[k][0] - sn * f[k][1];
      t.v[k][1] = sn * f[k][0] + c * f[k][1];
      t.v[k][2] = f[k][2];
    }
    out.push_back(t);
  }
  return out;
}

// Height of the prism's top at (x, y), or NAN where the node is within `margin` of its outline.
double prism_height(double x, double y, double margin) {
  double c = std::cos(PRISM_TURN), s = std::sin(PRISM_TURN);
  double u = c * x + s * y, v = -s * x + c * y;  // back into the prism's frame
  if (u < margin || u > 8 - margin || v < margin || v > 12 - margin) return NAN;
  return u <= 3 ? 2 * u : 6 - 6 * (u - 3) / 5;
}

float node(int32_t ix, int32_t iy) { return g_work.heights[(size_t)iy * g_work.nx + ix]; }

void fresh_for_import(double pitch) {
  work_fresh();
  g_work.auto_pitch = 0;
  g_work.requested_pitch = pitch;
  g_stl_import = StlImportSettings{0, 0, 0};
}

enum Shape { CUBE, SPHERE, PRISM };

// Checks the imported heights of a shape against its surface.
void check_shape(Shape shape, const std::string& what) {
  const WorkModel* w = &g_work;
  int checked = 0;
  for (int32_t iy = 0; iy < w->ny; iy++) {
    for (int32_t ix = 0; ix < w->nx; ix++) {
      double x = w->origin_x + ix * w->pitch, y = w->origin_y + iy * w->pitch;
      float h = node(ix, iy);
      if (shape == CUBE) {
        ASSERT_EQ(h, 2.0f) << what << " " << ix << "," << iy;
        checked++;
      } else if (shape == SPHERE) {
        double r2 = x * x + y * y;
        if (r2 > 16.0) continue;
        double z = std::sqrt(25.0 - r2);
        // The facets are chords: below the sphere by at most the sagitta of a band.
        ASSERT_LE(h, z + 1e-5) << what << " " << x << "," << y;
        ASSERT_GE(h, z - 0.03) << what << " " << x << "," << y;
        checked++;
      } else {
        double z = prism_height(x, y, 0.05);
        if (std::isnan(z)) continue;
        ASSERT_NEAR(h, z, 1e-4) << what << " " << x << "," << y;
        checked++;
      }
    }
  }
  EXPECT_GT(checked, 100) << what;
}

TEST(StlDetect, KindByContent) {
  std::string dir = scratch_dir();
  std::vector<Tri> one = {cube()[0]};
  std::string bin = binary_stl(one, false, "solid facet header");
  std::string padded = binary_stl(one, false) + std::string(50, 'x');
  std::string over = binary_stl(one, false);
  over[80] = 2;
  const struct {
    const char* name;
    std::string bytes;
    StlKind kind;
  } cases[] = {
      {"binary with facet in its header", bin, STL_BINARY},
      {"byte-swapped", binary_stl(one, true), STL_BINARY_SWAPPED},
      {"ascii", ascii_stl(one), STL_ASCII},
      {"ascii, facet late in the first 250 bytes", std::string(240, ' ') + "facet", STL_ASCII},
      {"facet past offset 250", std::string(251, ' ') + "facet normal 0 0 1", STL_NONE},
      {"binary with a facet of trailing bytes", padded, STL_BINARY},
      {"binary with a few trailing bytes", binary_stl(one, false) + "xyz", STL_BINARY},
      {"swapped with a few trailing bytes", binary_stl(one, true) + "xyz", STL_BINARY_SWAPPED},
      {"trailing bytes and facet in the header", binary_stl(one, false, "facet") + padded,
       STL_ASCII},
      {"count above the size", over, STL_NONE},
      {"ten bytes", std::string(10, '\0'), STL_NONE},
      {"empty binary (header and count 0)", std::string(84, '\0'), STL_NONE},
      {"empty file", "", STL_NONE},
  };
  for (const auto& c : cases) {
    std::string path = dir + "k.stl";
    ASSERT_TRUE(write_file(path, c.bytes));
    EXPECT_EQ(work_detect_stl_kind(path.c_str()), c.kind) << c.name;
  }
  EXPECT_EQ(work_detect_stl_kind((dir + "missing.stl").c_str()), STL_NONE);
}

void collect(void* arg, const StlFacet* f) { ((std::vector<StlFacet>*)arg)->push_back(*f); }

// The one facet reader (the import and the overlay drawing): loops with fewer than three
// vertices take the missing ones from the facet before, a fourth vertex is ignored, numbers are
// found leniently, and "endsolid" ends the reading.
TEST(StlRead, AsciiLoopsAndNumbers) {
  std::string path = scratch_dir() + "loops.stl";
  ASSERT_TRUE(write_file(path,
                         "solid x\n"
                         "facet normal 0 0 1\n outer loop\n"
                         "  vertex 1 2 3\n  vertex 4,5,6\n  vertex +7 -8 9e1\n  vertex 100 100 100\n"
                         " endloop\nendfacet\n"
                         "facet normal 1 0\n outer loop\n  vertex 10 20 30\n end loop\nendfacet\n"
                         "endsolid\n"
                         "facet normal 0 0 1\n outer loop\n vertex 0 0 0\n endloop\n"));
  std::vector<StlFacet> facets;
  ASSERT_EQ(work_read_stl_facets(STL_ASCII, path.c_str(), 0, nullptr, collect, &facets), 2);
  ASSERT_EQ(facets.size(), 2u);
  const double first[3][3] = {{1, 2, 3}, {4, 0, 0}, {7, -8, 90}};
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(facets[0].v[k][i], first[k][i]) << k << "," << i;
  EXPECT_EQ(facets[1].v[0][0], 10.0);
  EXPECT_EQ(facets[1].v[1][0], 4.0) << "from the facet before";
  EXPECT_EQ(facets[1].v[2][2], 90.0) << "from the facet before";
  EXPECT_EQ(facets[1].normal[0], 1.0);
  EXPECT_EQ(facets[1].normal[2], 0.0) << "a missing number reads 0";
  EXPECT_EQ(work_read_stl_facets(STL_ASCII, (path + "x").c_str(), 0, nullptr, collect, &facets),
            -1);
}

TEST(StlImport, ShapesMadeByHandMatchTheirSurfaces) {
  std::string dir = scratch_dir();
  const struct {
    Shape shape;
    std::vector<Tri> tris;
    double pitch;
    int32_t nx, ny;
  } shapes[] = {{CUBE, cube(), 0.5, 21, 17}, {SPHERE, sphere(), 0.25, 41, 41},
                {PRISM, prism(), 0.25, 0, 0}};
  for (const auto& s : shapes) {
    std::vector<float> binary_heights;
    for (int kind = 0; kind < 3; kind++) {
      std::string what = std::to_string(s.shape) + "/" + std::to_string(kind);
      std::string path = dir + "shape.stl";
      ASSERT_TRUE(write_file(path, kind == 0   ? binary_stl(s.tris, false)
                                   : kind == 1 ? binary_stl(s.tris, true)
                                               : ascii_stl(s.tris)));
      fresh_for_import(s.pitch);
      ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1) << what;
      if (s.nx) {
        EXPECT_EQ(g_work.nx, s.nx) << what;
        EXPECT_EQ(g_work.ny, s.ny) << what;
      }
      EXPECT_EQ(g_work.state, WORK_MODIFIED);
      EXPECT_EQ(g_work.max_x, g_work.origin_x + g_work.last_ix * g_work.pitch);
      check_shape(s.shape, what);
      std::vector<float> h(g_work.heights, g_work.heights + g_work.cell_count);
      if (kind == 0) binary_heights = h;
      if (kind == 1) {
        EXPECT_TRUE(h == binary_heights) << "the swapped twin imports the same";
      }
    }
  }
}

#ifndef _WIN32
// The same shapes written by numpy-stl in its ASCII and binary forms, and byte-swapped.
TEST(StlImport, ShapesMadeByNumpyStlMatchTheirSurfaces) {
  std::string dir = scratch_dir();
  const struct {
    Shape shape;
    const char* name;
    double pitch;
  } shapes[] = {{CUBE, "cube", 0.5}, {SPHERE, "sphere", 0.25}, {PRISM, "prism", 0.25}};
  const char* kinds[] = {"ascii", "binary", "swapped"};
  const StlKind expect[] = {STL_ASCII, STL_BINARY, STL_BINARY_SWAPPED};
  for (const auto& s : shapes) {
    for (int k = 0; k < 3; k++) {
      std::string path = dir + s.name + "_" + kinds[k] + ".stl";
      std::string cmd = "/usr/bin/python3 -W ignore " + std::string(PALDEX_SOURCE_DIR) +
                        "/tests/work/stl_check.py write " + kinds[k] + " " + path + " " + s.name;
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      ASSERT_EQ(work_detect_stl_kind(path.c_str()), expect[k]) << path;
      fresh_for_import(s.pitch);
      ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1) << path;
      check_shape(s.shape, path);
    }
  }
}
#endif

TEST(StlImport, ProgressDisplayCountsTheWholeFileTwice) {
  std::string dir = scratch_dir();
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"b.stl", binary_stl(sphere(), false)}, {"a.stl", ascii_stl(sphere())}};
  for (const auto& f : files) {
    std::string path = dir + f.name;
    ASSERT_TRUE(write_file(path, f.bytes));
    fresh_for_import(0.25);
    g_stl_import.progress_bar = 1;
    gui_double_reset();
    ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
    const std::vector<std::string> titles = {"Checking Min-Max", "Calculating Z-Value"};
    EXPECT_EQ(g_gui_double.progress_titles, titles) << f.name;
    EXPECT_EQ(g_gui_double.progress_closes, 2);
    EXPECT_EQ(g_gui_double.progress_open, 0);
    EXPECT_EQ(g_gui_double.progress_added, f.bytes.size()) << "the last pass counts every byte";
    EXPECT_GE(g_gui_double.progress_updates, 2 * (int)(f.bytes.size() / 65536)) << f.name;
  }
  // Without PROGRESS BAR nothing is opened.
  fresh_for_import(0.25);
  gui_double_reset();
  ASSERT_EQ(work_load_stl(nullptr, (dir + "b.stl").c_str(), 0), 1);
  EXPECT_TRUE(g_gui_double.progress_titles.empty());
}

TEST(StlImport, RefusalsLeaveTheLoadedModelAlone) {
  std::string dir = scratch_dir();
  std::vector<Tri> wide = cube();
  for (Tri& t : wide)
    for (auto& p : t.v) p[0] *= 1e5;  // 1e6 wide
  std::vector<Tri> far = cube();
  for (Tri& t : far)
    for (auto& p : t.v) p[1] *= 1e12;
  const struct {
    const char* name;
    std::string bytes;
    double pitch;
    int rc;
  } cases[] = {
      {"not an STL", "hello", 1.0, DMF_LOAD_BAD_DATA},
      {"ascii without a vertex", "solid x\n facet normal 0 0 1\n endfacet\nendsolid\n", 1.0,
       DMF_LOAD_BAD_DATA},
      {"too many cells", binary_stl(wide, false), 0.001, DMF_LOAD_NO_MEMORY},
      {"cell count above 32 bits", binary_stl(far, false), 1.0, DMF_LOAD_NO_MEMORY},
  };
  for (const auto& c : cases) {
    work_fresh();
    ASSERT_TRUE(work_make_block(6, 5, 0.5, -1.0, 2.0, 7.0, 8.0));
    g_work.heights[4] = 1.25f;
    std::string before = work_fingerprint();
    double pitch = g_work.pitch;
    g_work.auto_pitch = 0;
    g_work.requested_pitch = c.pitch;
    std::string path = dir + "r.stl";
    ASSERT_TRUE(write_file(path, c.bytes));
    EXPECT_EQ(work_load_stl(nullptr, path.c_str(), 0), c.rc) << c.name;
    EXPECT_TRUE(work_fingerprint() == before) << c.name;
    EXPECT_EQ(g_work.pitch, pitch) << c.name;
    EXPECT_EQ(g_work.block_max[0], 7.0 + 5 * 0.5) << c.name;
  }
  work_fresh();
  EXPECT_EQ(work_load_stl(nullptr, (dir + "missing.stl").c_str(), 0), DMF_LOAD_BAD_DATA);
}

TEST(StlImport, GridSizeFromExtents) {
  std::string dir = scratch_dir();
  const struct {
    double length;
    int32_t nx;
  } cases[] = {{10.0, 11}, {0.5, 2}, {9.9995, 11}, {9.99, 10}};
  for (auto c : cases) {
    Tri t = {{{0, 0, 0}, {c.length, 0, 1}, {0, 3, 0}}};
    std::string path = dir + "g.stl";
    ASSERT_TRUE(write_file(path, binary_stl({t}, false)));
    fresh_for_import(1.0);
    ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
    EXPECT_EQ(g_work.nx, c.nx) << c.length;
    EXPECT_EQ(g_work.ny, 4) << c.length;
    EXPECT_EQ(g_work.bottom_z, 0.0);
    EXPECT_EQ(g_work.top_z, (double)(float)1.0);
  }
}

TEST(StlSampling, HighestFacetWinsAndUncoveredNodesKeepTheInitialHeight) {
  std::string dir = scratch_dir();
  // Two overlapping horizontal triangles over the corner (0, 0)-(4, 4), one at 1, one at 3,
  // and a far vertex that sizes the grid to 9 x 9 nodes at pitch 1.
  std::vector<Tri> tris = {{{{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}},
                           {{{0, 0, 3}, {3, 0, 3}, {0, 3, 3}}},
                           {{{8, 8, 0}, {8, 7.5, 0}, {7.5, 8, 0}}}};
  std::string path = dir + "o.stl";
  ASSERT_TRUE(write_file(path, binary_stl(tris, false)));
  fresh_for_import(1.0);
  ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
  ASSERT_EQ(g_work.nx, 9);
  EXPECT_EQ(node(1, 1), 3.0f);
  EXPECT_EQ(node(3, 0), 3.0f);   // on the upper triangle's corner
  EXPECT_EQ(node(3, 1), 1.0f);   // only the lower one
  EXPECT_EQ(node(5, 5), 0.0f);   // no facet: bottom_z
  // The base model: uncovered nodes hold NO_HEIGHT; the merge model bottom_z.
  std::vector<float> base(g_work.cell_count), merge(g_work.cell_count);
  gui_double_reset();
  g_stl_import.progress_bar = 1;
  work_stl_to_base(nullptr, base.data(), STL_BINARY, path.c_str(), 0, 0);
  work_stl_to_base(nullptr, merge.data(), STL_BINARY, path.c_str(), 1, 0);
  EXPECT_EQ(base[5 * 9 + 5], (float)NO_HEIGHT);
  EXPECT_EQ(merge[5 * 9 + 5], 0.0f);
  EXPECT_EQ(base[1 * 9 + 1], 3.0f);
  const std::vector<std::string> titles = {"Calculating Basic Z-Value",
                                           "Calculating Merge Z-Value"};
  EXPECT_EQ(g_gui_double.progress_titles, titles);
}

TEST(StlSampling, PointInTriangleClasses) {
  const double t[3][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const double tol = 1e-4;
  const struct {
    double x, y;
    int cls;
  } cases[] = {{1, 1, 3},      {0.005, 0.005, 3}, {4.00005, 0, 1}, {4.009, 0, 0},
               {2, 0, 2},      {2, 2, 2},         {2, -0.00005, 2}, {2, -0.0002, 0},
               {3, 3, 0},      {-0.5, 1, 0},      {0, 2, 2},       {4.02, 0, 0},
               {-0.00003, -0.00003, 1}};
  for (auto c : cases)
    EXPECT_EQ(work_point_in_triangle(t, c.x, c.y, tol), c.cls) << c.x << "," << c.y;
  // The same triangle the other way round, and one without XY area.
  const double back[3][3] = {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}};
  EXPECT_EQ(work_point_in_triangle(back, 1, 1, tol), 3);
  EXPECT_EQ(work_point_in_triangle(back, 3, 3, tol), 0);
  const double line[3][3] = {{0, 0, 0}, {2, 2, 5}, {4, 4, 0}};
  EXPECT_EQ(work_point_in_triangle(line, 1, 1, tol), 0);
}

// A long steep facet and a node beside it: the node takes no height from the facet (before,
// nodes up to 0.01 beside a corner, and nodes nearly in line with a long edge, took the plane's
// height clamped into the facet).
TEST(StlSampling, NodesBesideAFacetTakeNothingFromIt) {
  const struct {
    const char* name;
    double t[3][3];
    double x, y;
  } cases[] = {
      {"corner 0.008 beside the node", {{2.008, 2, 1}, {6, 2, 5}, {2.008, 6, 1}}, 2, 2},
      {"0.0005 beside a 60 long steep edge", {{0, 0, 0}, {60, 0.1, 30}, {0, 0.1, 0}}, 30, 0.0495},
  };
  for (const auto& c : cases) {
    double z = -1;
    EXPECT_EQ(work_facet_height(c.t, c.x, c.y, 1e-4, &z), 0) << c.name;
    EXPECT_EQ(z, -1) << c.name;
  }
  // On the edge itself, and just inside: the plane's own height.
  const double t[3][3] = {{2, 2, 1}, {6, 2, 5}, {2, 6, 1}};
  double z;
  EXPECT_EQ(work_facet_height(t, 4, 2, 1e-4, &z), 2);
  EXPECT_NEAR(z, 3.0, 1e-12);
  EXPECT_EQ(work_facet_height(t, 3, 3, 1e-4, &z), 3);
  EXPECT_NEAR(z, 2.0, 1e-12);
  // Within the tolerance outside: the height of the outline's nearest point, never the plane
  // extended (which would be 4.9999 here, beyond the facet).
  EXPECT_EQ(work_facet_height(t, 6.00005, 1.99995, 1e-4, &z), 1);
  EXPECT_EQ(z, 5.0);
}

TEST(StlSampling, NodeNearACornerOutsideTheFacetKeepsTheBottom) {
  // A sloped triangle whose corner (2.008, 2) lies 0.008 beside the node (2, 2): the node is
  // outside the facet and keeps the bottom; nodes inside lie on the plane.
  std::string dir = scratch_dir();
  std::vector<Tri> tris = {{{{2.008, 2, 1}, {6, 2, 5}, {2.008, 6, 1}}},
                           {{{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}}}};
  std::string path = dir + "c.stl";
  ASSERT_TRUE(write_file(path, binary_stl(tris, false)));
  fresh_for_import(1.0);
  ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
  EXPECT_EQ(node(2, 2), 0.0f);
  EXPECT_NEAR(node(4, 3), 1.0 + 1.992 * 4.0 / 3.992, 1e-5);  // on the plane
}

TEST(StlSampling, DegenerateVerticalAndLineFacetsAreIgnored) {
  std::string dir = scratch_dir();
  std::vector<Tri> tris = {
      {{{0, 0, 5}, {0, 0, 5}, {4, 4, 5}}},  // two equal vertices
      {{{0, 0, 6}, {4, 0, 6}, {4, 0, 9}}},  // all Y equal: vertical in XZ
      {{{1, 0, 7}, {1, 4, 7}, {1, 2, 8}}},  // all X equal
      {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}},
  };
  std::string path = dir + "d.stl";
  ASSERT_TRUE(write_file(path, binary_stl(tris, false)));
  fresh_for_import(1.0);
  ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 0), 1);
  for (uint32_t i = 0; i < g_work.cell_count; i++) EXPECT_EQ(g_work.heights[i], 0.0f) << i;
  const float same[3][3] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}};
  const float apart[3][3] = {{1, 2, 3}, {4, 5, 6}, {1, 2, 3.5f}};
  EXPECT_EQ(work_is_degenerate_facet(same), 1);
  EXPECT_EQ(work_is_degenerate_facet(apart), 0);
}

TEST(StlSampling, PinholesAreFilledAlongRowsThenColumns) {
  work_fresh();
  ASSERT_TRUE(work_make_block(5, 5, 1.0, 0.0, 2.0));
  g_work.state = WORK_MODIFIED;
  auto set = [](int ix, int iy, float h) { g_work.heights[iy * 5 + ix] = h; };
  set(2, 0, 0.0f);                  // one hole in a row: filled with the mean
  set(0, 1, 1.0f);
  set(1, 1, 0.0f);
  set(2, 1, 3.0f);
  set(1, 3, 0.0f), set(2, 3, 0.0f);  // two in a row: left by the row pass
  set(1, 4, 0.0f), set(2, 4, 0.0f);
  work_fill_stl_pinholes();
  EXPECT_EQ(node(2, 0), 2.0f);
  EXPECT_EQ(node(1, 1), 2.0f);
  // Column pass: (1, 3) lies between (1, 2) = 2 and (1, 4) = 0, so it stays.
  EXPECT_EQ(node(1, 3), 0.0f);
  EXPECT_EQ(node(2, 3), 0.0f);
}

TEST(StlSampling, AxisSwingTurnsTheMesh) {
  // The prism lying on its side: turned 90 degrees about X through the origin, its 12-long
  // Y extent becomes Z.
  std::string dir = scratch_dir();
  std::string path = dir + "s.stl";
  ASSERT_TRUE(write_file(path, binary_stl(cube(), false)));
  fresh_for_import(0.5);
  g_axis_swing.axis = SWING_X;
  g_axis_swing.pivot[0] = g_axis_swing.pivot[1] = g_axis_swing.pivot[2] = 0.0;
  work_set_axis_swing_angle(90.0);
  ASSERT_EQ(work_load_stl(nullptr, path.c_str(), 1), 1);
  // y' = -z, z' = y: the box spans y' -2..3 and z' 2..10.
  EXPECT_NEAR(g_work.origin_y, -2.0, 1e-9);
  EXPECT_NEAR(g_work.bottom_z, 2.0, 1e-9);
  EXPECT_NEAR(g_work.top_z, 10.0, 1e-9);
  EXPECT_EQ(g_work.ny, 11);
  EXPECT_NEAR(node(3, 3), 10.0f, 1e-5);
  work_set_axis_swing_angle(0.0);
}

}  // namespace
