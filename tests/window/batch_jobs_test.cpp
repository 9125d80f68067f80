// batch_jobs_test.cpp - unattended jobs of paldex.exe under Wine that could not do their work:
// each ends with its exit code, a line of paldex.log says why, and what the user kept (the
// previous cutting report, the -O model) keeps its bytes. The report of a program with an NC
// error; a program rewritten in place while its run reads it, held at a block by a MAPFILE
// partner (this test) so that the rewrite falls inside the run.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "batch_support.h"
#include "bench.h"

namespace {

const char k_block[] = "-D(100,100,30,0,0,0)";  // the example settings' block, maximum corner first

struct Job {
  DWORD exit_code = 0xFFFFFFFF;
  bool ended = false;
  std::string log;
};

// One job in dir, waited for; its exit code and its log.
Job run_job(const std::string& dir, const std::string& args) {
  Job j;
  PROCESS_INFORMATION pi;
  if (!bench_start_batch(dir, args, &pi)) {
    ADD_FAILURE() << "cannot start " << bench_exe();
    return j;
  }
  j.exit_code = bench_end_batch(&pi, 120000, &j.ended);
  j.log = bench_read_bytes(dir + "\\paldex.log");
  return j;
}

// The example program with an error at its line 8: an arc whose end lies off its circle
// (start radius 50, end radius 30), or a character the controller does not read.
const char k_arc_error[] =
    "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X0. Y10. S3000 M03\r\nG43 H02 Z10.\r\n"
    "G01 Z-2. F300.\r\nX60.\r\nG02 X80. Y10. I50. J0.\r\nG00 Z50.\r\nM30\r\n%\r\n";
const char k_bad_character[] =
    "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X0. Y10. S3000 M03\r\nG43 H02 Z10.\r\n"
    "G01 Z-2. F300.\r\nX60.\r\nX80. ?\r\nG00 Z50.\r\nM30\r\n%\r\n";

// -V6 (and -V5, which ends the program in its window) of a program with an NC error: exit 4, the
// error with its line in the log and a line naming the program, no report over the previous
// one. The same program without its error writes the report and ends with 0.
TEST(BatchJobs, TheReportOfAProgramWithAnNcErrorEndsWithFourAndKeepsThePreviousReport) {
  struct Case {
    const char* name;
    const char* program;
    const char* error;  // the log's text of the error, after "(8) - "
  } cases[] = {{"arc", k_arc_error, "G02/G03 IJK Error"}, {"character", k_bad_character, "6\"?\" - Invalid Character!"}};
  const std::string previous = "the previous job's report\r\n";
  for (const Case& c : cases)
    for (const char* request : {"-V6", "-V5"}) {
      std::string folder = std::string("report_nc_error_") + c.name + "_" + (request + 1);
      SCOPED_TRACE(folder);
      std::string dir = example_folder(folder.c_str());
      ASSERT_TRUE(bench_write_text(dir + "\\prog.nc", c.program));
      ASSERT_TRUE(bench_write_text(dir + "\\verify.txt", previous));
      Job j = run_job(dir, std::string(request) + " " + k_block + " prog.nc");
      ASSERT_TRUE(j.ended);
      EXPECT_EQ(j.exit_code, 4u) << j.log;
      EXPECT_EQ(count_of(j.log, std::string("(8) - ") + c.error), 1u) << j.log;
      EXPECT_EQ(count_of(j.log, "prog.nc - The NC data holds an error; the cutting report was not written."), 1u)
          << j.log;
      EXPECT_EQ(bench_read_bytes(dir + "\\verify.txt"), previous);
    }
  // The comparison bites: the example program's report replaces the previous one.
  std::string dir = example_folder("report_nc_clean");
  ASSERT_TRUE(bench_write_text(dir + "\\verify.txt", previous));
  Job j = run_job(dir, std::string("-V6 ") + k_block + " sample.nc");
  EXPECT_EQ(j.exit_code, 0u) << j.log;
  std::string report = bench_read_bytes(dir + "\\verify.txt");
  EXPECT_NE(report, previous);
  EXPECT_NE(report.find("sample.nc"), std::string::npos) << report;
}

// The report's times of a move that takes 6e10 s (100 mm at 0.0000001 mm/min, on a machine that
// gives no acceleration: the length over the feed): positive and whole, not wrapped at 2^31. "$WK" takes five
// characters from its "$" whatever its number: "$WK201|" is WK201 (no such entry) and "1|".
TEST(BatchJobs, TheReportPrintsLongTimesWholeAndTakesFiveCharactersForWk) {
  std::string dir = example_folder("report_long_time");
  ASSERT_TRUE(bench_write_text(dir + "\\prog.nc",
                               "%\r\nG21 G90 G17 G40 G49 G80\r\nT0202 M06\r\nG54 G00 X0. Y0. S3000 M03\r\n"
                               "G01 X100. F0.0000001\r\nG00 Z50.\r\nM30\r\n%\r\n"));
  ASSERT_TRUE(bench_write_text(dir + "\\verify_form.def", "T=$TIME2|$TIM2|$TIMEF|\r\nn$WK-1|$WK201|$WK999|\r\n"));
  ASSERT_TRUE(bench_write_text(dir + "\\plain.mtl", "NAME = PLAIN\r\nACCELERATION(X) 0\r\nACCELERATION(Y) 0\r\nACCELERATION(Z) 0\r\n"));
  Job j = run_job(dir, std::string("-V6 -M plain.mtl ") + k_block + " prog.nc");
  EXPECT_EQ(j.exit_code, 0u) << j.log;
  std::string report = bench_read_bytes(dir + "\\verify.txt");
  EXPECT_EQ(report, "T=60000000000| 16666666:40:00|60000000000|\r\nn|1|9|\r\n");
}

// A block too large for the process's memory: "Memory over" once, the batch ends with exit 2,
// and no line of a run that had nothing to cut; the -O model is kept.
TEST(BatchJobs, ABlockTooLargeForMemoryIsOneLineAndExitTwo) {
  std::string dir = example_folder("block_memory_over");
  const std::string kept = "the model kept under this name\n";
  ASSERT_TRUE(bench_write_text(dir + "\\out.dmf", kept));
  Job j = run_job(dir, "-X6 -D(20000,20000,30,0,0,0) sample.nc -O out.dmf");
  ASSERT_TRUE(j.ended);
  EXPECT_EQ(j.exit_code, 2u) << j.log;
  EXPECT_EQ(count_of(j.log, "Memory over! Try again!"), 1u) << j.log;
  EXPECT_EQ(count_of(j.log, "is not available"), 0u) << j.log;
  EXPECT_TRUE(bench_read_bytes(dir + "\\out.dmf") == kept) << "the -O model was replaced";
}

// The names of the files in dir as the system spells them in UTF-16.
std::vector<std::wstring> wide_names(const std::string& dir) {
  std::vector<std::wstring> names;
  wchar_t pattern[MAX_PATH * 2];
  if (!MultiByteToWideChar(CP_ACP, 0, (dir + "\\*").c_str(), -1, pattern, MAX_PATH * 2)) return names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

// The Japanese interface (no message file) on this system's code page (1252 in the default Wine
// prefix, not 932): the required-value file the run writes has its Japanese name, and a job that
// fails says in Japanese that nothing was saved.
TEST(BatchJobs, TheJapaneseInterfaceGivesItsFilesTheirJapaneseNamesOnAnyCodePage) {
  ASSERT_NE(GetACP(), 932u) << "this test needs a system whose code page is not 932";
  std::string dir = example_folder("japanese_names");
  ASSERT_TRUE(DeleteFileA((dir + "\\paldex.mes").c_str()));
  std::string ini = bench_read_bytes(dir + "\\paldex.ini");
  size_t define = ini.find("[Define]");
  ASSERT_NE(define, std::string::npos);
  ini.insert(define + 8, "\r\nARBOR CHECK=OUTPUT");
  ASSERT_TRUE(bench_write_text(dir + "\\paldex.ini", ini));
  Job j = run_job(dir, std::string("-X6 ") + k_block + " sample.nc -O out.dmf");
  EXPECT_EQ(j.exit_code, 0u) << j.log;
  std::vector<std::wstring> names = wide_names(dir);
  int japanese = 0, other_txt = 0;
  for (const std::wstring& n : names) {
    if (n == L"突出し長.txt") japanese++;
    else if (n.size() > 4 && n.compare(n.size() - 4, 4, L".txt") == 0) other_txt++;
  }
  EXPECT_EQ(japanese, 1);
  EXPECT_EQ(other_txt, 0) << "a text file under another name";
  // Its first line is the NC path (the ANSI name cannot spell the file under this code page: it is
  // read through its wide name).
  HANDLE h = CreateFileW((std::wstring(dir.begin(), dir.end()) + L"\\突出し長.txt").c_str(), GENERIC_READ,
                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char text[512] = "";
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, nullptr);
  CloseHandle(h);
  EXPECT_EQ(std::string(text, got).find("sample.nc"), 0u) << text;
  // A job that fails (a program that does not exist) tells it in Japanese.
  Job failed = run_job(dir, std::string("-X6 ") + k_block + " missing.nc -O out.dmf");
  EXPECT_EQ(failed.exit_code, 3u);
  ASSERT_TRUE(bench_write_text(dir + "\\out.dmf", "kept\n"));
  Job refused = run_job(dir, std::string("-X6 -P(-1,-1) ") + k_block + " sample.nc -O out.dmf");
  EXPECT_EQ(refused.exit_code, 9u);
  EXPECT_EQ(count_of(refused.log, "out.dmf - バッチは終了コード 9 で終わります。何も保存しませんでした。"), 1u) << refused.log;
  EXPECT_EQ(count_of(refused.log, "nothing was saved"), 0u) << refused.log;
}

// How a MAPFILE partner treats the program of the run it holds at each block.
enum Change { UNTOUCHED, REWRITTEN, EMPTIED, TRUNCATED };

// The program's file changed in place, as an editor saving or a copy over it does: the file the
// run holds open keeps its name and is written through another handle.
bool change_program(const std::string& path, Change how) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  if (how == REWRITTEN) {
    // Another program: a plunge and one line, then its end.
    const char text[] = "%\r\nG21 G90 G17\r\nT0202 M06\r\nG54 G00 X70. Y70. S3000 M03\r\nG43 H02 Z10.\r\n"
                        "G01 Z-1. F300.\r\nX90.\r\nG00 Z50.\r\nM30\r\n%\r\n";
    DWORD written = 0;
    ok = WriteFile(h, text, sizeof text - 1, &written, nullptr) && written == sizeof text - 1;
  } else if (how == TRUNCATED) {
    ok = SetFilePointer(h, 120, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  }
  if (ok) ok = SetEndOfFile(h) != 0;
  CloseHandle(h);
  return ok;
}

// A -X6 run of sample.nc in MAPFILE synchronisation with this test as its partner: every block
// waits until the partner releases it, and before releasing the block of line 9 the partner
// changes the program as how says. The model kept under the -O name beforehand.
struct HeldRun {
  Job job;
  std::string kept;   // the -O file's bytes before the run
  std::string model;  // and after it
  bool changed = false;
};

HeldRun run_held(const char* folder, Change how) {
  HeldRun r;
  std::string dir = example_folder(folder);
  std::string name = std::string("PALDEXJOBMAP_") + folder + "_" + std::to_string(GetCurrentProcessId());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 120, name.c_str());
  EXPECT_NE(mapping, nullptr);
  if (!mapping) return r;
  volatile int32_t* record = (volatile int32_t*)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 120);
  EXPECT_NE(record, nullptr);
  if (!record) {
    CloseHandle(mapping);
    return r;
  }
  record[0] = 0;
  std::string ini = bench_read_bytes(dir + "\\paldex.ini");
  EXPECT_TRUE(bench_write_text(dir + "\\paldex.ini", ini + "\r\n[Sync]\r\nSYNC MODE=MAPFILE\r\nSHARE NAME=" + name + "\r\n"));
  r.kept = "the model kept under this name\n";
  EXPECT_TRUE(bench_write_text(dir + "\\out.dmf", r.kept));
  PROCESS_INFORMATION pi;
  if (!bench_start_batch(dir, std::string("-X6 ") + k_block + " sample.nc -O out.dmf", &pi)) {
    ADD_FAILURE() << "cannot start " << bench_exe();
  } else {
    // The partner releases every block the run publishes (state 1) until the run ends (2) or the
    // program does; a block is held as long as the partner takes, so the change lies inside the run.
    DWORD t0 = GetTickCount();
    while (record[0] != 2 && GetTickCount() - t0 < 120000 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
      if (record[0] != 1) {
        Sleep(1);
        continue;
      }
      if (how != UNTOUCHED && !r.changed && record[1] >= 9) {
        r.changed = change_program(dir + "\\sample.nc", how);
        EXPECT_TRUE(r.changed) << "the program could not be changed";
      }
      record[0] = 0;
    }
    r.job.exit_code = bench_end_batch(&pi, 120000, &r.job.ended);
    r.job.log = bench_read_bytes(dir + "\\paldex.log");
  }
  r.model = bench_read_bytes(dir + "\\out.dmf");
  UnmapViewOfFile((void*)record);
  CloseHandle(mapping);
  return r;
}

