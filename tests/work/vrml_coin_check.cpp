// vrml_coin_check - reads a VRML 2.0 file with Coin's VRML97 reader (an independent parser) and
// prints what the export tests compare: the shapes, their material colour, the points and faces
// of an indexed face set, the dimensions and heights of an elevation grid, and from the
// triangles Coin itself makes of them (its own tessellation of every polygon) the enclosed
// volume, the area of each side wall, the triangles facing into the solid, and the volume
// under an elevation grid.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLElevationGrid.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct Triangles {
  std::vector<SbVec3f> v;  // three a triangle
};

static void on_triangle(void* data, SoCallbackAction*, const SoPrimitiveVertex* a,
                        const SoPrimitiveVertex* b, const SoPrimitiveVertex* c) {
  Triangles* t = (Triangles*)data;
  t->v.push_back(a->getPoint());
  t->v.push_back(b->getPoint());
  t->v.push_back(c->getPoint());
}

// Figures of Coin's triangles. Walls: vertical triangles in the planes of the four sides of
// the bounding box (front is the lowest Y), their areas without sign, and the ones whose
// normal points into the box.
static void triangle_figures(const Triangles& t) {
  size_t n = t.v.size() / 3;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const SbVec3f& p : t.v)
    for (int i = 0; i < 3; i++) lo[i] = std::fmin(lo[i], p[i]), hi[i] = std::fmax(hi[i], p[i]);
  double volume = 0, under = 0, wall[4] = {0, 0, 0, 0}, top = 0;
  int inward = 0;
  for (size_t k = 0; k < n; k++) {
    const SbVec3f &a = t.v[3 * k], &b = t.v[3 * k + 1], &c = t.v[3 * k + 2];
    double u[3], w[3], cr[3];
    for (int i = 0; i < 3; i++) u[i] = (double)b[i] - a[i], w[i] = (double)c[i] - a[i];
    cr[0] = u[1] * w[2] - u[2] * w[1];
    cr[1] = u[2] * w[0] - u[0] * w[2];
    cr[2] = u[0] * w[1] - u[1] * w[0];
    double area = 0.5 * std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
    volume += ((double)a[0] * ((double)b[1] * c[2] - (double)b[2] * c[1]) -
               (double)a[1] * ((double)b[0] * c[2] - (double)b[2] * c[0]) +
               (double)a[2] * ((double)b[0] * c[1] - (double)b[1] * c[0])) / 6.0;
    // Under the surface along Y (the elevation grid's up): projected XZ area times mean Y.
    under += 0.5 * cr[1] * ((double)a[1] + b[1] + c[1]) / 3.0;
    if (cr[2] > 0 && std::fabs(cr[2]) >= 2 * area * (1 - 1e-9)) top += area;
    const struct {
      int axis;
      double at;
      double out;
    } sides[4] = {{1, lo[1], -1}, {0, hi[0], 1}, {1, hi[1], 1}, {0, lo[0], -1}};
    for (int s = 0; s < 4; s++) {
      int i = sides[s].axis;
      if (a[i] != (float)sides[s].at || b[i] != (float)sides[s].at || c[i] != (float)sides[s].at)
        continue;
      wall[s] += area;
      if (cr[i] * sides[s].out < 0) inward++;
    }
  }
  printf("triangles_made=%zu\nvolume=%.9g\nvolume_under=%.9g\ntop_area=%.9g\n", n, volume,
         std::fabs(under), top);
  printf("wall_front=%.9g\nwall_right=%.9g\nwall_back=%.9g\nwall_left=%.9g\ninward=%d\n",
         wall[0], wall[1], wall[2], wall[3], inward);
}

