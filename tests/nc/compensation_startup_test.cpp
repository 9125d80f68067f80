// Start-up of cutter radius compensation when tool-axis motion or a block without plane motion
// comes between G41/G42 and the first plane move: with look-ahead ("PRE READ" 10, 20, the
// bundled example controller) the moves equal those without it, and both equal an offset path
// worked out here from the geometry (offset lines and arcs, inside corners at the intersection
// of the offset elements, 90-degree outside corners through the mitre point).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "definitions/machine.h"
#include "nc/check_pass.h"
#include "nc_support.h"

namespace {

struct V2 {
  double x, y;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(double k, V2 a) { return {k * a.x, k * a.y}; }
double cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double norm(V2 a) { return std::hypot(a.x, a.y); }
V2 unit(V2 a) { return (1 / norm(a)) * a; }
V2 left_of(V2 a) { return {-a.y, a.x}; }

enum Kind { RAPID, LINE, CW, CCW };
const char* const kKindNames[] = {"RAPID", "LINE", "CW", "CCW"};

// One programmed contour element in the XY plane.
struct Element {
  Kind kind;
  V2 s, e, c;  // start, end, arc centre
};

// Travel direction at point p of the element.
V2 direction_at(const Element& el, V2 p) {
  if (el.kind == LINE) return unit(el.e - el.s);
  V2 radial = unit(p - el.c);
  return el.kind == CCW ? left_of(radial) : -1.0 * left_of(radial);
}

// The tool-centre point beside p at distance r on the side (+1 left for G41, -1 right for G42).
V2 offset_at(const Element& el, V2 p, int side, double r) {
  return p + side * r * left_of(direction_at(el, p));
}

// Where the lines through p (direction u) and q (direction v) meet.
V2 meet(V2 p, V2 u, V2 q, V2 v) { return p + (cross(q - p, v) / cross(u, v)) * u; }

struct Expected {
  Kind kind;
  double x, y, z;
  V2 centre;
  bool corner;  // a corner move: with look-ahead it comes out while the next block is shown
};

// The offset path of a contour: the first element is the start-up move (from its programmed
// start to the offset start of the second element), the last runs to its own offset end, and
// the cancel move goes from there to the programmed point `cancel`.
std::vector<Expected> offset_path(const std::vector<Element>& els, int side, double r, double z,
                                  V2 cancel) {
  std::vector<Expected> out;
  auto emit = [&](Kind k, V2 p, V2 c, bool corner = false) {
    out.push_back({k, p.x, p.y, z, c, corner});
  };
  size_t n = els.size();
  emit(els[0].kind, offset_at(els[1], els[1].s, side, r), els[0].c);
  for (size_t i = 1; i < n; i++) {
    const Element& el = els[i];
    V2 end = offset_at(el, el.e, side, r);
    if (i + 1 == n) {
      emit(el.kind, end, el.c);
      break;
    }
    const Element& next = els[i + 1];
    V2 t1 = direction_at(el, el.e), t2 = direction_at(next, next.s);
    V2 start_next = offset_at(next, next.s, side, r);
    double turn = cross(t1, t2);
    if (std::fabs(turn) < 1e-12 && dot(t1, t2) > 0) {
      emit(el.kind, end, el.c);  // tangent: the offsets meet
    } else if (turn * side > 0) {
      // Inside corner (lines only here): both offsets end at their intersection.
      EXPECT_TRUE(el.kind == LINE && next.kind == LINE) << "corner the oracle does not solve";
      emit(LINE, meet(end, t1, start_next, t2), el.c);
    } else {
      // Outside corner of at most 90 degrees: to the mitre point, then to the next offset start.
      EXPECT_GE(dot(t1, t2), -1e-12) << "turn above 90 degrees";
      emit(el.kind, end, el.c);
      emit(LINE, meet(end, t1, start_next, t2), {0, 0}, true);
      emit(LINE, start_next, {0, 0}, true);
    }
  }
  emit(LINE, cancel, {0, 0});
  return out;
}

// A contour: the tool stands at `from` (Z5); its first element is the block `first`, the other
// elements the blocks `rest`, then the G40 block to `cancel`.
struct Contour {
  const char* name;
  V2 from;
  const char* first;
  const char* rest;
  const char* cancel_block;
  V2 cancel;
  std::vector<Element> elements;
};

struct PreMove {
  Kind kind;
  double z;
};

// How the contour is entered: the blocks between the approach and the first element ('@' stands
// for G41 or G42), what is written after the first element's words, and the moves the blocks
// give in place (as programmed: no element exists yet to offset them). The contour runs at the
// height of the last of them.
struct StartUp {
  const char* name;
  const char* blocks;
  const char* first_suffix;
  std::vector<PreMove> moves;
};

std::string replace_all(std::string text, char from, const std::string& to) {
  std::string out;
  for (char ch : text) out += ch == from ? to : std::string(1, ch);
  return out;
}

std::string program_text(const Contour& c, const StartUp& s, const char* side) {
  char head[128];
  snprintf(head, sizeof head, "%%\nG90 G17 G00 X%.1f Y%.1f Z5.\n", c.from.x, c.from.y);
  return std::string(head) + replace_all(s.blocks, '@', side) + c.first + s.first_suffix + "\n" +
         c.rest + c.cancel_block + "\nM30\n%\n";
}

const Contour kContours[] = {
    {"line first", {-20, -20}, "G01 X0. Y0.", "X50.\nY30.\nX0.\nY0.\n", "G40 X-20. Y-20.", {-20, -20},
     {{LINE, {-20, -20}, {0, 0}, {0, 0}},
      {LINE, {0, 0}, {50, 0}, {0, 0}},
      {LINE, {50, 0}, {50, 30}, {0, 0}},
      {LINE, {50, 30}, {0, 30}, {0, 0}},
      {LINE, {0, 30}, {0, 0}, {0, 0}}}},
    // A quarter arc around the origin, tangent to the line after it.
    {"arc first", {-20, 0}, "G03 X0. Y-20. R20.", "G01 X50.\nY30.\nX-20.\n", "G40 X-40. Y30.", {-40, 30},
     {{CCW, {-20, 0}, {0, -20}, {0, 0}},
      {LINE, {0, -20}, {50, -20}, {0, 0}},
      {LINE, {50, -20}, {50, 30}, {0, 0}},
      {LINE, {50, 30}, {-20, 30}, {0, 0}}}},
};

const StartUp kStartUps[] = {
    {"G41 on a Z block", "@ D01 G01 Z-1. F1000.\n", "", {{LINE, -1}}},
    {"G41 alone, then a Z block", "@ D01\nG01 Z-1. F1000.\n", "", {{LINE, -1}}},
    // The approach left G00 modal: the Z block is a rapid.
    {"G41 twice around motionless blocks", "@ D01\nM08\n@ Z-1. F1000.\nM09\n", "", {{RAPID, -1}}},
    {"G00 G41 block, then a Z block", "G00 @ D01 Z1.\nG01 Z-1. F1000.\n", "", {{RAPID, 1}, {LINE, -1}}},
    {"G00 G41 block, then the contour", "G00 @ D01 Z-1.\n", " F1000.", {{RAPID, -1}}},
    {"G41 on the first element", "G01 Z-1. F1000.\n@ D01 ", "", {{LINE, -1}}},
};

// The moves the program must give: the approach, the start-up blocks in place, the offset path.
std::vector<Expected> expected_moves(const Contour& c, const StartUp& s, int side, double r) {
  std::vector<Expected> out = {{RAPID, c.from.x, c.from.y, 5, {0, 0}, false}};
  for (const PreMove& m : s.moves) out.push_back({m.kind, c.from.x, c.from.y, m.z, {0, 0}, false});
  std::vector<Expected> path = offset_path(c.elements, side, r, s.moves.back().z, c.cancel);
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

// Length of the feed moves of a path from (x, y, z).
double feed_length(const std::vector<Expected>& path) {
  double sum = 0;
  for (size_t i = 1; i < path.size(); i++) {
    const Expected &a = path[i - 1], &b = path[i];
    if (b.kind != RAPID) sum += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                          (b.z - a.z) * (b.z - a.z));
  }
  return sum;
}

// A controller family at a given look-ahead: its text and the radius of D01.
struct Controller {
  const char* name;
  double radius;
  std::string (*text)(int pre_read);
};

std::string plain_controller(int pre_read) {
  return "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nEOR = %\nD01=5.0\nPRE READ " +
         std::to_string(pre_read) + "\n";
}

// The bundled example controller (a copy in tests/data/nc) with its PRE READ line set.
std::string example_controller(int pre_read) {
  std::string text = read_file(test_data("nc/zezuv.CTL"));
  size_t at = text.find("PRE READ 20");
  if (at == std::string::npos) return "";
  return text.replace(at, 11, "PRE READ " + std::to_string(pre_read));
}

const Controller kControllers[] = {
    {"plain", 5.0, plain_controller},
    {"zezuv", 5.01, example_controller},  // D01 5.000 with its wear 0.010
};

const int kPreReads[] = {0, 10, 20};

bool use_controller(const Controller& c, int pre_read) {
  std::string text = c.text(pre_read);
  if (text.empty()) return false;
  return load_nc_controller_text(text, "startup.CTL");
}

void expect_moves(const std::vector<Expected>& want, const TraceResult& r) {
  ASSERT_EQ(want.size(), r.moves.size()) << r.text;
  for (size_t i = 0; i < want.size(); i++) {
    const TracedMove& m = r.moves[i];
    EXPECT_EQ(kKindNames[want[i].kind], m.kind) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want[i].x, m.end[0], 1e-5) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want[i].y, m.end[1], 1e-5) << "move " << i << "\n" << r.text;
    EXPECT_NEAR(want[i].z, m.end[2], 1e-9) << "move " << i << "\n" << r.text;
    if (want[i].kind == CW || want[i].kind == CCW) {
      EXPECT_NEAR(want[i].centre.x, m.centre[0], 1e-9) << "move " << i << "\n" << r.text;
      EXPECT_NEAR(want[i].centre.y, m.centre[1], 1e-9) << "move " << i << "\n" << r.text;
    }
  }
}

