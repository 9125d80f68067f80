// batch.cpp - the batch driver.
//
// A work operation (offset, merge, move, rotate, paint, strip pen, modifier, difference; only the
// first of that order) is: load, paint, the operation, save, end. Otherwise: load the model, select
// the NC program, the report before the run, the run, the report after it, save; -X5 to -X7 then
// end the program, -X2 to -X4 leave it open, a conversion (a model and -O without a run) ends it.
//
// The run resets the command line's run digit when it starts, so the driver works from its own
// copy of the request taken before anything is sent. A batch that ends the program by itself
// never goes on after a failure: a model that did not load, an NC program that names no file or
// holds an error, a definition file the run needs that was not read, a refused command, a run
// that never ran its NC data (not started, refused at its start or declined by its plug-in:
// nothing is saved), a run that ended on an error or stopped part-way (it is abandoned and its
// half-cut model is not saved), a run whose NC program was rewritten while it read it (its cut is
// no program's), a log that could not be opened or written, a save that failed, an NC error the
// report's check pass met, an output the run or the report was to write
// that could not be put in place (optimised program, cutting data, report, limit, required-value,
// interference or alarm file: the run goes on, the file keeps its previous bytes); each is logged
// and chooses the exit code. Once the exit code is not 0 the batch saves nothing: the -O file
// keeps what it held.
#include "shell/batch.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "definitions/def_files.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "shell/command_line.h"
#include "shell/editor_link.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/model_commands.h"
#include "shell/settings.h"

BatchWindowHooks g_batch_window;
int g_batch_exit_code;

