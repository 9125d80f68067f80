// Tests of the file dialogs' helpers and of the OK button the hook renames for the load modes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "shell/message_file.h"
#include "shell/plugins.h"
#include "ui/file_dialogs.h"
#include "ui/work_files.h"

namespace {

// The checked form of a field expression: a number, or two numbers joined by one operator, each
// part and the result finite and within the limit; anything else is refused, out untouched.
TEST(FieldExpression, CheckedFormTakesOnlyWholeFiniteValues) {
  struct Case {
    const char* text;
    int ok;
    double value;
  } cases[] = {{"12.5", 1, 12.5},  {" 10+2.5 ", 1, 12.5}, {"-3*2", 1, -6.0}, {"10/0", 1, 10.0},
               {"7-1", 1, 6.0},    {"4 * 1.5", 1, 6.0},   {"7-", 0, 0},      {"", 0, 0},
               {"abc", 0, 0},      {"nan", 0, 0},         {"1+nan", 0, 0},   {"inf", 0, 0},
               {"1e9*10", 0, 0},   {"2e9", 0, 0},         {"1+2+3", 0, 0},   {"5x", 0, 0},
               {"4+2.5", 1, 6.5},  {"-8/4", 1, -2.0},     {"1.5-0.5", 1, 1.0}};
  for (const Case& c : cases) {
    double out = -99.0;
    EXPECT_EQ(ui_evaluate_field_expression(c.text, 1e9, &out), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(out, c.ok ? c.value : -99.0) << c.text;
  }
}

// The checked reader of a field expression reads the field's text: an expression is taken, its
// value out; a refused text leaves out alone; the text the dialog showed gives the value kept
// behind it; a text longer than the field helpers read is no number.
TEST(FieldExpression, TheCheckedReaderTakesTheFieldsExpression) {
  HWND parent = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  enum { FIELD = 1001 };
  HWND edit = CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 150, 20, parent, (HMENU)(INT_PTR)FIELD, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  struct Case {
    const char* text;
    const char* shown;
    int ok;
    double value;
  } cases[] = {{"10+2.5", nullptr, 1, 12.5},     {"-3*2", nullptr, 1, -6.0},       {"10/0", nullptr, 1, 10.0},
               {"7-", nullptr, 0, 0},            {"abc", nullptr, 0, 0},           {"1e9*10", nullptr, 0, 0},
               {"   1.235", "   1.235", 1, 1.23456}, {"1.235", "   1.235", 1, 1.235},
               {"                       1+1", nullptr, 0, 0}, {"                      1+1", nullptr, 1, 2.0}};
  for (const Case& c : cases) {
    SetWindowTextA(edit, c.text);
    double out = -99.0;
    EXPECT_EQ(ui_get_field_expression(parent, FIELD, c.shown, 1.23456, 1e9, &out), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(out, c.ok ? c.value : -99.0) << c.text;
  }
  DestroyWindow(parent);
}

TEST(ThousandsSeparators, GroupsFromTheRightNeverInFront) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"1234567", "1,234,567"}, {"123", "123"}, {"1234", "1,234"}, {"123456", "123,456"}, {"", ""},
               {"-123456", "-123,456"}, {"-123", "-123"}, {"-1234567", "-1,234,567"}};
  for (const Case& c : cases) {
    char text[32];
    strcpy(text, c.in);
    ui_insert_thousands_separators(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(ExtensionLists, MatchTheNameEndAndBecomeFilterPatterns) {
  int slot = 1;
  EXPECT_EQ(ui_match_extension_list(&slot, "C:\\w\\part.abc", ".ABC"), 1);
  EXPECT_EQ(ui_match_extension_list(&slot, "C:\\w\\part.xyz", ".ABC;.XYZ"), 1);
  EXPECT_EQ(ui_match_extension_list(&slot, "C:\\w\\part.ab", ".ABC;.XYZ"), 0);
  EXPECT_EQ(ui_match_extension_list(nullptr, "part.abc", ".ABC"), 0) << "an empty slot matches nothing";
  char out[64];
  EXPECT_EQ(ui_extension_list_to_filter(out, ".ABC"), 5);
  EXPECT_STREQ(out, "*.ABC");
  ui_extension_list_to_filter(out, ".ABC;.XYZ");
  EXPECT_STREQ(out, "*.ABC;*.XYZ");
  // Two plug-in slots, the second unused: one pair is appended after the base's patterns.
  static const char base[] = "DMF(*.DMF)\0*.DMF\0";
  char names[100] = {}, lists[20] = {};
  strcpy(names, "Loader A");
  strcpy(lists, ".ABC");
  void* slots[2] = {&slot, nullptr};
  char filter[128];
  int n = ui_append_plugin_filters((int)sizeof base - 2, 2, slots, names, lists, base, filter, sizeof filter);
  static const char want[] = "DMF(*.DMF)\0*.DMF\0Loader A\0*.ABC\0";
  ASSERT_EQ(n, (int)sizeof want - 2);
  EXPECT_EQ(memcmp(filter, want, sizeof want), 0);
}

TEST(StripFileName, TakesBothSeparatorsAndNeverATrailByte) {
  char dir[256];
  ui_strip_file_name("C:\\work\\part.DMF", dir);
  EXPECT_STREQ(dir, "C:\\work");
  ui_strip_file_name("C:/work/sub/part.DMF", dir);
  EXPECT_STREQ(dir, "C:/work/sub");
  // "表" is 0x95 0x5C in Shift-JIS: its second byte is no separator.
  ui_strip_file_name("C:\\\x95\x5C\\a.DMF", dir);
  EXPECT_STREQ(dir, "C:\\\x95\x5C");
  ui_strip_file_name("C:\\\x95\x5C.DMF", dir);
  EXPECT_STREQ(dir, "C:");
}

TEST(SaveTarget, TheSameFileIsFoundWhateverTheSeparatorsAndCase) {
  EXPECT_EQ(ui_same_file("C:\\work\\Part.NC", "c:/WORK/part.nc"), 1);
  EXPECT_EQ(ui_same_file("C:\\work\\a.DMF", "C:\\work\\b.DMF"), 0);
  EXPECT_EQ(ui_same_file("", "C:\\a"), 0);
}

// The visible dialog windows of this program.
std::vector<HWND> own_dialogs(void) {
  std::vector<HWND> out;
  HWND w = nullptr;
  while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w)) out.push_back(w);
  }
  return out;
}

