// The message file: its presence sets the English interface; its menu texts go onto a menu in
// menu order (a menu of the main menu's shape, built here), its panel lines into the labels.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/message_file.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "support/scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Opens text as the message file.
void open_text(const std::string& text) {
  app_close_message_file();
  std::string path = current_dir() + "test_message.mes";
  ASSERT_TRUE(write_file(path, text));
  g_message_file = app_os_fopen(path.c_str(), "r");
  g_english_ui = 1;
}

const char JA_LABELS[PANEL_LABEL_COUNT][PANEL_LABEL_SIZE] = {
    "メニュー", "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)",
    "第２(&2)", "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)",
    " YZ (&9)", " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)"};

void reset_labels() { memcpy(g_command_panel_labels, JA_LABELS, sizeof JA_LABELS); }

TEST(MessageFile, PresenceSetsEnglish) {
  std::string path = current_dir() + "paldex.mes";
  app_os_remove_file(path.c_str());
  app_close_message_file();
  g_english_ui = 0;
  app_open_message_file();
  // (a paldex.mes beside the test program would count too; there is none)
  EXPECT_EQ(g_english_ui, 0);
  ASSERT_TRUE(write_file(path, "# only comments\n# nothing else\n"));
  app_open_message_file();
  EXPECT_EQ(g_english_ui, 1);
  EXPECT_NE(g_message_file, nullptr);
  char entry[256] = "before";
  EXPECT_EQ(app_read_menu_text_entry(entry), 0);
  EXPECT_STREQ(entry, "before");  // the end of the file leaves the buffer as it was
  app_close_message_file();
  app_os_remove_file(path.c_str());
  g_english_ui = 0;
}

TEST(MessageFile, MenuEntries) {
  std::string long_line = " " + std::string(100, 'x') + "\n";
  open_text("# comment\n[File(&F)]\nplain text is skipped\n  Save\n Open(&O)\r\n[Edit]\r\n\n[]\n[\n" + long_line +
            "[NoBracket\n[Last(&L)]");
  struct {
    int level;
    std::string text;
  } expect[] = {{1, "File(&F)"}, {3, "Save"}, {2, "Open(&O)"}, {1, "Edit"}, {1, ""}, {1, ""},
                {2, std::string(78, 'x')}, {1, "NoBracke"}, {1, "Last(&L)"}};
  char entry[256];
  for (auto& e : expect) {
    EXPECT_EQ(app_read_menu_text_entry(entry), e.level) << e.text;
    EXPECT_EQ(std::string(entry), e.text);
  }
  // The rest of the long line was read as a line of its own, not beginning with "[" or a blank.
  EXPECT_EQ(app_read_menu_text_entry(entry), 0);
  app_close_message_file();
}

TEST(MessageFile, PanelLabels) {
  reset_labels();
  open_text("# panel\nMenu\nInit\nMax \n\nAb\n\x93\xfa\x96\x7b\n\x82\xa0x\x82\xa0\n");
  g_english_ui = 1;
  app_apply_message_file_to(nullptr, nullptr);
  EXPECT_STREQ(g_command_panel_labels[0], "Menu");
  EXPECT_STREQ(g_command_panel_labels[1], "Init(&R)");
  EXPECT_STREQ(g_command_panel_labels[2], "Max (&F)");
  EXPECT_STREQ(g_command_panel_labels[3], "Ab  (&Z)");               // padded to four bytes
  EXPECT_STREQ(g_command_panel_labels[4], "\x93\xfa\x96\x7b(&W)");   // two double-byte characters
  EXPECT_STREQ(g_command_panel_labels[5], "\x82\xa0x (&S)");         // no half character
  EXPECT_STREQ(g_command_panel_labels[20], "\x82\xa0x (&B)");        // the last line serves again
  EXPECT_EQ(g_message_file, nullptr);                                 // closed after use
  EXPECT_STREQ(g_tool_param_labels[0], "Dia ");
  EXPECT_STREQ(g_tool_param_labels[18], " Du ");
  EXPECT_STREQ(g_tool_param_labels[8], "TopR");

  // A caption longer than the slot is cut at 8 bytes, never inside a double-byte character.
  reset_labels();
  open_text("A Long Caption\n");
  app_apply_message_file_to(nullptr, nullptr);
  EXPECT_STREQ(g_command_panel_labels[0], "A Long C");
  reset_labels();
  open_text("abc\x93\xfa\x96\x7b\x8c\xea\n");
  app_apply_message_file_to(nullptr, nullptr);
  EXPECT_STREQ(g_command_panel_labels[0], "abc\x93\xfa\x96\x7b");
  // Without a message file nothing changes.
  reset_labels();
  g_english_ui = 0;
  app_apply_message_file_to(nullptr, nullptr);
  EXPECT_STREQ(g_command_panel_labels[1], "初期(&R)");
}

