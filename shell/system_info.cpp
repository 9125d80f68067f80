// system_info.cpp - naming the Windows version and edition from what the system reports.
#include "shell/system_info.h"

#include <stdio.h>
#include <string.h>

#include "shell/os.h"

// Turns the raw version facts into a numeric code, a build number and two display texts.
// app_detect_os has app_read_version_facts fill a record and hands it to app_classify_os, which
// settles the 9x family, NT 3, NT 4 and 2000 itself. XP and later get their code from
// app_classify_windows, and from Vista on name_modern turns that code into the text. In those
// later codes the last two digits give the release, a server being one above its workstation, and
// a hundred marks a 32-bit program on 64-bit Windows. Of the globals only g_os_wow64 is written
// here by name.
int g_os_code;
int g_os_build;
char g_os_text[OS_TEXT_SIZE];
char g_os_sp_text[OS_SP_TEXT_SIZE];
int g_os_wow64;

// The product is a 32-bit program; the native build answers the same so that both read the
// settings alike.
int app_get_build_bits(void) { return 32; }

// text must be a terminated string in a buffer of OS_TEXT_SIZE bytes. What does not fit is cut
// off: with 60 characters in place and "[WOW64]" to add, m drops from 7 to 3 and the terminator
// takes the last byte.
static void append(char* text, const char* more) {
  size_t n = strlen(text), m = strlen(more);
  if (n + m >= OS_TEXT_SIZE) m = OS_TEXT_SIZE - 1 - n;
  memcpy(text + n, more, m);
  text[n + m] = 0;
}

static int starts_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// Writes build only where ntdll reports major 10, so the caller must set it beforehand. Returns 0
// for no known code, also when the extended information was not read, because the product type is
// then unknown.
int app_classify_windows(const OsVersionFacts* f, int wow64, int* build) {
  if (!f->ex_ok) return 0;
  int w = wow64 == 1 ? 100 : 0;
  int s = f->product_type == 3 ? 1 : 0;
  int personal = (f->suite_mask & 0x200) != 0;
  int major = f->major, minor = f->minor;
  if (major == 5 && minor == 1) return f->product_type == 1 ? (personal ? 24 : 25) : 0;
  if (major == 5 && minor == 2) {
    // A 5.2 workstation is the 64-bit XP, so its codes carry the hundred whatever wow64 says.
    if (f->product_type == 1) return personal ? 124 : 125;
    if (f->product_type == 2 || f->product_type == 3) return 30 + w;
    return 0;
  }
  if (major == 6) {
    switch (minor) {
      case 0: return 40 + w + s;
      case 1: return 50 + w + s;
      case 3: return 65 + w + s;
      case 2: {
        // Without a compatibility manifest Windows 8.1 and later report 6.2: ask ntdll.
        int code = 60 + w + s;
        if (f->rtl_ok) {
          // The build splits major 10 in two: 17134 gives 70 and 19045 gives 75, each plus w and
          // s. Without an answer from ntdll the code stays at 60.
          if (f->rtl_major == 10) {
            *build = f->rtl_build;
            code = f->rtl_build < 17763 ? 70 + w + s : 75 + w + s;
          } else if (f->rtl_minor == 3) {
            code = 65 + w + s;
          }
        }
        return code;
      }
      default: return 75 + w + s;
    }
  }
  if (major == 10) return minor == 0 ? 70 + w + s : 75 + w + s;
  // Majors above 6 that have no case of their own join the 75 group instead of reading as unknown.
  if (major > 6) return 75 + w + s;
  return 0;
}

struct ReleaseName {
  int build;
  const char* name;
};

// Only an exact build matches. In the Windows 10 table 19045 gives " Ver 22H2", the unlisted 18362
// gives " Build18362", and 0, no build known, gives an empty text. The leading blank lets callers
// put the result straight after "10" or "11".
static void name_release(const ReleaseName* table, int count, int build, char* text, int size) {
  for (int i = 0; i < count; i++)
    if (table[i].build == build) {
      snprintf(text, size, " Ver %s", table[i].name);
      return;
    }
  if (build != 0)
    snprintf(text, size, " Build%d", build);
  else
    text[0] = 0;
}

