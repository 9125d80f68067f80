// missing_programs_test.cpp - a program the run cannot find is never skipped without a word: a
// call whose program is neither in the index nor a file, and a HEIDENHAIN cycle call with no
// cycle, stop the pass with an NC error at the calling line (where the machine would alarm);
// an OSP return in the main program is passed over with a log line; an OSP call by name finds
// its program in memory or in its file with the memory run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/nc_support.h"
#include "shell/log.h"
#include "shell/os.h"

namespace {

const char kNormal[] = "PRODUCT NORMAL\nDECIMAL POINT=NORMAL\n";
const char kNormalMemory[] = "PRODUCT NORMAL\nDECIMAL POINT=NORMAL\nRUN TYPE MEMORY\n";
const char kOsp[] = "PRODUCT OSP\nDECIMAL POINT=NORMAL\n";
const char kOspMemory[] = "PRODUCT OSP\nDECIMAL POINT=NORMAL\nRUN TYPE MEMORY\n";
const char kHeidenhain[] = "PRODUCT HEIDENHAIN\nDECIMAL POINT=NORMAL\n";

struct File {
  const char* name;
  const char* text;
};

struct Case {
  const char* name;
  const char* controller;
  const char* program;
  std::vector<File> beside;  // files in the program's folder
  int error;                 // NcErrorCode at the end
  int error_line;            // the line it names
  const char* moves;         // kind and end of every move (moves_text)
};

const Case kCases[] = {
    {"a number not in the index", kNormalMemory, "G01 X1. F10.\nM98 P1000\nX2.\nM30\nO2000\nY1.\nM99\n", {},
     NC_ERROR_NO_PROGRAM, 2, "LINE 1.000000,0.000000,0.000000\n"},
    {"a memory call without the memory run", kNormal, "G01 X1. F10.\nM98 P1000\nX2.\nM30\nO1000\nY1.\nM99\n", {},
     NC_ERROR_NO_PROGRAM, 2, "LINE 1.000000,0.000000,0.000000\n"},
    {"the memory run's call found", kNormalMemory, "G01 X1. F10.\nM98 P1000\nX2.\nM30\nO1000\nY1.\nM99\n", {},
     NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\nLINE 2.000000,1.000000,0.000000\n"},
    {"a call inside a subprogram names the subprogram's line", kNormalMemory,
     "G01 X1. F10.\nM98 P1\nM30\nO1\nY1.\nM98 P7\nM99\n", {}, NC_ERROR_NO_PROGRAM, 6,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\n"},
    {"M198 with no file of the number", kNormal, "G01 X1. F10.\nM198 P12\nX2.\n", {}, NC_ERROR_NO_PROGRAM, 2,
     "LINE 1.000000,0.000000,0.000000\n"},
    {"M198 with the file O0012", kNormal, "G01 X1. F10.\nM198 P12\nX2.\n", {{"O0012", "Y1.\nM99\n"}},
     NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\nLINE 2.000000,1.000000,0.000000\n"},
    {"M98 with a name no file has", kNormal, "G01 X1. F10.\nM98 <NOSUCH>\nX2.\n", {}, NC_ERROR_NO_PROGRAM, 2,
     "LINE 1.000000,0.000000,0.000000\n"},
    {"OSP CALL of a name no file has", kOsp, "G01 X1. F10.\nCALL ONOSUCH\nX2.\n", {}, NC_ERROR_NO_PROGRAM, 2,
     "LINE 1.000000,0.000000,0.000000\n"},
    {"OSP CALL of a name neither in memory nor a file", kOspMemory, "G01 X1. F10.\nCALL ONOSUCH\nX2.\nM02\n", {},
     NC_ERROR_NO_PROGRAM, 2, "LINE 1.000000,0.000000,0.000000\n"},
    {"OSP CALL of a name in its file with the memory run", kOspMemory, "G01 X1. F10.\nCALL OSUBA\nX2.\nM02\n",
     {{"OSUBA", "Y1.\nRTS\n"}}, NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\nLINE 2.000000,1.000000,0.000000\n"},
    {"OSP CALL of a name kept in memory", kOspMemory,
     "G01 X1. F10.\nCALL OSUBB\nX2.\nM02\nOSUBA\nY5.\nRTS\nOSUBB\nY1.\nRTS\n", {}, NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\nLINE 2.000000,1.000000,0.000000\n"},
    {"OSP CALL of a number kept in memory", kOspMemory, "G01 X1. F10.\nCALL O1000\nX2.\nM02\nO1000\nY1.\nRTS\n",
     {}, NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\nLINE 2.000000,1.000000,0.000000\n"},
    {"OSP RTS in the main program", kOsp, "G01 X1. F10.\nRTS\nX2.\n", {}, NC_ERROR_NONE, 0,
     "LINE 1.000000,0.000000,0.000000\nLINE 2.000000,0.000000,0.000000\n"},
    {"HEIDENHAIN M99 with no cycle defined", kHeidenhain, "G90 G00 X1. Z10.\nX5. M99\nX6.\n", {}, NC_ERROR_NO_CYCLE, 2,
     "RAPID 1.000000,0.000000,10.000000\n"},
};

TEST(NcMissingPrograms, StopAtTheCallingLineOrAreFoundWithAndWithoutLookAhead) {
  for (const char* pre_read : {"", "PRE READ 10\n"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (*pre_read ? ", PRE READ 10" : ""));
      ASSERT_TRUE(load_nc_controller_text(std::string(c.controller) + pre_read));
      std::string dir = scratch_dir();
      for (const File& f : c.beside) write_file(dir + f.name, f.text);
      write_file(dir + "prog.nc", c.program);
      nc_clear_prescan_time();
      TraceResult r = trace_program_file(dir + "prog.nc");
      EXPECT_EQ(c.error, r.code) << r.text;
      if (c.error) {
        EXPECT_EQ(c.error_line, g_nc_modal.error_line) << r.text;
      }
      EXPECT_EQ(c.moves, moves_text(r)) << r.text;
    }
  }
}

// The two texts a pass leaves in the log: the OSP return in the main program is passed over with
// its line; the pre-scan that found no room for the program says so.
std::string logged_pass(const char* controller, const char* program, int alloc_fault, TraceResult* r) {
  std::string dir = scratch_dir();
  write_file(dir + "test.CTL", controller);
  EXPECT_TRUE(load_nc_controller(dir + "test.CTL"));
  g_log_file = fopen((dir + "paldex.log").c_str(), "w");
  EXPECT_NE(g_log_file, nullptr);
  app_log_begin_pass();
  write_file(dir + "prog.nc", program);
  nc_clear_prescan_time();
  app_os_inject_fault(APP_OS_FAULT_ALLOC, alloc_fault);
  *r = trace_program_file(dir + "prog.nc");
  app_os_inject_fault(APP_OS_FAULT_ALLOC, 0);
  app_close_log();
  return read_file(dir + "paldex.log");
}

TEST(NcMissingPrograms, AReturnInTheMainProgramIsLoggedWithItsLine) {
  TraceResult r;
  std::string log = logged_pass(kOsp, "G01 X1. F10.\nRTS\nX2.\nRTS\n", 0, &r);
  EXPECT_EQ(NC_ERROR_NONE, r.code) << r.text;
  EXPECT_NE(log.find("NC line 2: RTS in the main program: passed over"), std::string::npos) << log;
  EXPECT_NE(log.find("NC line 4: RTS in the main program: passed over"), std::string::npos) << log;
  // The R of RTS is no radius: an arc after it still takes its centre from I and J.
  TraceResult arc;
  logged_pass(kOsp, "G01 X10. F10.\nRTS\nG03 X0. Y10. I-10. J0.\n", 0, &arc);
  ASSERT_EQ(2u, arc.moves.size()) << arc.text;
  EXPECT_NEAR(0.0, arc.moves[1].centre[0], 1e-9) << arc.text;
  EXPECT_NEAR(0.0, arc.moves[1].centre[1], 1e-9) << arc.text;
}

// A program too large for the pre-scan's memory keeps no index: its M98 is the NC error at the
// call, never a run without the subprogram's moves.
TEST(NcMissingPrograms, APrescanWithoutRoomStopsAtTheFirstMemoryCall) {
  const char program[] = "G01 X1. F10.\nM98 P1000\nX2.\nM30\nO1000\nY1.\nM99\n";
  TraceResult r;
  std::string log = logged_pass(kNormalMemory, program, 1, &r);
  EXPECT_NE(log.find("NC pre-scan: memory over"), std::string::npos) << log;
  EXPECT_EQ(NC_ERROR_NO_PROGRAM, r.code) << r.text;
  EXPECT_EQ(2, g_nc_modal.error_line);
  EXPECT_EQ("LINE 1.000000,0.000000,0.000000\n", moves_text(r)) << r.text;
  // With room, the same program runs its subprogram.
  log = logged_pass(kNormalMemory, program, 0, &r);
  EXPECT_EQ(log.find("memory over"), std::string::npos) << log;
  EXPECT_EQ(NC_ERROR_NONE, r.code) << r.text;
  EXPECT_EQ(3u, r.moves.size()) << r.text;
}

#ifndef _WIN32
// The nc_trace program ends at the call with the error and the line it names.
TEST(NcMissingPrograms, NcTraceEndsAtTheCallWithItsLine) {
  std::string dir = scratch_dir();
  write_file(dir + "memory.CTL", kNormalMemory);
  write_file(dir + "prog.nc", "G01 X1. F10.\nM98 P1\nM30\nO1\nY1.\nM98 P7\nM99\n");
  int status = -1;
  TraceResult r = run_nc_trace({"-c", dir + "memory.CTL", dir + "prog.nc"}, &status);
  EXPECT_NE(0, status) << r.text;
  EXPECT_EQ("ERROR 10 line=6", r.last) << r.text;
  EXPECT_EQ("LINE 1.000000,0.000000,0.000000\nLINE 1.000000,1.000000,0.000000\n", moves_text(r)) << r.text;
}
#endif

}  // namespace