// A Shift-JIS lead byte at the end of a line is no character with the line end as its trail
// byte: captions, labels and menu texts never hold a line end, and the lone lead byte is dropped.
// An over-long caption is cut to its slot.
TEST(MessageFile, LeadByteBeforeTheLineEndIsDropped) {
  struct Case {
    const char* file;
    const char* caption;
    const char* label1;
  } cases[] = {
      {"Menu\x82\nIn\x82\n", "Menu", "In  (&R)"},
      {"Menu\x82\r\nIn\x82\r\n", "Menu", "In  (&R)"},
      {"\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\n\x82\n", "\x82\xa0\x82\xa0\x82\xa0\x82\xa0", "    (&R)"},
      {"0123456789012345678901234567890123456789\nabc\x82\xa0\n", "01234567", "abc (&R)"},
  };
  for (const Case& c : cases) {
    reset_labels();
    open_text(c.file);
    app_apply_message_file_to(nullptr, nullptr);
    EXPECT_STREQ(g_command_panel_labels[0], c.caption) << c.file;
    EXPECT_STREQ(g_command_panel_labels[1], c.label1) << c.file;
  }
  open_text("[File\x82]\n Open\x82\r\n  Save\x82\n");
  char entry[256];
  EXPECT_EQ(app_read_menu_text_entry(entry), 1);
  EXPECT_STREQ(entry, "File");
  EXPECT_EQ(app_read_menu_text_entry(entry), 2);
  EXPECT_STREQ(entry, "Open");
  EXPECT_EQ(app_read_menu_text_entry(entry), 3);
  EXPECT_STREQ(entry, "Save");
  app_close_message_file();
}

// ---- a menu of the main menu's shape ----

struct Node {
  unsigned id;            // 0 separator; popups carry 0 too
  int grayed;
  std::vector<Node> sub;  // a popup when not empty
};

Node item(unsigned id, int grayed = 0) { return Node{id, grayed, {}}; }
Node sep() { return Node{0, 0, {}}; }
Node popup(std::vector<Node> items) { return Node{0, 0, std::move(items)}; }
std::vector<Node> items(std::initializer_list<unsigned> ids) {
  std::vector<Node> v;
  for (unsigned id : ids) v.push_back(item(id));
  return v;
}

// The menu bar as the command table describes it: 8 menus, 9 submenus, 64 items of the menus
// and 33 of the submenus; 32773 starts greyed.
std::vector<Node> main_menu_shape() {
  std::vector<Node> nc = {item(32771), item(32772), item(32773, 1), item(32813, 1), sep(), item(105)};
  std::vector<Node> work = items({32784, 32850, 32785});
  work.push_back(sep());
  for (unsigned id : {32787u, 32901u, 32786u, 32895u, 32826u, 32827u, 32788u, 32817u, 32896u, 32789u, 32790u,
                      32820u, 32894u, 32822u, 32851u, 32893u, 32815u, 32889u})
    work.push_back(item(id));
  std::vector<Node> run = items({32774, 32775, 32776, 32881, 32882, 32777, 32778});
  run.push_back(sep());
  std::vector<Node> stop = {item(32852), sep()};
  for (unsigned id : {32853u, 32854u, 32855u, 32856u, 32857u}) stop.push_back(item(id));
  run.push_back(popup(stop));
  run.push_back(popup(items({32837, 32833, 32897})));
  run.push_back(popup(items({32838, 32880, 32874, 32839, 32898})));
  run.push_back(popup(items({32845, 32847, 32846, 32899})));
  run.push_back(popup(items({32875, 32876, 32877, 32900})));
  for (unsigned id : {154u, 32841u, 32842u, 32884u, 32831u}) run.push_back(item(id));
  std::vector<Node> files = items({32781, 32782, 32783});
  std::vector<Node> display = items({213, 32883, 32816, 32828, 32829, 32840, 32796, 32798, 32800, 32819, 32779});
  display.push_back(popup(items({32843, 32844})));
  display.push_back(item(32872));
  display.push_back(item(32879));
  display.push_back(popup(items({32891, 32892})));
  display.push_back(item(122));
  display.push_back(item(32812));
  std::vector<Node> options = items({32794, 138, 128});
  options.push_back(popup(items({32864, 32865, 32866})));
  options.push_back(popup(items({32867, 32868, 32869, 32870})));
  options.push_back(item(208));
  return {popup(nc), popup(work), popup(run), popup(files), popup(display), popup(options),
          popup(items({32793})), popup(items({801, 32821, 104}))};
}

