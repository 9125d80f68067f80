// file_dialogs.cpp - the common open and save dialogs and the dialog field helpers.
//
// Each dialog kind has its filter (Japanese or English by g_english_ui), its title and a
// remembered filter index. The work-model dialogs and the NC dialog list the loaded loader,
// saver and reader plug-ins after the program's own entries (ui_filter_with_plugins).
#include "ui/file_dialogs.h"

#include <commdlg.h>
#include <dlgs.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/files.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/plugins.h"
#include "ui/ui_state.h"

// Runs the Windows open and save dialogs and reads and writes numbers in dialog fields. A dialog
// call picks its filter by kind and language, appends plug-in pairs for models and NC programs,
// fills an OPENFILENAMEA and passes the result through take_chosen before any filter index is
// remembered. The load mode shared through g_load_mode decides whether the open dialog gets the
// hook that renames its OK button. The number helpers keep the written text beside the exact
// value, so a later read can tell an untouched field from an edited one.
LoadMode g_load_mode;
int g_load_kind;
// Starts at 3, like s_open_index for the two model kinds: the third pair of k_work_ja and
// k_work_en, which lists DMF and STL together.
int g_base_model_kind = 3;
int g_save_format = 1;

// Room for a base filter and the pairs of three plug-ins (50-byte names, patterns of 10-byte lists).
enum { FILTER_SIZE = 1024 };

// Remembered filter indices: open kinds 0-5, save kinds 1-3, the NC dialog.
static int s_open_index[6] = {1, 1, 3, 1, 1, 3};
static int s_save_index[4] = {0, 1, 1, 1};
// With no custom filter, index 0 makes Windows start on the first pair, which here is the user's
// own pattern.
static int s_nc_index = 0;
// No custom-filter buffer is handed to the dialogs: with an empty one Wine's dialog shows an
// empty file-type box (and writes stray bytes into the buffer at its end), so the filters would
// be lost; the explorer-style dialog offers no place to type a filter of one's own anyway.
// A name the hook writes into the file-name field (systems that cannot take a dotted proposal).
static char s_hook_name[UI_PATH_SIZE];

// Filters as "label\0pattern\0...\0"; sizeof gives the length with the final NUL.
#define F(label, pattern) label "\0" pattern "\0"
static const char k_work_ja[] = F("DMFﾌｧｲﾙ(*.DMF)", "*.DMF") F("STLﾌｫｰﾏｯﾄ(*.STL)", "*.STL")
    F("形状ﾌｧｲﾙ(*.DMF;*.STL)", "*.DMF;*.STL");
static const char k_work_en[] = F("DMF(*.DMF)", "*.DMF") F("STL Format(*.STL)", "*.STL")
    F("MODEL(*.DMF;*.STL)", "*.DMF;*.STL");

// The filter sizes are stored because a filter holds NULs inside: strlen would stop after the
// first label, and sizeof no longer works once the array has become a pointer.
struct OpenKindText {
  const char *filter_ja, *filter_en;
  int filter_ja_size, filter_en_size;
  const char *title_ja, *title_en;
};
// Takes the arrays themselves; given pointers, sizeof would yield the pointer's size.
#define FILTER(ja, en) ja, en, (int)sizeof ja, (int)sizeof en
static const char k_ttl_ja[] = F("工具設定ﾌｧｲﾙ(*.TTL)", "*.TTL");
static const char k_ttl_en[] = F("TTL(*.TTL)", "*.TTL");
static const char k_ctl_ja[] = F("ｺﾝﾄﾛ-ﾗ定義ﾌｧｲﾙ(*.CTL)", "*.CTL");
// This one is 18 bytes: 10 for the label, 5 for the pattern, a NUL after each, and the literal's
// own NUL that closes the list.
static const char k_ctl_en[] = F("CTL(*.CTL)", "*.CTL");
static const char k_onc_ja[] = F("出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC");
static const char k_onc_en[] = F("Output NC-data File(*.NC)", "*.NC");
static const char k_mtl_ja[] = F("機械定義ﾌｧｲﾙ(*.MTL)", "*.MTL");
static const char k_mtl_en[] = F("MTL(*.MTL)", "*.MTL");
// Indexed directly by OpenDialogKind, so the rows must keep that order. A null title leaves the
// dialog its standard caption.
static const OpenKindText k_open_kinds[6] = {
    {FILTER(k_ttl_ja, k_ttl_en), "工具設定ファイル", "TTL"},
    {FILTER(k_ctl_ja, k_ctl_en), "コントローラ定義ファイル", "CTL"},
    {FILTER(k_work_ja, k_work_en), "被切削材定義ファイル", "DMF"},
    {FILTER(k_onc_ja, k_onc_en), nullptr, nullptr},
    {FILTER(k_mtl_ja, k_mtl_en), "機械定義ファイル", "MTL"},
    {FILTER(k_work_ja, k_work_en), "基準形状ファイル", "Basis Model"},
};

