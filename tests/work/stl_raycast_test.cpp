// Imports of real-shaped STL models (a machined part with drafted walls and a pocket, a gear
// with thin teeth, a steep roof of long slanted facets, a curved relief and a dome) in every
// form a file comes in (ASCII, binary, byte-swapped, binary with bytes after the last facet),
// each node compared with a vertical ray cast through the mesh written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stl_shapes.h"
#include "support/scratch.h"
#include "work/stl_import.h"
#include "work/work_model.h"
#include "work_fixture.h"

namespace {

using namespace stl_shapes;

// A base plate with a boss whose walls lean 5 degrees, a chamfered rib and a pocketed step;
// the limits lie off any grid a pitch of 0.25 gives.
std::vector<Tri> machined_part(void) {
  std::vector<Tri> m;
  frustum(m, rect(0.13, 0.07, 40.13, 30.07, 0), rect(0.13, 0.07, 40.13, 30.07, 5.005));
  double d = 7.0 * std::tan(5 * PI / 180);
  frustum(m, rect(6.31, 5.17, 18.31, 19.17, 5.005),
          rect(6.31 + d, 5.17 + d, 18.31 - d, 19.17 - d, 12.005));
  // Rib: 1.2 wide at its foot, 0.4 at its top, 6 high, 22 long.
  frustum(m, rect(22.11, 3.03, 23.31, 25.03, 5.005), rect(22.51, 3.03, 22.91, 25.03, 11.0));
  // Two ridges with a pocket between them, one with a face sloping 3.25 over 5.
  frustum(m, rect(27.07, 6.09, 38.07, 12.09, 5.005), rect(27.07, 6.09, 38.07, 7.09, 8.25));
  frustum(m, rect(27.07, 11.09, 38.07, 12.09, 5.005), rect(27.07, 11.09, 38.07, 12.09, 8.25));
  return m;
}

// A roof 60 long, 3 wide and 15 high turned 7 degrees about Z: each slope is two facets 60
// long that rise 5 in every 1 across.
std::vector<Tri> steep_roof(void) {
  const double c = std::cos(7 * PI / 180), s = std::sin(7 * PI / 180);
  auto at = [&](double u, double v, double z) {
    return P3{2.2 + c * u - s * v, 9.3 + s * u + c * v, z};
  };
  P3 a = at(0, 0, 0), b = at(60, 0, 0), e = at(60, 3, 0), f = at(0, 3, 0);
  P3 r0 = at(0, 1.5, 15), r1 = at(60, 1.5, 15);
  std::vector<Tri> m;
  add(m, a, b, r1), add(m, a, r1, r0);  // front slope
  add(m, e, f, r0), add(m, e, r0, r1);  // back slope
  add(m, a, r0, f), add(m, b, e, r1);   // gables
  add(m, a, f, e), add(m, a, e, b);     // bottom
  return m;
}

// A relief z = 4 + 1.5 sin(x / 3) cos(y / 4) over 30 x 24, triangulated on a skewed 37 x 29
// net, closed by walls and a bottom.
std::vector<Tri> relief(void) {
  const int nu = 37, nv = 29;
  const double x0 = 1.11, y0 = 0.93, w = 30, h = 24;
  auto top = [&](int i, int j) {
    double x = x0 + w * i / nu, y = y0 + h * j / nv;
    return P3{x, y, 4 + 1.5 * std::sin(x / 3) * std::cos(y / 4)};
  };
  std::vector<Tri> m;
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      P3 a = top(i, j), b = top(i + 1, j), c = top(i + 1, j + 1), d = top(i, j + 1);
      if ((i + j) % 2)
        add(m, a, b, c), add(m, a, c, d);
      else
        add(m, a, b, d), add(m, b, c, d);
    }
  auto foot = [](P3 p) { return P3{p.x, p.y, 0}; };
  for (int i = 0; i < nu; i++) {
    P3 a = top(i, 0), b = top(i + 1, 0), c = top(i + 1, nv), d = top(i, nv);
    add(m, foot(a), foot(b), b), add(m, foot(a), b, a);
    add(m, foot(c), foot(d), d), add(m, foot(c), d, c);
  }
  for (int j = 0; j < nv; j++) {
    P3 a = top(nu, j), b = top(nu, j + 1), c = top(0, j + 1), d = top(0, j);
    add(m, foot(a), foot(b), b), add(m, foot(a), b, a);
    add(m, foot(c), foot(d), d), add(m, foot(c), d, c);
  }
  P3 q[4] = {foot(top(0, 0)), foot(top(nu, 0)), foot(top(nu, nv)), foot(top(0, nv))};
  add(m, q[0], q[2], q[1]), add(m, q[0], q[3], q[2]);
  return m;
}

