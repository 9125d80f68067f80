// The external editor link over recording system calls: the detection table, the parameter
// text and its quoting, the macro command ids and the jump macro file, the Hidemaru window
// search, re-use of the open window, jumps, steps and close commands, and its faults (a start
// that fails, a window that never shows up, a path too long, a macro file that cannot be written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/editor_link.h"
#include "shell/os.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "support/scratch.h"

namespace {

// The member-wise equality lets EXPECT_EQ compare whole vectors of messages, so one check covers
// their number, their order and every argument.
struct Sent {
  void* window;
  unsigned message;
  uintptr_t wparam;
  intptr_t lparam;
  bool operator==(const Sent& o) const {
    return window == o.window && message == o.message && wparam == o.wparam && lparam == o.lparam;
  }
};

// The recording system: windows exist by title; time passes only in pauses.
struct FakeSystem {
  std::vector<std::pair<std::string, std::string>> started;  // program, parameters
  int start_result = 1;
  std::vector<std::string> searched;  // titles asked for
  std::vector<EditorWindowInfo> windows;
  // Only fake_pause raises attempts. With 3 here, fake_find and fake_list answer as if no window
  // existed until the third pause has passed.
  int appear_after = 0;               // windows answer from this search attempt on
  int attempts = 0, lists = 0, pauses = 0;
  uint32_t clock = 0;
  std::vector<void*> forward;
  std::vector<Sent> sent;
  std::vector<Sent> notified;  // handed over without waiting for the answer
  std::vector<void*> gone;
  int year = 0;
} g_sys;

// Turns a small number into a non-null handle, so 4 gives 0x1004. The fakes only compare and
// record handles and do not dereference them, so no real window has to stand behind one.
void* window_id(int n) { return (void*)(intptr_t)(0x1000 + n); }

// The order of the calls is the order in which fake_list reports the windows and fake_find looks
// through them, which decides between equal titles. A title longer than the field is cut by
// snprintf.
void add_window(const std::string& title, int n, uint64_t created = 1, void* parent = nullptr) {
  EditorWindowInfo w = {};
  w.window = window_id(n);
  w.parent = parent;
  w.process_created = created;
  snprintf(w.title, sizeof w.title, "%s", title.c_str());
  g_sys.windows.push_back(w);
}

int fake_shell_open(const char* program, const char* parameters) {
  g_sys.started.push_back({program, parameters});
  return g_sys.start_result;
}
void* fake_find(const char* title) {
  // The title is recorded before the check for the window having appeared, so searched also holds
  // the titles of attempts that found nothing.
  g_sys.searched.push_back(title);
  if (g_sys.attempts < g_sys.appear_after) return nullptr;
  for (const EditorWindowInfo& w : g_sys.windows)
    if (std::string(w.title) == title) return w.window;
  return nullptr;
}
int fake_list(EditorWindowInfo* out, int max) {
  g_sys.lists++;
  if (g_sys.attempts < g_sys.appear_after) return 0;
  int n = 0;
  for (const EditorWindowInfo& w : g_sys.windows)
    if (n < max) out[n++] = w;
  return n;
}
// A handle counts as existing unless a test put it in gone, even if add_window never saw it. Tests
// can therefore work with window_id(9) without adding a window.
int fake_exists(void* w) {
  for (void* g : g_sys.gone)
    if (g == w) return 0;
  return 1;
}
void fake_forward(void* w) { g_sys.forward.push_back(w); }
int fake_send(void* w, unsigned m, uintptr_t wp, intptr_t lp) {
  g_sys.sent.push_back({w, m, wp, lp});
  return 1;
}
void fake_notify(void* w, unsigned m, uintptr_t wp, intptr_t lp) { g_sys.notified.push_back({w, m, wp, lp}); }
// Only this exact name gets a message number. Any other name yields 0, so a K2Editor jump that
// registers a different text fails the comparison with 0xC123.
unsigned fake_register(const char* name) { return std::string(name) == "K2EDITOR LINEJUMP" ? 0xC123 : 0; }
int fake_year(const char*) { return g_sys.year; }
// One pause is both a search attempt and the passing of ms on the fake clock. Search limits of
// several seconds are thus reached without real waiting.
void fake_pause(unsigned ms) {
  g_sys.pauses++;
  g_sys.attempts++;
  g_sys.clock += ms;
}
uint32_t fake_tick(void) { return g_sys.clock; }

// Puts the global link, its system calls, the recorder and the GUI double back to a fresh state
// before each test, because the code under test keeps its state in globals and would otherwise
// carry an open window over.
struct EditorLinkTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    g_sys = FakeSystem();
    g_editor = EditorLink();
    // The members are filled by position, so this list has to follow their order in EditorOps. The
    // notify call is not among them; the test of the steps sets it itself.
    g_editor_ops = EditorOps{fake_shell_open, fake_find, fake_list, fake_exists, fake_forward,
                             fake_send,       fake_register, fake_year, fake_pause, fake_tick};
    g_gui_double = GuiDouble();
    // The tests append file names to dir without a separator, so the text has to end with a slash.
    dir = std::filesystem::absolute(scratch_dir()).generic_string();
    snprintf(g_settings.exec_macro_name, sizeof g_settings.exec_macro_name, "PALDEXJUMP.MAC");
  }
  // Takes the fakes out again, so that later tests in the same program do not reach the recorder
  // through the global table.
  void TearDown() override {
    g_editor_ops = EditorOps();
    g_editor = EditorLink();
  }
  // Besides building the request it stores the program in the settings, because calls such as
  // app_editor_jump_to_line take no program. The macro number starts as -1 and a test can set
  // macro_no afterwards. The picked line goes before the main line when the parameters are built.
  EditorRequest request(const char* program, const char* option, const char* path, int picked = 0, int main = 0) {
    snprintf(g_settings.exec_program, sizeof g_settings.exec_program, "%s", program);
    return EditorRequest{program, option, -1, "PALDEXJUMP.MAC", path, picked, main};
  }
};

