// command_line.cpp - the command-line result record and the batch-mode switch.
//
// Until the parser is built, app_parse_command_line only sets the record to "nothing given".
#include "shell/command_line.h"

#include <string.h>

CommandLineOptions g_cmdline = {0, -1, "paldex.ini"};
int g_batch_mode;
int g_startup_work_pending;

void app_reset_command_line(void) {
  memset(&g_cmdline, 0, sizeof g_cmdline);
  g_cmdline.pin_processor = -1;
  strcpy(g_cmdline.settings_name, "paldex.ini");
}

void app_parse_command_line(const char* command_line) { app_reset_command_line(); }
