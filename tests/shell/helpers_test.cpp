// Tests of the file, log, rounding and pump helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "doubles/gui_double.h"
#include "shell/detail_display.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/os.h"
#include "shell/pump.h"
#include "shell/settings.h"
#include "shell/system_info.h"
#include "support/scratch.h"

TEST(RoundToNcUnits, HalfAwayFromZero) {
  struct Case {
    double mm;
    int units;
  } cases[] = {{0.0005, 1}, {-0.0005, -1}, {0.0, 0}, {1.2344, 1234}, {1.2345, 1235},
               {-1.2345, -1235}, {0.0004, 0}, {-0.0004, 0}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(app_round_to_nc_units(c.mm, 1000), c.units) << c.mm;
  EXPECT_EQ(app_round_to_nc_units(2.5, 1), 3);
  EXPECT_EQ(app_round_to_nc_units(-2.5, 1), -3);
  // The controller's unit decides: 0.0012 mm is 12 units of 1/10000 mm, none of 1/100 mm.
  EXPECT_EQ(app_round_to_nc_units(0.0012, 10000), 12);
  EXPECT_EQ(app_round_to_nc_units(0.0012, 100), 0);
  EXPECT_EQ(app_round_to_nc_units(0.0005, 0), 1);  // no unit read yet: 1000 per mm
}

TEST(CopyText, BoundedWholeCharactersAndNoLineEnd) {
  struct Case {
    const char* text;
    size_t size;
    const char* expect;
  } cases[] = {
      {"ABCDEFGH", 6, "ABCDE"},
      {"AB\r\n", 6, "AB"},
      {"AB\nCD", 6, "AB"},
      {"AB\x83\x41\x83\x42", 6, "AB\x83\x41"},  // a character that does not fit whole is left out
      {"ABC\x83", 6, "ABC"},                      // a lone lead byte at the end of the text
      {"AB\x83\n", 6, "AB"},                     // ... before LF: the line end is no trail byte
      {"AB\x83\r\n", 6, "AB"},                   // ... before CR
      {"\x83\x41\x83\r", 6, "\x83\x41"},
      {"\x82\xa0\x82\xa2", 5, "\x82\xa0\x82\xa2"},
      {"X", 1, ""},
  };
  for (const Case& c : cases) {
    char out[8];
    memset(out, '#', sizeof out);
    EXPECT_EQ(strlen(c.expect), app_copy_text(out, c.size, c.text)) << c.text;
    EXPECT_STREQ(c.expect, out) << c.text;
  }
}

TEST(QuotePathArgument, APathWithBlanksStaysOneArgument) {
  struct Case {
    const char* path;
    size_t size;
    int ok;
    const char* expect;
  } cases[] = {
      {"C:\\nc\\OPTNC.NC", 64, 1, "C:\\nc\\OPTNC.NC"},
      {"C:\\my data\\OPTNC.NC", 64, 1, "\"C:\\my data\\OPTNC.NC\""},
      {"C:\\tab\there.txt", 64, 1, "\"C:\\tab\there.txt\""},
      {"\"C:\\my data\\a.nc\"", 64, 1, "\"C:\\my data\\a.nc\""},  // quoted already
      {"", 8, 1, ""},
      {"a b", 6, 1, "\"a b\""},  // exactly fits: 5 bytes and the NUL
      {"a b", 5, 0, ""},           // one short: nothing, never a cut name
      {"abc", 3, 0, ""},
  };
  for (const Case& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(app_quote_path_argument(c.path, out, c.size), c.ok) << c.path;
    EXPECT_STREQ(out, c.expect) << c.path;
  }
}

TEST(FindLastChar, NeverStopsInsideADoubleByteCharacter) {
  // 0x95 0x5C is one Shift-JIS character whose second byte is a backslash.
  const char* path = "C:\\dir\\\x95\x5C";
  const char* p = app_find_last_char(path, '\\');
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p - path, 6);
  EXPECT_EQ(app_find_last_char("abc", '\\'), nullptr);
  const char* plain = "a\\b\\c";
  EXPECT_EQ(app_find_last_char(plain, '\\') - plain, 3);
  // A lead byte at the very end takes no character with it and ends the scan.
  const char* cut = "a\\\x81";
  EXPECT_EQ(app_find_last_char(cut, '\\') - cut, 1);
}

