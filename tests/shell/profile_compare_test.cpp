// The profile reader against a table of awkward settings files. Natively the portable reader is
// checked against the answers written here; in the Windows build the same table also goes
// through the system's GetPrivateProfileStringA / GetPrivateProfileIntA (and writes through
// WritePrivateProfileStringA), which must give the portable reader's answers.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "shell/os.h"
#include "shell/profile.h"
#include "support/scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Lists settings files with the answers expected from them, and runs the portable reader and
// writer against those lists. The tables from string_cases, int_cases and write_cases are shared:
// the ProfileRead and ProfileWrite tests hold the portable functions to them in either build, and
// the ProfileCompare tests reuse them with the Windows calls. A test writes a case to a file with
// its own number in the current folder, applies write steps if there are any, and then asks the
// queries by path. Changing an expected answer therefore changes what both implementations must
// give.
struct StringQuery {
  const char* section;
  const char* key;
  const char* def;
  const char* expect;
};

struct IniCase {
  const char* name;
  std::string file;
  std::vector<StringQuery> queries;
};

// These live at namespace scope because StringQuery keeps bare pointers: the "long value" case
// stores kLong255.c_str(), which must outlive the call that builds the table. The lengths belong
// together: 300 characters read into a 256-byte buffer leave 255 and the terminator.
const std::string kLong(300, 'x');
const std::string kLong255(255, 'x');

// Several cases fix which entry wins. Under "duplicate sections and keys" Y is set only in the
// second section A, yet the answer is the default, so a later section of the same name is not
// searched. Under "missing bracket" the line "[B" opens no section, so Y=2 still belongs to A. A
// key line without "=" also hides a later one: X followed by X=5 gives the default.
std::vector<IniCase> string_cases() {
  // One matching outer pair of quotes is taken off, and it protects the blanks inside it: "a"b" in
  // quotes gives a"b, while a lone quote or a mismatched pair stays as written. Defaults go
  // through the same unquoting and lose trailing blanks, though a default of three blanks comes
  // back as one.
  return {
      {"blanks", "[Sec]\r\n  Key  =   value with  blanks \t \r\n\t[Other]  \r\nA=\r\n",
       {{"Sec", "Key", "d", "value with  blanks"},
        {" Sec ", " key ", "d", "value with  blanks"},
        {"Other", "A", "d", ""},
        {"Other", "B", "d", "d"}}},
      {"quotes",
       "[Q]\nK1=\"quoted\"\nK2='single'\nK3=\"mismatch'\nK4=\"\nK5=\"\"\nK6= \" inner \" \nK7=\"a\"b\"\n",
       {{"Q", "K1", "", "quoted"},
        {"Q", "K2", "", "single"},
        {"Q", "K3", "", "\"mismatch'"},
        {"Q", "K4", "", "\""},
        {"Q", "K5", "d", ""},
        {"Q", "K6", "", " inner "},
        {"Q", "K7", "", "a\"b"},
        {"Q", "none", "\"dq\"", "dq"}}},
      {"duplicate sections and keys", "[A]\nX=1\nx=2\n[B]\nX=b\n[a]\nX=3\nY=4\n",
       {{"A", "X", "d", "1"}, {"a", "x", "d", "1"}, {"A", "Y", "d", "d"}, {"B", "X", "d", "b"}}},
      {"missing bracket", "[A]\nX=1\n[B\nY=2\n[C]]\nZ=3\n[D] junk\nW=4\n",
       {{"A", "Y", "d", "2"}, {"B", "Y", "d", "d"}, {"C]", "Z", "d", "3"}, {"D", "W", "d", "4"}}},
      {"line ends", "[A]\r\nCRLF=1\r\n[B]\nLF=2\n[C]\rCR=3\rCR2=4\r\n\r\n\r\nAFTER=5",
       {{"A", "CRLF", "d", "1"}, {"B", "LF", "d", "2"}, {"C", "CR", "d", "3"}, {"C", "CR2", "d", "4"},
        {"C", "AFTER", "d", "5"}}},
      {"no final line end", "[A]\nX=last value",
       {{"A", "X", "d", "last value"}}},
      {"long value", "[A]\nL=" + kLong + "\n",
       {{"A", "L", "d", kLong255.c_str()}}},
      {"shift-jis", "[A]\nJ=\x93\xfa\x96\x7b\x8c\xea\n\x8c\xae=\x92\x6c\n",
       {{"A", "J", "d", "\x93\xfa\x96\x7b\x8c\xea"}, {"A", "\x8c\xae", "d", "\x92\x6c"}}},
      {"keys without values", "[A]\nX\nX=5\nE=\n=anon\n;C=1\n",
       {{"A", "X", "d", "d"}, {"A", "E", "d", ""}, {"A", "", "d", "anon"}, {"A", "C", "d", "d"},
        {"A", ";C", "d", "1"}}},
      {"names and case", "[define]\nmax magazine = 300\nMAX  MAGAZINE=2\n",
       {{"Define", "MAX MAGAZINE", "200", "300"}, {"DEFINE", "max  magazine", "200", "2"}}},
      {"keys before any section", "X=1\n[A]\nX=2\n[]\nX=3\n",
       {{"", "X", "d", "1"}, {"A", "X", "d", "2"}}},
      {"empty section name", "[A]\nX=2\n[]\nX=3\n",
       {{"", "X", "d", "d"}, {"A", "X", "d", "2"}}},
      {"empty section name ends a section", "[A]\n[ ]\nY=2\n",
       {{"A", "Y", "d", "d"}, {"", "Y", "d", "d"}}},
      {"defaults", "[A]\nX=1\n",
       {{"A", "none", "abc   ", "abc"}, {"A", "none", "   ", " "}, {"A", "none", "", ""},
        {"Z", "none", "a b ", "a b"}}},
      {"end-of-file mark", "[A]\nX=1\x1a\n\x1a\n",
       {{"A", "X", "d", "1"}}},
      {"blanks inside brackets", "[ Sp ]\nX=1\n[Sp]\nX=2\nY=3\n[\tS p\t]\nZ=4\n",
       {{"Sp", "X", "d", "1"}, {" Sp ", "X", "d", "1"}, {"Sp", "Y", "d", "d"}, {"S p", "Z", "d", "4"}}},
      {"non-ASCII blanks", "[A]\nX=1\xa0\n\xa0Y=2\nZ=\x81\x40v\x81\x40\n",
       {{"A", "X", "d", "1\xa0"}, {"A", "Y", "d", "d"}, {"A", "Z", "d", "\x81\x40v\x81\x40"}}},
  };
}

