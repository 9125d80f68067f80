// The sound bank: the twenty wave images read whole (fixtures made with sox by make_sounds.sh),
// the current directory before the program's, silent gaps, loading once, and the play record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/sounds.h"
#include "support/scratch.h"

namespace {

const std::string k_fixtures = PALDEX_SOUND_FIXTURES "/";

std::string fixture(const char* name) { return read_file(k_fixtures + name); }

// A test folder holding a "program" folder and a "work" folder that becomes the current one.
struct SoundBankTest : ::testing::Test {
  std::filesystem::path before;
  std::string root, program;
  void SetUp() override {
    app_free_sounds();
    root = std::filesystem::absolute(scratch_dir()).generic_string();
    program = root + "program/";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(root + "work");
    before = std::filesystem::current_path();
    std::filesystem::current_path(root + "work");
  }
  void TearDown() override {
    app_free_sounds();
    std::filesystem::current_path(before);
  }
  void put(const std::string& dir, const char* file, const std::string& bytes) {
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(write_file(dir + file, bytes));
  }
  void put_all(const std::string& dir) {
    for (int id = 0; id < SOUND_COUNT; id++) put(dir, app_sound_file_name(id), fixture(app_sound_file_name(id)));
  }
  std::string slot(int id) {
    const SoundSlot& s = g_sound_bank.slots[id];
    return s.data ? std::string((const char*)s.data, s.size) : std::string();
  }
};

TEST_F(SoundBankTest, EverySlotHoldsItsFileByteForByte) {
  put_all(program);
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  EXPECT_EQ(g_sound_bank.loaded, 1);
  for (int id = 0; id < SOUND_COUNT; id++) {
    std::string want = fixture(app_sound_file_name(id));
    ASSERT_GT(want.size(), 44u) << app_sound_file_name(id);
    EXPECT_EQ(want.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(slot(id), want) << app_sound_file_name(id);
  }
}

TEST_F(SoundBankTest, FileNamesFollowTheIds) {
  const char* names[SOUND_COUNT] = {"aircut1.wav", "cutting1.wav", "grinder1.wav", "grinder2.wav", "grindoff.wav",
                                    "hake.wav",    "hera1.wav",    "hera2.wav",    "heraoku.wav",  "kanoku.wav",
                                    "paper.wav",   "paperoku.wav", "pi.wav",       "pokin.wav",    "toolchg.wav",
                                    "press.wav",   "touch.wav",    "welding.wav",  "weldoku.wav",  "workset.wav"};
  for (int id = 0; id < SOUND_COUNT; id++) EXPECT_STREQ(app_sound_file_name(id), names[id]);
  EXPECT_EQ(app_sound_file_name(-1), nullptr);
  EXPECT_EQ(app_sound_file_name(SOUND_COUNT), nullptr);
}

TEST_F(SoundBankTest, TheCurrentDirectoryWinsOverTheProgramFolder) {
  put_all(program);
  put("", "pi.wav", fixture("other.wav"));
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  EXPECT_EQ(slot(SOUND_PI), fixture("other.wav"));
  EXPECT_EQ(slot(SOUND_POKIN), fixture("pokin.wav"));  // the others still come from the program
}

TEST_F(SoundBankTest, MissingFilesLeaveSilentSlots) {
  put(program, "toolchg.wav", fixture("toolchg.wav"));
  put("", "welding.wav", fixture("welding.wav"));
  int before = g_sound_log_count;
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  for (int id = 0; id < SOUND_COUNT; id++) {
    bool present = id == SOUND_TOOLCHG || id == SOUND_WELDING;
    EXPECT_EQ(g_sound_bank.slots[id].data != nullptr, present) << app_sound_file_name(id);
    if (!present) {
      EXPECT_EQ(g_sound_bank.slots[id].size, 0u);
    }
  }
  // Playing a silent slot plays nothing and is harmless; the play is still recorded.
  app_play_sound(SOUND_PI, SOUND_WAIT);
  app_play_sound(SOUND_HAKE, SOUND_LOOP);
  EXPECT_EQ(g_sound_log_count, before + 2);
}

TEST_F(SoundBankTest, WithSoundOffNothingIsReadUntilItIsSwitchedOn) {
  put_all(program);
  EXPECT_EQ(app_load_sounds(0, program.c_str()), 0);
  EXPECT_EQ(g_sound_bank.loaded, 0);
  for (const SoundSlot& s : g_sound_bank.slots) EXPECT_EQ(s.data, nullptr);
  // Switched on: read now, from the files as they are now.
  put(program, "press.wav", fixture("other.wav"));
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  EXPECT_EQ(slot(SOUND_PRESS), fixture("other.wav"));
  // Off and on again: the bank stays as it was read, even when the files changed meanwhile.
  put(program, "press.wav", fixture("press.wav"));
  put(program, "hake.wav", fixture("other.wav"));
  EXPECT_EQ(app_load_sounds(0, program.c_str()), 0);
  EXPECT_EQ(app_load_sounds(1, program.c_str()), 1);
  EXPECT_EQ(slot(SOUND_PRESS), fixture("other.wav"));
  EXPECT_EQ(slot(SOUND_HAKE), fixture("hake.wav"));
}

TEST_F(SoundBankTest, FreeingStopsEverySoundFirst) {
  put_all(program);
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  app_play_sound(SOUND_CUTTING1, SOUND_LOOP);
  int before = g_sound_log_count;
  app_free_sounds();
  ASSERT_EQ(g_sound_log_count, before + 1);
  const SoundPlayRecord& last = g_sound_log[(g_sound_log_count - 1) % SOUND_LOG_SIZE];
  EXPECT_EQ(last.id, SOUND_NONE);
  EXPECT_EQ(last.mode, SOUND_STOP);
  EXPECT_EQ(g_sound_bank.loaded, 0);
  for (const SoundSlot& s : g_sound_bank.slots) EXPECT_EQ(s.data, nullptr);
  // A freed bank loads again (the next start-up of a test program, say).
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  EXPECT_EQ(slot(SOUND_AIRCUT1), fixture("aircut1.wav"));
}

TEST_F(SoundBankTest, EveryPlayIsRecordedInOrderWithItsMode) {
  const SoundPlayRecord plays[] = {{SOUND_AIRCUT1, SOUND_LOOP}, {SOUND_NONE, SOUND_STOP},
                                   {SOUND_TOOLCHG, SOUND_WAIT}, {SOUND_POKIN, SOUND_ONCE},
                                   {SOUND_SYSTEM_HAND, SOUND_WAIT}};
  int before = g_sound_log_count;
  for (const SoundPlayRecord& p : plays) app_play_sound(p.id, p.mode);
  app_play_sound(SOUND_WELDING, SOUND_STOP);  // a stop names no sound, whatever the caller gave
  ASSERT_EQ(g_sound_log_count, before + 6);
  for (int k = 0; k < 5; k++) {
    const SoundPlayRecord& r = g_sound_log[(before + k) % SOUND_LOG_SIZE];
    EXPECT_EQ(r.id, plays[k].id) << k;
    EXPECT_EQ(r.mode, plays[k].mode) << k;
  }
  EXPECT_EQ(g_sound_log[(before + 5) % SOUND_LOG_SIZE].id, SOUND_NONE);
}

TEST_F(SoundBankTest, TheRecordKeepsTheNewestPlays) {
  int before = g_sound_log_count;
  for (int k = 0; k < SOUND_LOG_SIZE + 10; k++) app_play_sound(k % SOUND_COUNT, SOUND_ONCE);
  ASSERT_EQ(g_sound_log_count, before + SOUND_LOG_SIZE + 10);
  int last = SOUND_LOG_SIZE + 9;
  EXPECT_EQ(g_sound_log[(g_sound_log_count - 1) % SOUND_LOG_SIZE].id, last % SOUND_COUNT);
}

}  // namespace
