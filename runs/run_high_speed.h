// run_high_speed.h - the high-speed run (commands 32881 and 32882): the machining run with every
// line and planar arc that the sweep kernel can take cut in one pass, the other moves stepped.
// run_high_speed.cpp says what it cuts whole and what it leaves out.
#pragma once
#include <cstdint>

struct NcMove;

// The command arm of both commands, fresh or resuming a paused high-speed run. Does nothing
// without a work model, while another run is active or paused, or for any other id. Returns 0.
int run_high_speed_command(void* window, int command_id);
// 1 when the high-speed run cuts this move whole (by the active tool and the current plane).
int run_high_speed_sweeps(const NcMove* move);
