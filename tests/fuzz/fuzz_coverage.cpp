// fuzz_coverage.cpp - edge coverage for libFuzzer from g++-built code.
//
// The fuzz build compiles the product sources with the same g++ and flags as every native build
// (the CP932 execution charset included, which clang cannot produce), adding
// -fsanitize-coverage=trace-pc,trace-cmp. g++ reports comparisons in the form libFuzzer takes,
// but its block hook __sanitizer_cov_trace_pc is one libFuzzer no longer serves (the build
// renames libFuzzer's own, which only refuses). This file serves it: each call's return address
// is hashed into a table of 8-bit counters registered with libFuzzer as an inline-counter
// module, which is what clang's own instrumentation would register.
#include <cstddef>
#include <cstdint>

namespace {
constexpr size_t COUNTER_COUNT = size_t{1} << 18;
uint8_t g_counters[COUNTER_COUNT];
// libFuzzer's PC table: one (pc, flags) pair per counter; the slot number stands for the pc.
uintptr_t g_pc_table[2 * COUNTER_COUNT];
}  // namespace

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* start, const uintptr_t* stop);

__attribute__((constructor, no_sanitize_coverage)) static void fuzz_register_counters() {
  for (size_t i = 0; i < COUNTER_COUNT; i++) g_pc_table[2 * i] = i + 1;
  __sanitizer_cov_8bit_counters_init(g_counters, g_counters + COUNTER_COUNT);
  __sanitizer_cov_pcs_init(g_pc_table, g_pc_table + 2 * COUNTER_COUNT);
}

extern "C" __attribute__((no_sanitize_coverage, no_sanitize_address, no_sanitize_undefined)) void
__sanitizer_cov_trace_pc() {
  uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  g_counters[(pc ^ (pc >> 18)) & (COUNTER_COUNT - 1)]++;
}

// g++ also reports floating-point comparisons, which libFuzzer has no use for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
