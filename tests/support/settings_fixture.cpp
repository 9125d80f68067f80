// settings_fixture.cpp - resets of the settings records and start-up loads for settings tests.
#include "support/settings_fixture.h"

#include <stdio.h>
#include <string.h>

#include "definitions/def_files.h"
#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Puts the global settings records back to zeros and fixed machine facts, then loads a named
// settings file over them. settings_start runs the reset itself, so a test calls it alone and
// changes single records afterwards.
void settings_reset_records(void) {
  memset(&g_paths, 0, sizeof g_paths);
  for (int i = 0; i < 4; i++) def_set_file_path(i, "");
  memset(&g_settings, 0, sizeof g_settings);
  memset(&g_checks, 0, sizeof g_checks);
  memset(&g_view, 0, sizeof g_view);
  memset(&g_discoloration_band, 0, sizeof g_discoloration_band);
  memset(&g_colors, 0, sizeof g_colors);
  work_init_model();
  app_reset_command_line();
  g_batch_mode = 0;
  g_build_bits = 32;
  g_processor_count = 4;
  g_os_code = 60;
}

void settings_start(const std::string& settings_name) {
  settings_reset_records();
  // Set after the reset, which also resets the command line, and before the load; a name too long
  // for the field is cut.
  snprintf(g_cmdline.settings_name, sizeof g_cmdline.settings_name, "%s", settings_name.c_str());
  app_load_settings();
}