namespace {

struct BatchPass {
  int run;           // the run request, copied before the run resets its digit
  int ends_program;  // the batch ends the program by itself: no person to answer
  int outputs_before;  // app_failed_outputs() when the batch started
};

const BatchPass* s_pass;  // the batch being run

// The one writer of the exit code: the first failure chooses it, and later ones leave it, except
// that an aborted run ends with -1 whatever came before (the program's abort rule).
void keep_failure(int code) {
  if (code == BATCH_EXIT_ABORTED || g_batch_exit_code == BATCH_EXIT_OK) g_batch_exit_code = code;
}

int send(int id, intptr_t lparam) { return g_batch_window.command ? g_batch_window.command(id, lparam) : 0; }

// The -O file of a batch that has failed is left as it was: the save is dropped and the log says
// so once (the exit code is only ever set unattended).
void drop_save(void) {
  if (g_output_format <= 0 || g_batch_exit_code == BATCH_EXIT_OK) return;
  g_output_format = 0;
  char text[CMDLINE_PATH_SIZE + 96];
  snprintf(text, sizeof text,
           g_english_ui ? "%s - the batch ends with exit code %d; nothing was saved.\n"
                        : "%s - バッチは終了コード %d で終わります。何も保存しませんでした。\n",
           g_output_file, g_batch_exit_code);
  app_log_once(text);
}

// An unattended batch one of whose outputs was not put in place (each failure has its log line)
// does not end as a success: a script must not take the previous file for this job's. 1 when
// an output failed.
int note_failed_outputs(void) {
  if (!s_pass || app_failed_outputs() == s_pass->outputs_before) return 0;
  if (s_pass->ends_program || g_batch_mode) keep_failure(BATCH_EXIT_OUTPUT);
  return 1;
}

// A batch whose log could not be written (a full disk, a log that cannot be opened) has lost
// what it had to tell: it does not end as a success.
void note_lost_log(void) {
  if (app_log_write_failed()) keep_failure(BATCH_EXIT_LOG);
}

void end_program(void) {
  note_failed_outputs();
  note_lost_log();
  drop_save();
  if (g_batch_window.destroy) g_batch_window.destroy();
}

// Records a failure (the first one chooses the exit code; an aborted run's -1 stays) and tells it:
// in the log when nobody is there to answer, else in a box.
void fail(const BatchPass* b, int code, const char* text) {
  if (b->ends_program || g_batch_mode) {
    keep_failure(code);
    char line[600];
    snprintf(line, sizeof line, "%s\n", text);
    app_log_once(line);
    return;
  }
  app_show_message(text, "PALDEX2000");
}

int nc_error(void) { return g_nc_modal.error; }

// "<path> - The NC data does not exist.", as the NC selection words it.
void fail_nc_missing(const BatchPass* b, const char* path) {
  char text[CMDLINE_PATH_SIZE + 64];
  snprintf(text, sizeof text, "%s - %s", path, g_english_ui ? "The NC data does not exist." : "NCデータが存在しません");
  fail(b, BATCH_EXIT_NC_MISSING, text);
}

int nc_file_there(const char* path) {
  FILE* f = app_open_file(path, "r");
  if (!f) return 0;
  fclose(f);
  return 1;
}

// The command-line problems found while parsing, told once. 0 when the batch must end: a value
// the program refuses leaves nothing that an unattended batch could do as asked.
int report_command_line(const BatchPass* b) {
  char text[200];
  if (g_cmdline.refused_value[0]) {
    snprintf(text, sizeof text, "Command line: the value of \"%s\" is refused (out of range or not a number); it was ignored.",
             g_cmdline.refused_value);
    fail(b, BATCH_EXIT_COMMAND_LINE, text);
    if (b->ends_program || g_batch_mode) return 0;
  }
  if (g_cmdline.rejected[0]) {
    snprintf(text, sizeof text, "Command line: the name \"%s\" is too long or holds wildcard characters; it was ignored.",
             g_cmdline.rejected);
    fail(b, BATCH_EXIT_COMMAND_LINE, text);
  }
  if (g_cmdline.cleared_ops) {
    // Not a failure: the program opens as usual, with the model loaded.
    snprintf(text, sizeof text, "%s",
             "Command line: a work operation needs a model (-D) and an output model (-O); it was not carried out.");
    if (b->ends_program || g_batch_mode) {
      char line[240];
      snprintf(line, sizeof line, "%s\n", text);
      app_log_once(line);
    } else {
      app_show_message(text, "PALDEX2000");
    }
  }
  return 1;
}

// Sends the load; 1 when the model (or the block) is there.
int load_model(const BatchPass* b) {
  const CommandLineOptions* c = &g_cmdline;
  if (g_batch_window.hand_over_model)
    g_batch_window.hand_over_model(g_block_defined && !g_model_file[0] ? "" : g_paths.startup_model_path,
                                   c->load_swing, c->load_reverse);
  int ran = send(BATCH_CMD_LOAD_WORK, 0);
  if (ran && g_batch_window.load_done && g_batch_window.load_done()) return 1;
  if (!b->ends_program && !g_batch_mode) return 0;  // the load command's box told the person
  if (ran && g_model_file[0] && g_batch_window.load_found && !g_batch_window.load_found()) {
    // The missing file is in the log already, written by the load command.
    keep_failure(BATCH_EXIT_MODEL);
    return 0;
  }
  // The file is there but did not load (its reason is logged before this line), or the block
  // could not be made.
  char text[CMDLINE_PATH_SIZE + 64];
  snprintf(text, sizeof text, "%s - %s", g_model_file[0] ? g_paths.startup_model_path : "(block)",
           g_english_ui ? "The work could not be loaded." : "被切削材を読み込めませんでした");
  fail(b, BATCH_EXIT_MODEL, text);
  return 0;
}

// Sends the save with the -O format; 1 when the file was written. A batch that has failed saves
// nothing: the -O file a user or a script kept there stays as it was, and no new one appears.
int save_model(const BatchPass* b) {
  // A log that failed is a failure of the job before its model is saved, not after.
  if (b->ends_program || g_batch_mode) note_lost_log();
  if (g_batch_exit_code != BATCH_EXIT_OK) {
    drop_save();
    return 0;
  }
  int format = g_output_format;
  g_output_format = 0;
  if (g_batch_window.set_save_path) g_batch_window.set_save_path(g_output_file);
  int ran = send(BATCH_CMD_SAVE_WORK, format);
  if (ran && g_batch_window.save_done && g_batch_window.save_done()) return 1;
  char text[CMDLINE_PATH_SIZE + 64];
  snprintf(text, sizeof text, "%s - the model could not be written.", g_output_file);
  fail(b, BATCH_EXIT_SAVE, text);
  return 0;
}

// ---- A: one work operation ----

void run_work_operation(const BatchPass* b) {
  // A difference needs a base model other than the work: against itself nothing differs, and
  // the operation would only clear every mark.
  if (g_difference_op && (!g_base_model_file[0] || app_editor_same_path(g_base_model_file, g_model_file))) {
    fail(b, BATCH_EXIT_REFUSED,
         "Command line: a difference (-XD) needs a base model (-K) other than the work; nothing was done.");
    g_difference_op = 0;
    end_program();
    return;
  }
  if (!load_model(b) && g_model_file[0]) {
    end_program();
    return;
  }
  if (g_batch_window.paint) g_batch_window.paint();
  g_model_named = 0;
  int id = 0;
  intptr_t lparam = 0;
  if (g_offset_op) id = BATCH_CMD_OFFSET_WORK, lparam = g_offset_op;
  else if (g_merge_op) id = BATCH_CMD_MERGE_WORK, lparam = g_merge_op;
  else if (g_move_op) id = BATCH_CMD_MOVE_WORK, lparam = g_move_op;
  else if (g_rotate_op) id = BATCH_CMD_ROTATE_MIRROR, lparam = g_rotate_op;
  else if (g_paint_op) id = g_paint_op == 1 ? BATCH_CMD_PAINT_ALL : BATCH_CMD_STRIP_PAINT;
  else if (g_strip_pen_op) id = BATCH_CMD_STRIP_PEN_COLOR, lparam = g_strip_pen_op;
  else if (g_modifier_op) id = BATCH_CMD_MODIFIER_BASE + g_modifier_op;
  else if (g_difference_op) id = BATCH_CMD_DIFFERENCE_PAINT;
  int done = send(id, lparam);
  g_offset_op = g_merge_op = g_move_op = g_rotate_op = g_paint_op = g_strip_pen_op = g_modifier_op =
      g_difference_op = 0;
  if (!done && id == BATCH_CMD_DIFFERENCE_PAINT && g_base_model_file[0]) {
    // The base model to compare with could not be read (its reason is logged before this line).
    char text[CMDLINE_PATH_SIZE + 80];
    snprintf(text, sizeof text, "%s - the base model could not be read; nothing was saved.", g_base_model_file);
    fail(b, BATCH_EXIT_MODEL, text);
    end_program();
    return;
  }
  if (!done) {
    // Saving the unchanged model would pass it off as the operation's result.
    char text[96];
    snprintf(text, sizeof text, "The work operation %d is not available; nothing was saved.", id);
    fail(b, BATCH_EXIT_REFUSED, text);
    end_program();
    return;
  }
  if (g_output_format > 0) save_model(b);
  end_program();
}

// ---- B: the run ----

// The report before the run. 1 when the batch goes on.
int report_before_run(const BatchPass* b) {
  if (g_report_mode <= 0 || g_report_after_run) return 1;
  if (nc_error() == 0) {
    int quiet = b->run >= BATCH_RUN_RESULT_EXIT || g_report_mode >= REPORT_WRITE_EXIT || g_quiet_results;
    // A job that ends by itself has nobody to answer the report's boxes: they go to the log.
    g_run_batch.report_logs = b->ends_program || g_batch_mode;
    // A report that could not be put in place has its own line and exit code; a refused command
    // has this one.
    int written = send(BATCH_CMD_WRITE_REPORT, quiet ? 1 : 0);
    g_run_batch.report_logs = 0;
    if (nc_error() != 0 && (b->ends_program || g_batch_mode)) {
      // The report's check pass met an NC error and logged it with its line; no report was
      // written, and the previous one must not pass for this program's.
      char text[CMDLINE_PATH_SIZE + 96];
      snprintf(text, sizeof text, "%s - %s", g_cmdline.nc_file[0] ? g_cmdline.nc_file : g_cmdline.nc_word,
               g_english_ui ? "The NC data holds an error; the cutting report was not written."
                            : "NCデータにエラーがあります。帳票は出力しませんでした");
      fail(b, BATCH_EXIT_NC_ERROR, text);
    } else if (!written && !note_failed_outputs()) {
      fail(b, BATCH_EXIT_REFUSED, "The cutting report could not be written.");
    }
  }
  if ((b->run <= 0 && g_report_mode >= REPORT_WRITE_EXIT) || (b->run >= BATCH_RUN_RESULT_EXIT && nc_error())) {
    end_program();
    return 0;
  }
  g_report_mode = 0;
  return 1;
}

int run_command(void) {
  int run = g_run_request;
  if (run == BATCH_RUN_REAL) return BATCH_CMD_RUN_REAL;
  if (run == BATCH_RUN_SKIP) {
    if (!g_fast_run) return BATCH_CMD_RUN_SKIP;
    g_fast_run = 0;
    return BATCH_CMD_RUN_HIGH_SPEED_SKIP;
  }
  if (run == BATCH_RUN_OPTIMISED) return BATCH_CMD_RUN_OPTIMISED;
  if (g_fast_run) {
    g_fast_run = 0;
    return BATCH_CMD_RUN_HIGH_SPEED_RESULT;
  }
  if (g_simulator_request > 0) {
    int id = BATCH_CMD_SIMULATOR_BASE + g_simulator_request;
    g_simulator_request = 0;
    return id;
  }
  return BATCH_CMD_RUN_RESULT;
}

// RUN_STOPPED, RUN_NOT_DONE and RUN_CHANGED leave no model to save: half cut, not cut at all,
// or cut by a program rewritten under the run.
// The tool table, controller and machine a run needs were read. Unattended, a run without them
// cuts nothing (no tool) and its uncut model would pass for the result: it is not sent.
int definitions_read(const BatchPass* b) {
  static const int k_needed[] = {DEF_FILE_TTL, DEF_FILE_CTL, DEF_FILE_MTL};
  if (!b->ends_program && !g_batch_mode) return 1;  // a person sees the start-up's messages
  for (int which : k_needed) {
    const DefinitionFileState* d = &g_def_files[which];
    if (d->load_state == DEF_FILE_LOADED) continue;
    char text[DEF_PATH_SIZE + 96];
    snprintf(text, sizeof text, "%s - the definition file could not be read; the NC data was not run.",
             d->path[0] ? d->path : "(no file named)");
    fail(b, BATCH_EXIT_DEFINITIONS, text);
    return 0;
  }
  return 1;
}

enum RunOutcome { RUN_CLEAN = 0, RUN_FAILED = 1, RUN_STOPPED = 2, RUN_NOT_DONE = 3, RUN_CHANGED = 4 };

// Sends the run and judges how it ended (RunOutcome).
int run_program(const BatchPass* b) {
  g_run_batch.run_digit = b->run;
  g_run_batch.no_display = g_quiet_results || g_quiet_logs;
  g_run_batch.not_done = 0;
  g_run_batch.own_error = 0;
  g_run_batch.program_changed = 0;
  int id = run_command();
  int ran = send(id, 0);
  // Every run takes the run digit as it starts: one that is still there was never started
  // (no simulator plug-in in the slot, say), though its command was accepted.
  int started = ran && g_run_batch.run_digit != b->run;
  if (g_run.resume) {
    // A paused run waits for a person. Unattended there is none: it is abandoned. Either way its
    // half-cut model is no result to save.
    if (b->ends_program || g_batch_mode) {
      run_abandon_paused_run();
      fail(b, BATCH_EXIT_RUN_PAUSED, "The run stopped before the end of the NC data; it was abandoned and nothing was saved.");
    }
    return RUN_STOPPED;
  }
  if (!started) {
    char text[120];
    snprintf(text, sizeof text, "The run command %d is not available (no work model, no NC data or no plug-in); nothing was saved.", id);
    fail(b, BATCH_EXIT_REFUSED, text);
    return RUN_NOT_DONE;
  }
  if (g_run_batch.not_done) {
    // The run has told why (its message or log line); unattended, the exit code says it too.
    if (b->ends_program || g_batch_mode) {
      char text[100];
      snprintf(text, sizeof text, "The run command %d did not run the NC data; nothing was saved.", id);
      fail(b, BATCH_EXIT_REFUSED, text);
    }
    return RUN_NOT_DONE;
  }
  if (g_run_batch.program_changed) {
    // The run has told it (its box, or its line naming the file): the cut is no program's, and
    // neither a person's save nor a batch's may take it for the result.
    if (b->ends_program || g_batch_mode) keep_failure(BATCH_EXIT_NC_CHANGED);
    return RUN_CHANGED;
  }
  if (g_exit_code == -1 && g_abort_sets_exit_code) {
    keep_failure(BATCH_EXIT_ABORTED);
    return RUN_FAILED;
  }
  if (g_run.error_code != 0 || g_run_batch.own_error) {
    // The run has told the error itself (its box, or its line in the log).
    if (b->ends_program || g_batch_mode)
      keep_failure(g_run.error_code == RUN_ERROR_NO_NC_FILE ? BATCH_EXIT_NC_MISSING
                   : g_run.error_code > RUN_ERROR_NC_BASE   ? BATCH_EXIT_NC_ERROR
                                                            : BATCH_EXIT_RUN);
    return RUN_FAILED;
  }
  return RUN_CLEAN;
}

void run_batch_run(const BatchPass* b) {
  CommandLineOptions* c = &g_cmdline;
  // 1. The model. A block that could not be made (too large for memory: its line is logged) ends
  // an unattended job as a file that did not load does: the run it would go on to has nothing
  // to cut, and its refusal would be a second, misleading line.
  if (g_model_named && !load_model(b) && b->ends_program) {
    end_program();
    return;
  }
  // 2. The NC program.
  if (g_nc_named) {
    // The word named no file, even grown to the end of the line; or the file went away since.
    if (!c->nc_file[0] || ((b->ends_program || g_batch_mode) && !nc_file_there(c->nc_file))) {
      fail_nc_missing(b, c->nc_file[0] ? c->nc_file : c->nc_word);
      if (b->ends_program || g_batch_mode) end_program();
      return;
    }
    if (g_batch_window.hand_over_nc) g_batch_window.hand_over_nc(c->nc_file);
    send(BATCH_CMD_SELECT_NC, 0);
    if ((b->run >= BATCH_RUN_RESULT_EXIT || g_report_mode >= REPORT_WRITE_EXIT) && nc_error()) {
      // Unattended, an NC error must end the program: nobody is there to close it.
      if (g_batch_mode) {
        fail(b, BATCH_EXIT_NC_ERROR, "The NC data holds an error; it was not run.");
        end_program();
      }
      return;
    }
  }
  g_model_named = 0;
  g_nc_named = 0;
  // 4. The report before the run.
  if (!report_before_run(b)) return;
  // 5. The run.
  if (b->run < BATCH_RUN_REAL) {
    if (g_output_format > 0) {
      save_model(b);
      end_program();
      return;
    }
    g_quiet_results = 0;
    if (g_batch_mode) {
      // A batch run whose NC program went missing (its word grew into another name): unattended,
      // the window must not stay open with nothing done.
      fail_nc_missing(b, c->nc_word);
      end_program();
    }
    return;
  }
  if (!definitions_read(b)) {
    end_program();
    return;
  }
  if ((b->ends_program || g_batch_mode) && !nc_file_there(c->nc_file)) {
    fail_nc_missing(b, c->nc_file);  // it went away after its selection
    end_program();
    return;
  }
  int outcome = run_program(b);
  // 6. The report after the run, and the model (never the half-cut one of a run that stopped).
  if (g_report_mode > 0 && g_report_after_run) app_request_report(b->run >= 5 ? 5 : b->run);
  // The log of a run that ends the program is there before the model is saved: a run whose log
  // could not be opened has failed (whatever it had to report is lost), and saves nothing.
  int ends = b->run > BATCH_RUN_RESULT;
  if (ends && !g_log_file && !app_open_log()) keep_failure(BATCH_EXIT_LOG);
  note_failed_outputs();  // before the save: a job with a failed output saves nothing either
  if (g_output_format > 0 && outcome != RUN_STOPPED && outcome != RUN_NOT_DONE && outcome != RUN_CHANGED) save_model(b);
  drop_save();
  g_output_format = 0;
  // 7.
  if (!ends) {
    g_quiet_results = 0;
    return;
  }
  // The run's log could not be opened: whatever the run had to report is lost.
  if (!g_log_file && !app_open_log()) keep_failure(BATCH_EXIT_LOG);
  app_write_log_text("\n");
  app_close_log();
  end_program();
}

int any_work_operation(void) {
  return g_offset_op || g_merge_op || g_move_op || g_rotate_op || g_paint_op || g_strip_pen_op ||
         g_modifier_op || g_difference_op;
}

}  // namespace