// How long the watch waits for the dialog to open: only a hang takes that long, also on a machine
// whose processors other programs keep busy.
enum { DIALOG_PATIENCE_MS = 120000 };

// Opens the work dialog of a load mode on another thread's watch: returns the OK button's text
// and cancels the dialog.
std::string ok_button_of_mode(LoadMode mode) {
  g_load_mode = mode;
  std::string text;
  std::thread watch([&text] {
    for (int t = 0; t < DIALOG_PATIENCE_MS; t += 50) {
      for (HWND w : own_dialogs()) {
        char ok[64] = "";
        GetDlgItemTextA(w, IDOK, ok, sizeof ok);
        text = ok;
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(50);
    }
  });
  char dir[256] = "", path[256] = "unchanged";
  int rc = ui_open_file_dialog(nullptr, OPEN_WORK_MODEL, dir, path);
  watch.join();
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(path, "unchanged") << "a cancelled dialog leaves the path";
  g_load_mode = LoadMode{};
  return text;
}

TEST(FileDialogHook, RenamesTheOkButtonByTheActiveLoadMode) {
  g_english_ui = 1;
  EXPECT_EQ(ok_button_of_mode(LoadMode{0, 1, 0, 0}), "&GO");
  EXPECT_EQ(ok_button_of_mode(LoadMode{1, 0, 0, 0}), "&Reverse");
  EXPECT_EQ(ok_button_of_mode(LoadMode{0, 0, 0, 1}), "&OK");
  EXPECT_EQ(ok_button_of_mode(LoadMode{0, 0, 1, 0}), "&Merge");
  EXPECT_EQ(ok_button_of_mode(LoadMode{1, 1, 1, 1}), "&GO") << "swing comes first";
  g_english_ui = 0;
  std::string merge = ok_button_of_mode(LoadMode{0, 0, 1, 0});
  EXPECT_EQ(merge, "\x82\xb1\x82\xea\x82\xf0\x83\x7d\x81\x5b\x83\x57") << "これをマージ";
}

// What the real dialog shows in its file-type box: every entry and the one selected.
struct TypeBox {
  std::vector<std::string> entries;
  int selected = -1;
};

// Runs open (a dialog call) while another thread reads the file-type box of the dialog that
// appears and cancels it; the call's result must be 0 (cancelled).
TypeBox type_box_of(const std::function<int()>& open) {
  TypeBox box;
  std::thread watch([&box] {
    for (int t = 0; t < DIALOG_PATIENCE_MS; t += 50) {
      for (HWND w : own_dialogs()) {
        HWND combo = GetDlgItem(w, 0x470);  // the file-type combo box (cmb1)
        if (!combo) continue;
        int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);

        if (n <= 0) continue;  // not filled yet
        for (int i = 0; i < n; i++) {
          char text[256] = "";
          if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof text)
            SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
          box.entries.push_back(text);
        }
        box.selected = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      Sleep(50);
    }
  });
  EXPECT_EQ(open(), 0);
  watch.join();
  return box;
}