// ---- detection ----

TEST_F(EditorLinkTest, TheEndOfTheProgramNameChoosesTheEditorAndItsTitles) {
  struct Row {
    const char* program;
    int kind;
    int drop;
    const char* option;  // EXEC_OPTION "%1" as the kind leaves it
    const char *primary, *secondary;
  };
  const char* path = "C:\\NC\\part 1\\O1234.nc";
  const Row rows[] = {
      {"C:\\Tools\\Hidemaru.exe", EDITOR_HIDEMARU, 1, "/j%2 %1", "C:\\NC\\part 1\\O1234.nc ", "O1234.nc "},
      {"C:\\Tools\\hidemaru", EDITOR_HIDEMARU, 1, "/j%2 %1", "C:\\NC\\part 1\\O1234.nc ", "O1234.nc "},
      {"C:\\Tools\\maruo", EDITOR_HIDEMARU, 1, "/j%2 %1", "C:\\NC\\part 1\\O1234.nc ", "O1234.nc "},
      {"MARUO.EXE", EDITOR_HIDEMARU, 1, "/j%2 %1", "C:\\NC\\part 1\\O1234.nc ", "O1234.nc "},
      {"terapad.exe", EDITOR_TERAPAD, 1, "/j=%2 %1", "O1234.nc - TeraPad", "O1234.nc * - TeraPad"},
      {"D:\\k2\\K2Editor.exe", EDITOR_K2EDITOR, 1, "/j%2 %1", "C:\\NC\\part 1\\O1234.nc - K2Editor",
       "O1234.nc - K2Editor"},
      {"C:\\miw\\MIW.exe", 7, 0, "%1", "", ""},
      {"notepad", EDITOR_NONE, 1, "%1", "", ""},
      {"C:\\Windows\\notepad.exe", EDITOR_NONE, 1, "%1", "", ""},
      {"C:\\bin\\wzeditor.exe", 7, 0, "%1", "", ""},
      {"vim", 7, 0, "%1", "", ""},
      {"C:\\Tools\\Hidemaru.exe.bak", 7, 0, "%1", "", ""},  // five characters after the name: none
  };
  for (const Row& r : rows) {
    EditorLink e = {};
    e.kind = 7;  // a kind the detection does not choose stays
    EditorRequest q = request(r.program, "%1", path);
    // Starts at a value that no row expects, so a detection that leaves drop unwritten fails the
    // comparison.
    int drop = -1;
    char option[EDITOR_PATH_SIZE];
    EXPECT_EQ(app_detect_editor(&e, &q, &drop, option), r.kind) << r.program;
    EXPECT_EQ(drop, r.drop) << r.program;
    EXPECT_STREQ(option, r.option) << r.program;
    // Rows without an expected title skip this check, so they say nothing about what the title
    // fields hold for such programs.
    if (r.primary[0]) {
      EXPECT_STREQ(e.primary_title, r.primary) << r.program;
      EXPECT_STREQ(e.secondary_title, r.secondary) << r.program;
    }
  }
}

// Both programs give the same kind but different window texts. The second detection runs on the
// same link, so it also shows that every one of these fields is overwritten and not just filled
// when empty.
TEST_F(EditorLinkTest, HidemaruAndMaruoDifferInSuffixAndApplicationName) {
  EditorLink e = {};
  int drop;
  char option[EDITOR_PATH_SIZE];
  EditorRequest q = request("C:\\Tools\\Hidemaru.exe", "/j%2 %1", "C:\\NC\\a.nc");
  app_detect_editor(&e, &q, &drop, option);
  EXPECT_STREQ(e.suffix, " - 秀丸");
  EXPECT_EQ(e.suffix_length, 7);  // CP932: " - " and two double-byte characters
  // Only the leading " - " is compared, although the suffix takes 7 bytes at the end of the title.
  // The double-byte part is left out of the comparison.
  EXPECT_EQ(e.suffix_compared, 3);
  EXPECT_STREQ(e.application, "秀丸エディタ");
  EXPECT_STREQ(option, "/j%2 %1");  // longer than two characters: kept
  q = request("C:\\Tools\\maruo", "%1", "C:\\NC\\a.nc");
  app_detect_editor(&e, &q, &drop, option);
  EXPECT_STREQ(e.suffix, " - Maruo");
  EXPECT_EQ(e.suffix_length, 8);
  // " - Maruo" is 3 + 5 = 8 single-byte characters, and here all of them are compared.
  EXPECT_EQ(e.suffix_compared, 8);
  EXPECT_STREQ(e.application, "Maruo");
}