// A plain in-memory menu for the native walk.
struct FakeItem {
  unsigned id;
  int grayed;
  int checked;
  std::string text;
  std::unique_ptr<struct FakeMenu> sub;
};
struct FakeMenu {
  std::vector<FakeItem> items;
};

std::unique_ptr<FakeMenu> build_fake(const std::vector<Node>& nodes) {
  auto m = std::make_unique<FakeMenu>();
  for (const Node& n : nodes) {
    FakeItem it{n.id, n.grayed, 1, "ja", nullptr};
    if (!n.sub.empty()) it.sub = build_fake(n.sub);
    m->items.push_back(std::move(it));
  }
  return m;
}

MenuAccess fake_access() {
  MenuAccess a;
  a.context = nullptr;
  a.count = [](void*, void* m) { return (int)static_cast<FakeMenu*>(m)->items.size(); };
  a.submenu = [](void*, void* m, int p) -> void* { return static_cast<FakeMenu*>(m)->items[p].sub.get(); };
  a.item_id = [](void*, void* m, int p) { return static_cast<FakeMenu*>(m)->items[p].id; };
  a.is_grayed = [](void*, void* m, int p) { return static_cast<FakeMenu*>(m)->items[p].grayed; };
  a.set_text = [](void*, void* m, int p, const char* text, int grayed) {
    FakeItem& it = static_cast<FakeMenu*>(m)->items[p];
    it.text = text;
    it.grayed = grayed;
    it.checked = 0;
  };
  return a;
}

std::string resource_file() { return std::string(PALDEX_SOURCE_DIR) + "/resources/paldex.mes"; }

void open_resource_file() {
  app_close_message_file();
  g_message_file = app_os_fopen(resource_file().c_str(), "r");
  ASSERT_NE(g_message_file, nullptr);
  g_english_ui = 1;
}

TEST(MessageFile, ResourceFileFitsTheMenuShape) {
  reset_labels();
  auto menu = build_fake(main_menu_shape());
  MenuAccess a = fake_access();
  open_resource_file();
  app_apply_message_file_to(&a, menu.get());
  FakeMenu& m = *menu;
  ASSERT_EQ(m.items.size(), 8u);
  EXPECT_EQ(m.items[0].text, "NC Data(&N)");
  EXPECT_EQ(m.items[0].sub->items[0].text, "Select(&S)");
  EXPECT_EQ(m.items[0].sub->items[2].grayed, 1);  // 32773 stays greyed
  EXPECT_EQ(m.items[0].sub->items[2].text, "Cutting Report(&V)");
  EXPECT_EQ(m.items[0].sub->items[4].text, "ja");  // a separator takes no entry
  EXPECT_EQ(m.items[0].sub->items[5].text, "Exit(&X)");
  EXPECT_EQ(m.items[0].sub->items[5].checked, 0);  // check marks are not carried over
  FakeMenu& run = *m.items[2].sub;
  EXPECT_EQ(m.items[2].text, "Machining(&R)");
  EXPECT_EQ(run.items[8].text, "Stop Position(&N)");
  EXPECT_EQ(run.items[8].sub->items[2].text, "Non-Stop(&N)");
  EXPECT_EQ(run.items[12].sub->items[3].text, "On / Pause at Interference(&S) - Partly in High Speed");
  EXPECT_EQ(run.items.back().text, "Run with Optimised NC Output(&O)");
  FakeMenu& options = *m.items[5].sub;
  EXPECT_EQ(options.items[4].sub->items[3].text, "&4: \"C\" Key off, NC Search off (50% less memory)");
  EXPECT_EQ(m.items[7].text, "Help(&H)");
  EXPECT_EQ(m.items[7].sub->items[2].text, "Version / Environment(&A)");
  // The panel lines follow the last menu entry exactly.
  EXPECT_STREQ(g_command_panel_labels[0], "Menu");
  EXPECT_STREQ(g_command_panel_labels[1], "Init(&R)");
  EXPECT_STREQ(g_command_panel_labels[13], " XZ (&8)");
  EXPECT_STREQ(g_command_panel_labels[20], "Save(&B)");
}