TEST(OpenAppendFile, CreatesOneMissingFolderLevel) {
  std::string dir = scratch_dir();
  std::string folder = dir + "new";
  std::string path = folder + "/a.txt";
  gui_double_reset();
  FILE* f = app_open_append_file(path.c_str(), folder.c_str(), 1);
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  EXPECT_EQ(read_file(path), "x");
  EXPECT_TRUE(g_gui_double.boxes.empty());
  // Appending keeps what is there.
  f = app_open_append_file(path.c_str(), folder.c_str(), 1);
  ASSERT_NE(f, nullptr);
  fputs("y", f);
  fclose(f);
  EXPECT_EQ(read_file(path), "xy");
}

TEST(OpenAppendFile, DeeperMissingFoldersFailWithWriteProtect) {
  std::string dir = scratch_dir();
  std::string folder = dir + "missing/new";
  std::string path = folder + "/a.txt";
  struct Case {
    int english;
    const char* text;
  } cases[] = {{1, "Write protect"}, {0, "書き込み保護されています"}};
  for (const Case& c : cases) {
    gui_double_reset();
    g_english_ui = c.english;
    EXPECT_EQ(app_open_append_file(path.c_str(), folder.c_str(), 1), nullptr);
    ASSERT_EQ(g_gui_double.boxes.size(), 1u);
    EXPECT_EQ(g_gui_double.boxes[0].text, c.text);
    EXPECT_EQ(g_gui_double.boxes[0].caption, path);
    EXPECT_FALSE(app_os_file_exists(folder.c_str()));
  }
  gui_double_reset();
  EXPECT_EQ(app_open_append_file(path.c_str(), folder.c_str(), 0), nullptr);
  EXPECT_TRUE(g_gui_double.boxes.empty());
  g_english_ui = 0;
}

TEST(Log, LineHasTimeStampFullWidthColonAndItsLineEnd) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  ASSERT_NE(app_open_log(), nullptr);
  app_write_log_line("start\n");
  app_write_log_line("second");
  app_close_log();
  std::string text = lf_text(read_file(dir + "paldex.log"));
  // "2024/03/02 09:05:03" is 19 bytes, then 0x81 0x46, then the text; a text without its line
  // end gets one, so the next entry starts a line of its own.
  ASSERT_EQ(text.size(), 2 * (19 + 2) + 6 + 7);
  for (size_t at : {size_t(0), size_t(19 + 2 + 6)}) {
    const char* t = text.c_str() + at;
    EXPECT_TRUE(isdigit((unsigned char)t[0]) && t[4] == '/' && t[7] == '/' && t[10] == ' ' &&
                t[13] == ':' && t[16] == ':')
        << text;
    EXPECT_EQ((unsigned char)t[19], 0x81);
    EXPECT_EQ((unsigned char)t[20], 0x46);
  }
  EXPECT_EQ(text.substr(21, 6), "start\n");
  EXPECT_EQ(text.substr(text.size() - 7), "second\n");
  app_set_log_dir(saved.c_str());
}

// Every writer's text ends with its line end: stamped lines, one-off lines and the runs'
// unstamped texts. The lines are split by hand: each entry is one line.
TEST(Log, EveryEntryIsALineOfItsOwn) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  app_log_once("Print: no default printer; nothing was printed.");
  app_log_once("Print: the pages could not be printed.");
  ASSERT_NE(app_open_log(), nullptr);
  app_write_log_text("(7) - Zero Feedrate!");
  app_write_log_text("\n");  // the batch's line feed at the end of a run
  app_close_log();
  std::string text = lf_text(read_file(dir + "paldex.log"));
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  ASSERT_EQ(4u, lines.size()) << text;
  EXPECT_EQ(lines[0].substr(21), "Print: no default printer; nothing was printed.");
  EXPECT_EQ(lines[1].substr(21), "Print: the pages could not be printed.");
  EXPECT_EQ(lines[2], "(7) - Zero Feedrate!");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(text.back(), '\n');
  app_set_log_dir(saved.c_str());
}