// The three detections share one link on purpose. MIW chooses no kind, so the K2Editor kind set
// before it remains, and the quoting flag MIW sets is not cleared by the Notepad detection that
// follows.
TEST_F(EditorLinkTest, K2EditorHasBracketTitlesAndMiwQuotingStaysOnceSeen) {
  EditorLink e = {};
  int drop;
  char option[EDITOR_PATH_SIZE];
  EditorRequest q = request("K2Editor.exe", "%1", "C:\\NC\\sub\\P1.nc");
  app_detect_editor(&e, &q, &drop, option);
  EXPECT_STREQ(e.bracket_title, "P1.nc[C:\\NC\\sub\\] - K2Editor");
  EXPECT_STREQ(e.modified_bracket_title, "[変更]P1.nc[C:\\NC\\sub\\] - K2Editor");
  q = request("MIW.exe", "%1", "C:\\NC\\P1.nc");
  app_detect_editor(&e, &q, &drop, option);
  EXPECT_EQ(e.miw_quoting, 1);
  EXPECT_EQ(e.kind, EDITOR_K2EDITOR);
  q = request("notepad", "%1", "C:\\NC\\P1.nc");
  app_detect_editor(&e, &q, &drop, option);
  EXPECT_EQ(e.miw_quoting, 1);
}

// The boundary lies between 2022, which gives 42, and 2023, which gives 31. The number chosen here
// is what app_close_editor later sends as the command id, so a wrong year means a wrong command.
TEST_F(EditorLinkTest, TeraPadsCloseCommandFollowsTheProgramsYear) {
  struct Row {
    int year, close;
  };
  // A program whose date cannot be read (0) counts as a current one.
  for (Row r : {Row{2023, 31}, Row{2030, 31}, Row{2022, 42}, Row{1999, 42}, Row{0, 31}}) {
    g_sys.year = r.year;
    EditorLink e = {};
    int drop;
    char option[EDITOR_PATH_SIZE];
    EditorRequest q = request("C:\\tp\\TeraPad.exe", "%1", "C:\\a.nc");
    app_detect_editor(&e, &q, &drop, option);
    EXPECT_EQ(e.terapad_close, r.close) << r.year;
  }
}

// ---- parameters ----

TEST_F(EditorLinkTest, ParametersInsertThePathQuotedAndTheLine) {
  struct Row {
    const char* option;
    const char* path;
    int line, miw;
    const char* want;
  };
  const Row rows[] = {
      {"/j=%2 %1", "C:\\a b\\x.nc", 120, 0, "/j=120 \"C:\\a b\\x.nc\""},
      {"/j=%2 %1", "C:\\a b\\x.nc", 120, 1, "/j=120 \"C:\\a b\\x.nc\""},
      {"%1 /j%2", "C:\\a b\\x.nc", 7, 1, "\"C:\\a b\\x.nc /j7\""},  // MIW: the quote at the very end
      {"/j%2 %1", "C:\\ab\\x.nc", 3, 1, "/j3 C:\\ab\\x.nc"},        // no blank, no quotes
      {"%3 %% %1%", "C:\\x.nc", 1, 0, "%3 %% C:\\x.nc%"},           // other "%" copied
      {"", "C:\\x.nc", 1, 0, ""},
  };
  for (const Row& r : rows) {
    char out[EDITOR_PARAMETER_SIZE];
    ASSERT_EQ(app_build_editor_parameters(r.option, r.path, r.line, r.miw, out, sizeof out), 1) << r.option;
    EXPECT_STREQ(out, r.want) << r.option;
  }
}

// A picked line counts by its magnitude, so -120 gives 120. Zero means that nothing was picked and
// the main line is taken, and if that is zero too the result is 1.
TEST_F(EditorLinkTest, TheLineIsThePickedOneElseTheMainLineAtLeastOne) {
  EXPECT_EQ(app_editor_parameter_line(120, 5), 120);
  EXPECT_EQ(app_editor_parameter_line(-120, 5), 120);
  EXPECT_EQ(app_editor_parameter_line(0, 5), 5);
  EXPECT_EQ(app_editor_parameter_line(0, 0), 1);
}

