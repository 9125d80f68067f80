// pass_findings.cpp - what a pass of the interpreter reads otherwise than the program means.
//
// The block scan passes over every character it does not know (lower-case letters, letters
// without a meaning in the dialect, "#", "[", "=" ...), and the advancing readers take a value
// text that is no number ("X[2*5.]", "Z#1") as 0. Without a character check in the controller
// these programs run with words missing; the pass counts such characters and tells the count
// and the first line at its end, once. A length word without a decimal point is read in the
// controller's increments (right for a control that reads it so, 1000 times too small for a
// program written for one that does not): the first non-zero axis, centre or radius value read
// so is told at once, once per pass; so are the first angle and the first scale factor read in
// increments (in every decimal mode).
//
// Characters that belong to values or are harmless marks are not counted: digits, ".", "+",
// "-", blanks, "/", "%", ";" and the "<" ">" of a call by name. Counting runs only while
// nc_interpret_block scans a text block (block_scanning): the stop test and the pre-scan read
// words of lines that the scan reads again.
#include <cstdio>
#include <cstring>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/log.h"

static int counted(int ch) {
  if (ch >= '0' && ch <= '9') return 0;
  return ch != 0 && strchr(".+- \t\r\v\f/%;<>", ch) == nullptr;
}

static void keep_first_line(const char* text) {
  NcModalState* m = &g_nc_modal;
  m->unread_line = m->main_line;
  size_t n = strcspn(text, "\r\n");
  if (n >= sizeof m->unread_text) n = sizeof m->unread_text - 1;
  memcpy(m->unread_text, text, n);
  m->unread_text[n] = 0;
}

void nc_note_unread(const char* text, int from, int to) {
  NcModalState* m = &g_nc_modal;
  if (!m->block_scanning) return;
  int n = 0;
  for (int k = from; k < to && text[k]; k++) n += counted((unsigned char)text[k]);
  if (n == 0) return;
  if (m->unread_count == 0) keep_first_line(text);
  m->unread_count = m->unread_count > 0x7FFFFFFF - n ? 0x7FFFFFFF : m->unread_count + n;
}

static int length_letter(int ch) {
  const ControllerDef* c = &g_controller;
  return ch == 'R' || (ch && (memchr(c->axis_letters, ch, 3) || memchr(c->centre_letters, ch, 3)));
}

// The word as the program wrote it (letter and value text, trailing blanks dropped, at most 40
// characters): its length.
static int word_length(const char* text, int letter_at, int value_end) {
  int n = value_end - letter_at;
  while (n > 1 && (text[letter_at + n - 1] == ' ' || text[letter_at + n - 1] == '\t')) n--;
  return n > 40 ? 40 : n;
}

void nc_note_increment_value(const char* text, int letter_at, int value_end, double value) {
  NcModalState* m = &g_nc_modal;
  if (!m->block_scanning || m->increments_told || value == 0.0 || letter_at < 0) return;
  if (!length_letter((unsigned char)text[letter_at])) return;
  m->increments_told = 1;
  char text_out[200];
  snprintf(text_out, sizeof text_out,
           "NC line %d: %.*s has no decimal point and is read in increments of 1/%d mm: %.6g mm "
           "(DECIMAL POINT NORMAL reads lengths as written)\n",
           m->main_line, word_length(text, letter_at, value_end), text + letter_at,
           g_controller.length_units > 0 ? g_controller.length_units : 1000, value);
  app_log_condition(text_out);
}

// Angles and scale factors are counted in the controller's UNIT(DEG) and UNIT(SCALE) under every
// DECIMAL POINT setting: "G68 X0 Y0 R45" turns 0.045 degrees, "G51 P2" scales by 0.002.
void nc_note_divided_value(const char* text, int letter_at, int value_end, double value, int divisor) {
  NcModalState* m = &g_nc_modal;
  if (!m->block_scanning || value == 0.0 || letter_at < 0) return;
  int angle = m->setup_g == 68;
  int32_t* told = angle ? &m->angle_told : &m->factor_told;
  if (*told) return;
  *told = 1;
  int n = word_length(text, letter_at, value_end);
  char text_out[240];
  if (angle)
    snprintf(text_out, sizeof text_out,
             "NC line %d: %.*s has no decimal point and is read in increments of 1/%d degree: %.6g degrees "
             "(angles are read so under every DECIMAL POINT setting)\n",
             m->main_line, n, text + letter_at, divisor, value);
  else
    snprintf(text_out, sizeof text_out,
             "NC line %d: %.*s has no decimal point and is read in increments of 1/%d: a scale factor of %.6g "
             "(scale factors are read so under every DECIMAL POINT setting)\n",
             m->main_line, n, text + letter_at, divisor, value);
  app_log_condition(text_out);
}

void nc_log_unread(void) {
  const NcModalState* m = &g_nc_modal;
  if (m->unread_count <= 0) return;
  // Cannot be cut: the words and two numbers take under 120 characters, the kept line at most
  // NC_LINE_SIZE - 1 (keep_first_line terminates it inside its buffer).
  char text[NC_LINE_SIZE + 160];
  snprintf(text, sizeof text,
           "NC: %d characters not read (lower case, unknown letters or signs); the first in line %d: %.*s\n",
           m->unread_count, m->unread_line, (int)sizeof m->unread_text - 1, m->unread_text);
  app_log_condition(text);
}
