// line_pieces.cpp - NC lines longer than one block, delivered as blocks of at most NC_LINE_CHARS.
//
// A block holds at most NC_LINE_CHARS characters; a longer line continues as the next block of
// the same line (same line number). The cut never splits a word: it falls before the last
// blank, letter that starts a word, or "(" at or below NC_LINE_CHARS that lies outside a
// comment, so every word of the line is read once and whole. Two cases have no such place:
//   - a comment that starts the piece and runs past the limit: the piece ends with the comment
//     closed by its last character, and the rest of the comment is passed over (the next block
//     starts after its ")");
//   - one word longer than a block: it is cut at the limit.
// With a HEIDENHAIN ";" before the limit, the rest of the line is a comment and passed over.
//
//   line:  | G01 X1. Y2. ... X10.          X20. (long comment .... ) Y5. |
//          |<-------- first block -------->|<---- next block ---------->|
//                       cut before a blank or a word, never inside one
#include <cstring>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/files.h"

static int is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

static int clean_cut_before(const char* t, int i) {
  int c = (unsigned char)t[i];
  if (c == ' ' || c == '\t' || c == '(') return 1;
  return is_letter(c) && !is_letter((unsigned char)t[i - 1]);
}

int nc_cut_long_line(const char* text, int n, int* resume) {
  if (n <= NC_LINE_CHARS) {
    *resume = NC_PIECE_LINE_DONE;
    return n;
  }
  int best = 0, in_comment = 0;
  int semicolon = g_controller.dialect == NC_DIALECT_HEIDENHAIN;
  for (int i = 0; i <= NC_LINE_CHARS; i++) {
    int c = (unsigned char)text[i];
    if (i > 0 && !in_comment && clean_cut_before(text, i)) best = i;
    if (in_comment) {
      if (c == ')') in_comment = 0;
    } else if (c == '(') {
      in_comment = 1;
    } else if (semicolon && c == ';' && i < NC_LINE_CHARS) {
      *resume = NC_PIECE_PASS_LINE;
      return NC_LINE_CHARS;
    }
  }
  if (best > 0) {
    *resume = best;
    return best;
  }
  *resume = in_comment ? (int)NC_PIECE_PASS_COMMENT : (int)NC_LINE_CHARS;
  return NC_LINE_CHARS;
}

// Passes over the file up to and including the next ")" (or to the line end, which is consumed).
// 1 when the line goes on after it.
static int pass_over_comment(FILE* f) {
  int c;
  while ((c = fgetc(f)) != EOF && c != ')' && c != '\n') {
  }
  return c == ')';
}

static int pass_over_line(FILE* f) {
  int c;
  while ((c = fgetc(f)) != EOF && c != '\n') {
  }
  return 0;
}

// A line end right at the cut belongs to this line: consumed, and the line is done. Anything
// else is put back (by seeking: a stream promises only one pushed-back character).
static int goes_on_after_cut(FILE* f) {
  int c = fgetc(f);
  if (c == '\n' || c == EOF) return 0;
  if (c == '\r') {
    int d = fgetc(f);
    if (d == '\n' || d == EOF) return 0;
    fseek(f, -2L, SEEK_CUR);
    return 1;
  }
  fseek(f, -1L, SEEK_CUR);
  return 1;
}

int nc_read_line_piece(FILE* f, NcLinePieces* state, char* out, int* continued) {
  *continued = state->file == f && f && state->offset == ftell(f);
  state->file = nullptr;
  if (!f || !fgets(out, NC_LINE_CHARS + 2, f)) return -1;
  int n = (int)strlen(out);
  if (n <= NC_LINE_CHARS || out[n - 1] == '\n') return n;
  // NC_LINE_CHARS + 1 characters and no newline: a CR just before the newline still fits.
  if (out[n - 1] == '\r') {
    int ch = fgetc(f);
    if (ch == '\n' || ch == EOF) {
      out[n - 1] = '\n';
      return n;
    }
    fseek(f, -1L, SEEK_CUR);
  }
  int resume;
  int take = nc_cut_long_line(out, n, &resume);
  int goes_on;
  if (resume == NC_PIECE_PASS_COMMENT) {
    goes_on = pass_over_comment(f) && goes_on_after_cut(f);
  } else if (resume == NC_PIECE_PASS_LINE) {
    goes_on = pass_over_line(f);
  } else {
    // The characters after the cut are read again as the next block.
    if (fseek(f, (long)(resume - n), SEEK_CUR) != 0) return -1;
    goes_on = goes_on_after_cut(f);
  }
  if (goes_on) {
    state->file = f;
    state->offset = ftell(f);
  }
  if (resume == NC_PIECE_PASS_COMMENT) out[take - 1] = ')';
  out[take] = '\n';
  out[take + 1] = 0;
  return take + 1;
}

int nc_read_numbered_line(const char* path, long number, char* out, int size) {
  FILE* f = app_open_file(path, "rb");
  if (!f || size <= 0) {
    if (f) fclose(f);
    return 0;
  }
  // Counts newlines: the text shown is the start of the line, however long the line is.
  long line = 1;
  int c = 0, k = 0;
  while (line < number && (c = fgetc(f)) != EOF)
    if (c == '\n') line++;
  int found = 0;
  if (line == number && number >= 1) {
    while ((c = fgetc(f)) != EOF) {
      found = 1;  // the line has a character or its line end
      if (c == '\n' || c == '\r') break;
      if (k < size - 1) out[k++] = (char)c;
    }
  }
  out[k] = 0;
  fclose(f);
  return found;
}
