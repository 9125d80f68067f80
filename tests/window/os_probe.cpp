// os_probe.cpp - prints what app_detect_os makes of the running system: "code|build|text|sp".
#include <stdio.h>

#include "shell/system_info.h"

int main() {
  int code = 0, build = 0;
  char text[OS_TEXT_SIZE], sp[OS_SP_TEXT_SIZE];
  app_detect_os(&code, &build, text, sp);
  printf("%d|%d|%s|%s\n", code, build, text, sp);
  return 0;
}
