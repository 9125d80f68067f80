// Key families of the controller file, each as a table of lines and the fields they set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "controller_support.h"

namespace {

// Feeds short controller file texts to the loader and compares fields of the resulting record with
// expected values. Tables pair a text with what it must set, and the small accessor functions
// bring fields of different types to one int signature, so that a single loop can check them. Each
// case asks load_text for its own record; the test on kept axis slots instead reads a second text
// into the same record with load_text_into. Where a message is expected, the log capture begins
// before the load and ends after it, because the load itself writes the message.
typedef int (*IntField)(const ControllerDef&);

// One row makes one assertion, so a key that sets two fields takes two rows with the same text, as
// PRODUCT OSP does for the dialect and for its own flag.
struct WordCase {
  const char* text;  // file contents
  IntField field;
  int expected;
};

// Each accessor returns one field as int, so flags, enum values and counts fit the IntField
// signature and a table row can hold a plain function pointer. A field needs its accessor in this
// group before a row can name it.
int decimal_point(const ControllerDef& c) { return c.decimal_point_mode; }
int dialect(const ControllerDef& c) { return c.dialect; }
int product_osp(const ControllerDef& c) { return c.product_osp; }
int product_siemens(const ControllerDef& c) { return c.product_siemens; }
int product_heidenhain(const ControllerDef& c) { return c.product_heidenhain; }
int lookahead(const ControllerDef& c) { return c.lookahead_blocks; }
int only_g40(const ControllerDef& c) { return c.only_g40_mode; }
int initial_plane(const ControllerDef& c) { return c.initial_plane; }
int return_level(const ControllerDef& c) { return c.return_level_mode; }
int check_f0(const ControllerDef& c) { return c.check_zero_feed; }
int code_check(const ControllerDef& c) { return c.code_check; }
int reverse_arc(const ControllerDef& c) { return c.check_reverse_arc; }
int over_offset(const ControllerDef& c) { return c.check_over_offset; }
int feed_mode(const ControllerDef& c) { return c.feed_mode; }
int offset_memory(const ControllerDef& c) { return c.offset_memory_type; }
int g92(const ControllerDef& c) { return c.g92_mode; }
int g49(const ControllerDef& c) { return c.g49_mode; }
int rapid(const ControllerDef& c) { return c.rapid_mode; }
int rapid_path(const ControllerDef& c) { return c.rapid_path_line; }
int concave(const ControllerDef& c) { return c.concave_arc_feed; }
int stop_mode(const ControllerDef& c) { return c.stop_mode; }
int l0(const ControllerDef& c) { return c.cycle_l0_ignore; }
int k0(const ControllerDef& c) { return c.cycle_k0_ignore; }
int d_auto(const ControllerDef& c) { return c.d_value_auto; }
int h_auto(const ControllerDef& c) { return c.h_value_auto; }
int run_memory(const ControllerDef& c) { return c.subprograms_in_memory; }
int rigid(const ControllerDef& c) { return c.rigid_tap; }
// The index follows the axis letter of the key: 0 for X, 1 for Y, 2 for Z. Reading X after a key
// for Y shows that the neighbouring axis keeps its default of 1.
int scale_x_on(const ControllerDef& c) { return c.scale_enable[0]; }
int scale_y_on(const ControllerDef& c) { return c.scale_enable[1]; }
int scale_z_on(const ControllerDef& c) { return c.scale_enable[2]; }
int name_length(const ControllerDef& c) { return c.name_length; }

// Rows with an empty text pin the defaults. A key without a value differs from an absent key:
// DECIMAL POINT alone gives DECIMAL_POINT_OTHER, an empty file DECIMAL_POINT_NO. PRODUCT SIEMENS
// sets its flag and still leaves the dialect NORMAL. In the last NAME row the blank after "=" and
// the CR are not counted but the inner blank is, so "MILL 3" has length 6.
const WordCase kWordCases[] = {
    {"", decimal_point, DECIMAL_POINT_NO},
    {"DECIMAL POINT=YES\n", decimal_point, DECIMAL_POINT_YES},
    {"DECIMAL POINT NORMAL\n", decimal_point, DECIMAL_POINT_NORMAL},
    {"decimal point=no\n", decimal_point, DECIMAL_POINT_NO},
    {"DECIMAL POINT=MAYBE\n", decimal_point, DECIMAL_POINT_OTHER},
    {"DECIMAL POINT\n", decimal_point, DECIMAL_POINT_OTHER},
    {"PRODUCT OSP\n", dialect, NC_DIALECT_OSP},
    {"PRODUCT OSP\n", product_osp, 1},
    {"PRODUCT=HEIDENHAIN\n", dialect, NC_DIALECT_HEIDENHAIN},
    {"PRODUCT=HEIDENHAIN\n", product_heidenhain, 1},
    {"PRODUCT SIEMENS\n", dialect, NC_DIALECT_NORMAL},
    {"PRODUCT SIEMENS\n", product_siemens, 1},
    {"PRODUCT MAZAK\n", dialect, NC_DIALECT_NORMAL},
    {"PRODUCT NORMAL\n", dialect, NC_DIALECT_NORMAL},
    {"PRE READ 5\n", lookahead, 5},
    {"PRE READ=NEW\n", lookahead, 10},
    {"PRE READ NEW 3\n", lookahead, 3},  // a digit anywhere wins over the word
    {"PRE READ\n", lookahead, 0},
    {"ONLY G40 RESET\n", only_g40, 2},
    {"ONLY G40 OFFSET\n", only_g40, 1},
    {"ONLY G40 OTHER\n", only_g40, 1},
    {"INITIAL PLANE ZX\n", initial_plane, 18},
    {"INITIAL PLANE=G19\n", initial_plane, 19},
    {"INITIAL PLANE G17\n", initial_plane, 17},
    {"INITIAL PLANE QQ\n", initial_plane, 17},
    {"RETURN LEVEL R\n", return_level, 0},
    {"RETURN LEVEL G99\n", return_level, 0},
    {"RETURN LEVEL G98\n", return_level, 1},
    {"RETURN LEVEL INITIAL\n", return_level, 1},
    {"CHECK F0 YES\n", check_f0, 1},
    {"CHECK F0 NO\n", check_f0, 0},
    {"CODE CHECK=YES\n", code_check, 1},
    {"CHECK REVERSE ARC YES\n", reverse_arc, 1},
    {"CHECK OVER OFFSET YES\n", over_offset, 1},
    {"FEEDRATE INDIRECT\n", feed_mode, FEED_INDIRECT},
    {"FEEDRATE AUTO1\n", feed_mode, FEED_AUTO1},
    {"FEEDRATE AUTO2\n", feed_mode, FEED_AUTO2},
    {"FEEDRATE DIRECT\n", feed_mode, FEED_DIRECT},
    {"", offset_memory, OFFSET_MEMORY_C},
    {"TOOL OFFSET MEMORY A\n", offset_memory, OFFSET_MEMORY_A},
    {"TOOL OFFSET MEMORY=B\n", offset_memory, OFFSET_MEMORY_B},
    {"TOOL OFFSET MEMORY a\n", offset_memory, OFFSET_MEMORY_C},  // upper case only
    {"G10MODE FANUC-A\n", offset_memory, OFFSET_MEMORY_A},
    {"G10MODE FANUC-B\n", offset_memory, OFFSET_MEMORY_B},
    {"G92MODE MOVE\n", g92, 1},
    {"G49MODE KEEP\n", g49, 1},
    {"G00MODE ASYNC2\n", rapid, RAPID_ASYNC2},
    {"G00MODE ASYNC1\n", rapid, RAPID_ASYNC1},
    {"G00MODE ASYNC\n", rapid, RAPID_ASYNC1},
    {"G00MODE UNKNOWN\n", rapid, RAPID_UNKNOWN},
    {"G00MODE LINE\n", rapid, RAPID_LINE},
    {"G00PATH LINE\n", rapid_path, 1},
    {"", concave, 1},
    {"CONCAVE-ARC FEED KEEP\n", concave, 0},
    {"STOP OPTION NORMAL\n", stop_mode, STOP_M00},
    {"STOP OPTION M01\n", stop_mode, STOP_M00_M01},
    {"STOP OPTION SINGLE\n", stop_mode, STOP_SINGLE_BLOCK},
    {"STOP OPTION DEFINE\n", stop_mode, STOP_DEFINED},
    {"CYCLE(L0) IGNORE\n", l0, 1},
    {"CYCLE(K0)=IGNORE\n", k0, 1},
    {"D-CODE VALUE AUTO\n", d_auto, 1},
    {"H-CODE VALUE AUTO\n", h_auto, 1},
    {"RUN TYPE MEMORY\n", run_memory, 1},
    {"RIGID TAP ON\n", rigid, 1},
    {"SCALE EFFECT(Y) OFF\n", scale_y_on, 0},
    {"SCALE EFFECT(Y) OFF\n", scale_x_on, 1},
    {"SCALE EFFECT(Z)=OFF\n", scale_z_on, 0},
    {"SCALE EFFECT(z) OFF\n", scale_z_on, 1},  // the axis letter is upper case only
    {"SCALE EFFECT(X) ON\n", scale_x_on, 1},
    {"NAME(MAX20)=MILL-3\n", name_length, 6},
    {"NAME(MAX20) = MILL 3\r\n", name_length, 6},
    {"; a comment line\n  DECIMAL POINT YES\n", decimal_point, DECIMAL_POINT_NO},  // first column only
};

TEST(ControllerKeys, WordValues) {
  for (const WordCase& w : kWordCases) {
    ControllerPtr c = load_text(w.text);
    // The text is streamed into the failure message because the function pointer in the row would
    // not tell which key failed.
    EXPECT_EQ(w.field(*c), w.expected) << w.text;
  }
}

// One NAME COLOR line carries six numbers: three for the text colour, then three for the back
// colour. Values are clamped and not wrapped: 300 becomes 255 where wrapping would give 44, and -5
// becomes 0 where wrapping would give 251.
TEST(ControllerKeys, NameIsCountedAndColoursAreBytes) {
  ControllerPtr c = load_text("NAME(MAX20)=FANUC 16iM\nNAME COLOR 10, 20, 30, 300, -5, 128\n");
  // Built from pointer and length because the name is a counted field: name_length marks its end,
  // and no terminating zero is relied on.
  EXPECT_EQ(std::string(c->name, c->name_length), "FANUC 16iM");
  EXPECT_EQ(c->name_text_color[0], 10);
  EXPECT_EQ(c->name_text_color[1], 20);
  EXPECT_EQ(c->name_text_color[2], 30);
  EXPECT_EQ(c->name_back_color[0], 255);  // a channel holds one byte
  EXPECT_EQ(c->name_back_color[1], 0);
  EXPECT_EQ(c->name_back_color[2], 128);

  // Without the key the colours have their own defaults, and two of the three sampled channels are
  // 255, so a record that was merely zeroed would fail here.
  ControllerPtr d = load_text("");
  EXPECT_EQ(d->name_text_color[0], 255);
  EXPECT_EQ(d->name_back_color[1], 255);
  EXPECT_EQ(d->name_back_color[2], 0);
}

TEST(ControllerKeys, LongNameIsCutAtTheRecordSize) {
  std::string name(300, 'N');
  ControllerPtr c = load_text("NAME(MAX20)=" + name + "\n");
  EXPECT_EQ(c->name_length, CTL_NAME_SIZE);
  // The last counted position holds a letter and not a zero. A name of full length therefore has
  // no terminator within CTL_NAME_SIZE, and readers must go by name_length.
  EXPECT_EQ(c->name[CTL_NAME_SIZE - 1], 'N');
}

// All four values are checked for every row, which also shows that a key for one unit leaves the
// other units at their defaults.
struct UnitCase {
  const char* text;
  int length_units;
  double min_move;
  int scale_units;
  int angle_units;
};

// The units are counts per whole, so 1/10000 and .0001 both give 10000. The smallest move is half
// a unit for 1/10000 (0.00005) and for 1/1000 (0.0005), but it does not grow with a coarser unit:
// at 1/100 it stays 0.0005 and is not 0.005. When a key is repeated the later line wins, as the
// two UNIT(SCALE) lines show: 100000 first, then 1000.
const UnitCase kUnitCases[] = {
    {"", 1000, 0.0005, 1000, 1000},
    {"UNIT 1/10000\n", 10000, 0.00005, 1000, 1000},
    {"UNIT=0.0001\n", 10000, 0.00005, 1000, 1000},
    {"UNIT .0001\n", 10000, 0.00005, 1000, 1000},
    {"UNIT 1/1000\n", 1000, 0.0005, 1000, 1000},
    {"UNIT .01\n", 100, 0.0005, 1000, 1000},
    {"UNIT 1/100\n", 100, 0.0005, 1000, 1000},
    {"UNIT mm\n", 1000, 0.0005, 1000, 1000},        // no digit before the line end
    {"UNIT 1/7\n", 1000, 0.0005, 1000, 1000},       // not a unit text
    {"UNIT(SCALE) 1/100000\n", 1000, 0.0005, 100000, 1000},
    {"UNIT(SCALE)=.00001\nUNIT(SCALE) 0.001\n", 1000, 0.0005, 1000, 1000},
    {"UNIT(DEG) 0.00001\n", 1000, 0.0005, 1000, 100000},
    {"UNIT(MM) 1/10000\n", 1000, 0.0005, 1000, 1000},  // an unknown UNIT( key matches nothing
};

TEST(ControllerKeys, UnitTexts) {
  for (const UnitCase& u : kUnitCases) {
    ControllerPtr c = load_text(u.text);
    EXPECT_EQ(c->length_units, u.length_units) << u.text;
    EXPECT_DOUBLE_EQ(c->min_move_length, u.min_move) << u.text;
    EXPECT_EQ(c->scale_units, u.scale_units) << u.text;
    EXPECT_EQ(c->angle_units, u.angle_units) << u.text;
  }
}

TEST(ControllerKeys, NumberValues) {
  // Both separators, "=" and a blank, occur among these keys. The order of the lines matters:
  // CYCLE(D) has to come before G83_D, or its 0.5 would replace the 2.5. A negative scale is
  // accepted with its sign.
  ControllerPtr c = load_text(
      "R-TOLERANCE=0.015\nSMOOTH ANGLE 5.5\nCYCLE(D)=0.5\nG83_D 2.5\nSCALE(X) 0.5\n"
      "SCALE(Y)=2\nSCALE(Z) -1\nROTATION ANGLE=12.5\n");
  // The comparison macro follows the type of the field. A float cannot hold 0.015 exactly, so it
  // is compared with the float literal; the scale factors and the rotation angle are compared as
  // doubles.
  EXPECT_FLOAT_EQ(c->arc_radius_tolerance, 0.015f);
  EXPECT_FLOAT_EQ(c->smooth_angle, 5.5f);
  EXPECT_FLOAT_EQ(c->g73_retract, 0.5f);  // CYCLE(D) sets both ...
  EXPECT_FLOAT_EQ(c->g83_clearance, 2.5f);  // ... and a later G83_D only its own
  EXPECT_DOUBLE_EQ(c->scale_factor[0], 0.5);
  EXPECT_DOUBLE_EQ(c->scale_factor[1], 2.0);
  EXPECT_DOUBLE_EQ(c->scale_factor[2], -1.0);
  EXPECT_DOUBLE_EQ(c->rotation_angle, 12.5);

  // G73_D alone leaves g83_clearance at its default of 1.0, so this key does not reach the other
  // field as CYCLE(D) does.
  ControllerPtr d = load_text("G73_D 3\n");
  EXPECT_FLOAT_EQ(d->g73_retract, 3.0f);
  EXPECT_FLOAT_EQ(d->g83_clearance, 1.0f);
}

// Damaged lines: a value beyond the float range is ignored (the field keeps its value) and
// logged, so no sum of offsets or product with a scale becomes infinite; a lead byte before the
// line end never takes the line end into the name.
TEST(ControllerKeys, ValuesNoFloatHoldsAreIgnored) {
  // Returns double so that float and double fields share one table. The lambdas capture nothing,
  // which is what lets them convert to this plain function pointer; a capture would not compile.
  typedef double (*Field)(const ControllerDef&);
  // The expected value of a refused number is the default of the field, such as 1000000 for the
  // tolerance. The float range is the limit for double fields too: SCALE(X) 1e300 would fit a
  // double and is still refused, while 3e38 lies below the float maximum of about 3.4e38 and is
  // taken. WK1 and EXOFS at 1e308 each would add up to 2e308, more than a double can hold; with
  // both ignored the sum is 0.
  struct Case {
    const char* text;
    Field field;
    double expected;
  } cases[] = {
      {"R-TOLERANCE=1e39\n", [](const ControllerDef& c) { return (double)c.arc_radius_tolerance; }, 1000000.0},
      {"CYCLE(D)=-1e39\n", [](const ControllerDef& c) { return (double)c.g83_clearance; }, 1.0},
      {"SCALE(X) 1e300\n", [](const ControllerDef& c) { return c.scale_factor[0]; }, 1.0},
      {"ROTATION ANGLE=1e999\n", [](const ControllerDef& c) { return c.rotation_angle; }, 0.0},
      {"G81 CLEARANCE 1e300\n", [](const ControllerDef& c) { return c.cycle_clearance[11]; }, 0.0},
      {"D5=1e39 0.5\n", [](const ControllerDef& c) { return (double)c.d_offsets[5]; }, 0.0},
      {"MEMORY H07= 2.0 1e40\n", [](const ControllerDef& c) { return (double)c.h_wear[7]; }, 0.0},
      {"MEMORY WK1= 1e308, 0, 0\nMEMORY EXOFS= 1e308, 0, 0\n",
       [](const ControllerDef& c) { return c.work_coords[1].x + c.work_coords[0].x; }, 0.0},
      {"MEMORY G54= 5, 1e39, 0\n", [](const ControllerDef& c) { return c.work_coords[1].y; }, 0.0},
      {"MEMORY REF-PT1= 1e39, 0, 0\n", [](const ControllerDef& c) { return (double)c.ref_point_set[0]; }, 0.0},
      {"SCALE(Y) 3e38\n", [](const ControllerDef& c) { return c.scale_factor[1]; }, 3e38},  // fits
  };
  for (const Case& k : cases) {
    log_capture_begin();
    ControllerPtr c = load_text(k.text);
    std::string log = log_capture_end();
    EXPECT_DOUBLE_EQ(k.field(*c), k.expected) << k.text;
    // The accepted row is recognised by its value, and the exact comparison works because both
    // sides come from the same literal. Every other row must log, so a further accepted value in
    // the table needs this condition changed as well.
    if (k.expected != 3e38) {
      EXPECT_NE(log.find("beyond the float range - ignored"), std::string::npos) << k.text << log;
    }
  }
  // The byte 0x82 opens a two-byte Shift-JIS character. Without a trail byte on the same line it
  // is dropped, so "MILL" plus 0x82 gives four characters, before LF and before CR LF alike. In
  // the last row 0x8b 0x40 is a complete pair and stays, although 0x40 alone would be an ordinary
  // character, and only the unpaired 0x82 at the end goes.
  struct NameCase {
    const char* text;
    const char* name;
  } names[] = {
      {"NAME(MAX20)=MILL\x82\nD5=2\n", "MILL"},
      {"NAME(MAX20)=MILL\x82\r\nD5=2\r\n", "MILL"},
      {"NAME(MAX20)=\x8b\x40\x82", "\x8b\x40"},  // last line without a line end
  };
  for (const NameCase& n : names) {
    ControllerPtr c = load_text(n.text);
    EXPECT_EQ(std::string(c->name, c->name_length), n.name) << n.text;
  }
}

// The index is the G number minus 70: G70 gives 0, G81 gives 11 and G89 gives 19. The lower-case
// row shows that the key is matched without regard to case.
TEST(ControllerKeys, CycleClearances) {
  struct Case {
    const char* text;
    int index;
    double value;
  };
  const Case cases[] = {
      {"G81 CLEARANCE 2.5\n", 11, 2.5},
      {"G70 CLEARANCE=1\n", 0, 1.0},
      {"G89 CLEARANCE 0.25\n", 19, 0.25},
      {"g83 clearance 4\n", 13, 4.0},
  };
  for (const Case& k : cases) {
    ControllerPtr c = load_text(k.text);
    // All slots are compared, not just the one written. A value that lands in the wrong slot then
    // fails twice, once where it is missing and once where it went.
    for (int i = 0; i < CTL_CYCLE_COUNT; i++)
      EXPECT_DOUBLE_EQ(c->cycle_clearance[i], i == k.index ? k.value : 0.0) << k.text << i;
  }
}

TEST(ControllerKeys, CycleClearanceWithoutTwoDigitsIsLoggedAndIgnored) {
  // The second character after G is no digit in either text. Counted as one, "-" would lead to
  // index -3, before the start of the table, and "X" to index 50, so the character has to be
  // checked before an index is formed from it.
  const char* bad[] = {"G7- CLEARANCE 2\n", "G8X CLEARANCE 2\n"};
  for (const char* text : bad) {
    log_capture_begin();
    ControllerPtr c = load_text(text);
    std::string log = log_capture_end();
    for (double v : c->cycle_clearance) EXPECT_EQ(v, 0.0) << text;
    // The message names the line of the file, counted from 1.
    EXPECT_NE(log.find("line 1: cycle clearance"), std::string::npos) << text;
  }
  // "G73_D" and a G7 line without " CLEARANCE" are other keys or none.
  ControllerPtr c = load_text("G81CLEARANCE 2\n");
  for (double v : c->cycle_clearance) EXPECT_EQ(v, 0.0);
}

TEST(ControllerKeys, ReplaceTable) {
  // The first three lines give entries 0 to 2 in file order and the last three give none.
  // Whichever quote character comes first on a line delimits both texts. An empty replacement is
  // valid, so M6 is replaced by nothing, while an empty pattern discards the line.
  ControllerPtr c = load_text(
      "REPLACE \"G91G28\" \"G28\"\n"
      "REPLACE 'M6' ''\n"
      "REPLACE 'A\"B' 'C'\n"          // single quote first: the double quote is text
      "REPLACE \"\" \"X\"\n"          // empty pattern: ignored
      "REPLACE \"Q\" \"R\n"           // fourth quote missing: ignored
      "REPLACE no quotes\n");
  // ASSERT and not EXPECT, because the lines below read entries 0 to 2 and must not run on a
  // shorter table.
  ASSERT_EQ(c->substitution_count, 3);
  const TextSubstitution& a = c->substitutions[0];
  EXPECT_EQ(std::string(a.pattern, a.pattern_length), "G91G28");
  EXPECT_EQ(std::string(a.replacement, a.replacement_length), "G28");
  const TextSubstitution& b = c->substitutions[1];
  EXPECT_EQ(std::string(b.pattern, b.pattern_length), "M6");
  EXPECT_EQ(b.replacement_length, 0);
  const TextSubstitution& d = c->substitutions[2];
  EXPECT_EQ(std::string(d.pattern, d.pattern_length), "A\"B");
  EXPECT_EQ(std::string(d.replacement, d.replacement_length), "C");
}

TEST(ControllerKeys, ReplaceTableHoldsThirty) {
  std::string text;
  // Patterns P0 to P34 are offered to a table of thirty. The first ones are kept and the surplus
  // is dropped, so the last entry is P29 and P30 to P34 are gone.
  for (int i = 0; i < 35; i++) text += "REPLACE \"P" + std::to_string(i) + "\" \"R\"\n";
  ControllerPtr c = load_text(text);
  ASSERT_EQ(c->substitution_count, CTL_MAX_SUBSTITUTIONS);
  const TextSubstitution& last = c->substitutions[CTL_MAX_SUBSTITUTIONS - 1];
  EXPECT_EQ(std::string(last.pattern, last.pattern_length), "P29");
}

TEST(ControllerKeys, AllowedCharacters) {
  ControllerPtr c = load_text("CHECK CHAR \"GXYZIJKFMST.-\"\n");
  ASSERT_EQ(c->allowed_char_count, 13);
  EXPECT_EQ(std::string(c->allowed_chars, c->allowed_char_count), "GXYZIJKFMST.-");
  // The first line lacks its closing quote and the second has no quotes at all, so neither gives a
  // list. Having no list is expressed by a null pointer together with a count of 0.
  ControllerPtr d = load_text("CHECK CHAR \"GXY\nCHECK CHAR GXY\n");
  EXPECT_EQ(d->allowed_chars, nullptr);
  EXPECT_EQ(d->allowed_char_count, 0);
}

// The report value is 0 without a listing word, 1 for LIST and 2 for OPEN. The check flag becomes
// 1 as soon as one of the words is recognised.
struct RadiusCase {
  const char* text;
  int check, stop, report, paint;
};

// A "+" must join the words: in "STOP LIST" the reading ends after STOP, so the report stays 0.
// With "OPEN+LIST" the report is first 2 and then 1. Case does not matter, as "stop+penki" shows,
// and YES is no word of this key, so the check stays off.
const RadiusCase kRadiusCases[] = {
    {"", 0, 0, 0, 0},
    {"CHECK RADIUS OFFSET = OPEN+LIST\n", 1, 0, 1, 0},  // the later word wins
    {"CHECK RADIUS OFFSET STOP LIST\n", 1, 1, 0, 0},    // no "+" after STOP
    {"CHECK RADIUS OFFSET=stop+penki\n", 1, 1, 0, 1},
    {"CHECK RADIUS OFFSET = LIST + PENKI + STOP\n", 1, 1, 1, 1},
    {"CHECK RADIUS OFFSET YES\n", 0, 0, 0, 0},
    {"CHECK RADIUS OFFSET xxOPEN\n", 1, 0, 2, 0},  // a word is found anywhere
};

TEST(ControllerKeys, RadiusCheckWords) {
  for (const RadiusCase& r : kRadiusCases) {
    ControllerPtr c = load_text(r.text);
    EXPECT_EQ(c->radius_check, r.check) << r.text;
    EXPECT_EQ(c->radius_check_stop, r.stop) << r.text;
    EXPECT_EQ(c->radius_check_report, r.report) << r.text;
    EXPECT_EQ(c->radius_check_paint, r.paint) << r.text;
  }
}

// Position i of the string stands for level i, which keeps a row readable: "0101000000" means
// levels 1 and 3.
struct SkipCase {
  const char* text;
  const char* levels;  // '1' per level 0..9
  int any;
};

// In "0, 3" the 0 is raised to 1, so levels 1 and 3 are set. In "7," the comma announces another
// number; the missing one reads 0 and sets level 1 beside level 7.
const SkipCase kSkipCases[] = {
    {"", "0000000000", 0},
    {"OPTIONAL BLOCK SKIP 0, 3\n", "0101000000", 1},
    {"OPTIONAL BLOCK SKIP=2,5,9\n", "0010010001", 1},
    {"OPTIONAL BLOCK SKIP 4,12\n", "0000100000", 1},  // 12 is no level
    // A missing number reads 0, and a level below 1 counts as 1.
    {"OPTIONAL BLOCK SKIP 7,", "0100000100", 1},
    {"OPTIONAL BLOCK SKIP\n", "0100000000", 1},
};

TEST(ControllerKeys, BlockSkipLevels) {
  for (const SkipCase& s : kSkipCases) {
    ControllerPtr c = load_text(s.text);
    // Every string in the table has ten characters, one for each pass of this loop. If
    // CTL_BLOCK_SKIP_LEVELS grows, the strings must grow with it, or the loop reads past their
    // end.
    for (int i = 0; i < CTL_BLOCK_SKIP_LEVELS; i++)
      EXPECT_EQ(c->block_skip[i], s.levels[i] - '0') << s.text << " level " << i;
    EXPECT_EQ(c->block_skip_any, s.any) << s.text;
  }
}

// A level out of range costs no more than itself: the message names 12, and the same text still
// sets level 4 in the table above.
TEST(ControllerKeys, BlockSkipLevelOutOfRangeIsLogged) {
  log_capture_begin();
  ControllerPtr c = load_text("OPTIONAL BLOCK SKIP 4,12\n");
  std::string log = log_capture_end();
  EXPECT_NE(log.find("block skip level 12"), std::string::npos) << log;
}

// Copies the used entries into a vector, so that one comparison covers their count, order and
// contents. Each entry is read up to its terminating zero.
std::vector<std::string> stop_strings(const ControllerDef& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.stop_string_count; i++) out.push_back(c.stop_strings[i]);
  return out;
}