static const char k_save_work_ja[] = F("被切削材定義ﾌｧｲﾙ(*.DMF)", "*.DMF")
    F("STLﾌｫｰﾏｯﾄ/ﾃｷｽﾄ(*.STL)", "*.STL") F("STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ｲﾝﾃﾙ系(*.STL)", "*.STL")
    F("STLﾌｫｰﾏｯﾄ/ﾊﾞｲﾅﾘ/ﾓﾄﾛｰﾗ系(*.STL)", "*.STL") F("VRML2.0/多面体出力(*.WRL)", "*.WRL")
    F("VRML2.0/格子点出力(*.WRL)", "*.WRL");
static const char k_save_work_en[] = F("DMF(*.DMF)", "*.DMF") F("STL Format/Text(*.STL)", "*.STL")
    F("STL Format/Binary/Intel(*.STL)", "*.STL") F("STL Format/Binary/Motolora系(*.STL)", "*.STL")
    F("VRML2.0/Facet(*.WRL)", "*.WRL") F("VRML2.0/Points(*.WRL)", "*.WRL");
static const char k_save_nc_ja[] = F("出力NCﾃﾞ-ﾀﾌｧｲﾙ(*.NC)", "*.NC");
static const char k_save_nc_en[] = F("NC-data File(*.NC)", "*.NC");
static const char k_save_png_ja[] = F("画像ﾌｧｲﾙ(*.PNG)", "*.PNG");
static const char k_save_png_en[] = F("Image File(*.PNG)", "*.PNG");
// Row 0 is a filler so that SaveDialogKind, which starts at 1, can index the table directly.
static const OpenKindText k_save_kinds[4] = {
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
    {FILTER(k_save_work_ja, k_save_work_en), "形状データを保存", "Save Work"},
    {FILTER(k_save_nc_ja, k_save_nc_en), "NCデータを保存", "Save NC-data"},
    {FILTER(k_save_png_ja, k_save_png_en), "画像保存", "Save Image"},
};
static const char k_nc_ja[] = F("NCファイル(*.NC)", "*.NC") F("すべてのﾌｧｲﾙ(*.*)", "*.*");
static const char k_nc_en[] = F("NC-File(*.NC)", "*.NC") F("All(*.*)", "*.*");
#undef F

// The first flag set wins, in the order swing, reverse, base model, merge. The null result also
// tells ui_open_file_dialog that no hook is needed.
const char* ui_load_mode_ok_text(void) {
  int en = g_english_ui;
  if (g_load_mode.swing) return en ? "&GO" : "これを振る";
  if (g_load_mode.reverse) return en ? "&Reverse" : "これを反転";
  if (g_load_mode.base_model) return en ? "&OK" : "これを基準に";
  if (g_load_mode.merge) return en ? "&Merge" : "これをマージ";
  return nullptr;
}