// Loader, saver and reader slots as loading leaves them: the handles are only tested for null
// by the dialogs, so stand-in values do. Slot 1 of each kind was dropped (its INIT said no).
class PluginFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&g_plugins, 0, sizeof g_plugins);
    g_english_ui = 1;
    static int handle;
    auto name = [](char* out, const char* text) { strncpy(out, text, PLUGIN_TEXT_SIZE); };
    auto suffix = [](char* out, const char* text) { strncpy(out, text, PLUGIN_SUFFIX_SIZE); };
    g_plugins.loader_count = g_plugins.saver_count = g_plugins.reader_count = 3;
    for (int i = 0; i < 3; i++) {
      void* h = i == 1 ? nullptr : &handle;
      g_plugins.loaders[i].handle = g_plugins.savers[i].handle = g_plugins.readers[i].handle = h;
    }
    name(g_plugins.loaders[0].kind_name, "Loader A");
    suffix(g_plugins.loaders[0].suffix, ".ABC");
    name(g_plugins.loaders[1].kind_name, "Dropped");
    suffix(g_plugins.loaders[1].suffix, ".DRP");
    name(g_plugins.loaders[2].kind_name, "Loader C");
    suffix(g_plugins.loaders[2].suffix, ".C1;.C2");
    name(g_plugins.savers[0].kind_name, "Saver S");
    suffix(g_plugins.savers[0].suffix, ".SAV");
    name(g_plugins.readers[0].kind_name, "Path reader");
    suffix(g_plugins.readers[0].suffix, ".PTH");
    // A name that fills its whole buffer without a terminator is cut to 49 characters.
    memset(g_plugins.readers[2].kind_name, 'R', PLUGIN_TEXT_SIZE);
    suffix(g_plugins.readers[2].suffix, ".R;.S");
  }
  void TearDown() override {
    memset(&g_plugins, 0, sizeof g_plugins);
    g_english_ui = 0;
  }
};