// A dome of radius 12 with a knob on top (a teapot's lid), standing on a table 1 thick:
// rings of a revolved profile, so its top is curved and its side steep near the foot.
std::vector<Tri> dome(void) {
  const double cx = 14.43, cy = 13.57;
  const int sectors = 40;
  // (radius, height) of the profile from the foot to the knob's top.
  std::vector<std::pair<double, double>> profile;
  for (int k = 0; k <= 12; k++) {
    double a = 0.5 * PI * k / 12 * 0.92;
    profile.push_back({12 * std::cos(a), 1 + 12 * std::sin(a)});
  }
  profile.push_back({1.4, 1 + 12 * std::sin(0.5 * PI * 0.92) + 0.1});
  profile.push_back({1.2, 15.8});
  profile.push_back({0.0001, 16.2});
  std::vector<Tri> m;
  auto ring = [&](size_t k) {
    std::vector<P3> r;
    for (int s = 0; s < sectors; s++) {
      double a = 2 * PI * (s + 0.5 * (k % 2)) / sectors;
      r.push_back({cx + profile[k].first * std::cos(a), cy + profile[k].first * std::sin(a),
                   profile[k].second});
    }
    return r;
  };
  for (size_t k = 0; k + 1 < profile.size(); k++) {
    std::vector<P3> a = ring(k), b = ring(k + 1);
    for (int s = 0; s < sectors; s++) {
      int t = (s + 1) % sectors;
      add(m, a[s], a[t], b[k % 2 ? t : s]);
      add(m, b[s], a[k % 2 ? t : s], b[t]);
    }
  }
  frustum(m, rect(0.21, 0.33, 28.61, 26.83, 0), rect(0.21, 0.33, 28.61, 26.83, 1));
  return m;
}

// ---- files ----

void round_to_float(std::vector<Tri>& m) {
  for (Tri& t : m)
    for (auto& p : t.v)
      for (double& c : p) c = (double)(float)c;
}

std::string ascii(const std::vector<Tri>& m) {
  std::string s = "solid part\n";
  char line[160];
  for (const Tri& t : m) {
    double n[3];
    rough_normal(t, n);
    snprintf(line, sizeof line, "  facet normal %e %e %e\n    outer loop\n", n[0], n[1], n[2]);
    s += line;
    for (const auto& p : t.v) {
      snprintf(line, sizeof line, "      vertex %.17g %.17g %.17g\n", p[0], p[1], p[2]);
      s += line;
    }
    s += "    endloop\n  endfacet\n";
  }
  return s + "endsolid part\n";
}

// ---- the ray cast ----

// What a vertical ray through (x, y) meets: the highest point of the facets it passes through,
// and the highest point the mesh reaches within r of it.
struct Ray {
  double through;  // -inf when it meets nothing
  double near;     // -inf when nothing lies within r
};

double segment_distance(const double* a, const double* b, double x, double y, double* z) {
  double ex = b[0] - a[0], ey = b[1] - a[1], len2 = ex * ex + ey * ey;
  double s = len2 > 0 ? std::clamp(((x - a[0]) * ex + (y - a[1]) * ey) / len2, 0.0, 1.0) : 0.0;
  *z = a[2] + s * (b[2] - a[2]);
  return std::hypot(a[0] + s * ex - x, a[1] + s * ey - y);
}