// The explorer-style dialog calls the hook with its child dialog; the buttons and the name
// field belong to the parent.
UINT_PTR CALLBACK ui_file_dialog_hook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return 0;
  HWND box = GetParent(dlg);
  if (!box) box = dlg;
  const char* ok = ui_load_mode_ok_text();
  if (ok) SetDlgItemTextA(box, IDOK, ok);
  if (s_hook_name[0]) {
    SendMessageA(box, CDM_SETCONTROLTEXT, (WPARAM)cmb13, (LPARAM)s_hook_name);
    s_hook_name[0] = 0;
  }
  return 1;
}

// The end of the last "\" or "/" in path, never a trail byte; null when there is none.
static const char* last_separator(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  // When both kinds occur the later one counts: "C:/a\b" splits at the backslash.
  return a > b ? a : b;
}

void ui_strip_file_name(const char* path, char* directory) {
  const char* sep = last_separator(path);
  size_t n = sep ? (size_t)(sep - path) : strlen(path);
  // The folder is cut to fit, so directory must have room for UI_PATH_SIZE bytes.
  if (n > UI_PATH_SIZE - 1) n = UI_PATH_SIZE - 1;
  // directory may be path itself; then nothing is copied and the NUL below simply cuts the name
  // off in place.
  if (directory != path) memmove(directory, path, n);
  directory[n] = 0;
}

int ui_name_ends_with(const char* name, const char* suffix) {
  size_t n = strlen(name), k = strlen(suffix);
  // The length test comes first, as a shorter name would make name + n - k point before its start.
  return n >= k && lstrcmpiA(name + n - k, suffix) == 0;
}

// Compares the tail of name_end with each entry of a semicolon list, ignoring case. For "part.igs"
// and ".stp;.igs" the second entry has n = 4, so the comparison starts at offset 4 and matches.
// Empty entries are skipped, and a null slot matches nothing.
int ui_match_extension_list(const void* slot, const char* name_end, const char* list) {
  if (!slot || !name_end || !list) return 0;
  size_t name_len = strlen(name_end);
  while (*list) {
    const char* end = strchr(list, ';');
    size_t n = end ? (size_t)(end - list) : strlen(list);
    if (n > 0 && n <= name_len && _strnicmp(name_end + name_len - n, list, n) == 0) return 1;
    if (!end) break;
    list = end + 1;
  }
  return 0;
}

// Turns plug-in suffixes into dialog patterns: ".stp" becomes "*.stp" and ".stp;.igs" becomes
// "*.stp;*.igs". With several entries each dot gets a star; a single entry gets one star in front.
// The text can at most double in length, and the caller must provide that room in out.
int ui_extension_list_to_filter(char* out, const char* list) {
  int n = 0;
  int several = strchr(list, ';') != nullptr;
  if (!several) out[n++] = '*';
  for (const char* p = list; *p; p++) {
    if (several && *p == '.') out[n++] = '*';
    out[n++] = *p;
  }
  out[n] = 0;
  return n;
}

int ui_append_plugin_filters(int length, int count, void* const* slots, const char* names,
                             const char* lists, const char* base, char* out, int size) {
  // The two closing NULs need this much even when nothing else fits.
  if (size < 2) return 0;
  int n = length < size - 2 ? length : size - 2;
  memcpy(out, base, (size_t)n);
  for (int i = 0; i < count; i++) {
    if (!slots[i]) continue;
    char pattern[64];
    char list[11];
    // An entry may fill its 10 bytes without a NUL; the 11-byte copy guarantees one.
    lstrcpynA(list, lists + 10 * i, sizeof list);
    ui_extension_list_to_filter(pattern, list);
    const char* name = names + 50 * i;
    // Counts the NUL before the name, the name, the NUL after it and the pattern: "STEP" with
    // "*.stp" needs 1 + 4 + 1 + 5 = 11 bytes.
    int need = 1 + (int)strnlen(name, 50) + 1 + (int)strlen(pattern);
    // A pair goes in whole or not at all, since half a pair would shift labels against patterns.
    // The first one that does not fit ends the list, and two bytes stay reserved for the closing
    // NULs.
    if (n + need > size - 2) break;
    // Ends the previous pattern, which was copied without its NUL.
    out[n++] = 0;
    memcpy(out + n, name, strnlen(name, 50));
    n += (int)strnlen(name, 50);
    out[n++] = 0;
    memcpy(out + n, pattern, strlen(pattern));
    n += (int)strlen(pattern);
  }
  // The first NUL ends the last pattern, the second ends the whole filter.
  out[n] = 0;
  out[n + 1] = 0;
  return n;
}

