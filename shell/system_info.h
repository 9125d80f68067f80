// system_info.h - the running Windows version and edition, memory status, other windows.
//
// app_detect_os gathers the system's answers into OsVersionFacts (os side) and names them with
// app_classify_os, a pure function, so that every version can be tested from a table.
#pragma once
#include <cstdint>

enum { OS_TEXT_SIZE = 64, OS_SP_TEXT_SIZE = 32 };

// What the system reports about itself.
struct OsVersionFacts {
  uint32_t packed;         // GetVersion: top bit set on the Windows 9x family
  int major, minor;        // extended version information (148 bytes)
  char csd[128];           // its service text ("Service Pack 3", " A", ...)
  int ex_ok;               // the 156-byte extended information was read
  int product_type;        // 1 workstation, 2 domain controller, 3 server
  int suite_mask;          // 0x200: personal suite
  int rtl_ok;              // ntdll RtlGetVersion answered
  int rtl_major, rtl_minor, rtl_build;
  int wow64;               // a 32-bit program on 64-bit Windows
  int update_level;        // Windows update keys found: 0 none, 1 2000, 2 XP, 3 Server 2003
  char update_tag[8];      // "_2K", "_XP", "_S2"
};

extern int g_os_code;                     // OsVersionCode
extern int g_os_build;                    // Windows build number (Windows 10 and later), else 0
extern char g_os_text[OS_TEXT_SIZE];      // the description shown in the version dialog
extern char g_os_sp_text[OS_SP_TEXT_SIZE];
extern int g_os_wow64;

// Fills the four outputs from the running system.
void app_detect_os(int* code, int* build, char* os_text, char* sp_text);
// The same from given facts (build_bits 32 or 64).
void app_classify_os(const OsVersionFacts* f, int build_bits, int* code, int* build, char* os_text,
                     char* sp_text);
// Code for Windows XP and later.
int app_classify_windows(const OsVersionFacts* f, int wow64, int* build);
void app_name_win10_release(int build, char* text, int size);
void app_name_win11_release(int build, char* text, int size);
int app_get_build_bits(void);

// OS side: what the running system reports.
void app_read_version_facts(OsVersionFacts* f);
// The Windows update keys into the update level and tag of f: the first of the XP, 2000 and
// Server 2003 keys that opens sets both; none leaves both as they were.
void app_read_service_pack(OsVersionFacts* f);
// Memory status in kilobytes: total and available physical memory and page file.
void app_read_memory_status(double* total_phys, double* avail_phys, double* total_page,
                            double* avail_page);
// Window side: number of top-level windows other than own.
int app_list_other_windows(void* own_window);