void app_name_win10_release(int build, char* text, int size) {
  static const ReleaseName k10[] = {{10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"},
                                    {16299, "1709"}, {17134, "1803"}, {17763, "1809"}, {18363, "1909"},
                                    {19041, "2004"}, {19042, "20H2"}, {19043, "21H1"}, {19044, "21H2"},
                                    {19045, "22H2"}};
  name_release(k10, (int)(sizeof k10 / sizeof k10[0]), build, text, size);
}

void app_name_win11_release(int build, char* text, int size) {
  static const ReleaseName k11[] = {{21996, "PREV"}, {22000, "21H2"}, {22621, "22H2"}};
  name_release(k11, (int)(sizeof k11 / sizeof k11[0]), build, text, size);
}

// Text of the codes from Vista on (the 64-bit forms share it).
static void name_modern(int code, int build, char* text) {
  char rel[32];
  // The remainder drops the wow64 hundred, so 170 and 70 read alike. A code without a case leaves
  // text as it came, which is empty from app_classify_os.
  switch (code % 100) {
    case 40: strcpy(text, "Vista"); break;
    case 41: strcpy(text, "Server 2008"); break;
    case 50: strcpy(text, "7"); break;
    case 51: strcpy(text, "Server 2008 R2"); break;
    case 60: strcpy(text, "8"); break;
    case 61: strcpy(text, "Server 2012"); break;
    case 65: strcpy(text, "8.1"); break;
    case 66: strcpy(text, "Server 2012(R2)"); break;
    case 70:
      app_name_win10_release(build, rel, sizeof rel);
      snprintf(text, OS_TEXT_SIZE, "10%s", rel);
      break;
    case 71: strcpy(text, "Server 2016"); break;
    case 75:
      // Code 75 covers both later Windows 10 and Windows 11, so the build decides: 19045 gives "10
      // Ver 22H2", 22631 gives "11 Build22631".
      if (build < 21996) {
        app_name_win10_release(build, rel, sizeof rel);
        snprintf(text, OS_TEXT_SIZE, "10%s", rel);
      } else {
        app_name_win11_release(build, rel, sizeof rel);
        snprintf(text, OS_TEXT_SIZE, "11%s", rel);
      }
      break;
    case 76:
      switch (build) {
        case 17763: strcpy(text, "Server 2019"); break;
        case 18363: strcpy(text, "Server,version1909"); break;
        case 19041: strcpy(text, "Server,version2004"); break;
        case 19042: strcpy(text, "Server,version20H2"); break;
        case 20348: strcpy(text, "Server 2022 21H2"); break;
        default: snprintf(text, OS_TEXT_SIZE, "Server Build%d", build); break;
      }
      break;
    default: break;
  }
}

void app_classify_os(const OsVersionFacts* f, int build_bits, int* code_out, int* build_out,
                     char* text, char* sp_text) {
  int code = 0;
  int build = 0;
  text[0] = 0;
  // Five blanks stand for no service pack.
  strcpy(sp_text, "     ");
  const char* csd = f->csd;
  int level = f->update_level;
  const char* tag = f->update_tag;
  // Has to come before the tests on major: Windows 95, 98 and Me also report major 4 and would
  // pass for NT 4.0.
  if (f->packed & 0x80000000u) {
    if (f->major < 4) {
      strcpy(text, "3.1 with Win32s");
      code = 1;
    } else if (f->minor == 0) {
      if (starts_with(csd, " B")) {
        strcpy(text, "95 OSR2");
        code = 11;
      } else {
        strcpy(text, "95");
        code = 10;
        if (level > 0) append(text, tag);
      }
    } else if (f->minor == 10) {
      strcpy(text, starts_with(csd, " A") ? "98 Second Edition" : "98");
      code = starts_with(csd, " A") ? 13 : 12;
      if (level > 0) append(text, tag);
    } else if (f->minor == 90) {
      strcpy(text, "Me");
      code = 14;
      if (level > 0) append(text, tag);
    }
  } else if (f->major == 3) {
    strcpy(text, f->minor == 50 ? "NT3.50" : "NT3.51");
    code = f->minor == 50 ? 20 : 21;
  } else if (f->major == 4) {
    strcpy(text, "NT4.0");
    code = 22;
    if (level > 0) append(text, tag);
  } else if (f->major == 5) {
    if (f->minor == 0) {
      strcpy(text, "2000");
      code = 23;
      // Level 1 is the key of Windows 2000 itself, so only a later system's key adds its tag:
      // level 2 gives "2000_XP". The XP branch starts above 2 for the same reason.
      if (level > 1) append(text, tag);
    } else if (f->minor == 1) {
      code = app_classify_windows(f, f->wow64, &build);
      // Code 0 still gets the plain "XP", as when the extended information is missing.
      strcpy(text, code == 24 ? "XP Home" : code == 25 ? "XP Pro" : "XP");
      if (level > 2) append(text, tag);
    } else if (f->minor == 2) {
      code = app_classify_windows(f, f->wow64, &build);
      strcpy(text, code == 124 ? "XP Home" : code == 125 ? "XP" : "Server 2003");
    }
  } else if (f->major >= 6) {
    code = app_classify_windows(f, f->wow64, &build);
    name_modern(code, build, text);
  }
  // "(SP 3)", with the blank Windows itself writes in the pack's name: the version dialog and
  // the log have always shown "XP Pro(SP 3)", and a text that puts the digit in place of the
  // blank ("(SP3)") would name the same pack differently from every earlier log.
  const char* sp = "Service Pack ";
  if (starts_with(csd, sp) && csd[strlen(sp)] != 0) {
    snprintf(sp_text, OS_SP_TEXT_SIZE, "(SP %c)", csd[strlen(sp)]);
    append(text, sp_text);
  }
  // Both forms end in the two hundreds: 50 and 150 become 250.
  if (build_bits == 64) {
    if (code < 100)
      code += 200;
    else if (code < 200)
      code += 100;
  } else if (f->wow64 == 1) {
    // app_classify_windows may have added the hundred already; the test keeps 150 from becoming
    // 250.
    if (code < 100) code += 100;
    append(text, "[WOW64]");
  }
  *code_out = code;
  *build_out = build;
}

// os_text and sp_text need OS_TEXT_SIZE and OS_SP_TEXT_SIZE bytes. The wow64 fact goes to its
// global, the other results only to the caller's pointers.
void app_detect_os(int* code, int* build, char* os_text, char* sp_text) {
  OsVersionFacts f;
  memset(&f, 0, sizeof f);
  app_read_version_facts(&f);
  g_os_wow64 = f.wow64;
  app_classify_os(&f, app_get_build_bits(), code, build, os_text, sp_text);
}

void app_read_memory_status(double* total_phys, double* avail_phys, double* total_page,
                            double* avail_page) {
  AppMemoryStatus m;
  app_os_memory_status(&m);
  *total_phys = m.total_phys;
  *avail_phys = m.avail_phys;
  *total_page = m.total_page;
  *avail_page = m.avail_page;
}
