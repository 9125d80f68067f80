// nc_trace - prints the moves the NC interpreter makes of a program, one line per move.
//
//   nc_trace [-c file.CTL] [-m file.MTL] [-t file.TTL] [-p x,y,z] [-pitch d] program.nc
//
// -c, -m, -t load the controller, machine and tool table definitions; -p is the tool's start
// position in work coordinates (default 0,0,0); -pitch the move pitch used by timed rapids.
#include <cstdio>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/report_display.h"
#include "nc/trace.h"
#include "shell/numbers.h"
#include "work/work_model.h"

static int read_triple(const char* text, double* out) {
  for (int k = 0; k < 3; k++) {
    int n = app_read_decimal(text, app_text_end(text), &out[k]);
    if (n == 0) return 0;
    text += n;
    if (k < 2 && *text++ != ',') return 0;
  }
  return *text == 0;
}

static int set_def_path(int index, const char* path) {
  size_t n = strlen(path);
  if (n >= DEF_PATH_SIZE) return 0;
  memcpy(g_def_files[index].path, path, n + 1);
  return 1;
}

int main(int argc, char** argv) {
  const char *ctl = nullptr, *mtl = nullptr, *ttl = nullptr, *program = nullptr;
  double start[3] = {0, 0, 0};
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    int more = i + 1 < argc;
    if (!strcmp(a, "-c") && more) ctl = argv[++i];
    else if (!strcmp(a, "-m") && more) mtl = argv[++i];
    else if (!strcmp(a, "-t") && more) ttl = argv[++i];
    else if (!strcmp(a, "-p") && more) {
      if (!read_triple(argv[++i], start)) {
        fprintf(stderr, "nc_trace: -p wants x,y,z\n");
        return 2;
      }
    } else if (!strcmp(a, "-pitch") && more) {
      double v = 0;
      const char* text = argv[++i];
      app_read_decimal(text, app_text_end(text), &v);
      g_work.move_pitch = v;
    } else if (a[0] != '-' && !program) {
      program = a;
    } else {
      fprintf(stderr, "usage: nc_trace [-c CTL] [-m MTL] [-t TTL] [-p x,y,z] [-pitch d] program\n");
      return 2;
    }
  }
  if (!program) {
    fprintf(stderr, "usage: nc_trace [-c CTL] [-m MTL] [-t TTL] [-p x,y,z] [-pitch d] program\n");
    return 2;
  }
  if (ctl && !def_load_controller_from(ctl, &g_controller, &g_controller_nc_start)) {
    fprintf(stderr, "nc_trace: cannot read %s\n", ctl);
    return 2;
  }
  if (mtl && (!set_def_path(DEF_FILE_MTL, mtl) || !def_load_machine_file()))
    fprintf(stderr, "nc_trace: machine file %s not loaded\n", mtl);
  if (ttl && (!set_def_path(DEF_FILE_TTL, ttl) || !def_load_tool_file()))
    fprintf(stderr, "nc_trace: tool table %s not loaded\n", ttl);
  int code = nc_trace_program(program, start, stdout, 100000000L);
  nc_show_alarm_report();  // the pass's end: alarm.txt, when the program had alarms, is put in place
  if (code < 0) {
    fprintf(stderr, "nc_trace: cannot open %s\n", program);
    return 2;
  }
  return code == 0 ? 0 : 1;
}