TEST(MessageFile, ShortFileRepeatsTheLastEntry) {
  auto menu = build_fake({popup(items({1, 2, 3}))});
  MenuAccess a = fake_access();
  open_text("[Only(&O)]\n First\n");
  app_apply_message_file_to(&a, menu.get());
  EXPECT_EQ(menu->items[0].text, "Only(&O)");
  EXPECT_EQ(menu->items[0].sub->items[0].text, "First");
  EXPECT_EQ(menu->items[0].sub->items[2].text, "First");
}

// One position at a time: a popup's title keeps its submenu, an item its availability, and the
// entries are taken strictly in order whatever their level; at the end of the file the last
// entry serves again.
TEST(MessageFile, OnePositionTakesTheNextEntry) {
  auto menu = build_fake({popup(items({7})), item(8, 1), item(9)});
  FakeMenu* sub = menu->items[0].sub.get();
  MenuAccess a = fake_access();
  open_text("# comment\n  Deep\n[Top(&T)]\n");
  char entry[256] = "";
  app_translate_menu_popup(&a, menu.get(), 1, entry);
  EXPECT_EQ(menu->items[1].text, "Deep");
  EXPECT_EQ(menu->items[1].grayed, 1);
  app_translate_menu_popup(&a, menu.get(), 0, entry);
  EXPECT_EQ(menu->items[0].text, "Top(&T)");
  EXPECT_EQ(menu->items[0].sub.get(), sub);
  EXPECT_EQ(sub->items[0].text, "ja");
  app_translate_menu_popup(&a, menu.get(), 2, entry);
  EXPECT_EQ(menu->items[2].text, "Top(&T)");
  EXPECT_EQ(menu->items[2].grayed, 0);
  EXPECT_EQ(menu->items[1].text, "Deep");  // the other positions are left alone
  app_close_message_file();
}

// By command id: the item is found in menu order, a nested popup searched where it stands, and
// keeps its availability; an id that is not there still takes its entry.
TEST(MessageFile, OneItemByItsCommandTakesTheNextEntry) {
  auto menu = build_fake({item(5), popup({item(6, 1), item(7)}), item(7), item(8, 1)});
  FakeMenu* sub = menu->items[1].sub.get();
  MenuAccess a = fake_access();
  open_text("[One]\n Two\n  Three\n Four\n");
  char entry[256] = "";
  EXPECT_EQ(app_translate_menu_item(&a, menu.get(), 6, entry), 1);
  EXPECT_EQ(sub->items[0].text, "One");
  EXPECT_EQ(sub->items[0].grayed, 1);
  EXPECT_EQ(app_translate_menu_item(&a, menu.get(), 7, entry), 1);
  EXPECT_EQ(sub->items[1].text, "Two");  // the nested one comes first
  EXPECT_EQ(menu->items[2].text, "ja");
  EXPECT_EQ(app_translate_menu_item(&a, menu.get(), 99, entry), 0);
  EXPECT_EQ(app_translate_menu_item(&a, menu.get(), 8, entry), 1);
  EXPECT_EQ(menu->items[3].text, "Four");  // "Three" went to the missing item
  EXPECT_EQ(menu->items[3].grayed, 1);
  EXPECT_EQ(menu->items[0].text, "ja");
  EXPECT_EQ(menu->items[1].text, "ja");  // a popup's title is not an item
  app_close_message_file();
}

#ifdef _WIN32

HMENU build_real(const std::vector<Node>& nodes) {
  HMENU m = CreatePopupMenu();
  for (const Node& n : nodes) {
    if (!n.sub.empty()) {
      AppendMenuA(m, MF_POPUP | MF_STRING, (UINT_PTR)build_real(n.sub), "ja");
    } else if (n.id == 0) {
      AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(m, MF_STRING | (n.grayed ? MF_GRAYED : 0) | MF_CHECKED, n.id, "ja");
    }
  }
  return m;
}