void app_request_report(int run_request) {
  if (nc_error() == 0) send(BATCH_CMD_WRITE_REPORT, run_request >= 5 || g_quiet_results ? 1 : 0);
  g_report_after_run = 0;
  g_report_mode = 0;
}

void app_run_batch(void) {
  BatchPass b;
  b.run = g_run_request;
  b.outputs_before = app_failed_outputs();
  int ops = any_work_operation();
  int conversion = !ops && b.run < BATCH_RUN_REAL && g_output_format > 0;
  b.ends_program = ops || conversion || g_batch_mode || b.run >= BATCH_RUN_RESULT_EXIT ||
                   (b.run <= 0 && g_report_mode >= REPORT_WRITE_EXIT);
  s_pass = &b;
  struct PassEnd {
    ~PassEnd() { s_pass = nullptr; }
  } pass_end;
  if (!report_command_line(&b)) {
    end_program();
    return;
  }
  if (g_batch_mode && !ops && !g_model_named && !g_nc_named) {
    // An unattended window with nothing to do would stay open for ever.
    fail(&b, BATCH_EXIT_COMMAND_LINE, "Command line: nothing to do in batch mode (no model and no NC data named).");
    end_program();
    return;
  }
  app_log_hold_passes(1);
  if (ops) run_work_operation(&b);
  else run_batch_run(&b);
  app_log_hold_passes(0);
}
