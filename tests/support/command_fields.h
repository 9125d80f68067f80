// command_fields.h - runs an outside program of a test and reads its "key<sep>value" lines.
#pragma once
#include <map>
#include <string>

// Runs command with its standard output and error into out_path; the fields of its lines split at
// the first sep (key and value trimmed of blanks and tabs), and "exit" with system()'s result.
std::map<std::string, std::string> run_command_fields(const std::string& command,
                                                      const std::string& out_path, char sep);