TEST_F(EditorLinkTest, AParameterTextThatDoesNotFitIsRefusedWhole) {
  // The path has 3 + 300 + 3 + 200 + 3 = 509 characters. With "/j9 " and two quotes the text takes
  // 515 bytes and a terminator, which EDITOR_PARAMETER_SIZE has to hold.
  std::string path = "C:\\" + std::string(300, 'd') + " x\\" + std::string(200, 'f') + ".nc";
  char out[EDITOR_PARAMETER_SIZE];
  ASSERT_EQ(app_build_editor_parameters("/j%2 %1", path.c_str(), 9, 0, out, sizeof out), 1);
  EXPECT_EQ(std::string(out), "/j9 \"" + path + "\"");  // a full path well over 128 bytes fits
  char small[16];
  // "/j9 C:\abcd\d.nc" is 16 characters and needs 17 bytes with its terminator. One byte too many
  // refuses the whole text and leaves the buffer empty, so no cut path can reach an editor.
  EXPECT_EQ(app_build_editor_parameters("/j%2 %1", "C:\\abcd\\d.nc", 9, 0, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(app_build_editor_parameters("/j%2 %1", "C:\\abc\\d.nc", 9, 0, small, sizeof small), 1);
  EXPECT_STREQ(small, "/j9 C:\\abc\\d.nc");  // exactly 15 bytes and the end
}

// The start wraps parameters holding a blank in quotes for K2Editor, MIW, TeraPad and wzeditor,
// whatever the case of the name. For Notepad and Hidemaru they pass unchanged, so a caller that
// needs quotes there has to add them itself.
TEST_F(EditorLinkTest, TheShellStartQuotesOnlyForTheEditorsThatWantIt) {
  struct Row {
    const char* program;
    const char* parameters;
    const char* want;
  };
  const Row rows[] = {
      {"C:\\k2\\K2Editor.exe", "C:\\a b\\x.ttl", "\"C:\\a b\\x.ttl\""},
      {"MIW", "C:\\a b\\x.ttl", "\"C:\\a b\\x.ttl\""},
      {"terapad.EXE", "C:\\a b\\x.ttl", "\"C:\\a b\\x.ttl\""},
      {"wzeditor.exe", "C:\\a b\\x.ttl", "\"C:\\a b\\x.ttl\""},
      {"terapad.exe", "C:\\ab\\x.ttl", "C:\\ab\\x.ttl"},
      {"notepad.exe", "C:\\a b\\x.ttl", "C:\\a b\\x.ttl"},
      {"hidemaru.exe", "C:\\a b\\x.ttl", "C:\\a b\\x.ttl"},
  };
  for (const Row& r : rows) {
    // Emptied for each row, so that the entry at index 0 is the start made by this row.
    g_sys.started.clear();
    EXPECT_EQ(app_shell_open_program(nullptr, r.program, r.parameters), 1);
    ASSERT_EQ(g_sys.started.size(), 1u);
    EXPECT_EQ(g_sys.started[0].second, r.want) << r.program;
  }
}

// A definition or settings file goes to its editor as one argument, quoted once whatever the
// editor; a missing program is reported, an empty one or an empty path starts nothing.
TEST_F(EditorLinkTest, AFileOpensInItsProgramAsOneQuotedArgument) {
  struct Row {
    const char* program;
    const char* path;
    const char* want;
  };
  const Row rows[] = {
      {"notepad.exe", "C:\\a b\\x.ttl", "\"C:\\a b\\x.ttl\""},
      {"C:\\hm\\hidemaru.exe", "C:\\a b\\x.ctl", "\"C:\\a b\\x.ctl\""},
      {"terapad.exe", "C:\\a b\\x.mtl", "\"C:\\a b\\x.mtl\""},  // not wrapped a second time
      {"C:\\k2\\K2Editor.exe", "C:\\a b\\paldex.ini", "\"C:\\a b\\paldex.ini\""},
      {"MIW.exe", "C:\\a b\\verify_form.def", "\"C:\\a b\\verify_form.def\""},
      {"WZEDITOR.EXE", "C:\\ab\\x.ttl", "C:\\ab\\x.ttl"},
      {"notepad.exe", "C:\\ab\\x.ttl", "C:\\ab\\x.ttl"},
  };
  for (const Row& r : rows) {
    g_sys.started.clear();
    EXPECT_EQ(app_open_file_in_program(nullptr, r.program, r.path), 1) << r.program;
    ASSERT_EQ(g_sys.started.size(), 1u);
    EXPECT_EQ(g_sys.started[0].first, r.program);
    EXPECT_EQ(g_sys.started[0].second, r.want) << r.program;
  }
  g_sys.started.clear();
  // An empty program or path returns 0 just as a failed start does, but without a message box; the
  // return value alone does not tell the two apart.
  EXPECT_EQ(app_open_file_in_program(nullptr, "", "C:\\x.ttl"), 0);
  EXPECT_EQ(app_open_file_in_program(nullptr, "notepad.exe", ""), 0);
  EXPECT_TRUE(g_sys.started.empty());
  EXPECT_TRUE(g_gui_double.boxes.empty());
  // A path too long for the command line is refused, not cut.
  std::string longest(EDITOR_PARAMETER_SIZE, 'p');
  EXPECT_EQ(app_open_file_in_program(nullptr, "notepad.exe", longest.c_str()), 0);
  EXPECT_TRUE(g_sys.started.empty());
  // A program that cannot be started is reported with its name.
  g_sys.start_result = 0;
  EXPECT_EQ(app_open_file_in_program(nullptr, "C:\\none\\ctl.exe", "C:\\x.ctl"), 0);
  // A count of exactly one also shows that the refusal of the too long path above raised no box.
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_NE(g_gui_double.boxes[0].text.find("C:\\none\\ctl.exe"), std::string::npos);
}

// ---- macro ----

TEST_F(EditorLinkTest, MacroCommandIdsByNumber) {
  struct Row {
    int n, id;
  };
  for (Row r : {Row{3, 148}, Row{20, 209}, Row{50, 253}, Row{-1, 283}, Row{0, 145}, Row{15, 160}, Row{16, 205},
                Row{30, 219}, Row{31, 234}, Row{80, 283}, Row{-5, 140}})
    EXPECT_EQ(app_editor_macro_command(r.n, 0), r.id) << r.n;
  // The second argument is the command already in force, which comes back when the number is out
  // of range.
  EXPECT_EQ(app_editor_macro_command(81, 148), 148);  // above 80: unchanged
}

// The program's file name, with or without its extension, is replaced by the macro name. A macro
// name that brings its own folder is used as it stands and the program's folder plays no part.
TEST_F(EditorLinkTest, TheMacroLivesBesideTheProgramUnlessItsNameHasAFolder) {
  struct Row {
    const char *program, *name, *want;
  };
  const Row rows[] = {
      {"C:\\Tools\\hidemaru", "J.MAC", "C:\\Tools\\J.MAC"},
      {"C:\\Tools\\Hidemaru.exe", "J.MAC", "C:\\Tools\\J.MAC"},
      {"C:\\Tools\\maruo", "J.MAC", "C:\\Tools\\J.MAC"},
      {"C:\\Tools\\Maruo.exe", "J.MAC", "C:\\Tools\\J.MAC"},
      {"C:\\Tools\\maruo.exe", "D:\\m\\J.MAC", "D:\\m\\J.MAC"},
  };
  for (const Row& r : rows) {
    char out[EDITOR_PATH_SIZE];
    ASSERT_EQ(app_editor_macro_path(r.program, r.name, out), 1);
    EXPECT_STREQ(out, r.want) << r.program;
  }
}

TEST_F(EditorLinkTest, TheJumpMacroHoldsTheLineMinusOne) {
  std::string program = dir + "Hidemaru.exe";
  std::string macro = dir + "PALDEXJUMP.MAC";
  struct Row {
    int line;
    const char* want;
  };
  for (Row r : {Row{1, "moveto 0,0;\n"}, Row{0, "moveto 0,0;\n"}, Row{57, "moveto 0,56;\n"}}) {
    ASSERT_EQ(app_write_editor_jump_macro(EDITOR_HIDEMARU, r.line, program.c_str(), "PALDEXJUMP.MAC"), 1);
    EXPECT_EQ(lf_text(read_file(macro)), r.want) << r.line;
  }
  EXPECT_EQ(app_write_editor_jump_macro(EDITOR_TERAPAD, 5, program.c_str(), "PALDEXJUMP.MAC"), 0);
  EXPECT_EQ(lf_text(read_file(macro)), "moveto 0,56;\n");
  // A macro that cannot be put in place leaves the previous one whole, and nothing beside it.
  app_os_inject_fault(APP_OS_FAULT_REPLACE, 1);
  EXPECT_EQ(app_write_editor_jump_macro(EDITOR_HIDEMARU, 9, program.c_str(), "PALDEXJUMP.MAC"), 0);
  app_os_inject_fault(APP_OS_FAULT_REPLACE, 0);
  EXPECT_EQ(lf_text(read_file(macro)), "moveto 0,56;\n");
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"PALDEXJUMP.MAC"});
}