TEST_F(PluginFilters, TheFiltersCarryTheLoadedPluginsAfterTheProgramsOwn) {
  static const char base[] = "DMF(*.DMF)\0*.DMF\0MODEL(*.DMF;*.STL)\0*.DMF;*.STL\0";
  char out[512];
  int n = ui_filter_with_plugins(PLUGIN_LOADER, base, (int)sizeof base, out, sizeof out);
  static const char want[] =
      "DMF(*.DMF)\0*.DMF\0MODEL(*.DMF;*.STL)\0*.DMF;*.STL\0Loader A\0*.ABC\0Loader C\0*.C1;*.C2\0";
  ASSERT_EQ(n, (int)sizeof want - 2);
  EXPECT_EQ(memcmp(out, want, sizeof want), 0);
  std::string r(out, (size_t)ui_filter_with_plugins(PLUGIN_READER, base, (int)sizeof base, out, sizeof out) + 2);
  EXPECT_NE(r.find(std::string("Path reader\0*.PTH\0", 18)), std::string::npos);
  EXPECT_NE(r.find(std::string(49, 'R') + std::string("\0*.R;*.S\0\0", 10)), std::string::npos);
  // No plug-in of the kind: the base alone, byte for byte.
  memset(&g_plugins.savers, 0, sizeof g_plugins.savers);
  g_plugins.saver_count = 0;
  n = ui_filter_with_plugins(PLUGIN_SAVER, base, (int)sizeof base, out, sizeof out);
  ASSERT_EQ(n, (int)sizeof base - 2);
  EXPECT_EQ(memcmp(out, base, sizeof base), 0);
  // A buffer too small for a pair keeps what fits, closed by two NULs.
  n = ui_filter_with_plugins(PLUGIN_LOADER, base, (int)sizeof base, out, (int)sizeof base + 4);
  EXPECT_EQ(n, (int)sizeof base - 2);
  EXPECT_EQ(out[n], 0);
  EXPECT_EQ(out[n + 1], 0);
}

TEST_F(PluginFilters, TheRealDialogsListThePluginKinds) {
  char dir[256] = "", path[256] = "unchanged";
  TypeBox work = type_box_of([&] { return ui_open_file_dialog(nullptr, OPEN_WORK_MODEL, dir, path); });
  std::vector<std::string> work_filter = {"DMF(*.DMF)", "STL Format(*.STL)", "MODEL(*.DMF;*.STL)", "Loader A",
                                         "Loader C"};
  EXPECT_EQ(work.entries, work_filter);
  EXPECT_EQ(work.selected, 2) << "the work dialog opens on its third entry";
  TypeBox base = type_box_of([&] { return ui_open_file_dialog(nullptr, OPEN_BASE_MODEL, dir, path); });
  EXPECT_EQ(base.entries, work_filter);
  // Shown again, the work dialog is the same: nothing the first one left behind is added.
  work = type_box_of([&] { return ui_open_file_dialog(nullptr, OPEN_WORK_MODEL, dir, path); });
  EXPECT_EQ(work.entries, work_filter);
  TypeBox tools = type_box_of([&] { return ui_open_file_dialog(nullptr, OPEN_TOOL_FILE, dir, path); });
  EXPECT_EQ(tools.entries, (std::vector<std::string>{"TTL(*.TTL)"}));
  char name[256] = "part";
  TypeBox save = type_box_of([&] { return ui_save_file_dialog(nullptr, SAVE_WORK_MODEL, dir, name); });
  ASSERT_EQ(save.entries.size(), 7u);
  EXPECT_EQ(save.entries[0], "DMF(*.DMF)");
  EXPECT_EQ(save.entries[5], "VRML2.0/Points(*.WRL)");
  EXPECT_EQ(save.entries[6], "Saver S") << "saver i is filter 7 + i";
  TypeBox png = type_box_of([&] { return ui_save_file_dialog(nullptr, SAVE_IMAGE, dir, name); });
  EXPECT_EQ(png.entries, (std::vector<std::string>{"Image File(*.PNG)"}));
  char list[256] = "*.NC;*.TAP";
  TypeBox nc = type_box_of([&] { return ui_open_nc_file_dialog(nullptr, dir, list); });
  EXPECT_EQ(nc.entries, (std::vector<std::string>{"user specified files(*.NC;*.TAP)", "NC-File(*.NC)", "All(*.*)",
                                                  "Path reader", std::string(49, 'R')}));
  EXPECT_STREQ(list, "*.NC;*.TAP") << "a cancelled dialog leaves the pattern";
  EXPECT_STREQ(path, "unchanged");
}

}  // namespace