void cast(const Tri& t, double x, double y, double r, Ray* ray) {
  const double* a = t.v[0];
  const double* b = t.v[1];
  const double* c = t.v[2];
  double e1x = b[0] - a[0], e1y = b[1] - a[1], e2x = c[0] - a[0], e2y = c[1] - a[1];
  double det = e1x * e2y - e1y * e2x;
  if (det == 0) return;  // no area seen from above: its edges belong to other facets too
  double px = x - a[0], py = y - a[1];
  double u = (px * e2y - py * e2x) / det, v = (e1x * py - e1y * px) / det;
  double zlo = std::min({a[2], b[2], c[2]}), zhi = std::max({a[2], b[2], c[2]});
  if (u >= 0 && v >= 0 && u + v <= 1) {
    double z = std::clamp(a[2] + u * (b[2] - a[2]) + v * (c[2] - a[2]), zlo, zhi);
    ray->through = std::max(ray->through, z);
    // Within r of the node the facet reaches at most r times its slope higher.
    double gx = ((b[2] - a[2]) * e2y - (c[2] - a[2]) * e1y) / det;
    double gy = ((c[2] - a[2]) * e1x - (b[2] - a[2]) * e2x) / det;
    ray->near = std::max(ray->near, std::min(zhi, z + 2 * r * std::hypot(gx, gy)));
    return;
  }
  double best = INFINITY, zb = 0;
  for (int k = 0; k < 3; k++) {
    double z;
    double d = segment_distance(t.v[k], t.v[(k + 1) % 3], x, y, &z);
    if (d < best) best = d, zb = z;
  }
  if (best > r) return;
  double gx = ((b[2] - a[2]) * e2y - (c[2] - a[2]) * e1y) / det;
  double gy = ((c[2] - a[2]) * e1x - (b[2] - a[2]) * e2x) / det;
  ray->near = std::max(ray->near, std::min(zhi, zb + 2 * r * std::hypot(gx, gy)));
}

// The ray cast through every node of g_work's grid.
std::vector<Ray> cast_grid(const std::vector<Tri>& mesh, double r) {
  const WorkModel* w = &g_work;
  std::vector<Ray> rays(w->cell_count, Ray{-INFINITY, -INFINITY});
  for (const Tri& t : mesh) {
    double lo[2], hi[2];
    for (int i = 0; i < 2; i++) {
      lo[i] = std::min({t.v[0][i], t.v[1][i], t.v[2][i]}) - r;
      hi[i] = std::max({t.v[0][i], t.v[1][i], t.v[2][i]}) + r;
    }
    int32_t c0 = std::max(0, (int32_t)std::floor((lo[0] - w->origin_x) / w->pitch));
    int32_t c1 = std::min(w->last_ix, (int32_t)std::ceil((hi[0] - w->origin_x) / w->pitch));
    int32_t r0 = std::max(0, (int32_t)std::floor((lo[1] - w->origin_y) / w->pitch));
    int32_t r1 = std::min(w->last_iy, (int32_t)std::ceil((hi[1] - w->origin_y) / w->pitch));
    for (int32_t iy = r0; iy <= r1; iy++)
      for (int32_t ix = c0; ix <= c1; ix++)
        cast(t, w->origin_x + ix * w->pitch, w->origin_y + iy * w->pitch, r,
             &rays[(size_t)iy * w->nx + ix]);
  }
  return rays;
}

