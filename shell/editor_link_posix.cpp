// editor_link_posix.cpp - the native build starts no editor: every system call of the link is
// absent, so an opening reports that the editor could not be started.
#include "shell/editor_link.h"

void app_install_editor_ops(void) { g_editor_ops = EditorOps{}; }
