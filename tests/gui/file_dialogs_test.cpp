// Tests of the file dialogs' helpers and of the OK button the hook renames for the load modes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <thread>

#include "shell/message_file.h"
#include "ui/file_dialogs.h"
#include "ui/work_files.h"

namespace {

TEST(FieldExpression, EvaluatesOneOperatorAfterTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
    int applied;
  } cases[] = {
      {"12.5", 12.5, 0}, {"-3*2", -6.0, 1}, {"10/0", 10.0, 1}, {"7-", 7.0, 1},
      {"4+2.5", 6.5, 1}, {"-8/4", -2.0, 1}, {"abc", 0.0, 0},  {"1.5-0.5", 1.0, 1},
  };
  for (const Case& c : cases) {
    double out = -99.0;
    EXPECT_EQ(ui_evaluate_field_expression(c.text, &out), c.applied) << c.text;
    EXPECT_DOUBLE_EQ(out, c.value) << c.text;
  }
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

// Opens the work dialog of a load mode on another thread's watch: returns the OK button's text
// and cancels the dialog.
std::string ok_button_of_mode(LoadMode mode) {
  g_load_mode = mode;
  std::string text;
  std::thread watch([&text] {
    for (int t = 0; t < 10000; t += 50) {
      HWND w = nullptr;
      while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) continue;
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

}  // namespace