int ui_filter_with_plugins(int kind, const char* base, int base_size, char* out, int size) {
  void* slots[PLUGIN_MAX_SLOTS] = {};
  char names[PLUGIN_MAX_SLOTS * PLUGIN_TEXT_SIZE] = {};
  char lists[PLUGIN_MAX_SLOTS * PLUGIN_SUFFIX_SIZE] = {};
  int count = 0;
  // The slots' names and suffix lists, gathered into the fixed strides the appender reads.
  auto take = [&](void* handle, const char* name, const char* list) {
    slots[count] = handle;
    // Whole strides are copied, whatever the text's length, and the last byte is then forced to
    // NUL. PLUGIN_TEXT_SIZE and PLUGIN_SUFFIX_SIZE must equal the 50 and 10 that
    // ui_append_plugin_filters steps by.
    memcpy(names + PLUGIN_TEXT_SIZE * count, name, PLUGIN_TEXT_SIZE);
    memcpy(lists + PLUGIN_SUFFIX_SIZE * count, list, PLUGIN_SUFFIX_SIZE);
    names[PLUGIN_TEXT_SIZE * (count + 1) - 1] = 0;
    lists[PLUGIN_SUFFIX_SIZE * (count + 1) - 1] = 0;
    count++;
  };
  const PluginTable* t = &g_plugins;
  // Just the table of the requested kind is gathered; any other kind leaves count at 0 and yields
  // the base filter alone.
  if (kind == PLUGIN_LOADER)
    for (int i = 0; i < t->loader_count && i < PLUGIN_MAX_SLOTS; i++)
      take(t->loaders[i].handle, t->loaders[i].kind_name, t->loaders[i].suffix);
  if (kind == PLUGIN_SAVER)
    for (int i = 0; i < t->saver_count && i < PLUGIN_MAX_SLOTS; i++)
      take(t->savers[i].handle, t->savers[i].kind_name, t->savers[i].suffix);
  if (kind == PLUGIN_READER)
    for (int i = 0; i < t->reader_count && i < PLUGIN_MAX_SLOTS; i++)
      take(t->readers[i].handle, t->readers[i].kind_name, t->readers[i].suffix);
  // base ends in the NUL after its last pattern and the list's closing NUL.
  return ui_append_plugin_filters(base_size - 2, count, slots, names, lists, base, out, size);
}

