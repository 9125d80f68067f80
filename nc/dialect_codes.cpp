// dialect_codes.cpp - which of the three dialects reads each G code and dialect word.
//
// The one table below says, for every G code and dialect word that changes what is cut, which
// dialects the block interpreter reads it in (read_by) and in which dialects' programs it is a
// word although no dialect here reads it (used_by: the HEIDENHAIN polar moves G11-G13, the
// Fanuc-style polar coordinates G15/G16). The G word handler asks it before it acts on a code,
// so a code is acted on exactly where the table says. A code or word that the active dialect
// passes over while another dialect reads or uses it is told once per pass with its first line,
// each code apiece (the log keeps one line per run when a batch makes several passes). Codes no
// dialect has (G21, G94 ...) change nothing here and are passed over silently.
#include <cstdio>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/log.h"

enum { NORMAL = 1, OSP = 2, HEIDENHAIN = 4, ALL = NORMAL | OSP | HEIDENHAIN };

struct NcDialectCode {
  int first, last;  // G codes (501 G50.1, 511 G51.1); -1 for a word
  int word;         // NcDialectWord, -1 for G codes
  int read_by, used_by;
};

static const char* const kWordNames[NC_DIALECT_WORD_COUNT] = {";", "TOOL CALL", "CALL", "RTS"};

static const NcDialectCode kCodes[] = {
    {0, 4, -1, ALL, 0},                           // motion, dwell
    {6, 6, -1, ALL, 0},                           // G06.2 NURBS
    {10, 10, -1, NORMAL, HEIDENHAIN},             // data setting (HEIDENHAIN: polar rapid)
    {11, 13, -1, 0, HEIDENHAIN},                  // HEIDENHAIN polar line and arcs
    {15, 16, -1, OSP, NORMAL},                    // OSP work-system switch (NORMAL: polar coordinates)
    {17, 20, -1, ALL, 0},                         // planes, inch
    {27, 30, -1, ALL, 0},                         // reference returns
    {39, 42, -1, ALL, 0},                         // corner arc, radius compensation
    {43, 44, -1, NORMAL, 0},                      // tool length offset
    {49, 49, -1, NORMAL, 0},
    {50, 51, -1, ALL, 0},                         // scaling
    {52, 52, -1, NORMAL, 0},                      // local shift
    {53, 53, -1, ALL, 0},                         // NORMAL machine coordinates, OSP/HEIDENHAIN length cancel
    {54, 55, -1, NORMAL, 0},                      // work coordinate systems
    {56, 56, -1, ALL, 0},                         // NORMAL G56, OSP/HEIDENHAIN length offset
    {57, 59, -1, NORMAL, 0},
    {65, 67, -1, ALL, 0},                         // macro calls end the scan
    {68, 69, -1, NORMAL, 0},                      // coordinate rotation
    {70, 89, -1, ALL, 0},                         // canned cycles (HEIDENHAIN: their definitions)
    {90, 92, -1, ALL, 0},
    {98, 99, -1, ALL, 0},
    {132, 132, -1, ALL, 0},                       // NURBS
    {501, 501, -1, NORMAL, 0},                    // G50.1, G51.1 mirror image
    {511, 511, -1, NORMAL, 0},
    {-1, -1, NC_WORD_SEMICOLON, HEIDENHAIN, 0},   // the rest of the block is a comment
    {-1, -1, NC_WORD_TOOL_CALL, HEIDENHAIN, 0},
    {-1, -1, NC_WORD_CALL, OSP, 0},               // subprogram call and return
    {-1, -1, NC_WORD_RTS, OSP, 0},
};

static int dialect_bit(void) {
  switch (g_controller.dialect) {
    case NC_DIALECT_OSP: return OSP;
    case NC_DIALECT_HEIDENHAIN: return HEIDENHAIN;
    default: return NORMAL;
  }
}

static const char* dialect_name(void) {
  int d = g_controller.dialect;
  return d == NC_DIALECT_OSP ? "OSP" : d == NC_DIALECT_HEIDENHAIN ? "HEIDENHAIN" : "NORMAL";
}

// Where a code's or word's told flag lives: G0-G199 by number, then G50.1, G51.1 and the words.
static int told_slot(const NcDialectCode* e, int code) {
  if (e->first < 0) return NC_CODE_FLAGS + 2 + e->word;
  if (code == 501) return NC_CODE_FLAGS;
  if (code == 511) return NC_CODE_FLAGS + 1;
  return code >= 0 && code < NC_CODE_FLAGS ? code : -1;
}

// 1 when the active dialect reads the entry; otherwise the entry is told once per pass when
// another dialect reads or uses it (name: how the program wrote it).
static int reads(const NcDialectCode* e, int code, const char* name) {
  int own = dialect_bit();
  if (!e || (e->read_by & own)) return 1;
  int others = (e->read_by | e->used_by) & ~own;
  if (!others && !(e->used_by & own)) return 0;
  NcModalState* m = &g_nc_modal;
  int slot = told_slot(e, code);
  if (slot < 0 || slot >= NC_DIALECT_TOLD_SLOTS || m->dialect_told[slot]) return 0;
  m->dialect_told[slot] = 1;
  char text[200];
  if (others)
    snprintf(text, sizeof text, "NC line %d: %s is a word of another dialect; the %s controller ignores it\n",
             m->main_line, name, dialect_name());
  else
    snprintf(text, sizeof text, "NC line %d: %s is not read by the %s controller: passed over\n", m->main_line,
             name, dialect_name());
  app_log_condition(text);  // the passes of one batch over the program tell it once
  return 0;
}

int nc_dialect_reads_g(int code) {
  const NcDialectCode* entry = nullptr;
  for (const NcDialectCode& e : kCodes)
    if (e.first >= 0 && code >= e.first && code <= e.last) entry = &e;
  if (!entry) return 1;  // a code no dialect has: the switch stores it and does nothing
  char name[16];
  if (code == 501 || code == 511) snprintf(name, sizeof name, "G%d.1", code / 10);
  else snprintf(name, sizeof name, "G%d", code);
  return reads(entry, code, name);
}

int nc_dialect_reads_word(int word) {
  for (const NcDialectCode& e : kCodes)
    if (e.first < 0 && e.word == word) return reads(&e, -1, kWordNames[word]);
  return 0;
}