// A program emptied, cut short or rewritten in place during its run: the run's end finds its
// size or write time changed, logs a line naming it, and the batch ends with exit 13 and saves
// nothing. Held and released in the same way but untouched, the run ends as ever: exit 0, the
// model saved.
TEST(BatchJobs, AProgramChangedDuringItsRunEndsTheBatchWithThirteenAndSavesNothing) {
  struct Case {
    const char* folder;
    Change how;
  } cases[] = {{"held_rewritten", REWRITTEN}, {"held_emptied", EMPTIED}, {"held_truncated", TRUNCATED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    HeldRun r = run_held(c.folder, c.how);
    ASSERT_TRUE(r.job.ended);
    ASSERT_TRUE(r.changed);
    EXPECT_EQ(r.job.exit_code, 13u) << r.job.log;
    EXPECT_EQ(count_of(r.job.log, "sample.nc - The NC data was changed during the run"), 1u) << r.job.log;
    EXPECT_EQ(count_of(r.job.log, "nothing was saved"), 1u) << r.job.log;
    EXPECT_TRUE(r.model == r.kept) << "the -O model was replaced";
  }
  HeldRun r = run_held("held_untouched", UNTOUCHED);
  ASSERT_TRUE(r.job.ended);
  EXPECT_EQ(r.job.exit_code, 0u) << r.job.log;
  EXPECT_EQ(count_of(r.job.log, "was changed during the run"), 0u) << r.job.log;
  EXPECT_EQ(r.model.substr(0, 6), "PALDEX");
}

}  // namespace
