// plugin_support.cpp - see plugin_support.h.
#include "plugin_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "shell/os.h"
#include "support/scratch.h"

// Gives a test its own folder of plug-in libraries and talks to them through environment variables
// and one log file. plugin_folder_make has to run first, because the other functions build on the
// dir and log paths it fills in. Each variable set through plugin_env is noted in vars, which
// plugin_folder_done walks to clear them. Reads of the log start from the file again on every call
// and keep no position.
static void set_env(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv((name + "=" + value).c_str());
#else
  setenv(name.c_str(), value.c_str(), 1);
#endif
}

static void clear_env(const std::string& name) {
#ifdef _WIN32
  // An empty value makes _putenv remove the variable rather than leave it set to nothing.
  _putenv((name + "=").c_str());
#else
  unsetenv(name.c_str());
#endif
}

void plugin_folder_make(PluginFolder* f) {
  std::string rel = scratch_dir();
  char full[1024];
  ASSERT_EQ(app_os_full_path(rel.c_str(), full, sizeof full), 1);
  f->dir = full;
#ifndef _WIN32
  for (char& c : f->dir)
    if (c == '\\') c = '/';
#endif
  if (f->dir.back() != '\\' && f->dir.back() != '/') f->dir += '/';
  f->log = f->dir + "calls.log";
  remove(f->log.c_str());
  // Set through plugin_env so that plugin_folder_done removes it along with the answers.
  plugin_env(f, "PDT_LOG", f->log);
}

bool plugin_folder_add(PluginFolder* f, const char* variant, const char* name) {
  std::string from = std::string(PDT_DLL_DIR) + "/pdt_" + variant + ".dll";
  std::string bytes;
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, n);
  fclose(in);
  // An empty source counts as a failure, like a missing one.
  return !bytes.empty() && write_file(f->dir + name + ".dll", bytes);
}

void plugin_env(PluginFolder* f, const char* name, const std::string& value) {
  set_env(name, value);
  f->vars.push_back(name);
}

void plugin_answer(PluginFolder* f, const char* library, const char* entry, const std::string& value) {
  plugin_env(f, (std::string("PDT_") + library + "_" + entry).c_str(), value);
}

void plugin_answer_clear(PluginFolder* f, const char* library, const char* entry) {
  (void)f;
  clear_env(std::string("PDT_") + library + "_" + entry);
}

void plugin_folder_done(PluginFolder* f) {
  for (const std::string& v : f->vars) clear_env(v);
  f->vars.clear();
}

std::vector<std::string> plugin_calls(const PluginFolder& f) {
  std::vector<std::string> lines;
  std::string text = lf_text(read_file(f.log));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> plugin_calls_of(const PluginFolder& f, const char* entry) {
  std::vector<std::string> out;
  for (const std::string& line : plugin_calls(f)) {
    size_t a = line.find(' ');
    if (a == std::string::npos) continue;
    size_t b = line.find(' ', a + 1);
    // The whole second word is compared, so PDSIMGETTOOL does not pick up PDSIMGETTOOLLEN lines.
    if (line.compare(a + 1, (b == std::string::npos ? line.size() : b) - a - 1, entry) == 0) out.push_back(line);
  }
  return out;
}

void plugin_calls_clear(const PluginFolder& f) { remove(f.log.c_str()); }
