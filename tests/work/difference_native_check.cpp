// difference_native_check - checks a difference painting that another build (paldex.exe under
// Wine, -D source -K base -XD<area><margin>HP -O result) saved, against the marks this build's
// own code gives from the same files.
//
//   difference_native_check <source.dmf> <base.dmf> <+|-><margin> <result.dmf>
//
// Loads the source as the work and the base as its base model, marks the cells that stand more
// than the margin above (+) or below (-) the base with the paint mark, heights compared (the -XD
// letters H and P), and compares the result file loaded natively with it: size, pitch, origin,
// bottom, every height and every attribute byte. Prints the marked cells; exit code 0 when the
// result is the native one and at least one cell is marked (a comparison that marks nothing
// shows nothing), 1 otherwise, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "work/base_model.h"
#include "work/comparison.h"
#include "work/dmf.h"
#include "work/edit_result.h"
#include "work/work_model.h"

namespace {

// Size, pitch, placement, heights and attribute bytes (not the state: a loaded model is not a
// painted one).
std::string cells(void) {
  const WorkModel* w = &g_work;
  std::string s;
  s.append((const char*)&w->nx, 4).append((const char*)&w->ny, 4).append((const char*)&w->pitch, 8);
  s.append((const char*)&w->origin_x, 8).append((const char*)&w->origin_y, 8);
  s.append((const char*)&w->bottom_z, 8);
  s.append((const char*)w->heights, 4 * (size_t)w->cell_count).append((const char*)w->attrs, w->cell_count);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (argv[3][0] != '+' && argv[3][0] != '-')) {
    fprintf(stderr, "usage: difference_native_check <source.dmf> <base.dmf> <+|-><margin> <result.dmf>\n");
    return 2;
  }
  const char *source = argv[1], *base = argv[2], *result = argv[4];
  char* end;
  double margin = strtod(argv[3] + 1, &end);
  if (*end) {
    fprintf(stderr, "difference_native_check: %s is not a margin\n", argv[3]);
    return 2;
  }

  // The result as the other build saved it.
  work_init_model();
  if (work_load_dmf(result, 0) != 1) {
    printf("FAILED the native reader refuses %s\n", result);
    return 1;
  }
  const std::string saved = cells();

  // The same painting here: the settings -XD gives (the paint mark, heights compared, marks of
  // cells that no longer differ kept, no spread).
  work_init_model();
  if (work_load_dmf(source, 0) != 1 || work_load_base_model(nullptr, base, 0, nullptr) != 1) {
    printf("FAILED the native readers refuse %s or its base model %s\n", source, base);
    return 1;
  }
  const std::string before(reinterpret_cast<const char*>(g_work.attrs), g_work.cell_count);
  g_difference = {argv[3][0] == '-' ? -1 : 1, margin, 0, 0, 1, 0, 0.0};
  int32_t* mask = (int32_t*)work_alloc_scratch(4 * (uint64_t)g_work.cell_count);
  if (!mask || work_mark_base_differences(mask) != WORK_EDIT_OK) {
    printf("FAILED the native difference painting\n");
    return 1;
  }
  work_free_scratch(mask);
  int marked = 0;  // cells whose attribute byte the painting changed
  for (uint32_t i = 0; i < g_work.cell_count; i++) marked += (char)g_work.attrs[i] != before[i];
  const std::string native = cells();
  printf("%s against %s by %s: %d of %u cells marked\n", source, base, argv[3], marked, g_work.cell_count);
  if (saved != native) {
    printf("FAILED %s is not the native difference painting\n", result);
    return 1;
  }
  if (marked == 0) {
    printf("FAILED the painting marks no cell: it shows nothing\n");
    return 1;
  }
  return 0;
}
