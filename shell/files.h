// files.h - the file and path helpers every subsystem uses.
//
//   app_open_file            the one open call for every file ("\" or "/" separators)
//   app_open_append_file     a file kept open for appending (the log): creates one missing folder
//                            level, else "Write protect"
//   app_open_scratch_beside  the scratch file of a safe save, beside its target, made new
//   app_replace_whole_file   a whole file's bytes put in place of a file through such a scratch
//   app_begin_output         an output file written whole: app_commit_output puts it in place
//                            (app_begin_output_logged and app_commit_output_logged log a failure
//                            and count it: app_failed_outputs), app_discard_output drops it (the
//                            target keeps its bytes); app_output_cause_text names why one failed
//   app_open_output_file     the same door, logged, opened for a text output (a report, a list)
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
// Opens path for appending only, created when missing: every write lands at the end of the file,
// whatever other processes append. Whole outputs go through app_begin_output instead.
FILE* app_open_append_file(const char* path, const char* folder, int show_message);
// The scratch file of a safe save (written whole, then renamed over the target): the target's
// name with a unique suffix and ".tmp", in the target's folder so that the rename stays within
// one folder, and created new, so that no file of the user's is ever opened or truncated for it.
// Opened for writing in mode ("wb" or "w"); its name goes to out. nullptr when none could be
// made. The caller removes it on every failure.
// The suffix is its owner (app_scratch_owner), the process id and a count
// ("<target>.<OWNER>.PPPPPPPPNNNN.tmp", hexadecimal): scratch files of the target left on
// this computer by a process that no longer runs (killed during its save) are removed here;
// those of running processes (this one too), of other computers (a shared folder: their process
// ids name nothing here) and of any other form are left alone. A name that would pass the path
// limit (APP_SCRATCH_PATH_LIMIT characters, the full path) keeps the folder and the suffix and
// cuts the target's name to fit; where the folder leaves no room for the suffix, the scratch file
// has a short name of its own in the folder ("~" and up to eight hexadecimal digits, ".tmp" when
// it fits; one a killed process leaves is not cleaned up), so that every target the system can
// take has its scratch file.
enum { APP_SCRATCH_PATH_LIMIT = 259 };
FILE* app_open_scratch_beside(const char* target, const char* mode, char* out, size_t size);
// The owner part of this process's scratch names: the computer's name, "-" and eight hexadecimal
// digits (upper case) of the FNV-1a hash of its installation's identity (app_os_install_id, in
// lower case), or the name alone when the system has no such identity.
void app_scratch_owner(char* out, size_t size);
// A whole file's bytes in place of target: written into a scratch file made new beside it, then
// renamed over it. A rename that fails other than on a file in use (which app_os_replace_file
// has already waited out) is tried rename_tries times in all, after waits of
// app_retry_wait_ms. On any failure the target keeps its bytes and no scratch file is left.
enum [[nodiscard]] AppReplaceResult {
  APP_REPLACE_DONE = 1,
  APP_REPLACE_NO_SCRATCH = -1,    // no scratch file could be made beside the target
  APP_REPLACE_WRITE_FAILED = -2,  // the scratch file could not be written whole (a full disk)
  APP_REPLACE_RENAME_FAILED = -3  // the scratch file could not take the target's place
};
AppReplaceResult app_replace_whole_file(const char* target, const void* data, size_t size, int rename_tries);
// The wait before try attempt + 1 of a step that another process may block for a moment: 10 ms
// growing to 160 ms.
unsigned app_retry_wait_ms(int attempt);

