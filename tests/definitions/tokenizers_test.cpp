// Tests of the definition-file value pickers: values and where each leaves the text position.
#include "definitions/tokenizers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// One call of a number picker on a line: expected value and position after the call.
enum Picker { NEXT_FLOAT, NEXT_DOUBLE, COMMA_FLOAT, COMMA_DOUBLE, SEMICOLON };

// pos_after is an index from the start of the line, not from start. After a successful pick it is
// the index of the number itself, not of the text behind it, which lets the next comma search
// begin there.
struct PickCase {
  const char* line;
  int start;
  Picker picker;
  double value;
  int pos_after;
};

TEST(DefNumberPickers, ValueAndPositionRule) {
  // A leading plus is stepped over but a minus belongs to the number: "R=+5" ends on the 5 at 3,
  // "X -.5" on the minus at 2. With no number found, the position goes to the line feed if there
  // is one ("ABC\n" gives 3) and otherwise stays where it was. A comma in front of the semicolon
  // ends the semicolon search, so "5, 3;2" yields 2 from index 3 but nothing from 0. Float pickers
  // limit 1e39 to FLT_MAX.
  const PickCase cases[] = {
      {"D10", 0, NEXT_FLOAT, 10.0, 1},
      {"R=+5", 0, NEXT_FLOAT, 5.0, 3},
      {"X -.5", 0, NEXT_DOUBLE, -0.5, 2},
      {"H 1e2", 0, NEXT_DOUBLE, 100.0, 2},
      {"L=10mm", 0, NEXT_FLOAT, 10.0, 2},
      {"ABC\n", 0, NEXT_FLOAT, 0.0, 3},
      {"ABC", 0, NEXT_FLOAT, 0.0, 0},
      {"ABC", 2, NEXT_DOUBLE, 0.0, 2},
      {"A - B", 0, NEXT_FLOAT, 0.0, 2},
      {"A.B 4", 0, NEXT_FLOAT, 0.0, 1},
      {"T0x10", 0, NEXT_DOUBLE, 0.0, 1},
      {"Sinf 3", 0, NEXT_DOUBLE, 3.0, 5},
      {"1, 2, 3", 0, COMMA_FLOAT, 2.0, 3},
      {"1, 2, 3", 3, COMMA_FLOAT, 3.0, 6},
      {"1, 2, 3", 6, COMMA_FLOAT, 0.0, 6},
      {"1, 2, 3\n", 6, COMMA_DOUBLE, 0.0, 6},
      {"1,,3", 0, COMMA_FLOAT, 3.0, 3},
      {"1,,3", 3, COMMA_FLOAT, 0.0, 3},
      {"1,x\n", 0, COMMA_DOUBLE, 0.0, 3},
      {"5;2.5, 3", 0, SEMICOLON, 2.5, 2},
      {"5, 3;2", 0, SEMICOLON, 0.0, 0},
      {"5, 3;2", 3, SEMICOLON, 2.0, 5},
      {"30;10", 0, SEMICOLON, 10.0, 3},
      {"30", 0, SEMICOLON, 0.0, 0},
      {"30;", 0, SEMICOLON, 0.0, 0},
      {"30;x\n", 0, SEMICOLON, 0.0, 4},
      {"1e39", 0, NEXT_FLOAT, FLT_MAX, 0},
      {"-1e39", 0, COMMA_FLOAT, 0.0, 0},
      {"0,-1e39", 0, COMMA_FLOAT, -FLT_MAX, 2},
  };
  for (const PickCase& c : cases) {
    int pos = c.start;
    // No case expects -99, so a picker that returns without writing its output fails the
    // comparison instead of passing on a leftover zero.
    double got = -99.0;
    float f = -99.0f;
    switch (c.picker) {
      case NEXT_FLOAT: def_next_float(&pos, c.line, &f); got = f; break;
      case NEXT_DOUBLE: def_next_double(&pos, c.line, &got); break;
      case COMMA_FLOAT: def_next_comma_float(&pos, c.line, &f); got = f; break;
      case COMMA_DOUBLE: def_next_comma_double(&pos, c.line, &got); break;
      case SEMICOLON: def_number_after_semicolon(&pos, c.line, &f); got = f; break;
    }
    EXPECT_EQ(c.value, got) << c.line << " from " << c.start << " picker " << c.picker;
    EXPECT_EQ(c.pos_after, pos) << c.line << " from " << c.start << " picker " << c.picker;
  }
}

TEST(DefNumberPickers, FloatNarrowsTheDouble) {
  int pos = 0;
  float f;
  def_next_float(&pos, "0.1", &f);
  // 0.1 has no exact binary form, so this equality holds only if the text gives the same float as
  // the double 0.1 narrowed once.
  EXPECT_EQ((float)0.1, f);
}

