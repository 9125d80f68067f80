// The rewrite of the controller file's offset and work-coordinate lines: golden files (made by
// tests/definitions/make_rewrite_golden.py) compared byte for byte, the read-back, the backup and
// the failure of every step in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "definitions/controller.h"
#include "definitions/ctl_rewrite.h"
#include "doubles/gui_double.h"
#include "shell/log.h"
#include "shell/os.h"
#include "support/scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A controller file copied from tests/data/controller/rewrite into a scratch folder and loaded
// into g_controller as the program loads it.
struct LoadedCtl {
  std::string path, bytes;
};

LoadedCtl load_case(const std::string& name) {
  LoadedCtl l;
  l.bytes = read_file(test_data("controller/rewrite/" + name + ".CTL"));
  EXPECT_FALSE(l.bytes.empty()) << name;
  l.path = scratch_dir() + "MILL.CTL";
  EXPECT_TRUE(write_file(l.path, l.bytes));
  def_set_file_path(DEF_FILE_CTL, l.path.c_str());
  FILE* discard = fopen("rewrite_discard.log", "wb");
  g_log_file = discard;  // the reader's refusals of the deliberately bad lines
  EXPECT_EQ(def_load_controller_file(), 1);
  g_log_file = nullptr;
  if (discard) fclose(discard);
  remove("rewrite_discard.log");
  return l;
}

std::string expected(const std::string& name) { return read_file(test_data("controller/rewrite/" + name + ".expected")); }

void set_d(int n, float v, float w) { g_controller.d_offsets[n] = v, g_controller.d_wear[n] = w; }
void set_h(int n, float v, float w) { g_controller.h_offsets[n] = v, g_controller.h_wear[n] = w; }
void set_wk(int n, double x, double y, double z) { g_controller.work_coords[n] = {x, y, z}; }

struct GoldenCase {
  const char* name;
  int what;  // 0 D, 1 H, 2 work coordinates
  std::function<void()> change;
};

int rewrite(int what) { return what == 2 ? def_rewrite_ctl_work_coordinates() : def_rewrite_ctl_offsets(what); }

class CtlRewrite : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_double_reset();
    def_free_controller_texts(&g_controller);
    def_init_controller(&g_controller);
  }
  void TearDown() override {
    for (int k = 0; k < APP_OS_FAULT_KINDS; k++) app_os_inject_fault(k, 0);
    def_free_controller_texts(&g_controller);
    def_init_controller(&g_controller);
  }
};

// Every table the file can hold equals the one in memory after reading the file again.
void expect_read_back_equal(const std::string& path) {
  ControllerDef* back = new ControllerDef;
  def_init_controller(back);
  FILE* discard = fopen("rewrite_discard.log", "wb");
  g_log_file = discard;
  ASSERT_EQ(def_load_controller_from(path.c_str(), back, nullptr), 1);
  g_log_file = nullptr;
  if (discard) fclose(discard);
  remove("rewrite_discard.log");
  for (int n = 1; n < CTL_TABLE_SIZE; n++) {
    EXPECT_EQ(back->d_offsets[n], g_controller.d_offsets[n]) << "D" << n;
    EXPECT_EQ(back->h_offsets[n], g_controller.h_offsets[n]) << "H" << n;
    if (g_controller.offset_memory_type > OFFSET_MEMORY_A) {
      EXPECT_EQ(back->d_wear[n], g_controller.d_wear[n]) << "D wear " << n;
      EXPECT_EQ(back->h_wear[n], g_controller.h_wear[n]) << "H wear " << n;
    }
  }
  for (int n = 0; n < CTL_WORK_COORD_COUNT; n++) {
    EXPECT_EQ(back->work_coords[n].x, g_controller.work_coords[n].x) << "WK" << n;
    EXPECT_EQ(back->work_coords[n].y, g_controller.work_coords[n].y) << "WK" << n;
    EXPECT_EQ(back->work_coords[n].z, g_controller.work_coords[n].z) << "WK" << n;
  }
  def_free_controller_texts(back);
  delete back;
}

