// Fuzz target: the settings file, read and applied as at start-up.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "shell/settings.h"
#include "support/settings_fixture.h"
#include "work/work_model.h"

// No input is turned away as malformed: whatever the bytes, the block and pitches then in g_work
// must be finite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("paldex.ini", data, size);
  settings_start(path);
  const WorkModel& w = g_work;
  // Copied only after settings_start has run; the 6 passed below must match this element count.
  double block[] = {w.block_min[0], w.block_min[1], w.block_min[2],
                    w.block_max[0], w.block_max[1], w.block_max[2]};
  fuzz_require(fuzz_finite(block, 6), "the settings give a non-finite work block");
  // The ratio must be finite too, though the message names only a pitch.
  double pitches[] = {w.requested_pitch, w.move_pitch, w.minimum_pitch, w.move_pitch_ratio};
  fuzz_require(fuzz_finite(pitches, 4), "the settings give a non-finite pitch");
  return 0;
}