std::vector<std::string> trace_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1)
    lines.push_back(text.substr(pos, nl - pos));
  return lines;
}

std::string without_line_number(const std::string& line) {
  size_t at = line.find(" line=");
  if (at == std::string::npos) return line;
  size_t end = line.find(' ', at + 1);
  return line.substr(0, at) + (end == std::string::npos ? "" : line.substr(end));
}

// The two traces agree move for move; a corner move may show the next block's line.
void expect_same_trace(const std::string& without, const std::string& with,
                       const std::vector<Expected>& want) {
  std::vector<std::string> a = trace_lines(without), b = trace_lines(with);
  ASSERT_EQ(a.size(), b.size()) << with;
  for (size_t i = 0; i < a.size(); i++) {
    bool corner = i < want.size() && want[i].corner;
    if (corner) EXPECT_EQ(without_line_number(a[i]), without_line_number(b[i])) << "move " << i;
    else EXPECT_EQ(a[i], b[i]) << "move " << i;
  }
}

// Every start-up, side and contour, with PRE READ 0, 10 and 20 on a plain controller and on the
// example controller: the moves are the offset path, and the look-ahead's trace (kinds, lines,
// points, feeds) is the trace without look-ahead.
TEST(NcCompensationStartUp, MovesBetweenG41AndTheContourKeepItsFirstElement) {
  for (const Controller& ctl : kControllers)
    for (const Contour& c : kContours)
      for (const StartUp& s : kStartUps)
        for (const char* side : {"G41", "G42"}) {
          std::string program = program_text(c, s, side);
          std::vector<Expected> want = expected_moves(c, s, side[2] == '1' ? 1 : -1, ctl.radius);
          std::string without;
          for (int pre_read : kPreReads) {
            SCOPED_TRACE(std::string(ctl.name) + ", " + c.name + ", " + s.name + ", " + side +
                         ", PRE READ " + std::to_string(pre_read) + "\n" + program);
            ASSERT_TRUE(use_controller(ctl, pre_read));
            ASSERT_EQ(pre_read, g_controller.lookahead_blocks);
            TraceResult r = trace_text(program, nullptr, "startup.nc");
            ASSERT_EQ("END", r.last) << r.text;
            expect_moves(want, r);
            if (pre_read == 0) without = r.text;
            else expect_same_trace(without, r.text, want);
          }
        }
}

