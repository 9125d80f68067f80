// vrml_coin_check - reads a VRML 2.0 file with Coin's VRML97 reader (an independent parser) and
// prints what the export tests compare: the shapes, their material colour, the points and faces
// of an indexed face set, the dimensions and heights of an elevation grid.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLElevationGrid.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdio>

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
  root->unref();
  return 0;
}