TEST(ControllerKeys, StopStrings) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // Blanks, commas and tabs all separate the strings. Nine characters are the longest that fit:
  // the string of ten is dropped whole and not cut, and X behind it takes the next entry.
  const Case cases[] = {
      {"STOP CHARACTER = M00, M01\tM30\n", {"M00", "M01", "M30"}},
      {"STOP CHARACTER=M01", {"M01"}},  // last line without a line end keeps its last character
      {"STOP CHARACTER M00\n", {}},     // no "="
      {"STOP CHARACTER = 123456789 1234567890 X\n", {"123456789", "X"}},  // too long: dropped
  };
  for (const Case& k : cases) {
    ControllerPtr c = load_text(k.text);
    EXPECT_EQ(stop_strings(*c), k.expected) << k.text;
  }
}

TEST(ControllerKeys, StopStringsHoldTwentyTwo) {
  std::string text = "STOP CHARACTER =";
  // Offers S0 to S24, three more than the table holds. The first 22 are kept, so entry 21 is S21,
  // and the surplus is reported in the log.
  for (int i = 0; i < 25; i++) text += " S" + std::to_string(i);
  log_capture_begin();
  ControllerPtr c = load_text(text + "\n");
  std::string log = log_capture_end();
  ASSERT_EQ(c->stop_string_count, CTL_MAX_STOP_STRINGS);
  EXPECT_STREQ(c->stop_strings[21], "S21");
  EXPECT_NE(log.find("more than 22"), std::string::npos);
}

