// nc_support.h - runs NC programs through the interpreter for the tests and parses the moves.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "definitions/controller.h"
#include "nc/check_pass.h"
#include "nc/interpreter.h"
#include "nc/trace.h"
#include "support/scratch.h"

struct TracedMove {
  std::string kind;
  int line = 0;
  double end[3] = {0, 0, 0};
  double centre[3] = {0, 0, 0};
  double sweep = 0;
  double feed = 0, speed = 0;
  int tool = 0;
  double offset[3] = {0, 0, 0};
};

struct TraceResult {
  std::vector<TracedMove> moves;
  std::string last;  // "END" or "ERROR ..."
  int code = 0;
  std::string text;
};

// Loads a controller file of tests/data/nc (or any path) into a freshly initialised record.
inline bool load_nc_controller(const std::string& name) {
  def_free_controller_texts(&g_controller);
  def_init_controller(&g_controller);
  std::string path = name.find('/') == std::string::npos ? test_data("nc/" + name) : name;
  return def_load_controller_from(path.c_str(), &g_controller, &g_controller_nc_start) == 1;
}

// Writes a controller definition of the given text into the scratch folder and loads it.
inline bool load_nc_controller_text(const std::string& text, const std::string& name = "test.CTL") {
  std::string path = scratch_dir() + name;
  write_file(path, text);
  return load_nc_controller(path);
}

inline bool parse_triple(const char* text, double* out) {
  return sscanf(text, "%lf,%lf,%lf", &out[0], &out[1], &out[2]) == 3;
}

inline TraceResult parse_trace(const std::string& text) {
  TraceResult r;
  r.text = text;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (line.empty()) continue;
    if (line == "END" || line.rfind("ERROR", 0) == 0) {
      r.last = line;
      continue;
    }
    TracedMove m;
    char kind[16] = {0};
    sscanf(line.c_str(), "%15s", kind);
    m.kind = kind;
    const char* p = line.c_str();
    if (const char* q = strstr(p, "line=")) m.line = atoi(q + 5);
    if (const char* q = strstr(p, "end=")) parse_triple(q + 4, m.end);
    if (const char* q = strstr(p, "centre=")) parse_triple(q + 7, m.centre);
    if (const char* q = strstr(p, "sweep=")) sscanf(q + 6, "%lf", &m.sweep);
    if (const char* q = strstr(p, "F=")) sscanf(q + 2, "%lf", &m.feed);
    if (const char* q = strstr(p, " S=")) sscanf(q + 3, "%lf", &m.speed);
    if (const char* q = strstr(p, " T=")) m.tool = atoi(q + 3);
    if (const char* q = strstr(p, " W=")) parse_triple(q + 3, m.offset);
    r.moves.push_back(m);
  }
  return r;
}

// Writes the program into the test's scratch folder (name given) and traces it.
inline TraceResult trace_program_file(const std::string& path, const double* start = nullptr) {
  static const double origin[3] = {0, 0, 0};
  FILE* out = tmpfile();
  int code = nc_trace_program(path.c_str(), start ? start : origin, out, 1000000);
  std::string text;
  if (out) {
    rewind(out);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    fclose(out);
  }
  TraceResult r = parse_trace(text);
  r.code = code;
  return r;
}

inline TraceResult trace_text(const std::string& program, const double* start = nullptr,
                              const std::string& name = "prog.nc") {
  std::string path = scratch_dir() + name;
  write_file(path, program);
  return trace_program_file(path, start);
}

inline std::string describe(const TraceResult& r) { return r.text; }

// The moves as text, one a line: kind and end point (6 decimals), with_feed also the feed.
inline std::string moves_text(const TraceResult& r, bool with_feed = false) {
  std::string out;
  char text[160];
  for (const TracedMove& m : r.moves) {
    snprintf(text, sizeof text, "%s %.6f,%.6f,%.6f", m.kind.c_str(), m.end[0], m.end[1], m.end[2]);
    out += text;
    if (with_feed) {
      snprintf(text, sizeof text, " F%.3f", m.feed);
      out += text;
    }
    out += "\n";
  }
  return out;
}

#ifdef PALDEX_NC_TRACE
// The nc_trace program run with these arguments (each quoted); its moves, and its exit status
// in *status when given.
inline TraceResult run_nc_trace(const std::vector<std::string>& args, int* status = nullptr) {
  std::string cmd = std::string("'") + PALDEX_NC_TRACE + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  int rc = -1;
  if (p) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    rc = pclose(p);
  }
  if (status) *status = rc;
  return parse_trace(text);
}
#endif

// Runs the check pass over the program, written into the scratch folder under name, from the
// origin; its figures are in g_check_stats. Returns nc_check_program's result.
inline int check_program_text(const std::string& program, const std::string& name = "check.nc") {
  std::string path = scratch_dir() + name;
  write_file(path, program);
  snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
  memset(g_nc_modal.current_position, 0, sizeof g_nc_modal.current_position);
  return nc_check_program(nullptr);
}