// Gathered lines (a run's) reach the file as they were written, in their order and each whole:
// more lines than one append holds, a line longer than that, stamped and unstamped lines; all of
// them once the gathering ends or the log closes, and after it each line goes in at once.
TEST(Log, GatheredLinesComeWholeAndInTheirOrder) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  std::vector<std::string> want;
  ASSERT_NE(app_open_log(), nullptr);
  app_log_gather_lines(1);
  app_write_log_line("run start\n");
  want.push_back("*run start");
  for (int i = 0; i < 3000; i++) {  // about 150 kB: several appends
    std::string text = "(" + std::to_string(i) + ") - INTERFERENCE IN RADIUS(5.000) OFFSET: X" + std::to_string(i) + ".";
    app_write_log_text(text.c_str());
    want.push_back(text);
    if (i == 1500) {
      std::string longer(100000, 'L');  // longer than one append holds
      app_write_log_text(longer.c_str());
      want.push_back(longer);
    }
  }
  app_write_log_line("run end");
  want.push_back("*run end");
  app_log_gather_lines(0);
  app_write_log_text("after");  // at once: in the file while the log is open
  want.push_back("after");
  EXPECT_NE(lf_text(read_file(dir + "paldex.log")).find("\nafter\n"), std::string::npos);
  app_log_gather_lines(1);
  app_write_log_text("closed with the log");
  want.push_back("closed with the log");
  app_close_log();
  app_log_gather_lines(0);
  std::string text = lf_text(read_file(dir + "paldex.log"));
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  ASSERT_EQ(lines.size(), want.size()) << text.substr(0, 400);
  for (size_t i = 0; i < want.size(); i++) {
    if (want[i][0] == '*') {
      EXPECT_EQ(lines[i].size(), 21 + want[i].size() - 1) << i;
      EXPECT_EQ(lines[i].substr(21), want[i].substr(1)) << i;
    } else {
      EXPECT_EQ(lines[i], want[i]) << i;
    }
  }
  EXPECT_EQ(text.back(), '\n');
  app_set_log_dir(saved.c_str());
}

// A gathered line does not wait for the run's end: a second after it, the next look (a block of
// the run) appends it, so a job killed in a long quiet stretch of cutting keeps it.
TEST(Log, AGatheredLineIsInTheFileASecondAfterItWasWritten) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  ASSERT_NE(app_open_log(), nullptr);
  app_log_gather_lines(1);
  app_write_log_text("the alarm before a long cut");
  uint32_t since = app_os_tick_ms();
  while (app_os_tick_ms() - since < 1100) app_os_sleep_ms(50);
  app_log_flush_due();
  EXPECT_NE(lf_text(read_file(dir + "paldex.log")).find("the alarm before a long cut\n"), std::string::npos);
  app_log_gather_lines(0);
  app_close_log();
  app_set_log_dir(saved.c_str());
}

// A condition is written once per pass, however often it recurs; the next pass tells it again.
TEST(Log, ConditionIsWrittenOncePerPass) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  app_log_begin_pass();
  for (int i = 0; i < 9000; i++) app_log_condition("NC pre-scan: more than 1000 subprograms\n");
  for (int i = 0; i < 100; i++) {
    char text[64];
    snprintf(text, sizeof text, "condition %d\n", i % 70);  // more than the table holds
    app_log_condition(text);
  }
  app_log_begin_pass();
  app_log_condition("NC pre-scan: more than 1000 subprograms\n");
  std::string text = lf_text(read_file(dir + "paldex.log"));
  size_t count = 0;
  for (size_t at = 0; (at = text.find("more than 1000", at)) != std::string::npos; at++) count++;
  EXPECT_EQ(2u, count);
  for (int i = 0; i < 70; i++) {
    std::string line = "condition " + std::to_string(i) + "\n";
    size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << "every condition is told: " << line;
  }
  app_set_log_dir(saved.c_str());
}

// A batch holds its passes together: a condition told by its run is not told again by the
// report's pass over the same program; holding starts afresh, and after the batch each pass
// tells its conditions again.
TEST(Log, HeldPassesTellAConditionOnce) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  app_log_begin_pass();
  app_log_condition("before the batch\n");
  app_log_hold_passes(1);
  app_log_condition("before the batch\n");  // a new batch starts with an empty list
  for (int pass = 0; pass < 3; pass++) {
    app_log_begin_pass();
    app_log_condition("NC line 2: G20 selects inch\n");
  }
  app_log_hold_passes(0);
  app_log_begin_pass();
  app_log_condition("NC line 2: G20 selects inch\n");
  std::string text = lf_text(read_file(dir + "paldex.log"));
  EXPECT_EQ(2u, count_of(text, "before the batch")) << text;
  EXPECT_EQ(2u, count_of(text, "G20 selects inch")) << text;
  app_set_log_dir(saved.c_str());
}