struct WaitEntry {
  int code;
  const char* file;
};

TEST(ControllerKeys, WaitCodes) {
  struct Case {
    const char* text;
    std::vector<WaitEntry> expected;
  };
  // A number opens an entry with the file name "waitfile", and a name that follows after a comma
  // replaces it. "100 WAIT1" has no comma between the two, so the default stays. A name before the
  // first number has no entry to belong to and is dropped. Blanks behind a name are cut off, and
  // an empty item between commas changes nothing.
  const Case cases[] = {
      {"WAIT M-CODE 100, WAIT1.TXT, 101\n", {{100, "WAIT1.TXT"}, {101, "waitfile"}}},
      {"WAIT M-CODE 100 WAIT1, 101\n", {{100, "waitfile"}, {101, "waitfile"}}},
      {"WAIT M-CODE=NAME.TXT, 200\n", {{200, "waitfile"}}},  // a name before any M number
      {"WAIT M-CODE 300, DONE   \n", {{300, "DONE"}}},
      {"WAIT M-CODE 300, (MARK)", {{300, "(MARK)"}}},
      {"WAIT M-CODE 300, ,  , 301\n", {{300, "waitfile"}, {301, "waitfile"}}},
  };
  for (const Case& k : cases) {
    ControllerPtr c = load_text(k.text);
    // Stops the test when the count is wrong, because the loop below indexes the table by the
    // expected size. The cast keeps the comparison between signed values.
    ASSERT_EQ(c->wait_count, (int)k.expected.size()) << k.text;
    for (size_t i = 0; i < k.expected.size(); i++) {
      EXPECT_EQ(c->wait_codes[i], k.expected[i].code) << k.text;
      EXPECT_STREQ(c->wait_files[i], k.expected[i].file) << k.text;
    }
  }
}

