// Output files written whole (app_begin_output, app_commit_output, app_discard_output): the
// target keeps its bytes until the complete output replaces it, every failure keeps it, leaves
// no scratch file and is logged by the logged commit, appended outputs are added in one piece,
// and scratch files of processes that no longer run go at the next output to their target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "shell/files.h"
#include "shell/log.h"
#include "shell/os.h"
#include "support/log_capture.h"
#include "support/scratch.h"

namespace {

const char k_previous[] = "the previous output\r\n";

// The names of dir other than keep, which must be there.
std::vector<std::string> others(const std::string& dir, const std::string& keep) {
  std::vector<std::string> names = folder_names(dir), out;
  bool found = false;
  for (const std::string& n : names) {
    if (n == keep) found = true;
    else out.push_back(n);
  }
  EXPECT_TRUE(found) << keep << " is missing";
  return out;
}

TEST(OutputFile, TheTargetKeepsItsBytesUntilTheWholeOutputReplacesIt) {
  std::string dir = scratch_dir(), target = dir + "OUT.NC";
  ASSERT_TRUE(write_file(target, k_previous));
  AppOutputFile o;
  ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
  fputs("new program\n", o.f);
  fflush(o.f);
  // While it is written the target is the previous output; the scratch file is beside it.
  EXPECT_EQ(read_file(target), k_previous);
  std::vector<std::string> beside = others(dir, "OUT.NC");
  ASSERT_EQ(beside.size(), 1u);
  EXPECT_EQ(beside[0].rfind("OUT.NC.", 0), 0u) << beside[0];
  EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
  EXPECT_EQ(o.f, nullptr);
  EXPECT_EQ(read_file(target), "new program\n");
  EXPECT_TRUE(others(dir, "OUT.NC").empty());
  // Dropped: the target as it was, nothing beside it.
  ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
  fputs("half a program", o.f);
  app_discard_output(&o);
  EXPECT_EQ(read_file(target), "new program\n");
  EXPECT_TRUE(others(dir, "OUT.NC").empty());
  app_discard_output(&o);  // nothing open: nothing happens
  EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_FAILED);
}

