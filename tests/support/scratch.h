// scratch.h - per-test scratch folders under the test program's working directory.
#pragma once
#include <string>
#include <vector>

// A fresh, empty folder named for the current test; returned with a trailing separator.
std::string scratch_dir(void);
// The current directory (where relative names go) with its trailing separator; a failed look-up
// fails the test and gives "".
std::string current_dir(void);
// Writes bytes to a file; true when done (callers ASSERT_TRUE or EXPECT_TRUE it).
bool write_file(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string read_file(const std::string& path);
// The names in a folder (files and folders, not "." or ".."), sorted.
std::vector<std::string> folder_names(const std::string& dir);
#ifndef _WIN32
// From now on no file of this process grows past bytes, as on a disk that is full from there
// on (writes beyond fail with EFBIG); limit_file_size(-1) lifts the limit again.
void limit_file_size(long bytes);
#endif
// Path of a file under tests/data of the source tree.
std::string test_data(const std::string& relative);
// Text with every CRLF turned into LF: text files written by the Windows build end lines with
// CRLF, the native build's with LF.
std::string lf_text(const std::string& text);
// How often what occurs in text, the occurrences not overlapping.
size_t count_of(const std::string& text, const std::string& what);