// Takes the dialog's chosen path into path and its folder into directory. A path that does not
// fit the program's buffers is refused: cutting it would name another file.
static int take_chosen(HWND owner, const char* chosen, char* directory, char* path) {
  // Checked before anything is written, so a refused path leaves the caller's path and directory
  // as they were.
  if (strlen(chosen) >= UI_PATH_SIZE) {
    MessageBoxA(owner, chosen, g_english_ui ? "The path is too long." : "パスが長すぎます",
                MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
    return 0;
  }
  lstrcpynA(path, chosen, UI_PATH_SIZE);
  ui_strip_file_name(path, directory);
  return 1;
}

// Fills the part common to the three dialogs; the callers add filter index, flags and hook. The
// record stores pointers, so filter and name must live until the dialog returns.
static void fill_record(OPENFILENAMEA* ofn, HWND owner, const char* filter, char* name,
                        const char* directory, const char* title) {
  static const char k_no_extension[] = "";
  memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = owner;
  ofn->hInstance = GetModuleHandleA(nullptr);
  ofn->lpstrFilter = filter;
  ofn->lpstrFile = name;
  // Must match the 1024-byte name buffers of the three callers; a larger value would let the
  // dialog write past them.
  ofn->nMaxFile = 1024;
  ofn->lpstrInitialDir = directory && directory[0] ? directory : nullptr;
  ofn->lpstrTitle = title;
  ofn->lpstrDefExt = k_no_extension;
}

int ui_open_file_dialog(HWND owner, int kind, char* directory, char* path) {
  if (kind < 0 || kind > 5) return 0;
  const OpenKindText& k = k_open_kinds[kind];
  char name[1024] = "";
  // A base model handed over by a drop arrives in path and is proposed as the file name, so the
  // user just confirms it.
  if (kind == OPEN_BASE_MODEL && g_file_handed_over) lstrcpynA(name, path, UI_PATH_SIZE);
  const char* filter = g_english_ui ? k.filter_en : k.filter_ja;
  char with_plugins[FILTER_SIZE];
  if (kind == OPEN_WORK_MODEL || kind == OPEN_BASE_MODEL) {
    ui_filter_with_plugins(PLUGIN_LOADER, filter, g_english_ui ? k.filter_en_size : k.filter_ja_size, with_plugins,
                           sizeof with_plugins);
    filter = with_plugins;
  }
  OPENFILENAMEA ofn;
  fill_record(&ofn, owner, filter, name, directory, g_english_ui ? k.title_en : k.title_ja);
  ofn.nFilterIndex = (DWORD)s_open_index[kind];
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (ui_load_mode_ok_text()) {
    // An explorer-style dialog with a hook loses its resizing unless OFN_ENABLESIZING asks for it.
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLESIZING;
    ofn.lpfnHook = ui_file_dialog_hook;
  }
  if (!GetOpenFileNameA(&ofn)) return 0;
  if (!take_chosen(owner, name, directory, path)) return 0;
  // Just the model kinds remember the filter. The index counts through the appended pairs: 1 to 3
  // are the built-in ones, 4 is the first plug-in listed.
  if (kind == OPEN_WORK_MODEL || kind == OPEN_BASE_MODEL) {
    s_open_index[kind] = (int)ofn.nFilterIndex;
    if (kind == OPEN_WORK_MODEL) g_load_kind = (int)ofn.nFilterIndex;
    else g_base_model_kind = (int)ofn.nFilterIndex;
  }
  return 1;
}

int ui_save_file_dialog(HWND owner, int kind, char* directory, char* name) {
  if (kind < 1 || kind > 3) return 0;
  const OpenKindText& k = k_save_kinds[kind];
  char buffer[1024] = "";
  lstrcpynA(buffer, name, UI_PATH_SIZE);
  const char* filter = g_english_ui ? k.filter_en : k.filter_ja;
  char with_plugins[FILTER_SIZE];
  if (kind == SAVE_WORK_MODEL) {
    ui_filter_with_plugins(PLUGIN_SAVER, filter, g_english_ui ? k.filter_en_size : k.filter_ja_size, with_plugins,
                           sizeof with_plugins);
    filter = with_plugins;
  }
  OPENFILENAMEA ofn;
  fill_record(&ofn, owner, filter, buffer, directory, g_english_ui ? k.title_en : k.title_ja);
  ofn.nFilterIndex = (DWORD)s_save_index[kind];
  // OFN_NOCHANGEDIR restores the current directory after browsing; ui_edit_report_template looks
  // its file up there by a relative name.
  ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameA(&ofn)) return 0;
  if (!take_chosen(owner, buffer, directory, name)) return 0;
  // Reached only once the path was accepted. For work models 1 to 6 are the built-in formats and 7
  // is the first plug-in listed.
  s_save_index[kind] = (int)ofn.nFilterIndex;
  g_save_format = (int)ofn.nFilterIndex;
  return 1;
}