// An output file that appears whole or not at all. The writer streams into f, a scratch file
// beside the target; app_commit_output puts the complete output in place: with replace, the
// scratch file is renamed over the target (two copies writing one name leave one copy's whole
// output); with append, its bytes are added to the end of the target in one append (entries of
// copies appending at the same time are all kept). A failure (the open, a write, the close, the
// rename or the append), app_discard_output, or a run that never reaches the commit leave the
// target as it was; the scratch file is removed (one left by a killed process goes at the next
// output to that name).
enum AppOutputKind { APP_OUTPUT_REPLACE = 0, APP_OUTPUT_APPEND = 1 };
// Why an output was not put in place.
enum AppOutputCause {
  APP_CAUSE_NONE = 0,
  APP_CAUSE_WRITE = 1,         // a write or the close failed (a full disk), or no file could be made
  APP_CAUSE_IN_USE = 2,        // another program held the target past the retries
  APP_CAUSE_READ_ONLY_FOLDER = 3,  // the folder takes no new file
  APP_CAUSE_READ_ONLY_FILE = 4,    // the target is read-only
  APP_CAUSE_FOLDER = 5,            // a folder has the target's name
  APP_CAUSE_SCRATCH_GONE = 6,      // the scratch file was removed by another program before the rename
  APP_CAUSE_NAME = 7,              // the name is too long
  APP_CAUSE_NO_FOLDER = 8          // the target's folder does not exist
};
struct AppOutputFile {
  FILE* f;      // the stream to write; nullptr when nothing is open
  int kind;     // AppOutputKind
  int cause;    // AppOutputCause of the last failed begin or commit
  char target[APP_PATH_SIZE * 2];
  char scratch[APP_PATH_SIZE * 2 + 32];
  int program_name;  // the target's name is the program's own CP932 text (app_os_program_names)
};
// Opens the scratch file of target ("w" or, with binary, "wb"). A missing folder (one level,
// folder not empty) is created; when no file can be made, show_message shows "Write protect"
// with the path as caption. Returns o->f (nullptr on failure).
FILE* app_begin_output(AppOutputFile* o, const char* target, int kind, int binary, const char* folder,
                       int show_message);
// app_begin_output for an output a run or a command was asked for: when no scratch file can be
// made, a log line names the target and the cause, and the failure counts (app_failed_outputs).
FILE* app_begin_output_logged(AppOutputFile* o, const char* target, int kind, int binary, const char* folder,
                              int show_message);
// The output door's opening for a text output: app_begin_output_logged of path in text mode, its
// bytes added to the end of the target when append is set, in place of it otherwise; the folder
// and the message as there. The caller commits or discards the output as for app_begin_output.
FILE* app_open_output_file(AppOutputFile* o, int append, const char* path, const char* folder, int show_message);
// app_open_output_file of a file whose name (the path's last component) the program gives itself
// in CP932 text (the Japanese interface's "突出し長.txt"): created, replaced or appended under that
// name whatever the system's code page; the folder before it is text of the system's code page.
FILE* app_open_program_named_output(AppOutputFile* o, int append, const char* path, const char* folder,
                                    int show_message);
// APP_OUTPUT_DONE when the output is in place; otherwise the target keeps its bytes:
// APP_OUTPUT_IN_USE when the target cannot be replaced (another process held it past the
// retries; o->cause says when it is read-only or a folder, which are not waited for),
// APP_OUTPUT_FAILED for the rest (a write or the close failed: a full disk; the scratch file was
// removed). Closes o->f.
enum [[nodiscard]] AppOutputResult { APP_OUTPUT_DONE = 1, APP_OUTPUT_FAILED = 0, APP_OUTPUT_IN_USE = -1 };
AppOutputResult app_commit_output(AppOutputFile* o);
// app_commit_output, and a log line naming the target and the cause when the output is not put
// in place (the previous file is kept): a user who opens the file must know it is the old one.
// The failure counts (app_failed_outputs).
AppOutputResult app_commit_output_logged(AppOutputFile* o);
// The outputs of the logged begin and commit that were not put in place since the program
// started: the batch ends with its own exit code when any was.
int app_failed_outputs(void);
// The cause as the log names it beside a message ("the folder is read-only"); "" for none.
const char* app_output_cause_text(int cause);
// The cause of the last output (of any begin or commit) that was not put in place; APP_CAUSE_NONE
// when the last one was.
int app_last_output_cause(void);
// Closes o->f and removes the scratch file; the target keeps its bytes. Nothing when not open.
void app_discard_output(AppOutputFile* o);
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
