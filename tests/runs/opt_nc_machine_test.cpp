// The optimised program as a machine would run it: read back by LinuxCNC's rs274 (an interpreter
// nobody here wrote) without an error, its rapids checked against the block and against the
// ends of the air moves they replace, its words against the controller's number range, and run
// again through our own interpreter on a fresh block, which must come out cut as the source cut
// it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "runs/opt_output.h"
#include "runs/run_outputs.h"
#include "run_fixture.h"
#include "rs274_support.h"

namespace {

// One canonical move of rs274: a traverse, a feed or an arc, and where it ends.
struct Move {
  char kind;  // 'T', 'F', 'A'
  double end[3];
};

struct Rs274Reading {
  int status = -1;  // rs274's exit status
  std::string text;
  std::vector<Move> moves;
};

// Reads a program file with rs274 as it stands (no lines added): the moves it makes and whether
// it ended without an error.
Rs274Reading read_with_rs274(const std::string& dir, const std::string& text) {
  Rs274Reading r;
#ifndef _WIN32
  write_file(dir + "rs274_input.ngc", text);
  // A tool table with every tool the program names (pockets as numbers).
  std::string tools;
  static const std::regex t_word("T([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), t_word); it != std::sregex_iterator(); ++it)
    tools += "T" + (*it)[1].str() + " P" + (*it)[1].str() + " Z0 D10 ;\n";
  write_file(dir + "rs274_tools.tbl", tools);
  std::string cmd = "cd '" + dir + "' && rs274 -t rs274_tools.tbl -g rs274_input.ngc < /dev/null 2>&1; echo \"status $?\"";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char line[1024];
  int plane = 17;
  while (fgets(line, sizeof line, p)) {
    r.text += line;
    if (!strncmp(line, "status ", 7)) r.status = atoi(line + 7);
    const char* call = strstr(line, "N..... ");
    if (!call) continue;
    call += 7;
    if (strstr(call, "SELECT_PLANE(CANON_PLANE_XY)")) plane = 17;
    if (strstr(call, "SELECT_PLANE(CANON_PLANE_XZ)")) plane = 18;
    if (strstr(call, "SELECT_PLANE(CANON_PLANE_YZ)")) plane = 19;
    const char* args = strchr(call, '(');
    if (!args) continue;
    std::vector<double> v = rs274_numbers(args + 1);
    Move m = {};
    if (!strncmp(call, "STRAIGHT_TRAVERSE", 17) || !strncmp(call, "STRAIGHT_FEED", 13)) {
      if (v.size() < 3) continue;
      m.kind = call[9] == 'T' ? 'T' : 'F';
      for (int k = 0; k < 3; k++) m.end[k] = v[k];
    } else if (!strncmp(call, "ARC_FEED", 8)) {
      if (v.size() < 6) continue;
      // ARC_FEED(first end, second end, first centre, second centre, turn, normal end, ...) in
      // the plane's own axis order.
      m.kind = 'A';
      m.end[0] = v[0], m.end[1] = v[1], m.end[2] = v[5];
      if (plane == 18) m.end[2] = v[0], m.end[0] = v[1], m.end[1] = v[5];  // Z, X, normal Y
      if (plane == 19) m.end[1] = v[0], m.end[2] = v[1], m.end[0] = v[5];  // Y, Z, normal X
    } else {
      continue;
    }
    r.moves.push_back(m);
  }
  pclose(p);
#endif
  return r;
}

// How output coordinates lie on the grid: grid = output + work offset - origin (XY), and the
// tip's grid Z = output Z + work offset Z - tip shift.
struct Frame {
  double offset[3];
  double shift;
};

struct BlockShape {
  double size_x, size_y, top;  // the grid spans [0, size] from its origin (0, 0)
  double reach;                // how far beside a move the tool meets the block
  double escape_height;
};

bool over_block(const BlockShape& b, double x, double y) {
  return x >= -b.reach && x <= b.size_x + b.reach && y >= -b.reach && y <= b.size_y + b.reach;
}

// The rapids of a program read by rs274: every traverse with XY motion passes at or above the
// block top plus the escape height wherever the tool is over the block, and never below the
// higher end of the air move it stands for (where the tool was fed last, and where it is fed
// next). Returns the faults found, one a line.
std::string rapid_faults(const Rs274Reading& r, const Frame& f, const BlockShape& b) {
  std::string faults;
  const std::vector<Move>& m = r.moves;
  const double tol = 0.0015;
  double at[3] = {0, 0, 0};
  int fed = 0;  // a feed came before: where it ended is the escape's start
  double last_feed[3] = {0, 0, 0};
  for (size_t i = 0; i < m.size(); i++) {
    const Move& mv = m[i];
    if (mv.kind != 'T') {
      memcpy(last_feed, mv.end, sizeof last_feed);
      fed = 1;
      memcpy(at, mv.end, sizeof at);
      continue;
    }
    bool xy = std::fabs(mv.end[0] - at[0]) > 1e-9 || std::fabs(mv.end[1] - at[1]) > 1e-9;
    if (xy) {
      char text[200];
      // Over the block: sampled along the move every tenth of a millimetre.
      double len = std::hypot(mv.end[0] - at[0], mv.end[1] - at[1]);
      int n = (int)std::ceil(len / 0.1) + 1;
      bool over = false;
      for (int k = 0; k <= n && !over; k++) {
        double t = (double)k / n;
        double x = at[0] + t * (mv.end[0] - at[0]) + f.offset[0], y = at[1] + t * (mv.end[1] - at[1]) + f.offset[1];
        over = over_block(b, x, y);
      }
      double z_grid = mv.end[2] + f.offset[2] - f.shift;
      if (over && z_grid < b.top + b.escape_height - tol) {
        snprintf(text, sizeof text, "rapid to X%.3f Y%.3f at Z%.3f passes over the block below its top %.3f + %.1f\n",
                 mv.end[0], mv.end[1], mv.end[2], b.top - f.offset[2] + f.shift, b.escape_height);
        faults += text;
      }
      if (fed && mv.end[2] < last_feed[2] - tol) {
        snprintf(text, sizeof text, "rapid to X%.3f Y%.3f at Z%.3f lies below the last feed's end Z%.3f\n", mv.end[0],
                 mv.end[1], mv.end[2], last_feed[2]);
        faults += text;
      }
      // The next feed's start: the end of the traverses that follow down to it.
      size_t j = i + 1;
      while (j < m.size() && m[j].kind == 'T') j++;
      if (j < m.size()) {
        const double* next = j > i + 1 ? m[j - 1].end : mv.end;
        // A feed straight down from the last traverse starts lower: its end is where the tool
        // is fed from.
        double target = next[2];
        if (std::fabs(m[j].end[0] - next[0]) < 1e-9 && std::fabs(m[j].end[1] - next[1]) < 1e-9)
          target = std::min(target, m[j].end[2]);
        if (mv.end[2] < target - tol) {
          snprintf(text, sizeof text, "rapid to X%.3f Y%.3f at Z%.3f lies below the next feed's start Z%.3f\n",
                   mv.end[0], mv.end[1], mv.end[2], target);
          faults += text;
        }
      }
    }
    memcpy(at, mv.end, sizeof at);
  }
  return faults;
}

// Words whose value no 32-bit word of least increments holds.
std::string words_out_of_range(const std::string& text, int units) {
  std::string faults;
  static const std::regex word("([A-Z])(-?[0-9]+\\.?[0-9]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    double v = atof((*it)[2].str().c_str());
    bool decimal = (*it)[2].str().find('.') != std::string::npos;
    double increments = decimal ? v * units : v;
    if (std::fabs(increments) > 2147483647.0) faults += (*it).str() + "\n";
  }
  return faults;
}

}  // namespace

class OptMachine : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    optimise_into_scratch();
  }
  std::string optimised() { return lf_text(read_file(dir + "OPTNC.NC")); }

  // Runs the program optimised from start, then the optimised program from the same start on a
  // fresh block with the same definitions; the two grids must agree cell for cell. Returns the
  // optimised program.
  std::string optimise_and_run_again(const std::string& text, const double* start, double top_z) {
    program(text);
    int first_tool = g_current_tool;
    set_start(start[0], start[1], start[2]);
    run(RUN_COMMAND_OPTIMISE);
    EXPECT_EQ(g_run.error_code, 0) << box_captions();
    std::vector<float> first(g_work.heights, g_work.heights + g_work.cell_count);
    std::string out = optimised();
    EXPECT_TRUE(write_file(dir + "again.nc", read_file(dir + "OPTNC.NC")));
    make_block(g_work.nx, g_work.ny, g_work.pitch, top_z);
    use_tool(first_tool);
    set_start(start[0], start[1], start[2]);
    snprintf(g_nc_path, sizeof g_nc_path, "%s", (dir + "again.nc").c_str());
    run(RUN_COMMAND_RESULT);
    EXPECT_EQ(g_run.error_code, 0) << box_captions() << out;
    int differ = 0, cut = 0;
    float worst = 0.0f;
    for (uint32_t k = 0; k < g_work.cell_count; k++) {
      if (first[k] < (float)top_z) cut++;
      float d = std::fabs(g_work.heights[k] - first[k]);
      if (d > 0.0005f) differ++;
      if (d > worst) worst = d;
    }
    EXPECT_GT(cut, 0) << "the source cut nothing";
    EXPECT_EQ(differ, 0) << "of " << cut << " cells cut, " << differ << " differ by up to " << worst << "\n" << out;
    return out;
  }

  void expect_machine_safe(const std::string& out, const Frame& f, double reach) {
    Rs274Reading r = read_with_rs274(dir, out);
    EXPECT_EQ(r.status, 0) << r.text << out;
    BlockShape b = {(g_work.nx - 1) * g_work.pitch, (g_work.ny - 1) * g_work.pitch, g_work.top_z, reach,
                    g_run_output_settings.escape_height};
    EXPECT_EQ(rapid_faults(r, f, b), "") << out;
    EXPECT_EQ(words_out_of_range(out, g_controller.length_units), "") << out;
  }
};