// Two copies writing one name: the one that ends last leaves its whole output, never a mix.
TEST(OutputFile, TwoWritersOfOneNameLeaveOneWholeOutput) {
  std::string dir = scratch_dir(), target = dir + "OPTNC.NC";
  ASSERT_TRUE(write_file(target, k_previous));
  AppOutputFile a, b;
  ASSERT_NE(app_begin_output(&a, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
  ASSERT_NE(app_begin_output(&b, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
  EXPECT_STRNE(a.scratch, b.scratch);
  std::string long_a(5000, 'a'), short_b = "bbb\n";
  fputs(long_a.c_str(), a.f);
  fputs(short_b.c_str(), b.f);
  EXPECT_EQ(app_commit_output(&b), APP_OUTPUT_DONE);
  EXPECT_EQ(read_file(target), short_b);
  EXPECT_EQ(app_commit_output(&a), APP_OUTPUT_DONE);
  EXPECT_EQ(read_file(target), long_a);
  EXPECT_TRUE(others(dir, "OPTNC.NC").empty());
}

// Appended outputs are added at the end whole, in the order they end; a dropped one adds nothing.
TEST(OutputFile, AppendedOutputsAreAddedWholeWhenTheyEnd) {
  std::string dir = scratch_dir(), target = dir + "report.txt";
  ASSERT_TRUE(write_file(target, k_previous));
  AppOutputFile a, b, c;
  ASSERT_NE(app_begin_output(&a, target.c_str(), APP_OUTPUT_APPEND, 1, nullptr, 0), nullptr);
  ASSERT_NE(app_begin_output(&b, target.c_str(), APP_OUTPUT_APPEND, 1, nullptr, 0), nullptr);
  ASSERT_NE(app_begin_output(&c, target.c_str(), APP_OUTPUT_APPEND, 1, nullptr, 0), nullptr);
  fputs("first job\n", a.f);
  fputs("second job\n", b.f);
  fputs("third job, stopped\n", c.f);
  EXPECT_EQ(read_file(target), k_previous);
  EXPECT_EQ(app_commit_output(&b), APP_OUTPUT_DONE);
  app_discard_output(&c);
  EXPECT_EQ(app_commit_output(&a), APP_OUTPUT_DONE);
  EXPECT_EQ(read_file(target), std::string(k_previous) + "second job\nfirst job\n");
  EXPECT_TRUE(others(dir, "report.txt").empty());
  // A missing target is made.
  std::string fresh = dir + "fresh.txt";
  ASSERT_NE(app_begin_output(&a, fresh.c_str(), APP_OUTPUT_APPEND, 1, nullptr, 0), nullptr);
  fputs("only\n", a.f);
  EXPECT_EQ(app_commit_output(&a), APP_OUTPUT_DONE);
  EXPECT_EQ(read_file(fresh), "only\n");
}

TEST(OutputFile, OneMissingFolderLevelIsMade) {
  std::string dir = scratch_dir();
  AppOutputFile o;
  std::string folder = dir + "new", target = folder + "/a.txt";
  ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, folder.c_str(), 0), nullptr);
  fputs("x", o.f);
  EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
  EXPECT_EQ(read_file(target), "x");
  // Two levels missing: nothing is opened.
  std::string deep = dir + "no/such", deep_target = deep + "/a.txt";
  EXPECT_EQ(app_begin_output(&o, deep_target.c_str(), APP_OUTPUT_REPLACE, 1, deep.c_str(), 0), nullptr);
  EXPECT_EQ(o.f, nullptr);
}

// The door's opening for a text output: a new output replaces the target, an appended one is
// added to its end, one missing folder level is made; lines end as text mode ends them (CR LF
// on Windows).
TEST(OutputFile, ATextOutputReplacesOrAppendsInTextMode) {
  std::string dir = scratch_dir();
#ifdef _WIN32
  const std::string eol = "\r\n";
#else
  const std::string eol = "\n";
#endif
  const struct {
    int append;
    const char* sub;  // folder of the target, made by the opening
    std::string expect;
  } cases[] = {{0, "", "report" + eol}, {1, "", "previous" + eol + "report" + eol}, {0, "made", "report" + eol}};
  for (const auto& c : cases) {
    std::string folder = dir + c.sub, target = folder + (c.sub[0] ? "/" : "") + "REPORT.TXT";
    if (!c.sub[0]) {
      ASSERT_TRUE(write_file(target, "previous" + eol));
    }
    AppOutputFile o;
    ASSERT_NE(app_open_output_file(&o, c.append, target.c_str(), c.sub[0] ? folder.c_str() : nullptr, 0), nullptr)
        << c.append << c.sub;
    fputs("report\n", o.f);
    EXPECT_EQ(read_file(target), c.sub[0] ? "" : "previous" + eol) << "not yet in place";
    EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
    EXPECT_EQ(read_file(target), c.expect) << c.append << c.sub;
  }
}

// Every step that can fail: the open of the scratch file, the rename, and (native) a disk that
// fills during the writing or at the append. The target keeps its bytes, nothing is left.
TEST(OutputFile, EveryFailureKeepsTheTargetAndLeavesNothing) {
  struct Case {
    const char* what;
    int kind;
    int fault;  // AppOsFault, or -1
    long size_limit;
  };
  const Case cases[] = {
      {"the scratch file cannot be made", APP_OUTPUT_REPLACE, APP_OS_FAULT_OPEN, 0},
      {"the rename fails", APP_OUTPUT_REPLACE, APP_OS_FAULT_REPLACE, 0},
      {"the append's open fails", APP_OUTPUT_APPEND, -1, 0},
#ifndef _WIN32
      {"the disk fills during the writing", APP_OUTPUT_REPLACE, -1, 2000},
      {"the disk fills during the append", APP_OUTPUT_APPEND, -1, 3000},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch_dir(), target = dir + "CUTDATA.TXT";
    std::string previous = std::string(2000, 'p') + k_previous;
    ASSERT_TRUE(write_file(target, previous));
    AppOutputFile o;
    bool append_open_fails = c.kind == APP_OUTPUT_APPEND && c.fault < 0 && c.size_limit == 0;
    if (c.fault == APP_OS_FAULT_OPEN) app_os_inject_fault(APP_OS_FAULT_OPEN, 1);
    FILE* f = app_begin_output(&o, target.c_str(), c.kind, 1, nullptr, 0);
    if (c.fault == APP_OS_FAULT_OPEN) {
      EXPECT_EQ(f, nullptr);
    } else {
      ASSERT_NE(f, nullptr);
#ifndef _WIN32
      if (c.size_limit) limit_file_size(c.size_limit);
#endif
      std::string text(2500, 'n');
      fputs(text.c_str(), o.f);
      if (c.fault == APP_OS_FAULT_REPLACE) app_os_inject_fault(APP_OS_FAULT_REPLACE, 1);
      if (append_open_fails) app_os_inject_fault(APP_OS_FAULT_OPEN, 2);  // the scratch's read, then the target's
      // The logged commit: the same result, and a line that names the file kept.
      log_capture_begin();
      ASSERT_NE(g_log_file, nullptr);
      EXPECT_EQ(app_commit_output_logged(&o), APP_OUTPUT_FAILED);
#ifndef _WIN32
      limit_file_size(-1);
#endif
      std::string logged = log_capture_end();
      EXPECT_NE(logged.find(target), std::string::npos) << logged;
    }
    for (int k = 0; k < APP_OS_FAULT_KINDS; k++) app_os_inject_fault(k, 0);
    // A disk that fills during the append itself may keep a part of it after the previous bytes.
    std::string now = read_file(target);
    if (c.kind == APP_OUTPUT_APPEND && c.size_limit) now = now.substr(0, previous.size());
    EXPECT_EQ(now, previous);
    EXPECT_TRUE(others(dir, "CUTDATA.TXT").empty());
  }
}

// Scratch files of the target left on this computer by processes that no longer run go at the
// next output to the target; those of running processes, of other computers (the same process
// id names nothing there), of the old form without a computer's name, of other targets and the
// user's own files stay.
TEST(OutputFile, ScratchFilesOfEndedProcessesOfThisComputerGoAtTheNextOutput) {
  std::string dir = scratch_dir(), target = dir + "OPTNC.NC";
  ASSERT_TRUE(write_file(target, k_previous));
  // This computer's owner part: its name, and the mark of its installation when it has one.
  char computer[64], id[128], here[64];
  ASSERT_TRUE(app_os_computer_name(computer, sizeof computer));
  ASSERT_GT(strlen(computer), 0u);
  app_scratch_owner(here, sizeof here);
  if (app_os_install_id(id, sizeof id)) {
    uint32_t h = 2166136261u;
    for (const char* p = id; *p; p++) h = (h ^ (uint32_t)tolower((unsigned char)*p)) * 16777619u;
    char want[96];
    snprintf(want, sizeof want, "%s-%08X", computer, h);
    EXPECT_STREQ(here, want);
  } else {
    EXPECT_STREQ(here, computer);
  }
  std::string lower = here;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  // Another computer, and another installation of this computer's name (a clone, a second Wine
  // prefix): neither is this one's.
  std::string other = std::string(here) == "OTHERPC" ? "OTHERPC2" : "OTHERPC";
  std::string other_install = std::string(computer) + "-00000000";
  if (other_install == here) other_install = std::string(computer) + "-00000001";
  char name[96];
  // No process has this id (above every id the systems hand out).
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", here, 0x7ffffff0u, 3u);
  std::string gone = name;
  snprintf(name, sizeof name, "optnc.nc.%s.%08X%04X.TMP", lower.c_str(), 0x7ffffff1u, 0u);
  std::string gone_other_case = name;
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", other.c_str(), 0x7ffffff0u, 3u);
  std::string of_another_computer = name;
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", other_install.c_str(), 0x7ffffff0u, 3u);
  std::string of_another_install = name;
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", here, 0x7ffffff0u, 3u);
  std::vector<std::string> kept = {"OPTNC.NC.tmp", "OPTNC.NC.7ffffff0.tmp", "OPTNC.NC.7ffffff00000.tmp",
                                   "OPTNC.NC.7ffffff00000.tmp.bak", of_another_computer, of_another_install,
                                   "CUTDATA.TXT." + std::string(here) + ".7ffffff00000.tmp",
                                   std::string(name) + ".bak"};
  // The computer's name without its installation's mark is another installation's too.
  if (std::string(here) != computer) kept.push_back("OPTNC.NC." + std::string(computer) + ".7ffffff00000.tmp");
#ifndef _WIN32
  // A running process: the one that started this test; on another computer too.
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", here, (unsigned)getppid(), 1u);
  kept.push_back(name);
  // One that ran and ended, here and (the same id) on another computer.
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(app_os_process_alive((unsigned)child), 0);
  EXPECT_EQ(app_os_process_alive((unsigned)getppid()), 1);
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", here, (unsigned)child, 7u);
  std::string ended = name;
  ASSERT_TRUE(write_file(dir + ended, "left by a kill"));
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x%04x.tmp", other.c_str(), (unsigned)child, 7u);
  kept.push_back(name);
#endif
  EXPECT_EQ(app_os_process_alive(app_os_process_id()), 1);
  ASSERT_TRUE(write_file(dir + gone, "left by a kill"));
  ASSERT_TRUE(write_file(dir + gone_other_case, "left by a kill"));
  for (const std::string& k : kept) ASSERT_TRUE(write_file(dir + k, "kept"));
  AppOutputFile o;
  ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
  // The scratch name carries this computer's name and this process's id.
  snprintf(name, sizeof name, "OPTNC.NC.%s.%08x", here, app_os_process_id());
  EXPECT_EQ(std::string(o.scratch).find(dir + name), 0u) << o.scratch;
  fputs("new", o.f);
  EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
  std::vector<std::string> want = kept;
  want.push_back("OPTNC.NC");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(folder_names(dir), want);
  for (const std::string& k : kept) EXPECT_EQ(read_file(dir + k), "kept") << k;
}

// A scratch file that another program removed before the rename: the output fails, its cause is
// that, never a full disk, and the log says so.
TEST(OutputFile, AScratchFileRemovedByAnotherProgramIsNoFullDisk) {
  for (int kind : {APP_OUTPUT_REPLACE, APP_OUTPUT_APPEND}) {
    SCOPED_TRACE(kind);
    std::string dir = scratch_dir(), target = dir + "OPTNC.NC";
    ASSERT_TRUE(write_file(target, k_previous));
    AppOutputFile o;
    ASSERT_NE(app_begin_output(&o, target.c_str(), kind, 1, nullptr, 0), nullptr);
    fputs("new", o.f);
    // Another computer's job removes it (here the stream is closed first: a process of this
    // system cannot remove a file this one holds; the commit closes a stand-in).
    fclose(o.f);
    o.f = fopen((dir + "stand-in").c_str(), "wb");
    ASSERT_NE(o.f, nullptr);
    ASSERT_TRUE(app_os_remove_file(o.scratch));
    int failed = app_failed_outputs();
    log_capture_begin();
    EXPECT_EQ(app_commit_output_logged(&o), APP_OUTPUT_FAILED);
    std::string logged = log_capture_end();
    EXPECT_EQ(o.cause, APP_CAUSE_SCRATCH_GONE);
    EXPECT_EQ(app_failed_outputs(), failed + 1);
    EXPECT_NE(logged.find(target), std::string::npos) << logged;
    EXPECT_NE(logged.find(app_output_cause_text(APP_CAUSE_SCRATCH_GONE)), std::string::npos) << logged;
    EXPECT_EQ(logged.find(app_output_cause_text(APP_CAUSE_WRITE)), std::string::npos) << logged;
    EXPECT_EQ(read_file(target), k_previous);
  }
}

// A folder in the target's place is no file in use: the commit fails at once (no waiting out
// a holder), says so, and the folder stays.
TEST(OutputFile, AFolderInTheTargetsPlaceIsNamedAndNotWaitedFor) {
  std::string dir = scratch_dir(), target = dir + "verify.txt";
  ASSERT_TRUE(app_os_make_dir(target.c_str()));
  ASSERT_TRUE(write_file(target + "/inside", "kept"));
  AppOutputFile o;
  ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 0, nullptr, 0), nullptr);
  fputs("report\n", o.f);
  log_capture_begin();
  uint32_t t0 = app_os_tick_ms();
  EXPECT_EQ(app_commit_output_logged(&o), APP_OUTPUT_IN_USE);
  EXPECT_LT(app_os_tick_ms() - t0, 1000u);
  std::string logged = log_capture_end();
  EXPECT_EQ(o.cause, APP_CAUSE_FOLDER);
  EXPECT_EQ(app_last_output_cause(), APP_CAUSE_FOLDER);
  EXPECT_NE(logged.find(target), std::string::npos) << logged;
  EXPECT_NE(logged.find(app_output_cause_text(APP_CAUSE_FOLDER)), std::string::npos) << logged;
  EXPECT_EQ(logged.find(app_output_cause_text(APP_CAUSE_IN_USE)), std::string::npos) << logged;
  EXPECT_EQ(read_file(target + "/inside"), "kept");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"verify.txt"});
}

