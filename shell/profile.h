// profile.h - the settings file in the Windows profile ("INI") format: read a string or an
// integer of a section and key with a default, write a string.
//
//   app_profile_read_string, app_profile_read_int, app_profile_write_string
//       what the program calls. The Windows build reads with the system's
//       GetPrivateProfileStringA and GetPrivateProfileIntA (profile_win32.cpp), the native build
//       with the portable reader below (profile_posix.cpp); both write with the portable writer,
//       which never rewrites the file in place.
//   app_ini_read_string, app_ini_read_int, app_ini_write_string
//       the portable reader and writer, built on both targets so that the Windows tests can
//       compare it with the system's functions on the same files.
//   app_ini_edit_load, app_ini_edit_set, app_ini_edit_store
//       many writes to one file as one: the text read once, every write applied to it in
//       memory with the writer's rules, the result stored once.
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
// missing file is created. The new text is written whole into a scratch file made new beside the
// old one (app_open_scratch_beside), which is then renamed over it; when any step fails the old
// file is left byte for byte as it was, the scratch file is removed and the write reports failure.
// Two processes storing one file at the same time leave one's text whole, never a mix.
#pragma once
#include <cstddef>
#include <string>

enum { PROFILE_INT_BUFFER = 30 };

// Result of storing a file's text.
enum [[nodiscard]] AppIniResult {
  APP_INI_DONE = 1,            // stored, or nothing changed and nothing had to be written
  APP_INI_READ_FAILED = -1,    // the file exists but could not be read: nothing is written
  APP_INI_NO_SCRATCH = -2,     // no scratch file could be made beside it
  APP_INI_WRITE_FAILED = -3,   // the scratch file could not be written whole (a full disk)
  APP_INI_RENAME_FAILED = -4   // the scratch file could not be put in the file's place
};

int app_profile_read_string(const char* section, const char* key, const char* default_text,
                            char* out, size_t size, const char* path);
int app_profile_read_int(const char* section, const char* key, int default_value, const char* path);
// 1 written, 0 failed.
int app_profile_write_string(const char* section, const char* key, const char* value, const char* path);
// A group of writes stored as one: from app_profile_begin_group on, app_profile_write_string on
// that path only changes its text in memory (answering 1, or 0 when the file cannot be read);
// app_profile_end_group stores the text once and gives the AppIniResult. One group at a time.
void app_profile_begin_group(const char* path);
AppIniResult app_profile_end_group(void);

int app_ini_read_string(const char* section, const char* key, const char* default_text, char* out,
                        size_t size, const char* path);
int app_ini_read_int(const char* section, const char* key, int default_value, const char* path);
int app_ini_write_string(const char* section, const char* key, const char* value, const char* path);

// A file's text being edited in memory: as read, and with the writes so far.
struct AppIniEdit {
  std::string text, loaded;
  int read_failed;
};
// Reads path (a missing file is an empty text); 0 when it exists but cannot be read.
int app_ini_edit_load(AppIniEdit* e, const char* path);
// One write with app_ini_write_string's rules, on the text in memory.
void app_ini_edit_set(AppIniEdit* e, const char* section, const char* key, const char* value);
// The text in place of path, whole (AppIniResult); an unchanged text is not written.
AppIniResult app_ini_edit_store(const AppIniEdit* e, const char* path);

// The integer rule above, on a text already read.
int app_ini_text_to_int(const char* text);
