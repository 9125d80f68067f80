// run_messages.cpp - the run error messages in English and Japanese.
#include "runs/run_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cutting/cut.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"

// Turns run error codes into an English and Japanese text pair and sends one of the two to the log
// or to a message box. run_report_error picks or formats the pair, and run_report_text chooses the
// language and the destination. Findings that do not stop a run take a second path: a missing tool
// is logged when it is met, and the first one is kept in s_findings until run_show_findings
// reports it and clears the record.
enum { MESSAGE_SIZE = 256 };

// Any one of the three conditions is enough, so a caller passing log as 0 may still end up in the
// log instead of a box.
static int run_logs_findings(int log) { return log || g_run_batch.unattended || g_run_batch.report_logs; }

// "(<NC line>) - <text>", one whole line of the log. Outside a run (the report's check pass) the
// log is not open: the line opens it for itself.
static void log_finding(const char* text) {
  // Remembers whether this call opened the log, because only then may it close it again; a log
  // that a run holds open must stay open for its later lines.
  int opened = !g_log_file && app_open_log();
  if (!g_log_file) return;
  char fixed[NC_LINE_SIZE + 512];
  int n = snprintf(fixed, sizeof fixed, "(%d) - %s", g_nc_modal.main_line, text);
  // snprintf returns the full length without the terminator, so a text of exactly sizeof fixed
  // characters already needs the heap buffer of n + 1 bytes. A formatting error or a failed
  // allocation leaves line null, and nothing is written.
  char* line = n < 0 ? nullptr : (size_t)n < sizeof fixed ? fixed : (char*)malloc((size_t)n + 1);
  if (line && line != fixed) snprintf(line, (size_t)n + 1, "(%d) - %s", g_nc_modal.main_line, text);
  if (line) app_write_log_text(line);
  if (line && line != fixed) free(line);
  if (opened) app_close_log();
}

void run_report_text(void* window, int log, const char* nc_path, const char* english,
                     const char* japanese) {
  const char* text = g_english_ui ? english : japanese;
  // Unattended: the text goes to the log whatever the caller asked, never into a box.
  if (run_logs_findings(log)) return log_finding(text);
  app_message_box(window, nc_path, text, APP_BOX_OK);
}

void run_tell_finding(const char* text) {
  if (run_logs_findings(g_run.log_errors)) log_finding(text);
}

// The pointers are borrowed. They may lead to string literals or to a buffer in the caller's
// frame, so a pair must not outlive the function that built it. A null english means there is no
// message.
struct MessagePair {
  const char* english;
  const char* japanese;
};

// Covers the codes whose wording does not depend on the run's state. The null pair for any other
// code is either replaced in run_report_error's switch or makes that function return silently.
static MessagePair fixed_text(int code) {
  switch (code) {
    case 2: return {"Arbor interfered.", "工具保持具が干渉しました"};
    case 3: return {"Cut in an invalid part of tool length.", "有効刃長を越えて切削しました"};
    case 4: return {"Cut in an invalid part of bottom.", "内径の無効部分で切削しました"};
    case 5: return {"Tool side (*tapa*) interfered.", "工具側テーパ部が干渉しました"};
    case 6: return {"RAPID Interference(Too fast Feedrate).", "早送り干渉(送り速度が速すぎます)"};
    case 8: return {"Attachment interfered", "アタッチメントが干渉しました"};
    case 9: return {"Spindle Stop", "主軸回転停止中に干渉しました"};
    case 101: return {"G02/G03 IJK Error - Invalid IJK Value.",
                      "G02/G03 IJK Error - 始点の半径と終点の半径が大きく異なる"};
    case 102: return {"Zero Feedrate!", "送り速度が0です!"};
    case RUN_ERROR_NO_NC_FILE: return {"The NC data does not exist.", "NCデータが存在しません。"};
    case RUN_ERROR_BAD_PITCH: return {"The move pitch must be above 0.", "移動ピッチは0より大きくしてください。"};
    case RUN_ERROR_STEP_COUNT:
      return {"Too many interpolation steps in one move.", "1ブロックの補間ステップ数が多すぎます。"};
    default: return {nullptr, nullptr};
  }
}