// ---- the Hidemaru window search ----

struct HidemaruSearch : EditorLinkTest {
  EditorLink e = {};
  std::string path;
  // Has to run before pick or a candidate check, because both read the titles and the suffix this
  // leaves in e. Calling it again replaces them for another program or path.
  void detect(const char* program, const std::string& nc) {
    path = nc;
    int drop;
    char option[EDITOR_PATH_SIZE];
    EditorRequest q = request(program, "%1", path.c_str());
    app_detect_editor(&e, &q, &drop, option);
  }
  // Passes the windows in the order they were added. The path length goes along because it decides
  // whether the form for shortened titles is accepted.
  void* pick() { return app_pick_hidemaru_window(&e, g_sys.windows.data(), (int)g_sys.windows.size(), path.size()); }
};

// A title has to pass two tests: it begins with the primary or the secondary title, and its last
// suffix_length bytes begin with the compared part of the suffix. What lies between does not
// matter, which is why a title with an update mark after the name still matches.
TEST_F(HidemaruSearch, TitlesAreComparedAsBytesOfTheirBeginningAndSuffix) {
  detect("hidemaru.exe", "C:\\NC\\O1.nc");
  struct Row {
    const char* title;
    int candidate;
  };
  const Row rows[] = {
      {"C:\\NC\\O1.nc  - 秀丸", 1},
      {"O1.nc  - 秀丸", 1},
      {"O1.nc (更新) - 秀丸", 1},
      {"O1.nc  - XXXX", 1},     // only " - " of the suffix is compared
      {"O1.nc  -  秀丸", 0},    // the last 7 bytes do not begin with " - "
      {"O1.ncc - 秀丸", 0},     // "O1.nc " is the secondary title: the blank matters
      {"O12.nc - 秀丸", 0},
      {"C:\\NC\\O1.nc", 0},
      {"", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(app_hidemaru_candidate(&e, r.title, path.size()), r.candidate) << r.title;
  detect("maruo.exe", "C:\\NC\\O1.nc");
  EXPECT_EQ(app_hidemaru_candidate(&e, "O1.nc  - Maruo", path.size()), 1);
  EXPECT_EQ(app_hidemaru_candidate(&e, "O1.nc  - Marux", path.size()), 0);  // all 8 compared
}

TEST_F(HidemaruSearch, ALongPathMatchesByTheFileNameBeforeTheSuffix) {
  std::string folder = "C:\\" + std::string(60, 'p') + "\\";
  detect("hidemaru.exe", folder + "LONG.nc");
  // Guards the premise of the test: 3 + 60 + 1 + 7 = 71 bytes, long enough for the form with a
  // shortened title.
  ASSERT_GT(path.size(), 63u);
  // The editor shortens the path at the front; the name with its blank ends the text.
  EXPECT_EQ(app_hidemaru_candidate(&e, "C:\\...\\pppp\\LONG.nc  - 秀丸", path.size()), 1);
  // Only the bytes directly before the suffix are compared with the secondary title "LONG.nc ".
  // "XLONG.nc " ends with the same 8 bytes, so it counts as a candidate too.
  EXPECT_EQ(app_hidemaru_candidate(&e, "C:\\...\\pppp\\XLONG.nc  - 秀丸", path.size()), 1);
  EXPECT_EQ(app_hidemaru_candidate(&e, "C:\\...\\pppp\\LONG.nx  - 秀丸", path.size()), 0);
  // A short path does not get this form.
  detect("hidemaru.exe", "C:\\NC\\LONG.nc");
  // This path has 13 bytes. Without the long form the title would have to begin with the full path
  // or the file name, and it begins with neither.
  EXPECT_EQ(app_hidemaru_candidate(&e, "C:\\...\\LONG.nc  - 秀丸", path.size()), 0);
}

TEST_F(HidemaruSearch, TheNewestProcessWinsAndABusyEditorIsSkipped) {
  detect("hidemaru.exe", "C:\\NC\\O1.nc");
  add_window("O1.nc  - 秀丸", 1, 500);
  add_window("other.nc  - 秀丸", 2, 900);
  add_window("O1.nc  - 秀丸", 3, 700);
  add_window("C:\\NC\\O1.nc  - 秀丸", 4, 600);
  add_window("O1.nc  - 秀丸", 5, 700);  // not strictly later than window 3
  // Window 2 is the newest but shows another file. Among the candidates, 700 beats 500 and 600,
  // and window 5 with an equal 700 does not displace window 3, which was listed first.
  EXPECT_EQ(pick(), window_id(3));
  // The application window (its title the name or a beginning of it) under the winner: busy.
  add_window("秀丸", 6, 700, window_id(3));
  // A busy winner yields no window at all. The search does not fall back to the older candidates,
  // which belong to other processes.
  EXPECT_EQ(pick(), nullptr);
  g_sys.windows.back().parent = window_id(1);  // a dialog of another copy: no matter
  EXPECT_EQ(pick(), window_id(3));
}

// ---- the link ----

TEST_F(EditorLinkTest, OpeningStartsTheEditorFindsItsWindowAndReusesIt) {
  add_window("O1234.nc - TeraPad", 1);
  g_sys.appear_after = 3;
  EditorRequest q = request("terapad.exe", "%1", "C:\\NC\\a b\\O1234.nc", 120);
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(1));
  ASSERT_EQ(g_sys.started.size(), 1u);
  EXPECT_EQ(g_sys.started[0].first, "terapad.exe");
  // The option "%1" was replaced by TeraPad's own "/j=%2 %1". Both the building of the parameters
  // and the shell start can add quotes for this editor, so the text shows that only one of them
  // did.
  EXPECT_EQ(g_sys.started[0].second, "/j=120 \"C:\\NC\\a b\\O1234.nc\"");  // quoted once
  EXPECT_EQ(g_editor.open, 1);
  EXPECT_EQ(g_editor.can_jump, 1);
  EXPECT_STREQ(g_editor.last_path, "C:\\NC\\a b\\O1234.nc");
  EXPECT_EQ(g_sys.pauses, 3);  // a pause before every attempt
  // The same file (any case): the window comes forward, nothing is started.
  q.nc_path = "c:\\nc\\A B\\o1234.NC";
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(1));
  EXPECT_EQ(g_sys.started.size(), 1u);
  EXPECT_EQ(g_sys.forward, std::vector<void*>{window_id(1)});
}