TEST_F(CtlRewrite, GoldenFilesReadBackAndBackup) {
  const GoldenCase cases[] = {
      {"offsets_a_crlf", 0, [] { set_d(5, 2.5f, 0), set_d(7, 1.0f, 0); }},
      {"offsets_c_lf", 0, [] { set_d(4, 0, 0), set_d(6, 3.25f, 0), set_d(3, 0, 0.01f), set_d(150, 12.0f, -0.02f); }},
      {"offsets_a_wear_only", 0, [] { set_d(3, 0, 0.01f); }},
      {"no_final_end_lf", 0, [] { set_d(7, 1.0f, 0); }},
      {"no_final_end_crlf", 0, [] { set_d(2, 0.75f, 0), set_d(8, 8.0f, 0); }},
      {"plain_and_lower_case", 0, [] { set_d(5, 3.5f, 0), set_d(6, 6.0f, 0), set_d(7, 0, 0); }},
      {"h_only", 1, [] { set_h(1, 2.5f, 0.25f), set_h(4, 4.0f, 0), set_d(1, 9.0f, 9.0f); }},
      {"work_osp", 2, [] { set_wk(1, 10, 20, 30), set_wk(0, 0.5, 0.5, -1.0), set_wk(3, 1.25, 0, 0); }},
      {"work_normal", 2, [] { set_wk(2, -100.5, 0, 7), set_wk(9, 0, 0, 0), set_wk(3, 1, 2, 3), set_wk(7, 0, 0, -0.001); }},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedCtl l = load_case(c.name);
    c.change();
    ASSERT_EQ(rewrite(c.what), DEF_REWRITE_DONE);
    EXPECT_EQ(read_file(l.path), expected(c.name));
    EXPECT_EQ(read_file(l.path + ".bak"), l.bytes);
    EXPECT_FALSE(app_os_file_exists((l.path + ".new").c_str()));
    EXPECT_TRUE(g_gui_double.boxes.empty());
    // The new time is recorded: the watcher sees no outside change.
    uint64_t t = 0;
    ASSERT_TRUE(app_os_file_write_time(l.path.c_str(), &t));
    EXPECT_EQ(t, g_def_files[DEF_FILE_CTL].write_time);
    EXPECT_EQ(g_def_files[DEF_FILE_CTL].load_state, DEF_FILE_LOADED);
    if (c.what == 1) {
      // The D values in memory were not written: reading back must not see them.
      set_d(1, 1.0f, 0.1f);
    }
    expect_read_back_equal(l.path);
  }
}

