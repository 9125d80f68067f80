// Tests of the bounded number readers every text reader of the program shares.
#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstring>

namespace {

struct DecimalCase {
  const char* text;
  int used;
  double value;
};

double read_all(const char* text, int* used) {
  double v = -99.0;
  *used = app_read_decimal(text, text + strlen(text), &v);
  return v;
}

TEST(ReadDecimal, ReadsDecimalTextOnly) {
  const DecimalCase cases[] = {
      {"10", 2, 10.0},        {"10mm", 2, 10.0},      {"-.5", 3, -0.5},
      {"+5", 2, 5.0},         {"1e2", 3, 100.0},      {"1E+2x", 4, 100.0},
      {"2.5e-1", 6, 0.25},    {"1.", 2, 1.0},         {".25", 3, 0.25},
      {"1e", 1, 1.0},         {"1e+", 1, 1.0},        {"3.e1", 4, 30.0},
      {"0x10", 1, 0.0},       {"inf", 0, 0.0},        {"-inf", 0, 0.0},
      {"nan", 0, 0.0},        {"NAN(1)", 0, 0.0},     {"-", 0, 0.0},
      {".", 0, 0.0},          {"-.", 0, 0.0},         {"\n", 0, 0.0},
      {"", 0, 0.0},           {" 5", 0, 0.0},         {"1,5", 1, 1.0},
      {"0.1", 3, 0.1},        {"123456789012345678901234567890", 30, 1.2345678901234568e29},
      {"1e400", 5, DBL_MAX},  {"-1e400", 6, -DBL_MAX}, {"1e-400", 6, 0.0},
      {"0.000e999999999999", 18, 0.0},
  };
  for (const DecimalCase& c : cases) {
    int used;
    double v = read_all(c.text, &used);
    EXPECT_EQ(c.used, used) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

// A whole typed value: one number with blanks around it, finite and within the limit; anything
// else is refused and leaves the destination as it was.
TEST(ReadCheckedNumber, TakesOneFiniteNumberWithinItsLimit) {
  struct Case {
    const char* text;
    double limit;
    int ok;
    double value;
  };
  const double f = FLT_MAX;
  const Case cases[] = {
      {"12.5", f, 1, 12.5},      {"  -3 ", f, 1, -3.0},       {"\t7\t", 1e9, 1, 7.0},
      {"-0", f, 1, -0.0},        {"1e9", 1e9, 1, 1e9},         {"-1e9", 1e9, 1, -1e9},
      {"1.0000001e9", 1e9, 0, 0}, {"3.4028234e38", f, 1, 3.4028234e38},
      {"3.5e38", f, 0, 0},       {"1e39", f, 0, 0},            {"1e400", f, 0, 0},
      {"-1e400", 1e300, 0, 0},   {"1e400", DBL_MAX, 1, DBL_MAX},  // the reader's own saturation
      {"", f, 0, 0},             {"   ", f, 0, 0},             {"abc", f, 0, 0},
      {"nan", f, 0, 0},          {"inf", f, 0, 0},             {"-inf", f, 0, 0},
      {"1.5x", f, 0, 0},         {"1 2", f, 0, 0},             {"-", f, 0, 0},
      {"0x10", f, 0, 0},         {"1,5", f, 0, 0},             {"-O", f, 0, 0},
  };
  for (const Case& c : cases) {
    double v = 42.0;
    int ok = app_read_checked_number(c.text, c.text + strlen(c.text), c.limit, &v);
    EXPECT_EQ(c.ok, ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, v) << c.text;
      EXPECT_EQ(std::signbit(c.value), std::signbit(v)) << c.text;
    } else {
      EXPECT_EQ(42.0, v) << c.text;
    }
  }
  // The end given is the end: the digits after it are not part of the value.
  const char text[] = "12 34";
  double v = 0;
  EXPECT_EQ(1, app_read_checked_number(text, text + 2, 100.0, &v));
  EXPECT_EQ(12.0, v);
  EXPECT_EQ(0, app_read_checked_number(text, text + 4, 100.0, &v));
}

TEST(ReadDecimal, IsCorrectlyRounded) {
  // Halfway and near-halfway cases a naive digit-accumulating reader gets wrong, on both the
  // short path (at most 15 digits, no exponent) and the long one.
  int used;
  EXPECT_EQ(9007199254740992.0, read_all("9007199254740993", &used));
  EXPECT_EQ(DBL_MIN, read_all("2.2250738585072014e-308", &used));
  EXPECT_EQ(0.1 + 0.2, read_all("0.30000000000000004", &used));
  EXPECT_EQ(0.3, read_all("0.3", &used));
  EXPECT_EQ(123456.789012345, read_all("123456.789012345", &used));
  EXPECT_EQ(1e-22, read_all("0.0000000000000000000001", &used));
}

// The reader stops at the end it is given, whatever follows in memory.
TEST(ReadDecimal, NeverReadsPastTheEnd) {
  struct Case {
    const char* text;
    int length;
    int used;
    double value;
  } cases[] = {
      {"1.0000000000000000E1", 18, 18, 1.0},  // a long mantissa before the next word's letter
      {"1e5", 1, 1, 1.0},                     // "e5" lies beyond the end
      {"1e5", 2, 1, 1.0},                     // an exponent letter without its digits
      {"2.5", 2, 2, 2.0},
      {"-7", 1, 0, 0.0},
      {"12345678901234567890", 3, 3, 123.0},
      {"5", 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    double v = -99.0;
    EXPECT_EQ(c.used, app_read_decimal(c.text, c.text + c.length, &v)) << c.text << " " << c.length;
    EXPECT_EQ(c.value, v) << c.text << " " << c.length;
  }
}

TEST(ReadInteger, SaturatesToItsRange) {
  struct Case {
    const char* text;
    long long min, max;
    int used;
    long long value;
  } cases[] = {
      {"42", INT_MIN, INT_MAX, 2, 42},
      {"-3000000000", INT_MIN, INT_MAX, 11, INT_MIN},
      {"3000000000", INT_MIN, INT_MAX, 10, INT_MAX},
      {"+7x", 0, 10, 2, 7},
      {"99999999999999999999999", -5, 5, 23, 5},
      {"-99999999999999999999999", LLONG_MIN, LLONG_MAX, 24, -LLONG_MAX},
      {"-", INT_MIN, INT_MAX, 0, 0},
      {" 5", INT_MIN, INT_MAX, 0, 0},
      {"1.5", INT_MIN, INT_MAX, 1, 1},
  };
  for (const Case& c : cases) {
    long long v = -99;
    EXPECT_EQ(c.used, app_read_integer(c.text, c.text + strlen(c.text), c.min, c.max, &v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
  const char* digits = "1234";
  long long v = -99;
  EXPECT_EQ(2, app_read_integer(digits, digits + 2, 0, 9999, &v));  // bounded like the decimals
  EXPECT_EQ(12, v);
}

TEST(ReadDigits, AnyBaseModuloTwoToThe64) {
  uint64_t v = 0;
  int overflow = -1;
  EXPECT_EQ(2, app_read_digits("fFg", "fFg" + 3, 16, &v, &overflow));
  EXPECT_EQ(255u, v);
  EXPECT_EQ(0, overflow);
  EXPECT_EQ(3, app_read_digits("1012", "1012" + 4, 2, &v, &overflow));
  EXPECT_EQ(5u, v);
  const char* big = "18446744073709551617";  // 2^64 + 1
  EXPECT_EQ(20, app_read_digits(big, big + strlen(big), 10, &v, &overflow));
  EXPECT_EQ(1u, v);
  EXPECT_EQ(1, overflow);
}

}  // namespace