// Edges of the faces that do not close: every edge is cut at the points of the file that lie on
// it (a long side passing the corners of smaller faces), and each piece, by its end points, must
// be a side of exactly two faces.
static int open_edges(const SbVec3f* p, int points, const int32_t* index, int n) {
  std::vector<std::pair<int, int>> edges;
  int first = -1, prev = -1;
  for (int k = 0; k <= n; k++) {
    int v = k < n ? index[k] : -1;
    if (v >= points) v = -1;
    if (v < 0) {
      if (first >= 0 && prev != first) edges.push_back({prev, first});
      first = prev = -1;
      continue;
    }
    if (first < 0) first = v;
    else edges.push_back({prev, v});
    prev = v;
  }
  auto key = [&](const SbVec3f& a) {
    char text[96];
    snprintf(text, sizeof text, "%.5f %.5f %.5f", a[0], a[1], a[2]);
    return std::string(text);
  };
  std::map<std::pair<std::string, std::string>, int> uses;
  for (const auto& e : edges) {
    const SbVec3f &a = p[e.first], &b = p[e.second];
    SbVec3f d = b - a;
    double len2 = (double)d.dot(d);
    if (len2 == 0) continue;
    std::vector<std::pair<double, int>> on;  // parameter along the edge, point
    for (int i = 0; i < points; i++) {
      SbVec3f q = p[i] - a;
      double t = (double)q.dot(d) / len2;
      if (t <= 1e-9 || t >= 1 - 1e-9) continue;
      SbVec3f off = q - d * (float)t;
      if ((double)off.dot(off) > 1e-10 * len2) continue;
      on.push_back({t, i});
    }
    std::sort(on.begin(), on.end());
    std::string from = key(a);
    for (const auto& o : on) {
      std::string to = key(p[o.second]);
      if (to == from) continue;
      uses[from < to ? std::make_pair(from, to) : std::make_pair(to, from)]++;
      from = to;
    }
    std::string to = key(b);
    if (to != from) uses[from < to ? std::make_pair(from, to) : std::make_pair(to, from)]++;
  }
  int open = 0;
  for (const auto& u : uses)
    if (u.second != 2) open++;
  return open;
}

static void face_set(SoVRMLIndexedFaceSet* f) {
  SoVRMLCoordinate* c = (SoVRMLCoordinate*)f->coord.getValue();
  int points = c ? c->point.getNum() : 0;
  int faces = 0, corners = 0, bad = 0, largest = 0, triangles = 0, quads = 0;
  const int32_t* index = f->coordIndex.getValues(0);
  int n = f->coordIndex.getNum();
  for (int k = 0; k <= n; k++) {
    if (k == n || index[k] < 0) {
      if (corners == 0) continue;
      faces++;
      if (corners == 3) triangles++;
      if (corners == 4) quads++;
      if (corners > largest) largest = corners;
      corners = 0;
    } else {
      corners++;
      if (index[k] >= points) bad++;
    }
  }
  printf("points=%d\nfaces=%d\ntriangles=%d\nquads=%d\nlargest_face=%d\nbad_indices=%d\n", points,
         faces, triangles, quads, largest, bad);
  if (c) printf("open_edges=%d\n", open_edges(c->point.getValues(0), points, index, n));
}

static void grid(SoVRMLElevationGrid* g) {
  int n = g->height.getNum();
  const float* h = g->height.getValues(0);
  printf("xdimension=%d\nzdimension=%d\nxspacing=%.6f\nzspacing=%.6f\nheights=%d\n",
         (int)g->xDimension.getValue(), (int)g->zDimension.getValue(), g->xSpacing.getValue(),
         g->zSpacing.getValue(), n);
  if (n > 0) printf("first_height=%.6f\nlast_height=%.6f\n", h[0], h[n - 1]);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SoDB::init();
  SoInput in;
  if (!in.openFile(argv[1])) return 1;
  printf("vrml2=%d\n", in.isFileVRML2() ? 1 : 0);
  SoSeparator* root = SoDB::readAll(&in);
  if (!root) {
    printf("parsed=0\n");
    return 1;
  }
  root->ref();
  printf("parsed=1\n");
  SoSearchAction search;
  search.setType(SoVRMLShape::getClassTypeId());
  search.setInterest(SoSearchAction::ALL);
  search.apply(root);
  const SoPathList& shapes = search.getPaths();
  printf("shapes=%d\n", shapes.getLength());
  for (int i = 0; i < shapes.getLength(); i++) {
    SoVRMLShape* s = (SoVRMLShape*)shapes[i]->getTail();
    SoVRMLAppearance* a = (SoVRMLAppearance*)s->appearance.getValue();
    SoVRMLMaterial* m = a ? (SoVRMLMaterial*)a->material.getValue() : nullptr;
    if (m) {
      const SbColor& c = m->diffuseColor.getValue();
      printf("color=%.4f %.4f %.4f\n", c[0], c[1], c[2]);
    }
    SoNode* g = s->geometry.getValue();
    if (!g) continue;
    printf("geometry=%s\n", g->getTypeId().getName().getString());
    if (g->isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) face_set((SoVRMLIndexedFaceSet*)g);
    if (g->isOfType(SoVRMLElevationGrid::getClassTypeId())) grid((SoVRMLElevationGrid*)g);
  }
  Triangles tris;
  SoCallbackAction triangles;
  triangles.addTriangleCallback(SoVRMLIndexedFaceSet::getClassTypeId(), on_triangle, &tris);
  triangles.addTriangleCallback(SoVRMLElevationGrid::getClassTypeId(), on_triangle, &tris);
  triangles.apply(root);
  triangle_figures(tris);
  root->unref();
  return 0;
}
