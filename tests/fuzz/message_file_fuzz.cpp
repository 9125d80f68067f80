// Fuzz target: the message file, walked over a menu of three levels as the main window does,
// then into the panel and tool labels.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "shell/message_file.h"
#include "shell/os.h"

namespace {
// A menu bar (ROOT) of 6 popups 1..6 with 5 items each, the third item of each a popup of 4
// items (101..106).
void* const ROOT = reinterpret_cast<void*>(1000);
intptr_t id_of(void* menu) { return reinterpret_cast<intptr_t>(menu); }
int count(void*, void* menu) { return menu == ROOT ? 6 : id_of(menu) < 100 ? 5 : 4; }
void* submenu(void*, void* menu, int position) {
  if (menu == ROOT) return reinterpret_cast<void*>(intptr_t{1} + position);
  if (id_of(menu) < 100 && position == 2) return reinterpret_cast<void*>(100 + id_of(menu));
  return nullptr;
}
unsigned item_id(void*, void*, int position) { return position == 1 ? 0 : 100u + position; }
int is_grayed(void*, void*, int position) { return position == 4; }
void set_text(void*, void*, int, const char* text, int) {
  fuzz_require(strlen(text) < 256, "a menu text longer than its buffer");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz_write("paldex.mes", data, size);
  g_message_file = app_os_fopen(path.c_str(), "r");
  fuzz_require(g_message_file != nullptr, "the message file cannot be opened");
  MenuAccess access = {nullptr, count, submenu, item_id, is_grayed, set_text};
  g_english_ui = 1;
  app_apply_message_file_to(&access, ROOT);
  app_close_message_file();
  for (auto& label : g_command_panel_labels)
    fuzz_require(memchr(label, 0, sizeof label) != nullptr, "a panel label without its end");
  for (auto& label : g_tool_param_labels)
    fuzz_require(memchr(label, 0, sizeof label) != nullptr, "a tool label without its end");
  return 0;
}