// The check pass measures the same path: the feed length of the rectangle is that of
// the offset path whatever the look-ahead.
TEST(NcCompensationStartUp, CheckPassMeasuresTheOffsetPath) {
  NcCheckLink saved = g_nc_check_link;
  g_nc_check_link = NcCheckLink{999999999.0, 0};
  const Contour& c = kContours[0];
  for (const StartUp& s : kStartUps)
    for (int pre_read : kPreReads) {
      std::string program = program_text(c, s, "G41");
      SCOPED_TRACE(std::string(s.name) + ", PRE READ " + std::to_string(pre_read) + "\n" + program);
      ASSERT_TRUE(use_controller(kControllers[0], pre_read));
      ASSERT_EQ(0, check_program_text(program, "startup_check.nc"));
      EXPECT_EQ(0, g_nc_modal.error);
      EXPECT_NEAR(feed_length(expected_moves(c, s, 1, 5.0)), g_check_stats.feed_length, 1e-4);
    }
  g_nc_check_link = saved;
}

// A tool-axis move queued between two elements (or between the start-up element and the next)
// runs at its own block's feed, with and without look-ahead; the elements keep theirs.
TEST(NcCompensationStartUp, QueuedToolAxisMovesRunAtTheirOwnFeed) {
  struct Case {
    const char* name;
    const char* program;
    double plunge_x;                // where the tool plunges: the end of the move before
    double plunge_feed, next_feed;  // the Z-5. move, the element after it
  };
  const Case cases[] = {
      {"between two elements", "%\nG90 G17 G00 X0. Y-10.\nG41 G01 X10. Y0. D01 F100.\nX20.\nZ-5. F50.\nY10.\nG40 X30. Y10.\nM30\n%\n", 15, 50, 50},
      {"after a rapid start-up element", "%\nG90 G17 G00 X0. Y-10.\nG00 G41 X10. Y0. D01\nG01 Z-5. F300.\nX20. F600.\nY10.\nG40 X30. Y10.\nM30\n%\n", 10, 300, 600},
      {"two plunges", "%\nG90 G17 G00 X0. Y-10.\nG41 G01 X10. Y0. D01 F100.\nX20.\nZ-2. F70.\nZ-5. F50.\nY10. F200.\nG40 X30. Y10.\nM30\n%\n", 15, 50, 200},
  };
  for (const Case& c : cases)
    for (int pre_read : kPreReads) {
      SCOPED_TRACE(std::string(c.name) + ", PRE READ " + std::to_string(pre_read));
      ASSERT_TRUE(use_controller(kControllers[0], pre_read));
      TraceResult r = trace_text(c.program, nullptr, "z_feed.nc");
      ASSERT_EQ("END", r.last) << r.text;
      size_t k = 0;
      while (k < r.moves.size() && r.moves[k].end[2] != -5) k++;
      ASSERT_LT(k + 1, r.moves.size()) << r.text;
      EXPECT_EQ("LINE", r.moves[k].kind) << r.text;
      EXPECT_NEAR(c.plunge_x, r.moves[k].end[0], 1e-5) << r.text;  // in place
      EXPECT_DOUBLE_EQ(c.plunge_feed, r.moves[k].feed) << r.text;
      EXPECT_DOUBLE_EQ(c.next_feed, r.moves[k + 1].feed) << r.text;
      if (k > 0 && r.moves[k - 1].end[2] == -2) {
        EXPECT_DOUBLE_EQ(70, r.moves[k - 1].feed) << r.text;
      }
    }
}

