// The controller's stored data: D, H and F tables, MEMORY lines, work coordinates, reference
// points, and the range checks of every number taken from the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "controller_support.h"

namespace {

// Loads short controller texts through load_text, each into a fresh record, and compares the
// stored tables with the expected values. The single-line cases are rows of constant arrays. Their
// loops walk whole tables, so a value that lands in a wrong entry fails just as a lost one does.
// Table tells values_of and wear_of which array of the record to return, which lets D, H and F
// rows share one loop.
enum Table { TABLE_D, TABLE_H, TABLE_F };

struct TableCase {
  const char* text;
  Table table;
  int index;
  float value;
  float wear;  // D and H only
};

// The wear may follow a blank, a comma or a tab; a row whose text has none expects 0. Leading
// zeros don't matter: D05 and D5 both name entry 5.
const TableCase kTableCases[] = {
    {"D5=1.0 0.02\n", TABLE_D, 5, 1.0f, 0.02f},
    {"D5=1.0\n", TABLE_D, 5, 1.0f, 0.0f},
    {"D150=3\n", TABLE_D, 150, 3.0f, 0.0f},
    {"d7 2.5,0.1\n", TABLE_D, 7, 2.5f, 0.1f},
    {"MEMORY D 5 = 1.0\n", TABLE_D, 5, 1.0f, 0.0f},
    {"MEMORY D05= 1.500000,0.020000\n", TABLE_D, 5, 1.5f, 0.02f},
    {"MEMORY D150= 3.000000,-0.010000\n", TABLE_D, 150, 3.0f, -0.01f},
    {"H12=150.25\t0.5\n", TABLE_H, 12, 150.25f, 0.5f},
    {"MEMORY H999= 1.000000\n", TABLE_H, 999, 1.0f, 0.0f},
    {"F3=1200\n", TABLE_F, 3, 1200.0f, 0.0f},
    {"MEMORY F 9 = 500\n", TABLE_F, 9, 500.0f, 0.0f},
    {"D0=0.75", TABLE_D, 0, 0.75f, 0.0f},  // last line without a line end
};

const float* values_of(const ControllerDef& c, Table t) {
  return t == TABLE_D ? c.d_offsets : t == TABLE_H ? c.h_offsets : c.feed_table;
}

// The F table has no wear array, so null tells the caller to skip that check.
const float* wear_of(const ControllerDef& c, Table t) {
  return t == TABLE_D ? c.d_wear : t == TABLE_H ? c.h_wear : nullptr;
}

TEST(ControllerMemory, NumberedTableLines) {
  for (const TableCase& k : kTableCases) {
    ControllerPtr c = load_text(k.text);
    const float* values = values_of(*c, k.table);
    const float* wear = wear_of(*c, k.table);
    for (int i = 0; i < CTL_TABLE_SIZE; i++) {
      EXPECT_FLOAT_EQ(values[i], i == k.index ? k.value : 0.0f) << k.text << " entry " << i;
      if (wear) {
        EXPECT_FLOAT_EQ(wear[i], i == k.index ? k.wear : 0.0f) << k.text << " wear " << i;
      }
    }
  }
}

TEST(ControllerMemory, LinesThatAreNotOffsetLinesChangeNothing) {
  // The blank in "D 5=1.0" matters: the plain form refuses it, while kTableCases has "MEMORY D 5 =
  // 1.0" accepted.
  const char* texts[] = {"D 5=1.0\n", "DX=1\n", "H=5\n", "F\n", "MEMORY Q5=1\n", "MEMORY\n"};
  for (const char* text : texts) {
    ControllerPtr c = load_text(text);
    for (int i = 0; i < CTL_TABLE_SIZE; i++) {
      ASSERT_EQ(c->d_offsets[i], 0.0f) << text;
      ASSERT_EQ(c->h_offsets[i], 0.0f) << text;
      ASSERT_EQ(c->feed_table[i], 0.0f) << text;
    }
  }
}

// The forms the offset rewrite writes come back exactly.
TEST(ControllerMemory, RewriteFormsReadBack) {
  std::string text;
  char line[128];
  // One, two and three digits, since %02d pads only the first kind: 5 is written as D05, 150 as
  // D150.
  const int numbers[] = {1, 5, 99, 100, 150, 999};
  for (int n : numbers) {
    // For n = 150 this gives "MEMORY D150= 75.000000,0.150000". The products have at most three
    // decimals, so the six that %f prints lose nothing.
    snprintf(line, sizeof line, "MEMORY D%02d= %f,%f\n", n, n * 0.5, n * 0.001);
    text += line;
    snprintf(line, sizeof line, "MEMORY H%02d= %f\n", n, n * 1.25);
    text += line;
  }
  ControllerPtr c = load_text(text);
  for (int n : numbers) {
    EXPECT_FLOAT_EQ(c->d_offsets[n], (float)(n * 0.5)) << n;
    EXPECT_FLOAT_EQ(c->d_wear[n], (float)(n * 0.001)) << n;
    EXPECT_FLOAT_EQ(c->h_offsets[n], (float)(n * 1.25)) << n;
    EXPECT_FLOAT_EQ(c->h_wear[n], 0.0f) << n;
  }
}

struct WorkCase {
  const char* text;
  // Index into work_coords. WKn is entry n, a G number is entry G - 53 (G54 is 1, G59 is 6), and
  // EXOFS is entry 0.
  int entry;
  double x, y, z;
};

const WorkCase kWorkCases[] = {
    {"MEMORY WK123= (1.000000,2.000000,3.000000)\n", 123, 1, 2, 3},
    {"MEMORY WK7= (-10.5,0,250)\n", 7, -10.5, 0, 250},
    {"MEMORY WK200= (1,1,1)\n", 200, 1, 1, 1},
    {"MEMORY WK0= (4,5,6)\n", 0, 4, 5, 6},
    {"MEMORY G54= (10,20,30)\n", 1, 10, 20, 30},
    {"MEMORY G59=(-1,-2,-3)\n", 6, -1, -2, -3},
    {"MEMORY EXOFS 1,2,3\n", 0, 1, 2, 3},
    {"MEMORY=EXOFS= 0.5, 0.25, -0.125\n", 0, 0.5, 0.25, -0.125},
};

TEST(ControllerMemory, WorkCoordinates) {
  for (const WorkCase& k : kWorkCases) {
    ControllerPtr c = load_text(k.text);
    for (int i = 0; i < CTL_WORK_COORD_COUNT; i++) {
      const WorkCoord& w = c->work_coords[i];
      if (i == k.entry) {
        EXPECT_DOUBLE_EQ(w.x, k.x) << k.text;
        EXPECT_DOUBLE_EQ(w.y, k.y) << k.text;
        EXPECT_DOUBLE_EQ(w.z, k.z) << k.text;
      } else {
        EXPECT_TRUE(w.x == 0 && w.y == 0 && w.z == 0) << k.text << " entry " << i;
      }
    }
  }
}

TEST(ControllerMemory, ReferencePoints) {
  // The digit in the name counts from 1 and the arrays from 0, so REF-PT2 fills index 1. In the
  // second line a blank follows REF-PT, so 7 is already the x value.
  ControllerPtr c = load_text("MEMORY REF-PT2= 1.5,2.5,3.5\nMEMORY REF-PT 7,8,9\n");
  EXPECT_EQ(c->ref_point_set[1], 1);
  EXPECT_FLOAT_EQ(c->ref_points[1].x, 1.5f);
  EXPECT_FLOAT_EQ(c->ref_points[1].y, 2.5f);
  EXPECT_FLOAT_EQ(c->ref_points[1].z, 3.5f);
  EXPECT_EQ(c->ref_point_set[0], 1);  // any other character than 1..4 names point 1
  EXPECT_FLOAT_EQ(c->ref_points[0].x, 7.0f);
  EXPECT_FLOAT_EQ(c->ref_points[0].z, 9.0f);
  EXPECT_EQ(c->ref_point_set[2], 0);
  EXPECT_EQ(c->ref_point_set[3], 0);
}

// Every number taken from the file as an index is checked; the entry is dropped and logged.
struct RangeCase {
  const char* text;
  const char* logged;
};

// The D1e30 row matches only the end of the message, leaving open how so large a number is
// printed. G50 and G52 would be entries -3 and -1, yet the message names the G number as written
// in the file.
const RangeCase kRangeCases[] = {
    {"D1000=1.0\n", "D number 1000 outside 0-999"},
    {"H1500=2\n", "H number 1500 outside 0-999"},
    {"F99999=1\n", "F number 99999 outside 0-999"},
    {"MEMORY D-3= 1.0\n", "D number -3 outside 0-999"},
    {"MEMORY D1e30= 1.0\n", "outside 0-999"},
    {"MEMORY WK201= (1,2,3)\n", "work coordinate number 201 outside 0-200"},
    {"MEMORY WK-1= (1,2,3)\n", "work coordinate number -1 outside 0-200"},
    {"MEMORY G50= (1,2,3)\n", "G50 outside 0-200"},
    {"MEMORY G52= (1,2,3)\n", "G52 outside 0-200"},
};

TEST(ControllerMemory, IndicesOutsideTheirTableAreLoggedAndIgnored) {
  for (const RangeCase& k : kRangeCases) {
    // Capture has to begin before the load: with g_log_file null, load_text_into logs to a scratch
    // file that it then removes.
    log_capture_begin();
    ControllerPtr c = load_text(std::string("D1=7\n") + k.text);
    std::string log = log_capture_end();
    EXPECT_NE(log.find("line 2: "), std::string::npos) << k.text << " log: " << log;
    EXPECT_NE(log.find(k.logged), std::string::npos) << k.text << " log: " << log;
    EXPECT_FLOAT_EQ(c->d_offsets[1], 7.0f) << k.text;  // the line before is kept
    // Starts at 2 because D entry 1 holds the 7 of the line in front.
    for (int i = 2; i < CTL_TABLE_SIZE; i++) {
      ASSERT_EQ(c->d_offsets[i], 0.0f) << k.text;
      ASSERT_EQ(c->h_offsets[i], 0.0f) << k.text;
      ASSERT_EQ(c->feed_table[i], 0.0f) << k.text;
    }
    for (const WorkCoord& w : c->work_coords) ASSERT_TRUE(w.x == 0 && w.y == 0 && w.z == 0) << k.text;
  }
}

// G53 is the lowest G number accepted: 53 - 53 = 0, the same entry that WK0 and EXOFS set.
TEST(ControllerMemory, G53NamesTheCommonShift) {
  ControllerPtr c = load_text("MEMORY G53= (1,2,3)\n");
  EXPECT_DOUBLE_EQ(c->work_coords[0].x, 1.0);
  EXPECT_DOUBLE_EQ(c->work_coords[0].z, 3.0);
}

}  // namespace
