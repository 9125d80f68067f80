// profile.h - the settings file in the Windows profile ("INI") format: read a string or an
// integer of a section and key with a default, write a string.
//
//   app_profile_read_string, app_profile_read_int, app_profile_write_string
//       what the program calls. The Windows build hands them to the system's
//       GetPrivateProfileStringA, GetPrivateProfileIntA and WritePrivateProfileStringA
//       (profile_win32.cpp); the native build to the portable reader below (profile_posix.cpp).
//   app_ini_read_string, app_ini_read_int, app_ini_write_string
//       the portable reader and writer, built on both targets so that the Windows tests can
//       compare it with the system's functions on the same files.
//
// Reading rules (those of the system's profile functions):
//   - a line ends at CR or LF; blanks (space, tab, VT, FF, CR, LF, ^Z) around a line are ignored;
//     empty lines are skipped; there are no comments: a ";" line is just a key nobody asks for;
//   - "[" starts a section header whose name runs to the LAST "]" of the line (text after it is
//     ignored, blanks inside the brackets are dropped); a "[" line without "]" is an ordinary
//     key line; "[]" starts a section no name finds: the empty section name finds only the lines
//     before the first header;
//   - a key line is name "=" value, both trimmed; a line without "=" is a key without a value;
//   - section and key names are matched without regard to case, after trimming the names asked
//     for; only the FIRST section of a name is searched and the FIRST key of a name decides;
//   - a key without a value, a missing key or a missing section gives the default, whose
//     trailing spaces are dropped (the first character always stays);
//   - one pair of equal quotes (' or ") around the value (or the default) is removed;
//   - the result is cut to size - 1 bytes; the length copied is returned.
// Blanks are the ASCII ones: 0xA0 and the full-width space stay part of a value. (The system's
// reader decodes the file in the ANSI code page first; under code page 932 it also trims the
// full-width space and cuts over-long values by characters, not bytes.)
// Paths: the settings reader always passes a path with a folder; the system's functions look
// for a bare name in the Windows folder, the portable ones in the working folder.
// Integers: the value read into 30 bytes; empty gives the default; otherwise an optional sign,
// then decimal digits (or 0x hex, 0o octal, 0b binary), stopping at the first other character,
// with 32-bit wrap-around.
//
// Writing (app_ini_write_string) keeps the rest of the file byte for byte: the first line of the
// key in the first section of that name is replaced by "key=value", a missing key is added after
// the last line of its section, a missing section is added at the end with the key, and a
// missing file is created. The new file is written beside the old one and then put in its place;
// when that fails the old file is left as it was and the write reports failure.
#pragma once
#include <cstddef>

enum { PROFILE_INT_BUFFER = 30 };

int app_profile_read_string(const char* section, const char* key, const char* default_text,
                            char* out, size_t size, const char* path);
int app_profile_read_int(const char* section, const char* key, int default_value, const char* path);
// 1 written, 0 failed.
int app_profile_write_string(const char* section, const char* key, const char* value, const char* path);

int app_ini_read_string(const char* section, const char* key, const char* default_text, char* out,
                        size_t size, const char* path);
int app_ini_read_int(const char* section, const char* key, int default_value, const char* path);
int app_ini_write_string(const char* section, const char* key, const char* value, const char* path);

// The integer rule above, on a text already read.
int app_ini_text_to_int(const char* text);