// A concave arc runs at the feed reduced by the offset radius (F x offset radius / radius), also
// when a tool-axis move comes between two elements: a Z-1.5 block after the first, second or
// third element of contours with concave arcs of radius 20, 10 and 5.5 (D 5: F750, F500,
// F90.9), on both sides, with and without look-ahead. The moves are the offset path worked out
// here, with the plunge in place after its element and every later move at its depth.
TEST(NcCompensationStartUp, ConcaveArcsKeepTheirFeedAfterAToolAxisMove) {
  const double kFeed = 1000, kPlunge = -1.5;
  // G41 contour (CCW arcs with the tool inside them); the G42 one is its mirror in Y.
  const std::vector<Element> left = {
      {LINE, {-20, -20}, {0, 0}, {0, 0}},
      {LINE, {0, 0}, {40, 0}, {0, 0}},
      {CCW, {40, 0}, {40, 40}, {40, 20}},     // R20, tangent on both ends
      {LINE, {40, 40}, {0, 40}, {0, 0}},
      {CCW, {0, 40}, {0, 20}, {0, 30}},       // R10
      {LINE, {0, 20}, {10, 20}, {0, 0}},
      {CCW, {10, 20}, {21, 20}, {15.5, 20}},  // R5.5 after a 90-degree outside corner
      {LINE, {21, 20}, {21, 40}, {0, 0}},
  };
  const V2 cancel = {30, 50};
  for (int side : {1, -1}) {
    std::vector<Element> els = left;
    for (Element& e : els) {
      if (side < 0) {
        e.s.y = -e.s.y, e.e.y = -e.e.y, e.c.y = -e.c.y;
        if (e.kind == CCW) e.kind = CW;
      }
    }
    V2 to = {cancel.x, side * cancel.y};
    // The blocks, from the element list.
    std::vector<std::string> blocks;
    for (size_t i = 0; i < els.size(); i++) {
      const Element& e = els[i];
      char b[96];
      if (i == 0) snprintf(b, sizeof b, "%s G01 X%.3f Y%.3f D01 F%.1f", side > 0 ? "G41" : "G42", e.e.x, e.e.y, kFeed);
      else if (e.kind == LINE) snprintf(b, sizeof b, "G01 X%.3f Y%.3f", e.e.x, e.e.y);
      else snprintf(b, sizeof b, "G0%d X%.3f Y%.3f R%.3f", e.kind == CW ? 2 : 3, e.e.x, e.e.y, norm(e.s - e.c));
      blocks.push_back(b);
    }
    for (int after : {1, 2, 3}) {
      std::string program = "%\nG90 G17 G00 X-20. Y" + std::to_string(side * -20) + ". Z5.\n";
      for (int i = 0; i < (int)blocks.size(); i++) {
        program += blocks[i] + "\n";
        if (i + 1 == after) program += "Z-1.5\n";  // the plunge
      }
      char tail[64];
      snprintf(tail, sizeof tail, "G40 G01 X%.3f Y%.3f\nM30\n%%\n", to.x, to.y);
      program += tail;
      // Expected: the approach, then the offset path with the plunge after element `after`.
      std::vector<Expected> path = offset_path(els, side, 5.0, 5, to);
      std::vector<Expected> want = {{RAPID, els[0].s.x, els[0].s.y, 5, {0, 0}, false}};
      std::vector<double> feeds = {0};
      int element = 0;
      bool plunged = false;
      for (const Expected& e : path) {
        Expected m = e;
        if (plunged) m.z = kPlunge;
        want.push_back(m);
        double f = kFeed;
        if (!m.corner && element > 0 && element < (int)els.size()) {
          const Element& el = els[element];
          double r = norm(el.s - el.c);
          bool concave = (el.kind == CCW && side > 0) || (el.kind == CW && side < 0);
          if (concave) f = kFeed * (r - 5.0) / r;
        }
        feeds.push_back(f);
        if (!m.corner) {
          element++;
          if (element == after) {
            want.push_back({LINE, m.x, m.y, kPlunge, {0, 0}, false});
            feeds.push_back(kFeed);
            plunged = true;
          }
        }
      }
      for (int pre_read : kPreReads) {
        SCOPED_TRACE("side " + std::to_string(side) + ", Z after element " + std::to_string(after) +
                     ", PRE READ " + std::to_string(pre_read) + "\n" + program);
        ASSERT_TRUE(use_controller(kControllers[0], pre_read));
        TraceResult r = trace_text(program, nullptr, "concave_feed.nc");
        ASSERT_EQ("END", r.last) << r.text;
        expect_moves(want, r);
        ASSERT_EQ(feeds.size(), r.moves.size());
        for (size_t i = 1; i < feeds.size(); i++)
          EXPECT_NEAR(feeds[i], r.moves[i].feed, 1e-6) << "move " << i << "\n" << r.text;
      }
    }
  }
}

