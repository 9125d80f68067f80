// scratch.cpp - per-test scratch folders and small file helpers for tests.
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "shell/os.h"

// Gives tests their files: a folder per test, whole-file reads and writes, sorted listings, and
// text helpers for comparing output. scratch_dir has remove_tree delete what an earlier run left
// before it makes the folder again. The readers show failure only as an empty result, so a missing
// file looks like an empty one.
static void remove_tree(const std::string& dir);

std::string scratch_dir(void) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would mean nested folders: A/B.c/0
  // becomes scratch_A_B.c_0.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  std::string dir = "scratch_" + name;
  remove_tree(dir);
  app_os_make_dir(dir.c_str());
  return dir + "/";
}

std::string current_dir(void) {
  char dir[512] = "";
  EXPECT_EQ(app_os_current_dir(dir, sizeof dir), 1);
  return dir;
}

bool write_file(const std::string& path, const std::string& bytes) {
  FILE* f = app_os_fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first, so the file is closed even after a short write, and a failure while
  // flushing also gives false.
  return fclose(f) == 0 && ok;
}

std::string read_file(const std::string& path) {
  FILE* f = app_os_fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
void limit_file_size(long bytes) {
  signal(SIGXFSZ, bytes < 0 ? SIG_DFL : SIG_IGN);  // the write fails instead of ending the process
  struct rlimit r;
  getrlimit(RLIMIT_FSIZE, &r);
  // Only the soft limit moves; the hard limit stays, so a negative value can raise it back.
  r.rlim_cur = bytes < 0 ? r.rlim_max : (rlim_t)bytes;
  setrlimit(RLIMIT_FSIZE, &r);
}
#endif

std::string test_data(const std::string& relative) {
  return std::string(PALDEX_SOURCE_DIR) + "/tests/data/" + relative;
}

static void remove_tree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A CR goes only when an LF follows: "a\r\nb\r" gives "a\nb\r".
std::string lf_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // An empty string would match at the same place forever.
  if (what.empty()) return 0;
  // Resuming after the whole match counts "aa" in "aaaa" as 2, not 3.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
  return n;
}