// The whole path has to be equal for the open window to be used again. A comparison over a shared
// beginning would bring the wrong part program forward.
TEST_F(EditorLinkTest, APathThatOnlyBeginsLikeTheOpenOneStartsTheEditorAgain) {
  add_window("O1234.nc - TeraPad", 1);
  add_window("O12345.nc - TeraPad", 2);
  EditorRequest q = request("terapad.exe", "%1", "C:\\NC\\O12345.nc");
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(2));
  q.nc_path = "C:\\NC\\O1234.nc";
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(1));
  EXPECT_EQ(g_sys.started.size(), 2u);
  EXPECT_TRUE(g_sys.forward.empty());
  // A window the user closed is noticed at the next opening.
  g_sys.gone.push_back(window_id(1));
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(1));
  EXPECT_EQ(g_sys.started.size(), 3u);
}

// The window carries only the last of the four titles, so one attempt has to ask for all of them,
// with the mark for a modified file at the end.
TEST_F(EditorLinkTest, K2EditorIsLookedForByItsFourTitlesInOrder) {
  add_window("[変更]P1.nc[C:\\NC\\] - K2Editor", 1);
  EditorRequest q = request("K2Editor.exe", "%1", "C:\\NC\\P1.nc");
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(1));
  ASSERT_GE(g_sys.searched.size(), 4u);
  EXPECT_EQ(g_sys.searched[0], "P1.nc[C:\\NC\\] - K2Editor");
  EXPECT_EQ(g_sys.searched[1], "C:\\NC\\P1.nc - K2Editor");
  EXPECT_EQ(g_sys.searched[2], "P1.nc - K2Editor");
  EXPECT_EQ(g_sys.searched[3], "[変更]P1.nc[C:\\NC\\] - K2Editor");
}