TEST(DefNumberPickers, WalksACommaList) {
  const char* line = "OPT= 100, 200.5, -3,4e1\n";
  int pos = 0;
  float v[5];
  def_next_float(&pos, line, &v[0]);
  // Each call starts on the number found by the one before, at 5, 10, 17 and then 20, and looks
  // for the next comma. The loop asks for one value more than the list has: v[4] becomes 0 and the
  // position does not move.
  for (int i = 1; i < 5; i++) def_next_comma_float(&pos, line, &v[i]);
  EXPECT_EQ(100.0f, v[0]);
  EXPECT_EQ(200.5f, v[1]);
  EXPECT_EQ(-3.0f, v[2]);
  EXPECT_EQ(40.0f, v[3]);
  EXPECT_EQ(0.0f, v[4]);
  EXPECT_EQ(20, pos);  // on the "4" of the last value read
}

// Both skip functions are run from the same start, so one row shows where they differ.
struct SkipCase {
  const char* line;
  int start;
  int after_blanks_equals;
  int after_separators;
};

TEST(DefSkips, BlanksEqualsAndSeparators) {
  // A tab stops def_skip_blanks_equals but not def_skip_separators. The pair \x81\x40 is skipped
  // as a unit by the second function only, while \x81\x41 stops both, so the first byte of a pair
  // does not decide by itself.
  const SkipCase cases[] = {
      {"  = =X", 0, 5, 5},
      {" \t=X", 0, 1, 3},
      {"\x81\x40=5", 0, 0, 3},
      {" \x81\x41", 0, 1, 1},
      {"=  ", 0, 3, 3},
      {"AB  C", 2, 4, 4},
      {"", 0, 0, 0},
  };
  for (const SkipCase& c : cases) {
    int pos = c.start;
    def_skip_blanks_equals(&pos, c.line);
    EXPECT_EQ(c.after_blanks_equals, pos) << c.line;
    pos = c.start;
    def_skip_separators(&pos, c.line);
    EXPECT_EQ(c.after_separators, pos) << c.line;
  }
}

struct QuoteCase {
  const char* line;
  int start;
  const char* name;  // nullptr: no name
  int pos_after;
};

TEST(DefReadQuotedName, TextBetweenQuotesOrNothing) {
  // A name that is found leaves the position on its closing quote, index 14 in the first row.
  // Without a closing quote there is no name, and the position goes to the next blank or tab, or
  // to the end of the line: index 10 for all three "open" rows.
  const QuoteCase cases[] = {
      {"NAME=\"END MILL\" 10", 0, "END MILL", 14},
      {"\"\"", 0, "", 1},
      {"NAME=\"open end 10", 0, nullptr, 10},
      {"NAME=\"open\tend", 0, nullptr, 10},
      {"NAME=\"open", 0, nullptr, 10},
      {"NAME=none here", 0, nullptr, 9},
      {"NAME=none", 0, nullptr, 9},
      {"A \"x\" \"y\"", 5, "y", 8},
  };
  for (const QuoteCase& c : cases) {
    int pos = c.start;
    // The name must come from malloc, because the call frees the old block and stores either a new
    // one or null. The test owns whatever comes back, and free accepts null.
    char* name = (char*)malloc(8);  // released by the call
    strcpy(name, "old");
    def_read_quoted_name(&pos, c.line, &name);
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, name) << c.line;
    } else {
      ASSERT_NE(nullptr, name) << c.line;
      EXPECT_STREQ(c.name, name) << c.line;
    }
    EXPECT_EQ(c.pos_after, pos) << c.line;
    free(name);
  }
}

TEST(DefPercent, PercentBeforeCommaAndArea) {
  // The percent sign counts only when a comma follows it, so "50%" alone gives 0.
  EXPECT_EQ(1, def_has_percent_before_comma("50%, 60"));
  EXPECT_EQ(0, def_has_percent_before_comma("50%"));
  EXPECT_EQ(0, def_has_percent_before_comma("50, 60%"));
  EXPECT_EQ(0, def_has_percent_before_comma(""));
  float v = 100.0f;
  def_percent_of_tool_area(&v, 10.0f);
  // The factor 0.0025 is 1/100 for the percent times 1/4 from the circle area pi*d*d/4. Thus 100
  // percent of diameter 10 is 25*pi, and 50 percent of diameter 4 is 2*pi.
  EXPECT_EQ((float)(100.0 * 10.0 * 10.0 * 0.0025 * 3.14159265358979323846), v);
  EXPECT_NEAR(78.5398, v, 1e-4);
  v = 50.0f;
  def_percent_of_tool_area(&v, 4.0f);
  EXPECT_NEAR(6.28319, v, 1e-5);
}

TEST(DefSkipBytes, StopsAtTheEndOfTheLine) {
  int pos = 1;
  def_skip_bytes(&pos, "ABCDEF", 3);
  EXPECT_EQ(4, pos);
  // From 4, ten more bytes would pass the end of the six-byte text, so the position is held at 6.
  def_skip_bytes(&pos, "ABCDEF", 10);
  EXPECT_EQ(6, pos);
  pos = 0;
  def_skip_bytes(&pos, "", 5);
  EXPECT_EQ(0, pos);
}

}  // namespace
