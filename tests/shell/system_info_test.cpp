// Tests of naming the Windows version and edition from what the system reports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/system_info.h"

namespace {

// Feeds made-up version facts to the Windows classifier and compares the code, build number, name
// and service pack text, so that old and new systems can be tested on one machine. Each table row
// pairs a Facts with the expected results; make turns the Facts into the OsVersionFacts that the
// classifier takes. Two smaller tests cover a failed extended query and the release names, and the
// last one reads the real memory figures. In the packed version the top bit marks the Windows 9x
// family, as in the result of GetVersion.
const uint32_t NT = 0x00000000u, WIN9X = 0x80000000u;

// The table fills this by position, so the field order is the column order; swapping two int
// fields would still compile and change the meaning of every row.
struct Facts {
  uint32_t packed;
  int major, minor;
  const char* csd;
  int product_type, suite;
  int rtl_major, rtl_minor, rtl_build;  // rtl_major 0: RtlGetVersion not available
  int wow64, level;
  const char* tag;
};

OsVersionFacts make(const Facts& f) {
  OsVersionFacts v;
  // Fields not set below are then zero instead of whatever was on the stack.
  memset(&v, 0, sizeof v);
  v.packed = f.packed;
  v.major = f.major;
  v.minor = f.minor;
  strcpy(v.csd, f.csd);
  // The extended query counts as successful for every row; the test of its failure clears this
  // flag afterwards.
  v.ex_ok = 1;
  v.product_type = f.product_type;
  v.suite_mask = f.suite;
  // With this at 0 the classifier has only major and minor to go by: 6.2 alone gives code 60,
  // while 6.2 with 10.0.19045 from ntdll gives 75.
  v.rtl_ok = f.rtl_major != 0;
  v.rtl_major = f.rtl_major;
  v.rtl_minor = f.rtl_minor;
  v.rtl_build = f.rtl_build;
  v.wow64 = f.wow64;
  v.update_level = f.level;
  strcpy(v.update_tag, f.tag);
  return v;
}

// The bits are those of the program, not of the system. Windows 7 shows the effect on the code: 50
// for a 32-bit build, 150 under WOW64, 250 for a 64-bit build.
struct Case {
  Facts facts;
  int bits;
  int code, build;
  const char* text;
  const char* sp;
};

}  // namespace