// Every entry of the D, H and work-coordinate tables survives the rewrite and the reload: in the
// forms the file already had (G5 lines for every system, G5100 and on included; MEMORY and plain
// offset lines) and appended, in both dialects and with and without wear. The values need no
// more than six decimals, so the written text holds them exactly.
TEST_F(CtlRewrite, EveryEntryOfEveryTableComesBack) {
  std::string g5_lines, wk_lines, offset_lines;
  char line[160];
  for (int n = 1; n < CTL_WORK_COORD_COUNT; n++) {
    snprintf(line, sizeof line, "MEMORY G5%d= (1,1,1)\n", n + 3);
    g5_lines += line;
  }
  for (int n = 0; n < CTL_WORK_COORD_COUNT; n++) {
    snprintf(line, sizeof line, "MEMORY WK%d= (1,1,1)\n", n);
    wk_lines += line;
  }
  for (int n = 0; n < CTL_TABLE_SIZE; n++) {
    snprintf(line, sizeof line, n % 2 ? "MEMORY D%02d= 1,1\nH%d=1 1\n" : "D%d=1 1\nMEMORY H%02d= 1,1\n", n, n);
    offset_lines += line;
  }
  const struct {
    const char* what;
    std::string head;   // dialect and offset memory type
    std::string lines;  // the table lines the file has before the rewrite
  } cases[] = {
      {"G5 lines, NORMAL, C", "", g5_lines + offset_lines},
      {"G5 lines, OSP, B", "PRODUCT OSP\nTOOL OFFSET MEMORY B\n", g5_lines + offset_lines},
      {"WK lines, HEIDENHAIN, A", "PRODUCT HEIDENHAIN\nTOOL OFFSET MEMORY A\n", wk_lines + offset_lines},
      {"appended, NORMAL, C", "", ""},
      {"appended, OSP, A", "PRODUCT OSP\nTOOL OFFSET MEMORY A\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = scratch_dir() + "MILL.CTL";
    // Entry 0 is never appended: a line of the file holds it.
    const std::string zero = "MEMORY WK0= (1,1,1)\nMEMORY D00= 1\nMEMORY H00= 1\n";
    ASSERT_TRUE(write_file(path, "NAME(MAX20) round trip\n" + c.head + zero + c.lines + "EOR=%\n"));
    def_set_file_path(DEF_FILE_CTL, path.c_str());
    ASSERT_EQ(def_load_controller_file(), 1);
    for (int n = 0; n < CTL_TABLE_SIZE; n++) {
      set_d(n, n + 0.25f, (float)(-n / 1000.0));
      set_h(n, 1000.0f - n * 0.125f, (float)((n % 7) / 100.0));
    }
    for (int n = 0; n < CTL_WORK_COORD_COUNT; n++) set_wk(n, n + 0.5, -n - 0.75, 2.0 * n + 0.125);
    ASSERT_EQ(def_rewrite_ctl_all(), DEF_REWRITE_DONE);
    expect_read_back_equal(path);
    std::string text = read_file(path);
    // Entry 0 of every table in its line.
    const char* h0 = c.head.find(" A\n") != std::string::npos ? "MEMORY H00= 1000.000000\n" : "MEMORY H00= 1000.000000,0.000000\n";
    const char* d0 = c.head.find(" A\n") != std::string::npos ? "MEMORY D00= 0.250000\n" : "MEMORY D00= 0.250000,0.000000\n";
    EXPECT_EQ(text.find("NAME(MAX20) round trip\n" + c.head + "MEMORY WK0= (0.500000,-0.750000,0.125000)\n" + d0 + h0), 0u)
        << text.substr(0, 300);
    // The lines of the file stay in their own form (or the appended one): system 200 as G5203
    // where the file had G5 lines, else as WK200.
    const char* last = c.lines.find("G5") != std::string::npos ? "MEMORY G5203= (200.500000,-200.750000,400.125000)\n"
                                                               : "MEMORY WK200= (200.500000,-200.750000,400.125000)\n";
    EXPECT_NE(text.find(last), std::string::npos);
  }
}

// A line the rewrite copies unchanged may still set an entry when the file is read again: an
// EXOFS line sets system 0, and each piece of a line too long for the reader's buffer is read as
// a line. An entry such a line sets keeps a line of its current value after it, zero included.
TEST_F(CtlRewrite, ALineCopiedUnchangedDoesNotBringBackAnOldValue) {
  const std::string pad(1023, 'x');  // the reader's buffer holds 1023 bytes and the terminator
  const struct {
    const char* what;
    std::string text;
    int what_table;  // 0 D, 2 work coordinates
    std::function<void()> change;
  } cases[] = {
      {"EXOFS, then a WK0 line of zeros", "MEMORY EXOFS 0,0,-0.5\nMEMORY WK0= (0,0,0)\n", 2, [] {}},
      {"EXOFS, then WK0 set to zero", "MEMORY EXOFS 1,2,3\nMEMORY WK0= (4,5,6)\n", 2, [] { set_wk(0, 0, 0, 0); }},
      {"a piece of a long line, then a zero line", pad + "MEMORY D05= 3\nMEMORY D05= 0\n", 0, [] {}},
      {"a piece of a long line, set to zero", pad + "MEMORY D07= 4,0.5\n", 0, [] { set_d(7, 0, 0); }},
      {"a piece of a long line, changed", pad + "MEMORY D07= 4,0.5\n", 0, [] { set_d(7, 2.5f, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = scratch_dir() + "MILL.CTL";
    ASSERT_TRUE(write_file(path, c.text));
    def_set_file_path(DEF_FILE_CTL, path.c_str());
    ASSERT_EQ(def_load_controller_file(), 1);
    c.change();
    ASSERT_EQ(rewrite(c.what_table), DEF_REWRITE_DONE);
    expect_read_back_equal(path);
    EXPECT_EQ(read_file(path).find(c.what_table == 2 ? "MEMORY EXOFS" : pad), 0u) << "copied unchanged";
  }
}

TEST_F(CtlRewrite, ASecondRewriteReplacesTheBackupAndNeedsNoReload) {
  LoadedCtl l = load_case("offsets_a_crlf");
  set_d(5, 2.5f, 0);
  ASSERT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_DONE);
  std::string first = read_file(l.path);
  set_d(5, 4.0f, 0);
  ASSERT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_DONE);
  EXPECT_EQ(read_file(l.path + ".bak"), first);
  EXPECT_NE(read_file(l.path).find("MEMORY D05= 4.000000\r\n"), std::string::npos);
  expect_read_back_equal(l.path);
}

// Each step of the rewrite fails in turn: the file and its backup keep their bytes, no scratch
// file remains, and the user is told.
TEST_F(CtlRewrite, EachFailingStepLeavesBothFilesAsTheyWere) {
  struct Step {
    const char* what;
    int kind, nth;
  };
  const Step steps[] = {
      {"reading the file", APP_OS_FAULT_OPEN, 1},
      {"reading the old backup", APP_OS_FAULT_OPEN, 2},
      {"making the backup copy's scratch file", APP_OS_FAULT_OPEN, 3},
      {"opening the scratch file for the backup copy", APP_OS_FAULT_OPEN, 4},
      {"writing the backup copy", APP_OS_FAULT_WRITE, 1},
      {"closing the backup copy", APP_OS_FAULT_CLOSE, 1},
      {"renaming the copy to .bak", APP_OS_FAULT_REPLACE, 1},
      {"making the new contents' scratch file", APP_OS_FAULT_OPEN, 5},
      {"opening the scratch file for the new contents", APP_OS_FAULT_OPEN, 6},
      {"writing the new contents", APP_OS_FAULT_WRITE, 2},
      {"closing the new contents", APP_OS_FAULT_CLOSE, 2},
      {"renaming the new contents to the file", APP_OS_FAULT_REPLACE, 2},
  };
  for (int with_backup = 0; with_backup < 2; with_backup++) {
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(s.what) + (with_backup ? " (backup present)" : " (no backup)"));
      if (!with_backup && s.kind == APP_OS_FAULT_OPEN && s.nth == 2) continue;  // no backup to read
      LoadedCtl l = load_case("offsets_a_crlf");
      const std::string bak = l.path + ".bak", old_backup = "an older backup\r\n";
      if (with_backup) {
        ASSERT_TRUE(write_file(bak, old_backup));
      }
      set_d(5, 2.5f, 0);
      gui_double_reset();
      uint64_t time_before = g_def_files[DEF_FILE_CTL].write_time;
      // Without a backup there is one open fewer before the writes.
      int nth = s.nth;
      if (!with_backup && s.kind == APP_OS_FAULT_OPEN && nth > 2) nth--;
      FILE* discard = fopen("rewrite_discard.log", "wb");
      g_log_file = discard;
      app_os_inject_fault(s.kind, nth);
      EXPECT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_FAILED);
      app_os_inject_fault(s.kind, 0);
      g_log_file = nullptr;
      if (discard) fclose(discard);
      remove("rewrite_discard.log");
      EXPECT_EQ(read_file(l.path), l.bytes);
      if (with_backup) {
        EXPECT_EQ(read_file(bak), old_backup);
      } else {
        EXPECT_FALSE(app_os_file_exists(bak.c_str()));
      }
      EXPECT_FALSE(app_os_file_exists((l.path + ".new").c_str()));
      // Nothing but the file and its backup: no scratch file of either write is left.
      std::vector<std::string> left = folder_names(l.path.substr(0, l.path.size() - strlen("MILL.CTL")));
      std::vector<std::string> expect = {"MILL.CTL"};
      if (with_backup) expect.push_back("MILL.CTL.bak");
      EXPECT_EQ(left, expect);
      ASSERT_EQ(g_gui_double.boxes.size(), 1u);
      EXPECT_EQ(g_gui_double.boxes[0].caption, "PALDEX2000");
      EXPECT_EQ(g_def_files[DEF_FILE_CTL].write_time, time_before);
      // The values in memory stay in effect.
      EXPECT_EQ(g_controller.d_offsets[5], 2.5f);
    }
  }
}

