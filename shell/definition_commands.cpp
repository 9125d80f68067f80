// definition_commands.cpp - reading the definition files with what must follow each read.
#include "shell/definition_commands.h"

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "work/work_model.h"

DefResult app_load_controller(void) {
  if (def_load_controller_file() != DEF_DONE) return DEF_FAILED;
  def_free_nc_prescan();
  return DEF_DONE;
}

DefResult app_activate_tool_for_pitch(void) { return def_activate_tool(g_current_tool, 0, g_work.pitch); }
