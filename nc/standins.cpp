// standins.cpp - least forms of the entries the interpreter calls whose real versions belong to
// the reader plug-ins. Each is replaced when its owner builds it.
#include "nc/interpreter.h"

// Reader plug-ins: none is bound, so no record is ever delivered.
int nc_plugin_read_path(void) { return 0; }
