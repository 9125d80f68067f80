// Cost of the message-pump slice between queue visits: long loops call it once per step.
#include <benchmark/benchmark.h>

#include "shell/os.h"
#include "shell/pump.h"


static void BM_PumpFastPath(benchmark::State& state) {
  app_pump_set_stamp(app_os_tick_ms());
  for (auto _ : state) {
    app_pump_messages();
    // Keep the stamp fresh so that every call takes the fast path.
    if ((state.iterations() & 0xFFFFF) == 0) app_pump_set_stamp(app_os_tick_ms());
  }
}
BENCHMARK(BM_PumpFastPath);

BENCHMARK_MAIN();