TEST_F(EditorLinkTest, NotepadIsStartedWithoutASearch) {
  EditorRequest q = request("notepad", "%1", "C:\\NC\\P1.nc");
  // The null result does not mean a failed start here: Notepad runs, but the link holds no window
  // that it could jump in or bring forward.
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), nullptr);
  EXPECT_EQ(g_sys.started.size(), 1u);
  EXPECT_EQ(g_sys.pauses, 0);
  EXPECT_TRUE(g_sys.searched.empty());
  EXPECT_EQ(g_sys.lists, 0);
  EXPECT_EQ(g_editor.open, 0);
  EXPECT_EQ(g_editor.can_jump, 0);
}

TEST_F(EditorLinkTest, AnEditorThatCannotStartIsReportedAndNotSearchedFor) {
  g_sys.start_result = 0;
  EditorRequest q = request("C:\\none\\terapad.exe", "%1", "C:\\NC\\P1.nc");
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), nullptr);
  EXPECT_EQ(g_sys.pauses, 0);
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_NE(g_gui_double.boxes[0].text.find("C:\\none\\terapad.exe"), std::string::npos);
  EXPECT_EQ(g_editor.open, 0);
}

TEST_F(EditorLinkTest, AWindowThatNeverShowsUpEndsTheSearchAfterAFewSeconds) {
  EditorRequest q = request("terapad.exe", "%1", "C:\\NC\\P1.nc");
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), nullptr);
  // The clock moves only by the pauses, so it lands exactly on the limit as long as the limit is a
  // multiple of the pause length. Changing one constant alone can break this equality.
  EXPECT_EQ(g_sys.clock, (uint32_t)EDITOR_SEARCH_LIMIT_MS);
  EXPECT_EQ(g_sys.pauses, EDITOR_SEARCH_LIMIT_MS / EDITOR_SEARCH_PAUSE_MS);
  EXPECT_EQ(g_editor.open, 0);
  EXPECT_TRUE(g_gui_double.boxes.empty());
}

TEST_F(EditorLinkTest, ATooLongPathIsRefusedWithAMessage) {
  // The path has 1106 characters, more than the link accepts, and it is refused before anything is
  // started.
  std::string path = "C:\\" + std::string(1100, 'x') + ".nc";
  EditorRequest q = request("terapad.exe", "%1", path.c_str());
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), nullptr);
  EXPECT_TRUE(g_sys.started.empty());
  EXPECT_EQ(g_gui_double.boxes.size(), 1u);
}

