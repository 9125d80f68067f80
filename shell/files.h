// files.h - the file and path helpers every subsystem uses.
//
//   app_open_file            the one open call for every file ("\" or "/" separators)
//   app_open_output_file     output files: creates one missing folder level, else "Write protect"
//   app_open_scratch_beside  the scratch file of a safe save, beside its target, made new
//   app_find_last_char       last occurrence of a character, never inside a double-byte character
//   app_copy_text            the one copy of a text out of a line read from a file
//   app_is_lead_byte         the Shift-JIS lead byte test
//   app_normalize_path_case  a path in its on-disk spelling
//   app_resolve_shortcut     a shell shortcut's path replaced by its target (one level)
//   app_join_path            a folder and a name
//   app_locate_program_dirs  the current directory and the program's path and directory
//   app_stream_size          the size of an open file (64-bit)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum { APP_PATH_SIZE = 256 };

FILE* app_open_file(const char* path, const char* mode);
FILE* app_open_output_file(int append, const char* path, const char* folder, int show_message);
// The scratch file of a safe save (written whole, then renamed over the target): the target's
// name with a unique suffix and ".tmp", in the target's folder so that the rename stays within
// one folder, and created new, so that no file of the user's is ever opened or truncated for it.
// Opened for writing in mode ("wb" or "w"); its name goes to out. nullptr when none could be
// made. The caller removes it on every failure.
FILE* app_open_scratch_beside(const char* target, const char* mode, char* out, size_t size);
const char* app_find_last_char(const char* text, int ch);
// Copies the text up to NUL, CR or LF, at most size - 1 bytes, and terminates out (nothing is
// written when size is 0). A double-byte character is copied whole or not at all; a lead byte
// right before the end of the text or line is no character and is dropped, so no line end ever
// becomes a trail byte. Returns the bytes copied.
size_t app_copy_text(char* out, size_t size, const char* text);
int app_is_lead_byte(int ch);
int app_normalize_path_case(const char* path, char* result, size_t size);
long app_resolve_shortcut(char* path, size_t size, int* length_out);
// out (APP_PATH_SIZE bytes) := name when dir is empty; else dir, a "\" unless dir ends with one
// (or "/"), then name; cut to fit.
void app_join_path(const char* dir, const char* name, char* out);
// The current directory, the program path (from the module file name: the command-line text may
// lack the folder when the program was started through PATH) and the program directory (its text
// up to the last "\", ending in it; the current directory when there is no usable folder). Each
// output holds APP_PATH_SIZE bytes.
void app_locate_program_dirs(char* current_dir, char* program_path, char* program_dir);
// Size in bytes of the open file f, which keeps its position; -1 when it cannot be taken.
int64_t app_stream_size(FILE* f);
// out := path as one argument of a program's command line: in double quotes when it holds a
// blank or a tab (a path with blanks would otherwise reach the program as several arguments).
// 1 done; 0 (out empty) when it does not fit in size bytes.
int app_quote_path_argument(const char* path, char* out, size_t size);