std::string menu_text(HMENU m, int pos) {
  char text[256] = "";
  GetMenuStringA(m, pos, text, sizeof text, MF_BYPOSITION);
  return text;
}

MenuAccess system_access() {
  MenuAccess a;
  a.context = nullptr;
  a.count = [](void*, void* m) { return GetMenuItemCount((HMENU)m); };
  a.submenu = [](void*, void* m, int p) -> void* { return GetSubMenu((HMENU)m, p); };
  a.item_id = [](void*, void* m, int p) { return (unsigned)GetMenuItemID((HMENU)m, p); };
  a.is_grayed = [](void*, void* m, int p) { return (GetMenuState((HMENU)m, p, MF_BYPOSITION) & MF_GRAYED) ? 1 : 0; };
  a.set_text = [](void*, void* m, int p, const char* text, int grayed) {
    ModifyMenuA((HMENU)m, p, MF_BYPOSITION | MF_STRING | (grayed ? MF_GRAYED : 0), GetMenuItemID((HMENU)m, p), text);
  };
  return a;
}

// Every text of a menu and its nested popups, in menu order.
void all_texts(HMENU m, std::vector<std::string>* out) {
  for (int i = 0; i < GetMenuItemCount(m); i++) {
    out->push_back(menu_text(m, i));
    if (HMENU sub = GetSubMenu(m, i)) all_texts(sub, out);
  }
}

// The item a command id names is the one the system's own lookup by command changes.
TEST(MessageFile, AnItemByItsCommandIsTheOneTheSystemFinds) {
  std::vector<Node> shape = {item(5), popup({item(6), item(7)}), item(7), popup({popup(items({8, 7}))}), item(8)};
  MenuAccess a = system_access();
  for (unsigned id : {5u, 6u, 7u, 8u}) {
    HMENU mine = build_real(shape), theirs = build_real(shape);
    open_text(" Entry\n");
    char entry[256] = "";
    EXPECT_EQ(app_translate_menu_item(&a, mine, id, entry), 1);
    ModifyMenuA(theirs, id, MF_BYCOMMAND | MF_STRING, id, "Entry");
    std::vector<std::string> got, want;
    all_texts(mine, &got);
    all_texts(theirs, &want);
    EXPECT_EQ(got, want) << id;
    DestroyMenu(mine);
    DestroyMenu(theirs);
    app_close_message_file();
  }
}

// The same walk on a real menu bar through the system's menu functions.
TEST(MessageFile, RealMenuUnderTheSystem) {
  reset_labels();
  std::vector<Node> shape = main_menu_shape();
  HMENU bar = CreateMenu();
  for (const Node& n : shape) AppendMenuA(bar, MF_POPUP | MF_STRING, (UINT_PTR)build_real(n.sub), "ja");
  open_resource_file();
  app_apply_message_file(bar);
  EXPECT_EQ(GetMenuItemCount(bar), 8);
  EXPECT_EQ(menu_text(bar, 0), "NC Data(&N)");
  EXPECT_EQ(menu_text(bar, 7), "Help(&H)");
  HMENU nc = GetSubMenu(bar, 0);
  ASSERT_NE(nc, nullptr);
  EXPECT_EQ(menu_text(nc, 2), "Cutting Report(&V)");
  EXPECT_TRUE(GetMenuState(nc, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(nc, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(nc, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(GetMenuItemID(nc, 2), 32773u);  // ids are kept
  HMENU run = GetSubMenu(bar, 2);
  HMENU stop = GetSubMenu(run, 8);
  ASSERT_NE(stop, nullptr);  // the submenu stays attached
  EXPECT_EQ(menu_text(run, 8), "Stop Position(&N)");
  EXPECT_EQ(menu_text(stop, 2), "Non-Stop(&N)");
  EXPECT_EQ(GetMenuItemID(stop, 2), 32853u);
  EXPECT_EQ(menu_text(GetSubMenu(bar, 7), 2), "Version / Environment(&A)");
  EXPECT_STREQ(g_command_panel_labels[0], "Menu");
  EXPECT_STREQ(g_command_panel_labels[20], "Save(&B)");
  DestroyMenu(bar);
}

#endif

}  // namespace