// Damage is stated as a fact when the rapid mode is known or the move runs along Z alone. For
// other moves under RAPID_UNKNOWN the text only calls the interference possible.
static MessagePair g00_text(void) {
  if (g_controller.rapid_mode != RAPID_UNKNOWN || g_run.z_only_move)
    return {"The tool was dameged. (G00 interference)", "工具が破損しました(G00干渉)"};
  return {"G00 interference or it's possible", "G00干渉、もしくはその可能性があります"};
}

// Reads the direction that run_check_load_limit stored with the alarm, so the message must be
// built before another contact overwrites g_cut_contact.
static MessagePair load_text(void) {
  switch (g_cut_contact.direction) {
    case CUT_DIRECTION_VERTICAL:
      return {"Too heavy Cutting. Tool was dameged.(Vertical-Cut)", "工具が過負荷で破損しました(垂直加工部)"};
    case CUT_DIRECTION_UP:
      return {"Too heavy Cutting. Tool was dameged.(Up-Cut)", "工具が過負荷で破損しました(アップカット部)"};
    case CUT_DIRECTION_DOWN:
      return {"Too heavy Cutting. Tool was dameged.(Down-Cut)", "工具が過負荷で破損しました(ダウンカット部)"};
    default:
      return {"Too heavy Cutting. Tool was dameged.(General-Cut)", "工具が過負荷で破損しました(全面加工部)"};
  }
}

// Assumes the speed has already been found out of range, since everything not below the minimum is
// called too high. With a minimum of 500, a speed of 300 reads "Low" and 500 or more reads "Over".
static MessagePair spindle_range_text(void) {
  if (g_checks.spindle_min > g_nc_modal.spindle_speed)
    return {"Low Spindle Speed", "主軸回転数が指定範囲より少ないです"};
  return {"Over Spindle Speed", "主軸回転数が指定範囲を超えています"};
}

// The box and the log word the start-code message differently.
static void report_start_code(void* window, int log, const char* nc_path) {
  const char* code = g_controller.start_code;
  char english[MESSAGE_SIZE], japanese[MESSAGE_SIZE];
  int logged = log || g_run_batch.unattended;
  snprintf(english, sizeof english, logged ? "Start Code(%s) is Not Found !" : "Start Code(%s) is not Fonud !", code);
  snprintf(japanese, sizeof japanese, "開始コード(%s)が見つかりません!", code);
  run_report_text(window, log, nc_path, english, japanese);
}

// Starts from the fixed text and lets the switch replace it for codes that need live state: the
// interpreter's modal values, the contact record or the check limits. Those values are read now,
// so the call must come before the interpreter is reset.
void run_report_error(void* window, int log, const char* nc_path, int code) {
  const NcModalState* m = &g_nc_modal;
  int logged = log || g_run_batch.unattended;
  char text[MESSAGE_SIZE];
  MessagePair pair = fixed_text(code);
  switch (code) {
    case 1: pair = g00_text(); break;
    case 7: pair = load_text(); break;
    case 10: pair = spindle_range_text(); break;
    case 103: report_start_code(window, log, nc_path); return;
    case 104:
      snprintf(text, sizeof text, g_english_ui ? "%d\"%c\" - Invalid Character!" : "%d文字目\"%c\" - 不正文字検出!",
               m->bad_column, m->bad_char);
      // The language was already chosen while formatting, so both halves point to the same buffer.
      // It lives in this frame and stays valid through the run_report_text call below.
      pair = {text, text};
      break;
    case 105:
      snprintf(text, sizeof text, g_english_ui ? "%dth - Double decimal points!" : "%d文字目 - 小数点重複!",
               m->bad_column);
      pair = {text, text};
      break;
    case 106:
      // The log puts the main line number in front of every text, so only the box version carries
      // it in the message.
      if (logged) pair = {"Over Offset - Reverse Arc!", "過剰オフセット - 円弧が反転!"};
      else {
        snprintf(text, sizeof text, g_english_ui ? "Over Offset - Reverse Arc!(%dLine)" : "過剰オフセット - 円弧が反転!(%d行目)",
                 m->main_line);
        pair = {text, text};
      }
      break;
    case 107:
      snprintf(text, sizeof text, g_english_ui ? "Over Offset - Alarm(%dLine)" : "過剰オフセット - アラーム(%d行目)",
               m->main_line);
      pair = {text, text};
      break;
    case 108:  // a NURBS group the interpreter refused, at the line of its G06.2 / G132 block
      snprintf(text, sizeof text, g_english_ui ? "NURBS Data Error(%dLine)" : "NURBSデータエラー(%d行目)",
               g_nurbs.group_line);
      pair = {text, text};
      break;
    case 109:  // a peck cycle whose depth per peck is not above 0
      snprintf(text, sizeof text,
               g_english_ui ? "Peck Depth is not above 0(%dLine)" : "ペック切込み量が0以下です(%d行目)",
               m->main_line);
      pair = {text, text};
      break;
    case 110:  // a called subprogram that is neither in the index nor a file
      snprintf(text, sizeof text, g_english_ui ? "Program Not Found(%dLine)" : "プログラムが見つかりません(%d行目)",
               m->error_line);
      pair = {text, text};
      break;
    case 111:  // a HEIDENHAIN cycle call with no cycle defined
      snprintf(text, sizeof text, g_english_ui ? "Cycle Not Defined(%dLine)" : "サイクルが定義されていません(%d行目)",
               m->error_line);
      pair = {text, text};
      break;
  }
  // A code without a text is dropped without a box or a log line.
  if (!pair.english) return;
  run_report_text(window, log, nc_path, pair.english, pair.japanese);
}

