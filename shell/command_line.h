// command_line.h - the values the command line sets (g_cmdline) and the batch-mode switch.
#pragma once

struct CommandLineOptions {
  int window_rect_given;      // a window rectangle was given; it replaced [Save] X, Y, WIDE, HEIGHT
  int pin_processor;          // -G: processor for the main thread, -1 when not given
  char settings_name[256];    // -I: the settings file name ("paldex.ini" when not given)
};

extern CommandLineOptions g_cmdline;
extern int g_batch_mode;              // work requested on the command line runs unattended
extern int g_startup_work_pending;    // the batch driver is to run once after start-up

// Parses the process command line into g_cmdline.
void app_parse_command_line(const char* command_line);