TEST(ControllerKeys, WaitFileNamesThatReachElsewhereAreRefused) {
  // A refused name does not cost its entry: code 100 is still stored, with the default file name.
  // A backslash, a slash, a colon or ".." is enough for refusal; the last name has none of these
  // and is refused for its fifteen characters.
  const char* names[] = {"DIR\\MILL.CTL", "C:BOOT.INI", "SUB/FILE", "A\\..\\B", "A..B", "TOOLONGNAME.TXT"};
  for (const char* name : names) {
    log_capture_begin();
    ControllerPtr c = load_text(std::string("WAIT M-CODE 100, ") + name + "\n");
    std::string log = log_capture_end();
    ASSERT_EQ(c->wait_count, 1) << name;
    EXPECT_STREQ(c->wait_files[0], "waitfile") << name;
    EXPECT_NE(log.find("WAIT M-CODE"), std::string::npos) << name;
  }
}

TEST(ControllerKeys, WaitCodesHoldTen) {
  std::string text = "WAIT M-CODE 1";
  // Codes 1 to 12 are offered for ten places, so the last one kept is code 10 at index 9.
  for (int i = 2; i <= 12; i++) text += ", " + std::to_string(i);
  ControllerPtr c = load_text(text + "\n");
  ASSERT_EQ(c->wait_count, CTL_MAX_WAIT_CODES);
  EXPECT_EQ(c->wait_codes[9], 10);
}