// ---- findings ----

struct RunFindings {
  int missing_tool;  // the first tool asked for and not in the table, 0 for none
  int line;          // its main line
  int kept;          // the tool that stayed
};
static RunFindings s_findings;

void run_forget_findings(void) { s_findings = RunFindings(); }

void run_tell_missing_tool(int tool) {
  const NcModalState* m = &g_nc_modal;
  char text[MESSAGE_SIZE];
  snprintf(text, sizeof text, "NC line %d: tool %d is not in the tool table; tool %d stays in the spindle\n",
           m->main_line, tool, g_current_tool);
  app_log_once(text);
  // Only the first missing tool is kept for the closing message. If tool 12 and later tool 15 are
  // missing, both are passed to the log, but the message names 12, its line and the tool that
  // stayed.
  if (s_findings.missing_tool) return;
  s_findings.missing_tool = tool;
  s_findings.line = m->main_line;
  s_findings.kept = g_current_tool;
}

void run_tell_program_changed(void* window, int log, const char* nc_path) {
  const char* english =
      "The NC data was changed during the run (its size or time differ from those at the start): the cut is not this "
      "program's.";
  const char* japanese = "加工中にNCデータが変更されました（サイズまたは更新日時が開始時と異なります）。切削結果はこのプログラムのものではありません";
  const char* text = g_english_ui ? english : japanese;
  // The line is built here instead of in log_finding so that it starts with the file's path, not
  // with an NC line number.
  if (run_logs_findings(log)) {
    char line[MESSAGE_SIZE * 3];
    snprintf(line, sizeof line, "%s - %s\n", nc_path, text);
    app_log_once(line);
    return;
  }
  // The text and path arguments are swapped compared with run_report_text: here the file is the
  // caption and the long message is the body.
  app_message_box(window, text, nc_path, APP_BOX_OK);
}

void run_show_findings(void* window, const char* nc_path) {
  // Works on a copy and clears the record first, so it is already empty while a box waits for the
  // user and the same finding cannot be reported twice.
  RunFindings f = s_findings;
  run_forget_findings();
  if (!f.missing_tool) return;
  char english[MESSAGE_SIZE], japanese[MESSAGE_SIZE];
  snprintf(english, sizeof english, "Tool %d is not in the tool table(%dLine) - Cut on with tool %d",
           f.missing_tool, f.line, f.kept);
  snprintf(japanese, sizeof japanese, "工具%dは工具テーブルにありません(%d行目) - 工具%dのまま加工しました",
           f.missing_tool, f.line, f.kept);
  // Passing 0 for log asks for a box even when the run logged its errors; an unattended program or
  // report_logs still turns it into a log line.
  run_report_text(window, 0, nc_path, english, japanese);
}
