// plugin_support.h - a folder of test plug-in libraries for one test, their call log and the
// answers they are told to give (see tests/plugins/dll/test_plugin.cpp).
#pragma once
#include <string>
#include <utility>
#include <vector>

struct PluginFolder {
  std::string dir;      // absolute, with its trailing separator
  std::string log;      // the call log every library appends to
  std::vector<std::string> vars;  // environment variables set for this test
};

// A fresh folder for the current test; the log is emptied and every earlier answer cleared.
void plugin_folder_make(PluginFolder* f);
// Copies the test library of a variant ("sim_mixed") into the folder as name + ".dll".
bool plugin_folder_add(PluginFolder* f, const char* variant, const char* name);
// PDT_<library>_<entry> = value for the libraries' answers.
void plugin_answer(PluginFolder* f, const char* library, const char* entry, const std::string& value);
// The library's entry answers as it does unasked again.
void plugin_answer_clear(PluginFolder* f, const char* library, const char* entry);
void plugin_env(PluginFolder* f, const char* name, const std::string& value);
// Clears every variable the folder set.
void plugin_folder_done(PluginFolder* f);
// The log's lines, in call order.
std::vector<std::string> plugin_calls(const PluginFolder& f);
// The log's lines whose entry name (the second word) is entry.
std::vector<std::string> plugin_calls_of(const PluginFolder& f, const char* entry);
// Forgets the calls logged so far.
void plugin_calls_clear(const PluginFolder& f);