// A target whose scratch name would pass the path limit: the scratch name keeps the folder and
// the suffix and cuts the target's name, stays within the limit, and the output is put in place;
// a stale scratch file of such a cut name goes at the next output.
TEST(OutputFile, ALongTargetsScratchNameStaysWithinThePathLimit) {
  std::string dir = scratch_dir();
  char full[APP_PATH_SIZE * 4];
  ASSERT_TRUE(app_os_full_path(dir.c_str(), full, sizeof full));
  size_t folder = strlen(full);
  for (size_t length : {200u, 244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    ASSERT_LT(folder + 8, length);
    std::string name = std::string(length - folder - 4, 'n') + ".dmf", target = dir + name;
    ASSERT_TRUE(write_file(target, k_previous));
    AppOutputFile o;
    ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
    char scratch_full[APP_PATH_SIZE * 4];
    ASSERT_TRUE(app_os_full_path(o.scratch, scratch_full, sizeof scratch_full));
    EXPECT_LE(strlen(scratch_full), (size_t)APP_SCRATCH_PATH_LIMIT) << scratch_full;
    EXPECT_EQ(std::string(o.scratch).find(dir), 0u);
    std::string scratch_name = std::string(o.scratch).substr(dir.size());
    // The scratch name starts with as much of the target's name as fits.
    EXPECT_EQ(name.find(scratch_name.substr(0, scratch_name.find('.'))), 0u) << scratch_name;
    if (length + 40 <= APP_SCRATCH_PATH_LIMIT) {
      EXPECT_EQ(scratch_name.find(name + "."), 0u) << scratch_name;
    }
    fputs("new", o.f);
    fflush(o.f);
    // A killed process's scratch file of the same form goes at the next output.
    std::string stale = scratch_name;
    size_t id = stale.rfind('.', stale.size() - 5) + 1;
    char digits[16];
    snprintf(digits, sizeof digits, "%08x", 0x7ffffff0u);
    stale.replace(id, 8, digits);
    EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
    EXPECT_EQ(read_file(target), "new");
    ASSERT_TRUE(write_file(dir + stale, "left by a kill"));
    ASSERT_NE(app_begin_output(&o, target.c_str(), APP_OUTPUT_REPLACE, 1, nullptr, 0), nullptr);
    fputs("newer", o.f);
    EXPECT_EQ(app_commit_output(&o), APP_OUTPUT_DONE);
    EXPECT_EQ(read_file(target), "newer");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{name});
    std::remove(target.c_str());
  }
}

}  // namespace
