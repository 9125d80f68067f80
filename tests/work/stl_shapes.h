// stl_shapes.h - real-shaped STL meshes for the import tests (native and batch): triangles,
// solids between two rings, a gear with thin teeth, and the binary writer with rough normals
// and optional bytes after the last facet.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stl_shapes {

const double PI = 3.14159265358979323846;

struct Tri {
  double v[3][3];
};
struct P3 {
  double x, y, z;
};

inline void add(std::vector<Tri>& m, P3 a, P3 b, P3 c) {
  Tri t = {{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}};
  m.push_back(t);
}

// A solid between two rings of the same number of points (bottom ring at its height, top ring
// above it): side quads, and both caps fanned from their centres. Rings run anticlockwise.
inline void frustum(std::vector<Tri>& m, const std::vector<P3>& lo, const std::vector<P3>& hi) {
  size_t n = lo.size();
  P3 cl = {0, 0, 0}, ch = {0, 0, 0};
  for (size_t i = 0; i < n; i++) {
    cl.x += lo[i].x / n, cl.y += lo[i].y / n, cl.z += lo[i].z / n;
    ch.x += hi[i].x / n, ch.y += hi[i].y / n, ch.z += hi[i].z / n;
  }
  for (size_t i = 0; i < n; i++) {
    size_t j = (i + 1) % n;
    add(m, lo[i], lo[j], hi[j]);
    add(m, lo[i], hi[j], hi[i]);
    add(m, cl, lo[j], lo[i]);
    add(m, ch, hi[i], hi[j]);
  }
}

inline std::vector<P3> rect(double x0, double y0, double x1, double y1, double z) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

// 17 teeth 0.5 wide at the tip on a 20 mm tip circle, 9 high; the top is fanned from the
// centre, so every tooth's top is a long, thin triangle pair.
inline std::vector<Tri> gear(void) {
  const int teeth = 17;
  const double cx = 21.37, cy = 20.81, tip = 20.0, root = 16.5;
  std::vector<P3> lo, hi;
  for (int k = 0; k < teeth; k++) {
    double a = 2 * PI * k / teeth;
    double half_tip = 0.25 / tip, half_root = 0.9 / root;
    const double ang[4] = {a - half_root, a - half_tip, a + half_tip, a + half_root};
    const double rad[4] = {root, tip, tip, root};
    for (int i = 0; i < 4; i++) {
      lo.push_back({cx + rad[i] * std::cos(ang[i]), cy + rad[i] * std::sin(ang[i]), 0});
      hi.push_back({cx + rad[i] * std::cos(ang[i]), cy + rad[i] * std::sin(ang[i]), 9});
    }
  }
  std::vector<Tri> m;
  frustum(m, lo, hi);
  return m;
}

inline void put32(std::string& s, uint32_t v, bool big) {
  for (int i = 0; i < 4; i++) s.push_back((char)(v >> (8 * (big ? 3 - i : i))));
}

inline void putf(std::string& s, double d, bool big) {
  float f = (float)d;
  uint32_t v;
  memcpy(&v, &f, 4);
  put32(s, v, big);
}

// Normals as a sloppy writer gives them: rounded and not always of unit length; the reader
// must not need them.
inline void rough_normal(const Tri& t, double n[3]) {
  double u[3], w[3];
  for (int i = 0; i < 3; i++) u[i] = t.v[1][i] - t.v[0][i], w[i] = t.v[2][i] - t.v[0][i];
  n[0] = std::round(1000 * (u[1] * w[2] - u[2] * w[1])) / 1000;
  n[1] = std::round(1000 * (u[2] * w[0] - u[0] * w[2])) / 1000;
  n[2] = std::round(1000 * (u[0] * w[1] - u[1] * w[0])) / 1000;
}

inline std::string binary(const std::vector<Tri>& m, bool big, size_t trailing) {
  std::string s = "made by hand" + std::string(68, ' ');
  put32(s, (uint32_t)m.size(), big);
  for (const Tri& t : m) {
    double n[3];
    rough_normal(t, n);
    for (double c : n) putf(s, c, big);
    for (const auto& p : t.v)
      for (double c : p) putf(s, c, big);
    s += std::string(2, '\0');
  }
  for (size_t i = 0; i < trailing; i++) s.push_back((char)(i * 37));
  return s;
}

}  // namespace stl_shapes