TEST(DetectOs, ClassifiesEveryFamilyFromTheTable) {
  // An update tag shows only where its level is news for the system: level 2 "_XP" is added to
  // 2000 but not to XP, and level 1 "_2K" to NT4.0 but not to 2000.
  const Case cases[] = {
      // Windows 10 22H2 without a compatibility manifest reports 6.2; ntdll tells the truth.
      {{NT, 6, 2, "", 1, 0, 10, 0, 19045, 0, 0, ""}, 32, 75, 19045, "10 Ver 22H2", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 19045, 1, 0, ""}, 32, 175, 19045, "10 Ver 22H2[WOW64]", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 17134, 0, 0, ""}, 32, 70, 17134, "10 Ver 1803", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 17000, 0, 0, ""}, 32, 70, 17000, "10 Build17000", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 10240, 0, 0, ""}, 32, 70, 10240, "10 Ver 1507", "     "},
      // Windows 11: a build in the table and one that is not.
      {{NT, 6, 2, "", 1, 0, 10, 0, 22621, 0, 0, ""}, 32, 75, 22621, "11 Ver 22H2", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 22631, 0, 0, ""}, 32, 75, 22631, "11 Build22631", "     "},
      {{NT, 6, 2, "", 1, 0, 10, 0, 22631, 1, 0, ""}, 32, 175, 22631, "11 Build22631[WOW64]", "     "},
      // Servers from 2019 on.
      {{NT, 6, 2, "", 3, 0, 10, 0, 17763, 0, 0, ""}, 32, 76, 17763, "Server 2019", "     "},
      {{NT, 6, 2, "", 3, 0, 10, 0, 17763, 1, 0, ""}, 32, 176, 17763, "Server 2019[WOW64]", "     "},
      {{NT, 6, 2, "", 3, 0, 10, 0, 20348, 0, 0, ""}, 32, 76, 20348, "Server 2022 21H2", "     "},
      {{NT, 6, 2, "", 3, 0, 10, 0, 25398, 0, 0, ""}, 32, 76, 25398, "Server Build25398", "     "},
      {{NT, 6, 2, "", 3, 0, 10, 0, 14393, 0, 0, ""}, 32, 71, 14393, "Server 2016", "     "},
      // 8 and 8.1 through ntdll; 6.2 without ntdll stays 8.
      {{NT, 6, 2, "", 1, 0, 6, 2, 9200, 0, 0, ""}, 32, 60, 0, "8", "     "},
      {{NT, 6, 2, "", 1, 0, 6, 3, 9600, 0, 0, ""}, 32, 65, 0, "8.1", "     "},
      {{NT, 6, 2, "", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 60, 0, "8", "     "},
      {{NT, 6, 3, "", 3, 0, 0, 0, 0, 0, 0, ""}, 32, 66, 0, "Server 2012(R2)", "     "},
      // Vista and 7, with service packs.
      {{NT, 6, 0, "Service Pack 2", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 40, 0, "Vista(SP 2)", "(SP 2)"},
      {{NT, 6, 0, "", 3, 0, 0, 0, 0, 0, 0, ""}, 32, 41, 0, "Server 2008", "     "},
      {{NT, 6, 1, "Service Pack 1", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 50, 0, "7(SP 1)", "(SP 1)"},
      {{NT, 6, 1, "Service Pack 1", 1, 0, 0, 0, 0, 1, 0, ""}, 32, 150, 0, "7(SP 1)[WOW64]", "(SP 1)"},
      {{NT, 6, 1, "", 3, 0, 0, 0, 0, 1, 0, ""}, 32, 151, 0, "Server 2008 R2[WOW64]", "     "},
      // A 64-bit build shifts the codes instead of marking WOW64.
      {{NT, 6, 1, "", 1, 0, 0, 0, 0, 0, 0, ""}, 64, 250, 0, "7", "     "},
      {{NT, 5, 2, "", 1, 0, 0, 0, 0, 0, 0, ""}, 64, 225, 0, "XP", "     "},
      // XP, XP x64 and Server 2003.
      {{NT, 5, 1, "Service Pack 3", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 25, 0, "XP Pro(SP 3)", "(SP 3)"},
      {{NT, 5, 1, "Service Pack 2", 1, 0x200, 0, 0, 0, 0, 0, ""}, 32, 24, 0, "XP Home(SP 2)", "(SP 2)"},
      {{NT, 5, 1, "", 1, 0, 0, 0, 0, 0, 3, "_S2"}, 32, 25, 0, "XP Pro_S2", "     "},
      {{NT, 5, 1, "", 1, 0, 0, 0, 0, 0, 2, "_XP"}, 32, 25, 0, "XP Pro", "     "},
      {{NT, 5, 1, "", 3, 0, 0, 0, 0, 0, 0, ""}, 32, 0, 0, "XP", "     "},
      {{NT, 5, 2, "Service Pack 2", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 125, 0, "XP(SP 2)", "(SP 2)"},
      {{NT, 5, 2, "", 3, 0, 0, 0, 0, 0, 0, ""}, 32, 30, 0, "Server 2003", "     "},
      {{NT, 5, 2, "", 3, 0, 0, 0, 0, 1, 0, ""}, 32, 130, 0, "Server 2003[WOW64]", "     "},
      // 2000 and NT.
      {{NT, 5, 0, "Service Pack 4", 1, 0, 0, 0, 0, 0, 2, "_XP"}, 32, 23, 0, "2000_XP(SP 4)", "(SP 4)"},
      {{NT, 5, 0, "", 1, 0, 0, 0, 0, 0, 1, "_2K"}, 32, 23, 0, "2000", "     "},
      {{NT, 4, 0, "Service Pack 6", 1, 0, 0, 0, 0, 0, 1, "_2K"}, 32, 22, 0, "NT4.0_2K(SP 6)", "(SP 6)"},
      {{NT, 3, 50, "", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 20, 0, "NT3.50", "     "},
      {{NT, 3, 51, "", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 21, 0, "NT3.51", "     "},
      // The Windows 9x family.
      {{WIN9X, 4, 0, "", 0, 0, 0, 0, 0, 0, 1, "_2K"}, 32, 10, 0, "95_2K", "     "},
      {{WIN9X, 4, 0, " B", 0, 0, 0, 0, 0, 0, 1, "_2K"}, 32, 11, 0, "95 OSR2", "     "},
      {{WIN9X, 4, 10, " A ", 0, 0, 0, 0, 0, 0, 0, ""}, 32, 13, 0, "98 Second Edition", "     "},
      {{WIN9X, 4, 10, "", 0, 0, 0, 0, 0, 0, 0, ""}, 32, 12, 0, "98", "     "},
      {{WIN9X, 4, 90, "", 0, 0, 0, 0, 0, 0, 0, ""}, 32, 14, 0, "Me", "     "},
      {{WIN9X, 3, 10, "", 0, 0, 0, 0, 0, 0, 0, ""}, 32, 1, 0, "3.1 with Win32s", "     "},
      {{WIN9X, 4, 20, "", 0, 0, 0, 0, 0, 0, 0, ""}, 32, 0, 0, "", "     "},
      // Versions beyond the table.
      {{NT, 10, 0, "", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 70, 0, "10", "     "},
      {{NT, 2, 0, "", 1, 0, 0, 0, 0, 0, 0, ""}, 32, 0, 0, "", "     "},
  };
  for (const Case& c : cases) {
    OsVersionFacts f = make(c.facts);
    // Rows that expect 0 would pass by accident if these started at 0 and the call left them
    // unwritten.
    int code = -1, build = -1;
    char text[OS_TEXT_SIZE], sp[OS_SP_TEXT_SIZE];
    app_classify_os(&f, c.bits, &code, &build, text, sp);
    EXPECT_EQ(code, c.code) << c.text;
    // The build is passed on only from version 10 up and only when ntdll gave it: 9600 of 8.1
    // comes back as 0, as does 10.0 without ntdll.
    EXPECT_EQ(build, c.build) << c.text;
    // The suffixes have a fixed order, tag, service pack, then WOW64, as in "2000_XP(SP 4)" and
    // "7(SP 1)[WOW64]".
    EXPECT_STREQ(text, c.text);
    // Without a service pack the text is five blanks, not an empty string.
    EXPECT_STREQ(sp, c.sp) << c.text;
  }
}

// The facts are those of a plain Windows 7 workstation, so the 0 can only come from the cleared
// flag.
TEST(DetectOs, MissingExtendedInformationGivesNoCode) {
  OsVersionFacts f = make({NT, 6, 1, "", 1, 0, 0, 0, 0, 0, 0, ""});
  f.ex_ok = 0;
  int build = 0;
  EXPECT_EQ(app_classify_windows(&f, 0, &build), 0);
}

// The two tables are separate: 19041 is a release of 10 but a bare build number for 11, and 22000
// the reverse. Build 0 means unknown and gives an empty name.
TEST(DetectOs, ReleaseNames) {
  struct Case {
    int build;
    const char* win10;
    const char* win11;
  } cases[] = {{0, "", ""},
               {19041, " Ver 2004", " Build19041"},
               {19042, " Ver 20H2", " Build19042"},
               {22000, " Build22000", " Ver 21H2"},
               {21996, " Build21996", " Ver PREV"},
               {12345, " Build12345", " Build12345"}};
  for (const Case& c : cases) {
    char t[32];
    app_name_win10_release(c.build, t, sizeof t);
    EXPECT_STREQ(t, c.win10);
    app_name_win11_release(c.build, t, sizeof t);
    EXPECT_STREQ(t, c.win11);
  }
}

TEST(MemoryStatus, ReportsKilobytes) {
  double tp = 0, ap = 0, tpg = 0, apg = 0;
  app_read_memory_status(&tp, &ap, &tpg, &apg);
  EXPECT_GT(tp, 1024.0);  // more than a megabyte of memory
  EXPECT_GT(ap, 0.0);
  EXPECT_LE(ap, tp);
  // Zero is accepted here, unlike for physical memory, because a system may have no swap space.
  EXPECT_GE(tpg, 0.0);
  EXPECT_LE(apg, tpg);
}