// The default stands in for a missing key and for an empty value (F gives 9), but not for text
// that is no number: E=abc gives 0.
struct IntQuery {
  const char* key;
  int def;
  int expect;
};

const char kIntFile[] =
    "[N]\nA=42\nB=-7\nC=0x1F\nD=12abc\nE=abc\nF=\nG= +5\nH=\"9\"\nI=4294967295\nJ=0X10\nK=0b101\n"
    "L=0o17\nM=99999999999\nO=3.7\n";

// Values wrap modulo 2^32 instead of saturating: 4294967295 reads as -1, and 99999999999 - 23 *
// 4294967296 = 1215752191. Prefixes count in lower case, so 0x1F is 31, while 0X10 stops after its
// first digit and gives 0. Reading ends at the first character that does not fit, which makes
// 12abc 12 and 3.7 3.
std::vector<IntQuery> int_cases() {
  return {{"A", 1, 42},  {"B", 1, -7},  {"C", 1, 31},   {"D", 1, 12},  {"E", 1, 0},
          {"F", 9, 9},   {"G", 1, 5},   {"H", 1, 9},    {"I", 1, -1},  {"J", 1, 0},
          {"K", 1, 5},   {"L", 1, 15},  {"M", 1, 1215752191}, {"O", 1, 3}, {"missing", -1, -1}};
}

TEST(ProfileRead, PortableReaderAnswersTheTable) {
  int n = 0;
  for (const IniCase& c : string_cases()) {
    std::string path = current_dir() + "profile_cmp_" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(write_file(path, c.file));
    for (const StringQuery& q : c.queries) {
      char out[256];
      // Filled with a visible character so that a zero byte left on the stack cannot pass for the
      // terminator the reader has to write.
      memset(out, '#', sizeof out);
      int len = app_ini_read_string(q.section, q.key, q.def, out, sizeof out, path.c_str());
      EXPECT_STREQ(out, q.expect) << c.name << " [" << q.section << "] " << q.key;
      // The result counts the characters stored, without the terminator and after any cut: the
      // 300-character value returns 255.
      EXPECT_EQ(len, (int)strlen(q.expect)) << c.name << " " << q.key;
    }
  }
}

