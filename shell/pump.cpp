// pump.cpp - the message-pump slice of long operations.
#include "shell/pump.h"

#include "shell/os.h"
#include "shell/system_info.h"

AppPumpHook g_pump_hook;
static uint32_t g_pump_stamp;  // clock of the last visit that touched the queue; 0 at start
static int g_pump_ime_version = 1;
static uint32_t g_pump_visits;

void app_pump_set_ime_version(int version) { g_pump_ime_version = version; }

void app_pump_messages(void) {
  uint32_t now = app_os_tick_ms();
  // Unsigned difference: a clock that went back gives a huge value and counts as "due".
  uint32_t since = now - g_pump_stamp;
  if (since <= 3000) return;
  // On older builds, or with the old IME, the message is only drained so that the system does
  // not mark the window as hung; dispatching it there broke the IME of those systems.
  int dispatch = g_os_build >= 19041 && g_pump_ime_version != 0;
  if (g_pump_hook.visit) {
    g_pump_visits++;
    g_pump_hook.visit(dispatch);
  }
  g_pump_stamp = now;
}

void app_pump_set_stamp(uint32_t stamp) { g_pump_stamp = stamp; }
uint32_t app_pump_visits(void) { return g_pump_visits; }