// A file changed on disk since it was read is neither overwritten nor silently accepted.
TEST_F(CtlRewrite, AFileChangedSinceItsLoadIsNotOverwritten) {
  LoadedCtl l = load_case("offsets_a_crlf");
  const std::string edited = l.bytes + "MEMORY D09= 9.0\r\n";
  ASSERT_TRUE(write_file(l.path, edited));
  // The stamp of the edit differs from that of the load (coarse clocks: pretend an older load).
  g_def_files[DEF_FILE_CTL].write_time -= 1;
  set_d(5, 2.5f, 0);
  EXPECT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_CHANGED_ON_DISK);
  EXPECT_EQ(read_file(l.path), edited);
  EXPECT_FALSE(app_os_file_exists((l.path + ".bak").c_str()));
  EXPECT_FALSE(app_os_file_exists((l.path + ".new").c_str()));
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
}

TEST_F(CtlRewrite, AMissingFileIsReportedAndNotCreated) {
  LoadedCtl l = load_case("offsets_a_crlf");
  ASSERT_EQ(remove(l.path.c_str()), 0);
  set_d(5, 2.5f, 0);
  EXPECT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_FAILED);
  EXPECT_FALSE(app_os_file_exists(l.path.c_str()));
  EXPECT_FALSE(app_os_file_exists((l.path + ".new").c_str()));
  EXPECT_EQ(g_gui_double.boxes.size(), 1u);
}