TEST(ControllerKeys, PlainFileNames) {
  struct Case {
    const char* name;
    int plain;
  };
  // An empty name is not plain, and ".." is refused at the end of a name as well as alone. In the
  // last row the byte 0x5C equals a backslash but is the second half of a character, so the name
  // must be walked by characters and not by bytes.
  const Case cases[] = {
      {"waitfile", 1}, {"WAIT1.TXT", 1}, {"", 0}, {"a\\b", 0}, {"a/b", 0}, {"C:x", 0},
      {"..", 0}, {"x..", 0},
      {"\x95\x5C.TXT", 1},  // a Shift-JIS character whose trail byte is 0x5C
  };
  for (const Case& k : cases) EXPECT_EQ(def_is_plain_file_name(k.name), k.plain) << k.name;
}

TEST(ControllerKeys, StartCodeIsText) {
  struct Case {
    const char* text;
    const char* code;
  };
  // The default is a single blank. It also stays when nothing follows the "=" and when the "=" is
  // missing, as in "EOR %".
  const Case cases[] = {
      {"", " "}, {"EOR = %\n", "%"}, {"EOR=#\n", "#"}, {"EOR =\n", " "}, {"EOR %\n", " "},
  };
  for (const Case& k : cases) {
    ControllerPtr c = load_text(k.text);
    char message[64];
    // Printing with %s needs a terminated string. Comparing the whole message shows that nothing
    // follows the one character of the code.
    snprintf(message, sizeof message, "Start Code(%s) is Not Found !", c->start_code);
    EXPECT_EQ(std::string(message), std::string("Start Code(") + k.code + ") is Not Found !")
        << k.text;
  }
}