#ifndef _WIN32
// A log that cannot be written (a full disk) is remembered, not lost without a word.
TEST(Log, FailedWritesAreRemembered) {
  std::string dir = scratch_dir();
  std::string saved = g_paths.log_dir;
  app_log_reset_write_failed();
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  app_log_once("fine\n");
  EXPECT_EQ(0, app_log_write_failed());
  remove((dir + "paldex.log").c_str());
  ASSERT_EQ(0, symlink("/dev/full", (dir + "paldex.log").c_str()));
  app_log_once("lost\n");
  EXPECT_EQ(1, app_log_write_failed());
  app_log_reset_write_failed();
  // Gathered lines that cannot be written: told when they go in.
  ASSERT_NE(app_open_log(), nullptr);
  app_log_gather_lines(1);
  app_write_log_text("(2) - gathered");
  EXPECT_EQ(0, app_log_write_failed());
  app_log_gather_lines(0);
  EXPECT_EQ(1, app_log_write_failed());
  app_close_log();
  app_log_reset_write_failed();
  // Raw writes into the open log are caught when it is closed.
  ASSERT_NE(app_open_log(), nullptr);
  fputs("(1) - raw", g_log_file);
  app_close_log();
  EXPECT_EQ(1, app_log_write_failed());
  app_log_reset_write_failed();
  remove((dir + "paldex.log").c_str());
  // A log folder that cannot be made: the open fails.
  app_set_log_dir((dir + "no/such/folder").c_str());
  app_log_once("lost\n");
  EXPECT_EQ(1, app_log_write_failed());
  app_log_reset_write_failed();
  app_set_log_dir(saved.c_str());
}
#endif

TEST(NormalizePathCase, GivesTheOnDiskSpelling) {
  std::string dir = scratch_dir();
  app_os_make_dir((dir + "Program Files").c_str());
  ASSERT_TRUE(write_file(dir + "Program Files/X.NC", "%\n"));
  std::string lower = dir.substr(0, dir.size() - 1) + "\\program files\\x.nc";
  char out[512];
  ASSERT_EQ(app_normalize_path_case(lower.c_str(), out, sizeof out), 1);
  std::string got = out;
  EXPECT_EQ(got.substr(got.size() - strlen("Program Files\\X.NC")), "Program Files\\X.NC");
  // A result that does not fit is refused.
  EXPECT_EQ(app_normalize_path_case(lower.c_str(), out, 8), 0);
  EXPECT_EQ(app_normalize_path_case((dir + "missing.nc").c_str(), out, sizeof out), 0);
}

TEST(Pump, TouchesTheQueueAtMostOnceEveryThreeSeconds) {
  gui_double_reset();
  uint32_t now = app_os_tick_ms();
  app_pump_set_stamp(now);
  for (int i = 0; i < 100000; i++) app_pump_messages();
  EXPECT_EQ(g_gui_double.pump_calls, 0);

  struct Case {
    int build, ime, dispatch;
  } cases[] = {{19041, 1, 1}, {19040, 1, 0}, {19045, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    gui_double_reset();
    g_os_build = c.build;
    app_pump_set_ime_version(c.ime);
    app_pump_set_stamp(app_os_tick_ms() - 3001);
    app_pump_messages();
    app_pump_messages();  // the stamp moved: the second call is inside the three seconds
    EXPECT_EQ(g_gui_double.pump_calls, 1);
    EXPECT_EQ(g_gui_double.pump_dispatches, c.dispatch) << c.build << " " << c.ime;
  }
  // A clock that went back counts as due.
  gui_double_reset();
  app_pump_set_stamp(app_os_tick_ms() + 100000);
  app_pump_messages();
  EXPECT_EQ(g_gui_double.pump_calls, 1);
  g_os_build = 0;
}

TEST(DetailDisplay, FollowsDisplayGuidance) {
  struct Case {
    int guidance, english, answer, expect, asked;
  } cases[] = {{0, 1, APP_ANSWER_YES, 0, 0}, {2, 1, APP_ANSWER_NO, 1, 0}, {1, 1, APP_ANSWER_YES, 1, 1},
               {1, 1, APP_ANSWER_NO, 0, 1},  {1, 0, APP_ANSWER_YES, 1, 1}};
  for (const Case& c : cases) {
    gui_double_reset();
    g_settings.display_guidance = c.guidance;
    g_english_ui = c.english;
    g_gui_double.box_answer = c.answer;
    EXPECT_EQ(app_ask_full_detail_display(nullptr), c.expect);
    ASSERT_EQ((int)g_gui_double.boxes.size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(g_gui_double.boxes[0].kind, APP_BOX_YESNO);
      EXPECT_EQ(g_gui_double.boxes[0].text, c.english ? "Detail Display?" : "精度を上げても良いですか？");
      EXPECT_EQ(g_gui_double.boxes[0].caption, c.english ? "Skip Displaying" : "現在表示が間引かれています");
    }
  }
  g_english_ui = 0;
  g_settings.display_guidance = 2;
}
