// tokenizers.h - the value pickers every definition-file and settings reader uses.
//
// A reader walks one NUL-terminated line with a text position (a byte index, passed by
// reference). Reading is lenient: a number is the next text that begins with one of the number
// characters "1234567890-.\n", separators are skipped rather than required and a missing value
// reads as 0. After a number is read the position is left on the START of that number, not past
// it: reading the first value with def_next_float and each further one with
// def_next_comma_float walks a comma list one value at a time. Numbers are converted by the
// program's one number reader (app_read_decimal, shell/numbers.h).
//
//   def_skip_blanks_equals   past blanks and "="
//   def_skip_separators      past blanks, tabs, "=" and the full-width space 0x81 0x40
//   def_next_float/_double   the next number
//   def_next_comma_float/_double   the number after the next comma
//   def_number_after_semicolon     the second value of "30;10"
//   def_read_quoted_name     the next double-quoted text as a new heap string
//   def_has_percent_before_comma   "50%, 60" style percent test
//   def_percent_of_tool_area       p per cent of the area pi/4 d^2
//   def_skip_bytes           a fixed skip that stops at the end of the line
//   def_parse_int            integer conversion (blanks, sign, digits), bounded
//   def_key_matches          case-insensitive keyword prefix test
//   def_read_line            one line of a definition file into a 1024-byte buffer
#pragma once
#include <cstddef>
#include <cstdio>

enum { DEF_LINE_SIZE = 1024 };

void def_skip_blanks_equals(int* pos, const char* line);
void def_skip_separators(int* pos, const char* line);

// The next number from *pos; *pos is left on its first character. No number character before
// the NUL: 0 and the position unchanged. The float form narrows the double, clamped to the float
// range so that no reader ever sees an infinity.
void def_next_float(int* pos, const char* line, float* out);
void def_next_double(int* pos, const char* line, double* out);
// The number after the next comma; no comma: 0 and the position unchanged.
void def_next_comma_float(int* pos, const char* line, float* out);
void def_next_comma_double(int* pos, const char* line, double* out);
// The value written after a ";" belonging to the current value (0 when a comma comes first).
void def_number_after_semicolon(int* pos, const char* line, float* out);

// Frees *name, then reads the next text in double quotes into a new malloc'ed string (position
// left on the closing quote). Without both quotes *name is NULL and the position moves to the
// next blank or tab (just past an opening quote when there was one), else to the end of the line.
void def_read_quoted_name(int* pos, const char* line, char** name);

int def_has_percent_before_comma(const char* text);
// value := value x d x d x 0.0025 x pi, computed in double; 0 when the area lies beyond the float
// range (the value is then clamped to it).
int def_percent_of_tool_area(float* value, float diameter);

// Moves *pos on by count bytes but never past the terminating NUL of line.
void def_skip_bytes(int* pos, const char* line, int count);

// Is ch one of the number characters "1234567890-.\n"?
int def_is_number_char(int ch);

// Integer conversion as the C library's: leading blanks and tabs, an optional sign, the digits up
// to the first other character; 0 when there are none. Values beyond +-999999999 are clamped.
// *used (may be NULL) receives the bytes consumed (0 when no digit was found).
int def_parse_int(const char* text, int* used);
// 1 when text begins with key, compared without regard to ASCII case.
int def_key_matches(const char* text, const char* key);
// Reads one line (at most size - 1 bytes; a longer line continues as the next) and turns a CRLF
// line end into "\n", so that both builds see the same text. 1 read, 0 end of file or error.
// Its files are opened in binary ("rb"): the C runtime's text mode would end a file at a byte
// 0x1A and drop the lines after it, which are ordinary lines of a definition or scheme file.
int def_read_line(FILE* file, char* line, int size);
