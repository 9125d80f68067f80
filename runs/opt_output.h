// opt_output.h - the optimised-output run's two files: an NC program whose feeds follow the
// simulated cutting load and whose air moves become escapes over the work, and the
// cutting-monitoring data, one record per interpolation step (text, or binary deltas).
//
//   files    run_open_output_files, run_close_output_files, run_make_opt_nc_name,
//            run_make_cut_data_name
//   steps    run_output_step (every step), run_output_g92, run_flush_opt_block (before a T, M
//            or S line), run_output_tms_line, run_output_tool_change
//   pieces   run_write_nc_word, run_write_xyz_words, run_write_ijk_words, run_write_opt_block,
//            run_lookup_opt_feed, run_choose_output_feed, run_write_cut_data_record
//
// Steps are grouped into output blocks: a pending block grows while its steps share the block
// mode (escape or feed), the feed and, for arcs, the plane; it is written when a step does not
// fit. What was written last (motion, feed, X, Y, Z) is remembered so that only changed words
// are written; after a tool change or a G92 the coordinates are unknown and are written again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "shell/files.h"

enum OptBlockMode { OPT_NOTHING = -1, OPT_ESCAPE = 0, OPT_FEED = 1 };

// The binary cutting-data record (the delta base is the record written last).
struct CuttingDataRecord {
  int16_t tool;
  int32_t line;
  int8_t kind;
  float x, y, z;
  int32_t feed;
  int8_t direction;
  float load;
  int32_t optimised_feed;
};

struct OptOutputState {
  int32_t pending_mode, pending_motion, pending_cut, pending_line, pending_plane, pending_feed;
  double pending_centre[3];
  double start_point[3], end_point[3];
  int32_t written_mode, written_motion, written_cut, written_line, written_plane, written_feed;
  int32_t written_xyz[3];
  int32_t xyz_known[3];  // 0 until a word of the axis was written (start, tool change)
  double escape_width;
  int32_t step_feed;
  int32_t first_record;
  CuttingDataRecord base;
  // files: each is written into a scratch file beside its name and put in place whole at the end
  // of the run (a run that never reaches its end leaves the previous file); .f is the open
  // stream, nullptr when none is open
  AppOutputFile nc_output, cut_data_output;
  int32_t cut_data_kind;  // RunCutDataKind of the open file
  char nc_path[256];
  char cut_data_path[256];
};

extern OptOutputState g_opt_output;

int run_make_opt_nc_name(char* out, size_t size, int auto_name);
int run_make_cut_data_name(char* out, size_t size, int auto_name, int kind);
void run_open_output_files(void);
void run_reset_output_state(void);
// Puts both files in place at the end of the run; with show set opens those the settings ask to
// open. A file that could not be written whole keeps its previous bytes and the log says so.
void run_close_output_files(int show);
// Drops both files of a run that did not reach its end: the previous files keep their bytes.
void run_discard_output_files(void);
// Opens an output of the run: out->f, or nullptr (nothing is written; logged and counted).
FILE* run_begin_output_file(AppOutputFile* out, const char* path, int binary);
// Puts an output of the run in place; 1 done, 0 (logged, the previous file kept) when it failed.
int run_commit_output_file(AppOutputFile* out);
void run_write_nc_word(const char* letter, long v);
void run_output_g92(void);
int run_write_xyz_words(int x, int y, int z);
void run_write_ijk_words(void);
void run_write_opt_block(int final_block);
int run_lookup_opt_feed(void);
int run_choose_output_feed(int block_mode);
void run_output_step(int cut, int k);
void run_flush_opt_block(void);
// The T, M and S line of a block with such words (t 0, m -1, s 0: none).
void run_output_tms_line(int t, int m, int s);
// The tool change line of the text cutting data.
void run_output_tool_change(int t);
void run_write_cut_data_record(int cut, int k);
// 1 (and a message, or a log line when nobody answers) when path names the NC program itself.
int run_output_would_replace_input(const char* path);
void run_open_cut_data(void);
void run_cut_data_g92(const double* point);
// Ends the cutting data and puts the file in place: 1 done, 0 not open or not written.
int run_close_cut_data(void);
