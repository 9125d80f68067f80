// command_fields.cpp - outside programs of tests and their "key=value" output.
#include "support/command_fields.h"

#include <cstdlib>

#include "support/scratch.h"

// Runs a shell command with its output and errors sent to a file, then splits each line of that
// file at the first separator into a trimmed key and value.
static std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::map<std::string, std::string> run_command_fields(const std::string& command,
                                                      const std::string& out_path, char sep) {
  std::map<std::string, std::string> fields;
  int rc = std::system((command + " > " + out_path + " 2>&1").c_str());
  std::string text = read_file(out_path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t at = line.find(sep);
    // A repeated key keeps its last value.
    if (at != std::string::npos) fields[trim(line.substr(0, at))] = trim(line.substr(at + 1));
    start = end + 1;
  }
  // Set last, so a printed "exit" field cannot replace the result of std::system.
  fields["exit"] = std::to_string(rc);
  return fields;
}
