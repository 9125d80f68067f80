// edit_result.cpp - texts of the whole-model edit results.
#include "work/edit_result.h"

#include "work/work_model.h"

// Turns the result codes of whole-model edits into message texts and tests whether g_work can be
// edited at all.
const char* work_edit_result_text(int result) {
  switch (result) {
    case WORK_EDIT_OK: return "";
    case WORK_EDIT_NO_MODEL: return "There is no work to edit.";
    case WORK_EDIT_NO_MEMORY: return "Memory over! The work is unchanged.";
    case WORK_EDIT_BAD_CHOICE: return "Unknown edit setting. The work is unchanged.";
    case WORK_EDIT_OUTSIDE: return "The crop area lies outside the work. The work is unchanged.";
    case WORK_EDIT_TOO_SMALL: return "Thinning would leave too few cells. The work is unchanged.";
  }
  // Reached only by a value that is none of the listed codes.
  return "Edit failed.";
}

int work_edit_model_present(void) {
  const WorkModel* w = &g_work;
  if (w->state == WORK_NONE || !w->heights || !w->attrs || w->nx < 2 || w->ny < 2) return 0;
  // The product is taken in 64 bits, so a large nx and ny cannot wrap round to a number that
  // happens to equal cell_count.
  if ((uint64_t)w->nx * (uint64_t)w->ny != w->cell_count || w->cell_count > w->cap_cells) return 0;
  if (w->keep_backup && (!work_other_heights() || !work_other_attrs())) return 0;
  return 1;
}
