// editor_plugin.cpp - dropping the editor plug-in: its library goes and the editor option text
// it may have rewritten is read again from the settings file.
#include "shell/plugins.h"
#include "shell/settings.h"

void app_drop_editor_plugin(void) {
  app_free_editor_plugin();
  app_read_ini_text("ExecEditor", "EXEC_OPTION", "%1", g_settings.exec_option, sizeof g_settings.exec_option);
}
