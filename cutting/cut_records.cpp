// cut_records.cpp - the engine's one-instance records.
#include "cutting/cut_internal.h"
#include "cutting/height_queries.h"
#include "cutting/view_link.h"

// Holds the single shared instances of the records that a cutting step fills and reads, from its
// target and settings to its result and partials, with the result's rectangle starting out empty.
CutStepResult g_cut_result = {0.0, 0.0, 0, 0, 0, 0, 0, 0, 0, CUT_NO_DIRECTION, CUT_DIRECTION_MIXED,
                              CUT_RECT_EMPTY_MAX, CUT_RECT_EMPTY_MAX, CUT_RECT_EMPTY_MIN,
                              CUT_RECT_EMPTY_MIN, 0};
CutContactRecord g_cut_contact = {0, 100000.0, 0.0, 0.0, 0.0, {0.0, 0.0, 0.0}};
CutTarget g_cut_target;
CutSettings g_cut_settings;
CutKernelStep g_cut_kernel_step;
CutPool g_cut_pool;
CutSlice g_cut_single_slice;
CutPeakFilter g_cut_peak_filter;
CutStopCell g_cut_stop_cell = {0, -1, 0.0f, 0};
double g_prev_tool_position[3];
int g_cut_fail_thread_after;
int g_cut_hold_first_worker;
CutViewLink g_cut_view = {nullptr, 1};
CutWorkFrame g_cut_frame;
// The extra record at index CUT_MAX_SLICES serves the single slice cut on the calling thread; pool
// chunks use the lower ones.
CutSlicePartial g_cut_partials[CUT_MAX_SLICES + 1];
CutScratch g_cut_scratch;

void cut_clear_stop_cell(uint32_t cell_count) {
  g_cut_stop_cell.hit = 0;
  // Cell indices end at cell_count - 1, so this one matches no cell; widening before the addition
  // keeps the largest count from wrapping.
  g_cut_stop_cell.cell_index = (int64_t)cell_count + 1;
}