// An escape beside the block after an M line: no cell lies under it, so only its ends say how
// high it must go.
TEST_F(OptMachine, AnEscapeBesideTheBlockKeepsToItsHigherEnd) {
  REQUIRE_RS274();
  const double start[3] = {-30.0, 50.0, 20.0};
  std::string out = optimise_and_run_again(
      "G90 G00 X-30. Y50. Z5. S3000 M03\nM08\nG01 Z-2. F300.\nX20.\nG00 Z20.\nM30\n", start, 0.0);
  Frame f = {{0, 0, 0}, 0.0};
  expect_machine_safe(out, f, 5.0);
}

// The bundled example: G54 puts the program origin at (25, 25) and Z0 at the block top; the tool
// length of T0202 (H02, 98.5) is in every Z word of the optimised program.
TEST_F(OptMachine, TheExampleRisesAfterItsToolChangeAndCutsTheSameAgain) {
  REQUIRE_RS274();
  use_example();
  if (HasFatalFailure()) return;
  const double start[3] = {0.0, 0.0, 30.0};
  std::string text = read_file(example_file("sample.nc"));
  std::string out = optimise_and_run_again(text, start, 30.0);
  // The T word names tool 2 with offset digits 00: the length is not applied a second time.
  EXPECT_NE(out.find("T0200M06\n"), std::string::npos) << out;
  Frame f = {{25.0, 25.0, -68.5}, 0.0};
  expect_machine_safe(out, f, 5.0);
  // The first rapid after the change goes to where the run holds the tool: Z 30 plus the length.
  size_t t = out.find("M06\n");
  ASSERT_NE(t, std::string::npos);
  EXPECT_EQ(out.substr(t + 4, 15), "G00Z128.5\nX0.0Y") << out;
}