TEST(ControllerKeys, CharKeysSetAxisAndReferenceLetters) {
  // CHAR(X) sets the axis letter and the reference letter together, and CHAR(Z)W shows that the
  // "=" may be left out.
  ControllerPtr c = load_text("CHAR(X) = U\nCHAR(Z)W\nCHAR(Y)=\n");
  EXPECT_EQ(c->axis_letters[0], 'U');
  EXPECT_EQ(c->reference_letters[0], 'U');
  EXPECT_EQ(c->axis_letters[1], 'Y');  // nothing after the key: unchanged
  EXPECT_EQ(c->axis_letters[2], 'W');
  // The labels are derived from the letters, a tab and then the letter, so they must follow a
  // changed letter and not keep the default.
  EXPECT_STREQ(c->axis_labels[0], "\tU");
  EXPECT_STREQ(c->axis_labels[2], "\tW");
}

// A row holds the complete outcome of its text, because one moved letter can change the plane
// codes, the slots and the letters at once.
struct PlaneCase {
  const char* text;
  int codes[3];
  int slots[3];
  const char* letters;
  int reversed[3];
};

// The letter of the key goes into the slot named by the value: "X-CODE Y" and "Y-CODE X" turn XYZ
// into YXZ. The three planes use the slot pairs (0,1), (2,0) and (1,2). For YXZ these read YX, ZY
// and XZ, each against the usual order XY, YZ and ZX, hence -17, -19 and -18. A reversed axis also
// turns the sign: "-X" negates the two planes that contain X and leaves 19 alone.
const PlaneCase kPlaneCases[] = {
    {"", {17, 18, 19}, {0, 1, 2}, "XYZ", {0, 0, 0}},
    {"X-CODE Y\nY-CODE X\n", {-17, -19, -18}, {0, 1, 2}, "YXZ", {0, 0, 0}},
    {"X-CODE -X\n", {-17, -18, 19}, {0, 1, 2}, "XYZ", {1, 0, 0}},
    // The flag belongs to the key: X moves slot 1, the flag of slot 0 is set.
    {"X-CODE -Y\n", {19, -18, -18}, {0, 1, 2}, "XXZ", {1, 0, 0}},
    // Tool axis along Y: G18's pair (slot 2, slot 0) carries X and Y.
    {"Y-CODE Z\nZ-CODE Y\n", {-18, -17, -19}, {2, 0, 1}, "XZY", {0, 0, 0}},
    {"X-CODE Q\n", {17, 18, 19}, {0, 1, 2}, "XYZ", {0, 0, 0}},
};

