// edit_result.h - result codes of the whole-model edits (rotate, mirror, move, flip, cut, crop,
// thin) and their texts. The work model shows no message: the command that called the edit
// decides whether and how to show the text.
#pragma once

enum [[nodiscard]] WorkEditResult {
  WORK_EDIT_OK = 0,
  WORK_EDIT_NO_MODEL = -1,      // no model, or its layers are missing
  WORK_EDIT_NO_MEMORY = -2,     // a temporary buffer could not be had; the model is unchanged
  WORK_EDIT_BAD_CHOICE = -3,    // unknown rotation, mirror axis or thinning factor
  WORK_EDIT_OUTSIDE = -4,       // the crop rectangle keeps less than 2 x 2 cells of the model
  WORK_EDIT_TOO_SMALL = -5      // thinning would leave fewer than 2 cells along a side
};

// The text for a result code ("" for WORK_EDIT_OK).
const char* work_edit_result_text(int result);

// 1 when a model with its current layers exists (and the other side, while the backup copy is
// kept): the edits refuse to run otherwise.
int work_edit_model_present(void);
