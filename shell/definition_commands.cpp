// definition_commands.cpp - reading the definition files with what must follow each read.
#include "shell/definition_commands.h"

#include "definitions/controller.h"
#include "nc/interpreter.h"

int app_load_controller(void) {
  if (!def_load_controller_file()) return 0;
  def_free_nc_prescan();
  return 1;
}