// Two arcs of one motion and feed in two planes: the second carries its plane word.
TEST_F(OptMachine, APlaneChangeBetweenArcsOfOneFeedIsWritten) {
  REQUIRE_RS274();
  const double start[3] = {20.0, 20.0, 20.0};
  std::string out = optimise_and_run_again(
      "G90 G00 X20. Y20. Z5.\nG01 Z-1. F300.\nG19 G03 Y30. Z-1. J5. K0.\nG17 G03 X25. Y35. I5. J0.\n"
      "G18 G02 X35. Z-1. I5. K0.\nG17 G02 X45. Y35. I5. J0.\nG00 Z20.\nM30\n",
      start, 0.0);
  Frame f = {{0, 0, 0}, 0.0};
  expect_machine_safe(out, f, 5.0);
  size_t g17 = out.find("G17");
  ASSERT_NE(g17, std::string::npos) << out;
  EXPECT_LT(out.find("G19"), g17) << out;
  EXPECT_NE(out.find("G18"), std::string::npos) << out;
}

// Subprogram calls from memory (M98) and from a file (M198): the optimised program is the flat
// run of the expanded moves.
TEST_F(OptMachine, SubprogramCallsAreExpandedWithoutCallOrReturnCodes) {
  REQUIRE_RS274();
  g_controller.subprograms_in_memory = 1;  // M98 P1000 calls the program kept after M30
  ASSERT_TRUE(write_file(dir + "O2000", "G01 Z-1.5 F300.\nY80.\nG00 Z5.\nM99\n"));
  const double start[3] = {20.0, 20.0, 20.0};
  std::string out = optimise_and_run_again(
      "G90 G00 X20. Y20. Z5.\nM98 P1000\nG00 X40. Y20.\nM98 P1000\nG00 X60. Y20.\nM198 P2000\nG00 Z20.\nM30\n"
      "O1000\nG01 Z-1. F300.\nY60.\nG00 Z5.\nM99\n",
      start, 0.0);
  for (const char* code : {"M98", "M99", "M198"}) EXPECT_EQ(out.find(code), std::string::npos) << code << "\n" << out;
  Frame f = {{0, 0, 0}, 0.0};
  expect_machine_safe(out, f, 5.0);
}

