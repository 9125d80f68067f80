// fuzz_support.h - what every fuzz target shares: the input as a file, the contract checks.
//
// A target turns one input into the file(s) its reader opens, runs the reader as the program
// does and checks the reader's contract: an error code or a consistent model, never a
// half-loaded model, never a non-finite coordinate handed on. A broken contract aborts, which
// libFuzzer reports as a crash with the input that did it. Memory faults are ASan's and UBSan's;
// hangs are cut by libFuzzer's per-input time limit (scripts/fuzz.sh sets it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A folder of this process's own (fuzzing jobs run side by side), with a trailing "/".
const std::string& fuzz_dir(void);
// Writes bytes to fuzz_dir() + name; returns the path.
std::string fuzz_write(const char* name, const void* data, size_t size);
// The whole file at path (what a reader wrote); aborts when it cannot be read.
std::string fuzz_read(const std::string& path);
// The input up to its first NUL byte (the whole input when it has none), and what follows that
// byte: how a target that reads two files takes both from one input.
void fuzz_split(const uint8_t* data, size_t size, std::string* first, std::string* second);
// The files of fuzz_dir() whose names start with prefix (scratch files a writer left).
int fuzz_files_starting(const std::string& prefix);

// Loads a tool table (the table's text, and the arbor file "a.atl" it may name) as at start-up:
// the tool table of 14 magazines, the settings and machine at their defaults. Checks that the
// loader returns its result code.
void fuzz_load_tool_table(const std::string& table, const std::string& arbor);

// Aborts with the broken contract's description when ok is false.
void fuzz_require(bool ok, const char* what);
bool fuzz_finite(const double* v, size_t n);
bool fuzz_finite(const float* v, size_t n);

// The workpiece model as a reader may change it: geometry, layer pointers and a digest of the
// current heights. Equal snapshots before and after a failed load show it left the model as it
// was.
struct FuzzModelSnapshot {
  int32_t nx, ny;
  uint32_t cell_count;
  double pitch, origin[3], top[3];
  const void* heights;
  int allocated;
  uint64_t digest;
};
FuzzModelSnapshot fuzz_snapshot_model(void);
bool fuzz_same_model(const FuzzModelSnapshot& a, const FuzzModelSnapshot& b);
// Checks the result of a model load (a DmfLoadResult; before: the model before it): done with a
// consistent model, or a failure code with the model as it was; only a failed allocation may
// leave no model at all. Never half a model.
void fuzz_require_model_load(int result, const FuzzModelSnapshot& before);
// Checks a model a reader reports loaded: a grid of at least 2 x 2 nodes with its layers, a
// finite positive pitch, finite corners and finite heights.
void fuzz_require_consistent_model(void);