int ui_open_nc_file_dialog(HWND owner, char* directory, char* list) {
  // The user's pattern first: "label(list)\0list\0", then the fixed pairs.
  char filter[2 * UI_PATH_SIZE + 128];
  const char* label = g_english_ui ? "user specified files" : "ユーザー指定";
  int n = snprintf(filter, sizeof filter, "%s(%s)", label, list);
  // snprintf returns the full length even when it had to cut, so this catches a cut label as well
  // as too little room for the rest. k_nc_ja is the longer fixed filter and serves as the bound
  // for both languages.
  if (n < 0 || n + 1 + (int)strlen(list) + 1 + (int)sizeof k_nc_ja > (int)sizeof filter) return 0;
  // Steps over the NUL that ends the label. With the English label and "*.nc", n goes from 26 to
  // 27, and the pattern with its NUL brings it to 32.
  n++;
  n += snprintf(filter + n, sizeof filter - (size_t)n, "%s", list) + 1;
  const char* fixed = g_english_ui ? k_nc_en : k_nc_ja;
  int fixed_size = g_english_ui ? (int)sizeof k_nc_en : (int)sizeof k_nc_ja;
  memcpy(filter + n, fixed, (size_t)fixed_size);
  // FILTER_SIZE more than the base filter can hold, so the base is never cut to make room for
  // plug-ins.
  char with_plugins[sizeof filter + FILTER_SIZE];
  ui_filter_with_plugins(PLUGIN_READER, filter, n + fixed_size, with_plugins, sizeof with_plugins);
  char name[1024] = "";
  OPENFILENAMEA ofn;
  fill_record(&ofn, owner, with_plugins, name, directory,
              g_english_ui ? "NC DATA FILE" : "NCデータファイル");
  ofn.nFilterIndex = (DWORD)s_nc_index;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&ofn)) return 0;
  // Overwrites the pattern in list with the chosen path; the filter already holds its own copy.
  if (!take_chosen(owner, name, directory, list)) return 0;
  s_nc_index = (int)ofn.nFilterIndex;
  return 1;
}

// format must take exactly one double.
void ui_set_field_number(HWND dlg, int item, const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  SetDlgItemTextA(dlg, item, text);
}

// The field helpers read at most this many characters of a field, its end included.
enum { FIELD_READ_SIZE = 26 };

static void field_text(HWND dlg, int item, char* text) {
  text[0] = 0;
  GetDlgItemTextA(dlg, item, text, FIELD_READ_SIZE);
}

// shown receives the same text as the field, cut alike if too long, so that ui_read_field can
// later compare the two.
void ui_show_field_number(HWND dlg, int item, const char* format, double value, char* shown) {
  snprintf(shown, UI_FIELD_TEXT_SIZE, format, value);
  SetDlgItemTextA(dlg, item, shown);
}

// With "%.3f" the value 1.23456 shows as 1.235; as long as the field keeps that text,
// ui_take_shown_number returns 1.23456.
void ui_show_number(HWND dlg, int item, const char* format, double value, UiShownNumber* shown) {
  shown->value = value;
  ui_show_field_number(dlg, item, format, value, shown->text);
}

int ui_take_shown_number(HWND dlg, int item, const UiShownNumber* shown, double limit, double* out) {
  return ui_take_field(dlg, item, shown->text, shown->value, limit, 0, out);
}