// A position beyond what a 32-bit word of least increments holds is written at the limit, never
// as a word that wrapped round, and the log says so.
TEST_F(OptMachine, NoWordLeavesTheControllersNumberRange) {
  std::string log = dir + "paldex.log";
  g_log_file = fopen(log.c_str(), "w");
  ASSERT_NE(g_log_file, nullptr);
  // Three values beyond the range (X, the doubled X, Y) in one block.
  program("G90 G00 X20. Y20. Z5.\nG01 Z-1. F300.\nX30.\nG00 Z20.\nX3000000. Y-3000000.\nM30\n");
  g_run_output_settings.lathe = 1;  // X words are doubled as well
  auto logged = [&]() {
    fflush(g_log_file);
    std::string text = read_file(log);
    int n = 0;
    for (size_t at = 0; (at = text.find("beyond the controller's number range", at)) != std::string::npos; at++) n++;
    return n;
  };
  run(RUN_COMMAND_OPTIMISE);
  std::string out = optimised();
  EXPECT_EQ(words_out_of_range(out, g_controller.length_units), "") << out;
  EXPECT_NE(out.find("X2147483.647Y-2147483.647"), std::string::npos) << out;
  EXPECT_EQ(1, logged()) << read_file(log);  // the condition, once per run
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_EQ(2, logged()) << read_file(log);  // and once in the next run
  fclose(g_log_file);
  g_log_file = nullptr;
}