// Compares every node of g_work with the ray cast; returns the number of nodes the mesh covers.
int compare_with_ray_cast(const std::vector<Ray>& rays, const std::string& what) {
  const WorkModel* w = &g_work;
  int covered = 0, above = 0, missing = 0;
  for (int32_t iy = 0; iy < w->ny; iy++) {
    for (int32_t ix = 0; ix < w->nx; ix++) {
      const Ray& ray = rays[(size_t)iy * w->nx + ix];
      float h = w->heights[(size_t)iy * w->nx + ix];
      double slack = 1e-6 * (1 + std::fabs(h));
      if (ray.through != -INFINITY) covered++;
      // Nothing above the node: it keeps the bottom.
      double highest = ray.near == -INFINITY ? (float)w->bottom_z : ray.near;
      const char* fault = nullptr;
      if (h > highest + slack)
        fault = "above the mesh", above++;
      else if (ray.through != -INFINITY && h < ray.through - slack)
        fault = "below the mesh", missing++;
      if (fault && above + missing <= 8)
        ADD_FAILURE() << what << ": node " << ix << "," << iy << " at "
                      << w->origin_x + ix * w->pitch << "," << w->origin_y + iy * w->pitch
                      << " holds " << h << ", " << fault << "; the ray meets " << ray.through
                      << ", the mesh reaches " << ray.near << " beside it";
    }
  }
  EXPECT_EQ(above, 0) << what << ": nodes above the mesh";
  EXPECT_EQ(missing, 0) << what << ": nodes below the mesh";
  return covered;
}

TEST(StlRayCast, RealShapedModelsInEveryFormMatchTheMesh) {
  const struct {
    const char* name;
    std::vector<Tri> mesh;
    double pitch;
  } models[] = {
      {"machined part", machined_part(), 0.1},
      {"gear", gear(), 0.05},
      {"steep roof", steep_roof(), 0.05},
      {"relief", relief(), 0.1},
      {"dome", dome(), 0.05},
  };
  const struct {
    const char* name;
    StlKind kind;
  } forms[] = {{"ascii", STL_ASCII},
               {"binary", STL_BINARY},
               {"byte-swapped", STL_BINARY_SWAPPED},
               {"binary with 7 trailing bytes", STL_BINARY},
               {"binary with 133 trailing bytes", STL_BINARY}};
  std::string dir = scratch_dir();
  for (const auto& model : models) {
    std::vector<Tri> mesh = model.mesh;
    round_to_float(mesh);  // what every form holds
    std::vector<float> first;
    std::vector<Ray> rays;
    for (const auto& form : forms) {
      std::string what = std::string(model.name) + ", " + form.name;
      std::string name(form.name);
      std::string bytes = form.kind == STL_ASCII            ? ascii(mesh)
                          : form.kind == STL_BINARY_SWAPPED ? binary(mesh, true, 0)
                          : name.find("133") != std::string::npos ? binary(mesh, false, 133)
                          : name.find("7 ") != std::string::npos  ? binary(mesh, false, 7)
                                                                  : binary(mesh, false, 0);
      std::string path = dir + "model.stl";
      ASSERT_TRUE(write_file(path, bytes));
      EXPECT_EQ(work_detect_stl_kind(path.c_str()), form.kind) << what;
      work_fresh();
      g_work.auto_pitch = 0;
      g_work.requested_pitch = model.pitch;
      g_stl_import = StlImportSettings{0, 0, 0};
      if (work_load_stl(nullptr, path.c_str(), 0) != 1) {
        ADD_FAILURE() << what << " is refused";
        continue;
      }
      // A node beside the mesh may take its height from up to the importer's tolerance (a
      // ten-thousandth of the pitch) away; the cast allows three times that.
      if (rays.empty()) rays = cast_grid(mesh, 3e-4 * g_work.pitch);
      ASSERT_EQ(rays.size(), g_work.cell_count) << what;
      int covered = compare_with_ray_cast(rays, what);
      EXPECT_GT(covered, (int)g_work.cell_count / 4) << what;
      std::vector<float> h(g_work.heights, g_work.heights + g_work.cell_count);
      if (first.empty())
        first = h;
      else
        EXPECT_TRUE(h == first) << what << " imports otherwise than the ASCII form";
    }
  }
}

}  // namespace
