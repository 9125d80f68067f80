// system_info_win32.cpp - what the running Windows reports about its version.
#include <windows.h>

#include <string.h>

#include "shell/system_info.h"

// Fills an OsVersionFacts from kernel32, ntdll and the registry. app_read_version_facts clears the
// record and then runs the readers, which set their fields only on success, so a zero left behind
// means no answer. Functions that some Windows versions lack are looked up by name at run time, so
// the program still starts where they are absent.
typedef BOOL(WINAPI* IsWow64Fn)(HANDLE, PBOOL);
typedef BOOL(WINAPI* GetVersionExFn)(void*);
typedef LONG(WINAPI* RtlGetVersionFn)(void*);

static void read_wow64(OsVersionFacts* f) {
  HMODULE k = LoadLibraryA("Kernel32.dll");
  if (!k) return;
  IsWow64Fn fn = (IsWow64Fn)(void*)GetProcAddress(k, "IsWow64Process");
  if (!fn) fn = (IsWow64Fn)(void*)GetProcAddress(k, "IsWow64ProcessA");
  if (!fn) fn = (IsWow64Fn)(void*)GetProcAddress(k, "IsWow64ProcessW");
  BOOL wow = FALSE;
  if (fn && fn(GetCurrentProcess(), &wow)) f->wow64 = wow ? 1 : 0;
  FreeLibrary(k);
}

void app_read_service_pack(OsVersionFacts* f) {
  static const struct {
    const char* key;
    int level;
    const char* tag;
  } keys[] = {{"SOFTWARE\\Microsoft\\Updates\\Windows XP", 2, "_XP"},
              {"SOFTWARE\\Microsoft\\Updates\\Windows 2000", 1, "_2K"},
              {"SOFTWARE\\Microsoft\\Updates\\Windows Server 2003", 3, "_S2"}};
  // The order decides when several keys exist: with both the XP and the 2000 key present, the
  // result is level 2 and "_XP".
  for (const auto& k : keys) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, k.key, 0, KEY_READ, &h) == ERROR_SUCCESS) {
      RegCloseKey(h);
      f->update_level = k.level;
      strcpy(f->update_tag, k.tag);
      return;
    }
  }
}

static void read_extended(OsVersionFacts* f) {
  HMODULE k = LoadLibraryA("Kernel32.dll");
  if (!k) return;
  GetVersionExFn fn = (GetVersionExFn)(void*)GetProcAddress(k, "GetVersionExA");
  if (!fn) fn = (GetVersionExFn)(void*)GetProcAddress(k, "GetVersionExW");
  if (!fn) fn = (GetVersionExFn)(void*)GetProcAddress(k, "GetVersionEx");
  if (fn) {
    OSVERSIONINFOEXA ex;
    memset(&ex, 0, sizeof ex);
    // The size tells the function which structure it was given. Systems that know only the shorter
    // form refuse this one, and ex_ok then stays 0.
    ex.dwOSVersionInfoSize = sizeof ex;  // 156 bytes
    if (fn(&ex)) {
      f->ex_ok = 1;
      f->product_type = ex.wProductType;
      f->suite_mask = ex.wSuiteMask;
    }
  }
  FreeLibrary(k);
}

static void read_rtl(OsVersionFacts* f) {
  // GetModuleHandleA takes no reference, so there is no FreeLibrary here, unlike in the readers
  // that load Kernel32.
  HMODULE nt = GetModuleHandleA("ntdll.dll");
  if (!nt) return;
  RtlGetVersionFn fn = (RtlGetVersionFn)(void*)GetProcAddress(nt, "RtlGetVersion");
  if (!fn) return;
  RTL_OSVERSIONINFOW v;
  memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;
  // Returns a status in which zero is success, the reverse of the BOOL calls above.
  if (fn(&v) == 0) {
    f->rtl_ok = 1;
    f->rtl_major = (int)v.dwMajorVersion;
    f->rtl_minor = (int)v.dwMinorVersion;
    f->rtl_build = (int)v.dwBuildNumber;
  }
}

void app_read_version_facts(OsVersionFacts* f) {
  // Must come first, since it would wipe whatever a reader had already stored.
  memset(f, 0, sizeof *f);
  read_wow64(f);
  app_read_service_pack(f);
  f->packed = GetVersion();
  OSVERSIONINFOA v;
  memset(&v, 0, sizeof v);
  v.dwOSVersionInfoSize = sizeof v;  // 148 bytes
  if (GetVersionExA(&v)) {
    f->major = (int)v.dwMajorVersion;
    f->minor = (int)v.dwMinorVersion;
    static_assert(sizeof v.szCSDVersion >= sizeof f->csd, "the service text fits");
    // Copies one byte less than csd holds, leaving room for the terminator.
    memcpy(f->csd, v.szCSDVersion, sizeof f->csd - 1);
    f->csd[sizeof f->csd - 1] = 0;
  } else {
    // GetVersion keeps the major in the low byte and the minor in the next: 0x0A04 is 4.10.
    f->major = (int)(f->packed & 0xFF);
    f->minor = (int)((f->packed >> 8) & 0xFF);
  }
  read_extended(f);
  read_rtl(f);
}