// Random start-ups: after the approach, any mix of G41/G42 alone, tool-axis blocks (feed or
// rapid), motionless blocks and a G41/G42 on a Z block before the first plane move, then a
// contour of lines and arcs: the look-ahead's moves are those without it.
TEST(NcCompensationStartUp, RandomStartUpsGiveTheSameMovesWithLookAhead) {
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> u(-30, 30), r01(0, 1);
  int compared = 0;
  for (int n = 0; n < 300; n++) {
    std::string program = "%\nG90 G17 G00 X-40. Y-40. Z5.\n";
    const char* side = r01(rng) < 0.5 ? "G41" : "G42";
    int before = (int)(r01(rng) * 5);
    char b[160];
    for (int i = 0; i < before; i++) {
      double c = r01(rng);
      if (c < 0.25) snprintf(b, sizeof b, "%s D01\n", side);
      else if (c < 0.5) snprintf(b, sizeof b, "G01 Z%.3f F500.\n", -r01(rng) * 3);
      else if (c < 0.65) snprintf(b, sizeof b, "G00 %s D01 Z%.3f\n", side, r01(rng) * 3);
      else if (c < 0.8) snprintf(b, sizeof b, "M08\n");
      else snprintf(b, sizeof b, "%s D01 G01 Z%.3f F700.\n", side, -r01(rng) * 3);
      program += b;
    }
    snprintf(b, sizeof b, "%s D01 G01 X%.3f Y%.3f F400.\n", side, u(rng), u(rng));
    program += r01(rng) < 0.5 ? std::string(b) : std::string(b + 8);  // G41 again, or not
    int blocks = 2 + (int)(r01(rng) * 8);
    for (int i = 0; i < blocks; i++) {
      double c = r01(rng), nx = u(rng), ny = u(rng);
      if (c < 0.15) snprintf(b, sizeof b, "G01 Z%.3f\n", -r01(rng) * 3);
      else if (c < 0.45) snprintf(b, sizeof b, "G0%d X%.3f Y%.3f R%.3f F500.\n", 2 + (int)(r01(rng) * 2), nx, ny, 40.0);
      else snprintf(b, sizeof b, "G01 X%.3f Y%.3f F400.\n", nx, ny);
      program += b;
    }
    program += "G40 G01 X-40. Y-40.\nM30\n%\n";
    std::string paths[3];
    bool error = false;
    for (int k = 0; k < 3; k++) {
      ASSERT_TRUE(use_controller(kControllers[0], kPreReads[k]));
      TraceResult r = trace_text(program, nullptr, "random_startup.nc");
      if (r.last != "END") error = true;
      paths[k] = moves_text(r, true);
    }
    if (error) continue;  // an arc error stops the two at different moves
    compared++;
    EXPECT_EQ(paths[0], paths[1]) << program;
    EXPECT_EQ(paths[0], paths[2]) << program;
  }
  EXPECT_GT(compared, 150);
}

}  // namespace