TEST_F(EditorLinkTest, JumpsStepsAndTheCloseCommandOfEachKind) {
  void* w = window_id(9);
  struct Row {
    int kind;
    std::vector<Sent> jump, step1, step5, close;
  };
  // K has to equal the number fake_register returns, since K2Editor is addressed by a registered
  // message and not by a constant.
  const unsigned C = EDITOR_WM_COMMAND, T = EDITOR_TERAPAD_JUMP, K = 0xC123;
  const Row rows[] = {
      {EDITOR_TERAPAD, {{w, T, 120, 0}}, {{w, T, 1, 0}}, {{w, T, 5, 0}}, {{w, C, 42, 0}}},
      {EDITOR_K2EDITOR, {{w, K, 1, 120}}, {{w, K, 1, 1}}, {{w, K, 1, 5}}, {{w, C, 17, 0}}},
      {EDITOR_HIDEMARU, {{w, C, 148, 0}}, {{w, C, 23, 0}}, {{w, C, 15, 0}, {w, EDITOR_WM_KEYUP, 40, 1}},
       {{w, C, 10, 0}}},
      {EDITOR_NONE, {}, {}, {}, {}},
  };
  // The jump macro is written beside this program, so the setting has to point into the scratch
  // folder for the Hidemaru row.
  snprintf(g_settings.exec_program, sizeof g_settings.exec_program, "%sHidemaru.exe", dir.c_str());
  // Steps are handed over without a wait for the answer; jumps and the close are waited for.
  g_editor_ops.notify = fake_notify;
  for (const Row& r : rows) {
    // Set again for each row, because closing the editor in the row before made the link forget
    // its window.
    g_editor.window = w;
    g_editor.terapad_close = 42;
    g_editor.macro_command = 148;
    g_sys.sent.clear();
    app_editor_jump_to_line(r.kind, 120, 0);
    EXPECT_EQ(g_sys.sent, r.jump) << r.kind;
    g_sys.sent.clear();
    app_editor_step_line(r.kind, 1);
    EXPECT_EQ(g_sys.notified, r.step1) << r.kind;
    g_sys.notified.clear();
    app_editor_step_line(r.kind, 5);
    EXPECT_EQ(g_sys.notified, r.step5) << r.kind;
    EXPECT_TRUE(g_sys.sent.empty()) << r.kind;
    g_sys.notified.clear();
    app_close_editor(r.kind);
    EXPECT_EQ(g_sys.sent, r.close) << r.kind;
    // For EDITOR_NONE nothing is sent and the window is kept; the other kinds clear it after the
    // close command.
    EXPECT_EQ(g_editor.window, r.kind == EDITOR_NONE ? w : nullptr) << r.kind;
    // A forgotten window gets nothing more.
    g_editor.window = nullptr;
    g_sys.sent.clear();
    app_editor_jump_to_line(r.kind, 3, 0);
    app_close_editor(r.kind);
    EXPECT_TRUE(g_sys.sent.empty());
  }
  EXPECT_EQ(lf_text(read_file(dir + "PALDEXJUMP.MAC")), "moveto 0,119;\n");
}

TEST_F(EditorLinkTest, NoMacroCommandWithoutAFreshMacroFile) {
  // The program's folder does not exist: the macro cannot be written, so no command is sent
  // (the editor would run a stale macro and jump to a line of an earlier call).
  snprintf(g_settings.exec_program, sizeof g_settings.exec_program, "%smissing/Hidemaru.exe", dir.c_str());
  g_editor.window = window_id(9);
  // Window and command are both set, so the failed write is the only thing left that can hold the
  // message back.
  g_editor.macro_command = 148;
  app_editor_jump_to_line(EDITOR_HIDEMARU, 12, 0);
  EXPECT_TRUE(g_sys.sent.empty());
}

TEST_F(EditorLinkTest, OpeningHidemaruSetsTheMacroCommandAndWritesLineOne) {
  std::string program = dir + "Hidemaru.exe";
  add_window("P1.nc  - 秀丸", 4, 10);
  EditorRequest q = request(program.c_str(), "/j%2 %1", "C:\\NC\\P1.nc", 0, 40);
  // Number 20 falls in the run from 16 to 30, so the command becomes 189 + 20 = 209.
  q.macro_no = 20;
  EXPECT_EQ(app_open_nc_in_editor(nullptr, &q), window_id(4));
  EXPECT_EQ(g_editor.macro_command, 209);
  EXPECT_EQ(lf_text(read_file(dir + "PALDEXJUMP.MAC")), "moveto 0,0;\n");
  EXPECT_EQ(g_sys.started[0].second, "/j40 C:\\NC\\P1.nc");
}

}  // namespace
