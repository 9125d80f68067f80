// file_dialogs.h - the common open and save dialogs of the program and the small helpers the
// dialog procedures use for numbers in edit fields.
//
//   ui_open_file_dialog      definition files, work and base models (OpenDialogKind)
//   ui_save_file_dialog      work models, NC output, images (SaveDialogKind)
//   ui_open_nc_file_dialog   NC programs, with the user's pattern as the first filter
//   ui_file_dialog_hook      renames the OK button for the special load modes
//   ui_match_extension_list, ui_extension_list_to_filter, ui_append_plugin_filters,
//   ui_filter_with_plugins   the loaded plug-ins' kinds after a dialog's own filter
//   ui_strip_file_name       the folder of a path ("\" or "/", Shift-JIS safe)
//   field helpers            ui_set_field_number, ui_get_field_number (a lenient preview read),
//                            the checked readers below (ui_get_field_expression and
//                            ui_evaluate_field_expression for field expressions),
//                            ui_insert_thousands_separators
#pragma once
#include <windows.h>

enum OpenDialogKind {
  OPEN_TOOL_FILE = 0, OPEN_CONTROLLER_FILE = 1, OPEN_WORK_MODEL = 2, OPEN_NC_OUTPUT = 3,
  OPEN_MACHINE_FILE = 4, OPEN_BASE_MODEL = 5
};
enum SaveDialogKind { SAVE_WORK_MODEL = 1, SAVE_NC_DATA = 2, SAVE_IMAGE = 3 };

// One-shot flags of the next load (the load command uses reverse and swing; merge and base
// model belong to their commands). The open dialog's hook reads them for its OK button.
struct LoadMode {
  int reverse, swing, merge, base_model;
};
extern LoadMode g_load_mode;
extern int g_load_kind;        // LoadFileKind; the picked filter index right after the dialog
extern int g_base_model_kind;  // the filter index picked in the base-model dialog
extern int g_save_format;      // ModelFileKind of the last interactive save

// 1 on OK: path (UI_PATH_SIZE bytes) holds the chosen file and directory its folder. Cancel
// leaves both and the remembered filter index as they were.
int ui_open_file_dialog(HWND owner, int kind, char* directory, char* path);
// 1 on OK: name (UI_PATH_SIZE bytes) holds the chosen path, directory its folder and
// g_save_format the picked filter index. name is proposed on entry.
int ui_save_file_dialog(HWND owner, int kind, char* directory, char* name);
// list holds the user's pattern on entry and the chosen path on OK (UI_PATH_SIZE bytes).
int ui_open_nc_file_dialog(HWND owner, char* directory, char* list);
UINT_PTR CALLBACK ui_file_dialog_hook(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);

// The OK button's text for the active load mode (English or Japanese), null when none is active.
const char* ui_load_mode_ok_text(void);
// directory := path up to, not including, its last "\" or "/" (never a trail byte); path
// itself when it has no separator.
void ui_strip_file_name(const char* path, char* directory);
// 1 when name ends in suffix, letter case ignored.
int ui_name_ends_with(const char* name, const char* suffix);
int ui_match_extension_list(const void* slot, const char* name_end, const char* list);
int ui_extension_list_to_filter(char* out, const char* list);
// Copies the first length bytes of base, then for every used slot below count a NUL, its type
// name (names 50 bytes apart) and its pattern (lists 10 bytes apart), then two NULs. Returns the
// length written without the last NUL; out holds size bytes and is never overrun.
int ui_append_plugin_filters(int length, int count, void* const* slots, const char* names,
                             const char* lists, const char* base, char* out, int size);
// out := base (base_size bytes: a filter with its closing NULs, as sizeof gives) followed by the
// type name and pattern of every loaded plug-in of kind (PLUGIN_LOADER, PLUGIN_SAVER or
// PLUGIN_READER) in slot order; the length as ui_append_plugin_filters returns it.
int ui_filter_with_plugins(int kind, const char* base, int base_size, char* out, int size);

void ui_set_field_number(HWND dlg, int item, const char* format, double value);

// Checked field numbers: every dialog that edits the model, the block, the controller tables or
// the settings reads its numbers through these. A field is taken when its text is one number
// (expression 1: a field expression, two numbers joined by one of + - * /), finite and within
// +-limit (APP_FLOAT_LIMIT for values stored as floats, APP_LENGTH_LIMIT for lengths); an empty
// field, letters, "nan", "inf" or a value out of range are refused and *out is left alone.
// shown (UI_FIELD_TEXT_SIZE bytes, may be null) holds the text the dialog wrote into the field:
// while the field still holds it the value is kept, exact behind its rounded text.
// ui_take_field tells a refusal: "The value is not a number or lies out of its range." /
// "数値でないか、範囲外の値です。" (caption "Warning" / "警告"), then the focus goes to the field.
enum { UI_FIELD_TEXT_SIZE = 32 };
void ui_show_field_number(HWND dlg, int item, const char* format, double value, char* shown);
// A number a dialog wrote into a field: the text shown and the exact value behind it.
struct UiShownNumber {
  char text[UI_FIELD_TEXT_SIZE];
  double value;
};
void ui_show_number(HWND dlg, int item, const char* format, double value, UiShownNumber* shown);
// ui_take_field with the text and value of shown.
int ui_take_shown_number(HWND dlg, int item, const UiShownNumber* shown, double limit, double* out);
int ui_read_field(HWND dlg, int item, const char* shown, double kept, double limit, int expression, double* out);
// The checked reader of a field expression: ui_read_field with expression 1 (1 when taken, *out
// the value; 0 refused, *out left alone).
int ui_get_field_expression(HWND dlg, int item, const char* shown, double kept, double limit, double* out);
int ui_take_field(HWND dlg, int item, const char* shown, double kept, double limit, int expression, double* out);
// A plain number field without a kept value, told when refused.
int ui_take_field_number(HWND dlg, int item, double limit, double* out);
// A field expression's text: 1 with *out its value when the text is one number or two joined by
// one operator (x/0 gives x), each part and the result within +-limit; 0 otherwise, *out untouched.
int ui_evaluate_field_expression(const char* text, double limit, double* out);
void ui_tell_refused_field(HWND dlg, int item);

// The field's leading number, 0.0 when there is none: only for a preview while the user types;
// what a dialog stores is read by the checked readers above.
double ui_get_field_number(HWND dlg, int item);
void ui_insert_thousands_separators(char* text);