int ui_evaluate_field_expression(const char* text, double limit, double* out) {
  const char* end = text + strlen(text);
  // The whole text is tried as one number first, so a sign or exponent that belongs to a number is
  // not taken for an operator.
  if (app_read_checked_number(text, end, limit, out)) return 1;
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  double a, b;
  int n = app_read_decimal(p, end, &a);
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too.
  if (n == 0 || !(fabs(a) <= limit)) return 0;
  for (p += n; *p == ' ' || *p == '\t'; p++) {
  }
  char op = *p;
  if (op != '+' && op != '-' && op != '*' && op != '/') return 0;
  // The rest must be a single number, so "1+2*3" is refused and precedence never arises.
  if (!app_read_checked_number(p + 1, end, limit, &b)) return 0;
  double v = op == '+' ? a + b : op == '-' ? a - b : op == '*' ? a * b : b != 0.0 ? a / b : a;
  // Two operands within the limit can still leave it: with limit 100, "60+60" gives 120 and is
  // refused.
  if (!(fabs(v) <= limit)) return 0;
  *out = v;
  return 1;
}

int ui_read_field(HWND dlg, int item, const char* shown, double kept, double limit, int expression, double* out) {
  char text[UI_FIELD_TEXT_SIZE];
  text[0] = 0;
  GetDlgItemTextA(dlg, item, text, sizeof text);
  // Comes before the length and range checks: an untouched field returns kept without testing it
  // against limit.
  if (shown && strcmp(text, shown) == 0) {
    *out = kept;
    return 1;
  }
  // A longer text than the field helpers read is no number they could take.
  if (strlen(text) >= FIELD_READ_SIZE) return 0;
  // Parsed into a local so that a refusal leaves *out unchanged.
  double v;
  int ok = expression ? ui_evaluate_field_expression(text, limit, &v)
                      : app_read_checked_number(text, text + strlen(text), limit, &v);
  if (!ok) return 0;
  *out = v + 0.0;  // a typed "-0" is the value 0
  return 1;
}

int ui_get_field_expression(HWND dlg, int item, const char* shown, double kept, double limit, double* out) {
  return ui_read_field(dlg, item, shown, kept, limit, 1, out);
}

void ui_tell_refused_field(HWND dlg, int item) {
  if (g_english_ui) app_message_box(dlg, "The value is not a number or lies out of its range.", "Warning", APP_BOX_OK);
  else app_message_box(dlg, "数値でないか、範囲外の値です。", "警告", APP_BOX_OK);
  HWND field = GetDlgItem(dlg, item);
  if (!field) return;
  // TRUE marks wParam as a window handle. Unlike a bare SetFocus, this message also keeps the
  // dialog's default button in step.
  SendMessageA(dlg, WM_NEXTDLGCTL, (WPARAM)field, TRUE);
  // Selects the whole text, so the next key typed replaces the refused value.
  SendMessageA(field, EM_SETSEL, 0, -1);
}

int ui_take_field(HWND dlg, int item, const char* shown, double kept, double limit, int expression, double* out) {
  if (ui_read_field(dlg, item, shown, kept, limit, expression, out)) return 1;
  ui_tell_refused_field(dlg, item);
  return 0;
}

int ui_take_field_number(HWND dlg, int item, double limit, double* out) {
  // A null shown switches off the comparison with the written text, so the 0.0 is never returned
  // as a kept value.
  return ui_take_field(dlg, item, nullptr, 0.0, limit, 0, out);
}

double ui_get_field_number(HWND dlg, int item) {
  char text[32];
  field_text(dlg, item, text);
  return atof(text);
}

// Rewrites text in place, so its buffer needs room for the added commas. Every character after the
// sign counts as a digit, which makes this fit for whole numbers.
void ui_insert_thousands_separators(char* text) {
  char digits[64];
  // The copy is needed because text grows while it is written and would overtake its own source.
  lstrcpynA(digits, text, sizeof digits);
  int n = (int)strlen(digits), k = 0, i = 0;
  if (digits[0] == '-' || digits[0] == '+') text[k++] = digits[i++];  // the sign stays in front
  for (; i < n; i++) {
    text[k++] = digits[i];
    int left = n - 1 - i;
    // left is the number of digits still to come: "1234567" gets commas at left 6 and 3, giving
    // "1,234,567". The left > 0 test avoids a trailing comma.
    if (left > 0 && left % 3 == 0) text[k++] = ',';
  }
  text[k] = 0;
}