#ifdef _WIN32
// Another program holding a file without sharing makes the system refuse the step.
TEST_F(CtlRewrite, AFileHeldWithoutSharingStopsTheRewrite) {
  const char* held[] = {"", ".bak"};
  for (const char* suffix : held) {
    SCOPED_TRACE(std::string("held: MILL.CTL") + suffix);
    LoadedCtl l = load_case("offsets_a_crlf");
    const std::string bak = l.path + ".bak";
    ASSERT_TRUE(write_file(bak, "older\r\n"));
    std::string target = l.path + suffix;
    HANDLE h = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    set_d(5, 2.5f, 0);
    gui_double_reset();
    FILE* discard = fopen("rewrite_discard.log", "wb");
    g_log_file = discard;
    EXPECT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_FAILED);
    g_log_file = nullptr;
    if (discard) fclose(discard);
    remove("rewrite_discard.log");
    CloseHandle(h);
    EXPECT_EQ(read_file(l.path), l.bytes);
    EXPECT_EQ(read_file(bak), "older\r\n");
    EXPECT_FALSE(app_os_file_exists((l.path + ".new").c_str()));
    EXPECT_EQ(g_gui_double.boxes.size(), 1u);
  }
}
#endif

}  // namespace

// The scratch files of the rewrite are made new beside the file: a file of the user's named like
// the old fixed scratch name ("<file>.new") keeps its bytes, and nothing else is left beside.
TEST_F(CtlRewrite, AUsersFileNamedLikeTheOldScratchNameKeepsItsBytes) {
  LoadedCtl l = load_case("offsets_a_crlf");
  const std::string mine = "the user's own notes\r\n";
  ASSERT_TRUE(write_file(l.path + ".new", mine));
  std::string folder = l.path.substr(0, l.path.find_last_of("/\\") + 1);
  std::vector<std::string> before = folder_names(folder);
  set_d(5, 2.5f, 0);
  ASSERT_EQ(def_rewrite_ctl_offsets(0), DEF_REWRITE_DONE);
  EXPECT_EQ(read_file(l.path + ".new"), mine);
  EXPECT_EQ(read_file(l.path + ".bak"), l.bytes);
  EXPECT_NE(read_file(l.path).find("MEMORY D05= 2.500000"), std::string::npos);
  std::vector<std::string> after = folder_names(folder);
  std::string bak = l.path.substr(folder.size()) + ".bak";
  if (std::find(before.begin(), before.end(), bak) == before.end()) before.push_back(bak);
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);
}
