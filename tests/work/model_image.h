// model_image.h - everything of g_work a load may change, field by field and cell for cell, for
// tests that a refused load leaves the model as it was.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "work/work_model.h"

// Flattens the global model into named byte strings, so that an image taken before a call can be
// compared with one taken after it. Entries are matched by position, which works because
// model_image adds them in one fixed order.
typedef std::vector<std::pair<std::string, std::string>> ModelImage;

template <typename T>
inline void model_image_add(ModelImage* m, const char* name, const T* p, size_t n = 1) {
  // A null layer becomes an empty string, so a layer allocated or freed in between shows up as a
  // difference in length.
  m->push_back({name, std::string(p ? (const char*)p : "", p ? sizeof(T) * n : 0)});
}

inline ModelImage model_image(void) {
  const WorkModel* w = &g_work;
  ModelImage m;
  size_t c = w->cell_count;
  auto add = [&m](const char* name, const auto* p, size_t n = 1) { model_image_add(&m, name, p, n); };
  add("nx", &w->nx), add("ny", &w->ny), add("last_ix", &w->last_ix), add("last_iy", &w->last_iy);
  add("cell_count", &w->cell_count), add("pitch", &w->pitch), add("requested_pitch", &w->requested_pitch);
  add("move_pitch", &w->move_pitch), add("cell_area", &w->cell_area);
  // Reads three values starting at the named member, so the two members declared after it must
  // stay adjacent and of the same type.
  add("origin and bottom", &w->origin_x, 3), add("max and top", &w->max_x, 3);
  add("file_bottom_z", &w->file_bottom_z), add("block_min", w->block_min, 3), add("block_max", w->block_max, 3);
  add("state", &w->state), add("allocated", &w->allocated), add("paint_state", &w->paint_state);
  add("z_unit", &w->z_unit), add("read_int_heights", &w->read_int_heights), add("placement", &w->placement);
  add("heights", w->heights, c), add("attrs", w->attrs, c), add("line numbers", w->line_numbers, c);
  add("backup heights", work_other_heights(), c), add("backup attrs", work_other_attrs(), c);
  // One entry per column or row, whichever are more: 40 for a 40 x 30 model.
  add("coordinate table", w->coord_table, (size_t)(w->nx > w->ny ? w->nx : w->ny));
  add("base model", w->base_heights, w->base_cell_count);
  return m;
}

inline void expect_same_model(const ModelImage& before, const ModelImage& after) {
  ASSERT_EQ(before.size(), after.size());
  // Bytes are compared, not numbers: 0.0 and -0.0 differ, while identical NaNs match.
  for (size_t i = 0; i < before.size(); i++) EXPECT_TRUE(before[i].second == after[i].second) << before[i].first;
}