TEST(ControllerKeys, AxisCodesAndPlaneTable) {
  for (const PlaneCase& p : kPlaneCases) {
    ControllerPtr c = load_text(p.text);
    EXPECT_EQ(std::string(c->axis_letters, 3), p.letters) << p.text;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(c->plane_codes[i], p.codes[i]) << p.text << " plane " << i;
      EXPECT_EQ(c->axis_slots[i], p.slots[i]) << p.text << " slot " << i;
      EXPECT_EQ(c->axis_reversed[i], p.reversed[i]) << p.text << " flag " << i;
    }
  }
}

TEST(ControllerKeys, CentreLettersFollowTheAxisLetters) {
  ControllerPtr c = load_text("X-CODE Y\nY-CODE X\n");
  EXPECT_EQ(std::string(c->centre_letters, 3), "JIK");
}

TEST(ControllerKeys, AxisSlotsKeepTheirValueWhenNoPlaneCarriesXAndY) {
  // This first load leaves the slot triple at 2, 0, 1, which differs from the default 0, 1, 2, so
  // a kept triple can be told from a reset one.
  ControllerPtr c = load_text("Y-CODE Z\nZ-CODE Y\n");
  ASSERT_EQ(c->axis_slots[0], 2);
  // No slot carries X: no plane carries X and Y, so the triple stays.
  ASSERT_EQ(load_text_into(c.get(), "Y-CODE X\n"), 1);
  // The letters were set back to XYZ before the second text put Y into slot 0. Had the earlier XZY
  // been kept, the result would be YZY. The slot triple below is not set back in the same way.
  ASSERT_EQ(std::string(c->axis_letters, 3), "YYZ");
  EXPECT_EQ(c->axis_slots[0], 2);
  EXPECT_EQ(c->axis_slots[1], 0);
  EXPECT_EQ(c->axis_slots[2], 1);
}

}  // namespace