// A size of n leaves room for n - 1 characters, so abcdef comes whole at 7 and as abc at 4. A
// quoted value needs one byte more than its text suggests: "abcd" comes whole at 6, but sizes 5
// and 4 both give abc. The default is cut in the same way, def to de at size 3.
TEST(ProfileRead, ValuesAreCutToTheBuffer) {
  std::string path = current_dir() + "profile_cut.ini";
  ASSERT_TRUE(write_file(path, "[A]\nV=abcdef\nQ=\"abcd\"\n"));
  struct {
    const char* key;
    size_t size;
    const char* expect;
  } cases[] = {{"V", 4, "abc"}, {"V", 1, ""},   {"V", 7, "abcdef"}, {"Q", 6, "abcd"},
               {"Q", 5, "abc"}, {"Q", 4, "abc"}, {"Q", 3, "ab"},   {"none", 3, "de"}};
  for (auto& c : cases) {
    char out[16];
    memset(out, '#', sizeof out);
    const char* def = "def";
    int len = app_ini_read_string("A", c.key, def, out, c.size, path.c_str());
    EXPECT_STREQ(out, c.expect) << c.key << " size " << c.size;
    EXPECT_EQ(len, (int)strlen(c.expect));
    // The byte just after the stated size must still hold the fill. The largest size in the table
    // is 7, so this index stays inside the 16 bytes of out.
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
}

TEST(ProfileRead, MissingFileGivesTheDefault) {
  std::string path = current_dir() + "profile_no_such_file.ini";
  // A file left by an earlier run would defeat the test; whether there was one to remove does not
  // matter.
  app_os_remove_file(path.c_str());
  char out[32];
  // The default is unquoted even when there is no file to read, so 'dq' returns length 2.
  EXPECT_EQ(app_ini_read_string("A", "X", "'dq'", out, sizeof out, path.c_str()), 2);
  EXPECT_STREQ(out, "dq");
  EXPECT_EQ(app_ini_read_int("A", "X", 77, path.c_str()), 77);
}

TEST(ProfileRead, IntegersFollowTheSystemConversion) {
  std::string path = current_dir() + "profile_int.ini";
  ASSERT_TRUE(write_file(path, kIntFile));
  for (const IntQuery& q : int_cases())
    EXPECT_EQ(app_ini_read_int("N", q.key, q.def, path.c_str()), q.expect) << q.key;
}

// Each sequence of writes is applied to a copy of the start file.
struct WriteStep {
  const char* section;
  const char* key;
  const char* value;
};

struct WriteCase {
  const char* name;
  std::string start;  // "" with create: no file at all
  bool create;
  // Applied in order to one file, so a later step sees what the earlier ones wrote.
  std::vector<WriteStep> steps;
  // Asked once, after the last step; values that a later step replaced are not checked.
  std::vector<StringQuery> after;
};

// In "key without value and duplicates" the new value has to land on the first X, the line without
// "=". Had it gone to X=5 instead, the reader would stop at the bare X and answer the default.
// Blanks around a written value do not survive the reading back.
std::vector<WriteCase> write_cases() {
  return {
      {"replace and add", "[Save]\r\nDISPLAY=0\r\nX = 5\r\n\r\n[Define]\r\nA=1\r\n", false,
       {{"Save", "DISPLAY", "1"}, {"save", "x", "120"}, {"Save", "WIDE", "800"}, {"New", "K", "v"}},
       {{"Save", "DISPLAY", "d", "1"}, {"Save", "X", "d", "120"}, {"Save", "WIDE", "d", "800"},
        {"Define", "A", "d", "1"}, {"New", "K", "d", "v"}}},
      {"create the file", "", true,
       {{"DMFdata", "INITIAL SIZE", "(0,0,0,100,100,30)"}, {"DMFdata", "INITIAL SIZE", "(1,2,3,4,5,6)"}},
       {{"DMFdata", "INITIAL SIZE", "d", "(1,2,3,4,5,6)"}}},
      {"no final line end", "[A]\nX=1", false,
       {{"A", "Y", "2"}, {"B", "Z", "3"}},
       {{"A", "X", "d", "1"}, {"A", "Y", "d", "2"}, {"B", "Z", "d", "3"}}},
      {"key without value and duplicates", "[A]\nX\nX=5\n[A]\nY=1\n", false,
       {{"A", "X", "7"}, {"A", "Y", "2"}},
       {{"A", "X", "d", "7"}, {"A", "Y", "d", "2"}}},
      {"blanks in values", "[A]\nX=1\n", false,
       {{"A", "X", "   lead and trail  "}},
       {{"A", "X", "d", "lead and trail"}}},
  };
}

TEST(ProfileWrite, PortableWriterReadsBack) {
  int n = 0;
  for (const WriteCase& c : write_cases()) {
    std::string path = current_dir() + "profile_w_" + std::to_string(n++) + ".ini";
    // Clears what an earlier run left; for a create case this is what makes the first write meet a
    // missing file.
    app_os_remove_file(path.c_str());
    if (!c.create) {
      ASSERT_TRUE(write_file(path, c.start));
    }
    for (const WriteStep& s : c.steps)
      EXPECT_EQ(app_ini_write_string(s.section, s.key, s.value, path.c_str()), 1) << c.name;
    for (const StringQuery& q : c.after) {
      char out[256];
      app_ini_read_string(q.section, q.key, q.def, out, sizeof out, path.c_str());
      EXPECT_STREQ(out, q.expect) << c.name << " " << q.key;
    }
  }
}

// Compares whole files, so untouched lines, blank lines and line ends count too. A replaced line
// keeps the file's spelling of the key but loses the blanks around "=": X = 5 becomes X=120. A new
// key goes after the last key of its section, before the blank line that follows, and a new
// section goes at the end. Added lines take the file's own line end, CR LF when the file is empty,
// and an unfinished last line is ended first.
TEST(ProfileWrite, PortableWriterKeepsTheLayout) {
  struct {
    std::string start;
    std::vector<WriteStep> steps;
    std::string expect;
  } cases[] = {
      {"; settings\r\n[Save]\r\nDISPLAY=0\r\nX = 5\r\n\r\n[Define]\r\nA=1\r\n",
       {{"Save", "DISPLAY", "1"}, {"save", "x", "120"}, {"Save", "WIDE", "800"}, {"New", "K", "v"}},
       "; settings\r\n[Save]\r\nDISPLAY=1\r\nX=120\r\nWIDE=800\r\n\r\n[Define]\r\nA=1\r\n"
       "[New]\r\nK=v\r\n"},
      {"[A]\nX=1", {{"A", "Y", "2"}, {"B", "Z", "3"}}, "[A]\nX=1\nY=2\n[B]\nZ=3\n"},
      {"", {{"S", "K", "1"}}, "[S]\r\nK=1\r\n"},
      {"[A]\r\n[B]\r\nX=1\r\n", {{"A", "K", "v"}}, "[A]\r\nK=v\r\n[B]\r\nX=1\r\n"},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string path = current_dir() + "profile_layout_" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(write_file(path, c.start));
    for (const WriteStep& s : c.steps) EXPECT_EQ(app_ini_write_string(s.section, s.key, s.value, path.c_str()), 1);
    EXPECT_EQ(read_file(path), c.expect);
  }
}

// The writer has to report 0 here; it is not expected to make the missing folder.
TEST(ProfileWrite, UnwritablePlaceFails) {
  std::string path = current_dir() + "no_such_folder\\x.ini";
  EXPECT_EQ(app_ini_write_string("A", "X", "1", path.c_str()), 0);
}

// When the new text cannot be written beside the file (no scratch file can be made, or it cannot
// be written whole), the write fails and the file keeps every byte: it is never rewritten in place. A
// file of the user's named like a scratch file of old ("<file>.new") is never touched.
TEST(ProfileWrite, FailedNewFileLeavesTheFileIntact) {
  std::string path = scratch_dir() + "profile_keep.ini";
  std::string users = path + ".new";
  const std::string start = "[Save]\r\nDISPLAY=0\r\n[Define]\r\nA=1\r\n";
  ASSERT_TRUE(write_file(path, start));
  ASSERT_TRUE(write_file(users, "mine"));
  app_os_inject_fault(APP_OS_FAULT_OPEN, 2);  // the read is the first open, the scratch file the second
  EXPECT_EQ(app_ini_write_string("Save", "DISPLAY", "1", path.c_str()), 0);
  EXPECT_EQ(read_file(path), start);
  // This time the scratch file can be opened and the first write to it fails, the other way to end
  // up without a complete new text.
  app_os_inject_fault(APP_OS_FAULT_WRITE, 1);
  EXPECT_EQ(app_ini_write_string("New", "K", "v", path.c_str()), 0);
  EXPECT_EQ(read_file(path), start);
  // The same call as the failed one now succeeds, so neither injected fault lingers and the failed
  // attempts left nothing in the way. DISPLAY is still 0 in the result because the first write was
  // refused as a whole.
  EXPECT_EQ(app_ini_write_string("New", "K", "v", path.c_str()), 1);
  EXPECT_EQ(read_file(path), start + "[New]\r\nK=v\r\n");
  EXPECT_EQ(read_file(users), "mine");
}

#ifdef _WIN32

TEST(ProfileCompare, SystemReaderGivesTheSameStrings) {
  int n = 0;
  for (const IniCase& c : string_cases()) {
    std::string path = current_dir() + "profile_sys_" + std::to_string(n++) + ".ini";
    ASSERT_TRUE(write_file(path, c.file));
    for (const StringQuery& q : c.queries) {
      // Small sizes compare the cutting as well as the values, down to 1, where only the
      // terminator fits. The returned lengths are compared separately because the system's count
      // for a cut value is part of what callers see.
      for (size_t size : {256, 8, 3, 2, 1}) {
        char mine[256], sys[256];
        memset(mine, '#', sizeof mine);
        memset(sys, '#', sizeof sys);
        int a = app_ini_read_string(q.section, q.key, q.def, mine, size, path.c_str());
        int b = (int)GetPrivateProfileStringA(q.section, q.key, q.def, sys, (DWORD)size, path.c_str());
        EXPECT_EQ(std::string(mine), std::string(sys)) << c.name << " " << q.key << " size " << size;
        EXPECT_EQ(a, b) << c.name << " " << q.key << " size " << size;
      }
    }
  }
}

TEST(ProfileCompare, SystemReaderGivesTheSameIntegers) {
  std::string path = current_dir() + "profile_sys_int.ini";
  ASSERT_TRUE(write_file(path, kIntFile));
  // The system call returns an unsigned number; the cast to int lets answers such as -7 and the
  // default -1 compare equal.
  for (const IntQuery& q : int_cases())
    EXPECT_EQ(app_ini_read_int("N", q.key, q.def, path.c_str()),
              (int)GetPrivateProfileIntA("N", q.key, q.def, path.c_str()))
        << q.key;
}

// Here the folder is missing too, not just the file. The test asks for agreement between the two
// readers and writes down no answer of its own, so it holds whatever the system does with the
// quoted default.
TEST(ProfileCompare, MissingFolderGivesTheDefaultUnchanged) {
  std::string path = current_dir() + "no_such_folder\\x.ini";
  char mine[32], sys[32];
  int a = app_ini_read_string("A", "X", "'q'", mine, sizeof mine, path.c_str());
  int b = (int)GetPrivateProfileStringA("A", "X", "'q'", sys, sizeof sys, path.c_str());
  EXPECT_STREQ(mine, sys);
  EXPECT_EQ(a, b);
}

// The system writer and the portable writer, each on its own copy, must leave files that every
// reader reads alike.
TEST(ProfileCompare, WritersLeaveFilesThatReadAlike) {
  int n = 0;
  for (const WriteCase& c : write_cases()) {
    std::string sys_path = current_dir() + "profile_ws_" + std::to_string(n) + ".ini";
    std::string own_path = current_dir() + "profile_wp_" + std::to_string(n) + ".ini";
    // Raised after both names are built, so the two copies of a case share one number.
    n++;
    app_os_remove_file(sys_path.c_str());
    app_os_remove_file(own_path.c_str());
    if (!c.create) {
      ASSERT_TRUE(write_file(sys_path, c.start));
      ASSERT_TRUE(write_file(own_path, c.start));
    }
    for (const WriteStep& s : c.steps) {
      // The system promises only a nonzero result on success, while the portable writer is held to
      // exactly 1.
      EXPECT_TRUE(WritePrivateProfileStringA(s.section, s.key, s.value, sys_path.c_str())) << c.name;
      EXPECT_EQ(app_ini_write_string(s.section, s.key, s.value, own_path.c_str()), 1) << c.name;
    }
    for (const StringQuery& q : c.after) {
      char a[256], b[256], d[256];
      // Three pairings are read: the system reader on each writer's file, then the portable reader
      // on the system's file. PortableWriterReadsBack covers the fourth, the portable reader on
      // its own writer's file. The bytes of the two files are not compared, so their layouts may
      // differ as long as the values agree.
      GetPrivateProfileStringA(q.section, q.key, q.def, a, sizeof a, sys_path.c_str());
      GetPrivateProfileStringA(q.section, q.key, q.def, b, sizeof b, own_path.c_str());
      app_ini_read_string(q.section, q.key, q.def, d, sizeof d, sys_path.c_str());
      EXPECT_STREQ(a, q.expect) << c.name << " " << q.key;
      EXPECT_STREQ(b, q.expect) << c.name << " " << q.key;
      EXPECT_STREQ(d, q.expect) << c.name << " " << q.key;
    }
  }
}

#endif

}  // namespace
