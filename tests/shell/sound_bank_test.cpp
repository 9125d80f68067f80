// The sound bank: the twenty wave images read whole (fixtures made with sox by make_sounds.sh),
// the current directory before the program's, silent gaps, loading once, and the play record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/log.h"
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

int sound_id(const char* name) {
  for (int id = 0; id < SOUND_COUNT; id++)
    if (std::string(app_sound_file_name(id)) == name) return id;
  return -1;
}

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[k] = (char)(v >> (8 * k));
  return s;
}

std::string chunk(const char* id, const std::string& body, int announced = -1) {
  std::string s = std::string(id, 4) + le32(announced < 0 ? (uint32_t)body.size() : (uint32_t)announced) + body;
  if (body.size() % 2) s += '\0';
  return s;
}

// A RIFF wave of the given chunks; riff_size -1: the true size.
std::string riff(const std::string& chunks, long long riff_size = -1) {
  return "RIFF" + le32(riff_size < 0 ? (uint32_t)(chunks.size() + 4) : (uint32_t)riff_size) + "WAVE" + chunks;
}

const std::string k_fmt = chunk("fmt ", std::string("\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 16));

// Damaged wave files are left out, each with a line in the log that names it, and never reach
// the player; the sound files beside them load as usual. Sound images that fit load whole.
TEST_F(SoundBankTest, DamagedWaveFilesAreLeftOutWithALogLine) {
  std::string pokin = fixture("pokin.wav");
  struct Case {
    const char* name;
    std::string bytes;
    bool fits;
  } cases[] = {
      // The header of a 2 GB file in 20 bytes.
      {"touch.wav", std::string("RIFF\xff\xff\xff\x7fWAVEfmt \x10\x00\x00\x00", 20), false},
      {"pi.wav", pokin.substr(0, pokin.size() / 2), false},  // cut short: its data chunk runs off the end
      {"hake.wav", riff(k_fmt + chunk("data", "abcd", 4000)), false},
      {"hera1.wav", riff(chunk("fmt ", "0123456789", 100) + chunk("data", "ab")), false},
      {"hera2.wav", riff(k_fmt + chunk("data", "abcd"), 1000), false},  // the RIFF size alone is too big
      {"paper.wav", riff(k_fmt), false},                                 // no data
      {"press.wav", riff(chunk("fmt ", "0123") + chunk("data", "ab")), false},  // a format too short
      {"kanoku.wav", "RIFX" + pokin.substr(4), false},
      {"weldoku.wav", "", false},  // an empty file: nothing to play, nothing logged below
      // These fit: an odd chunk padded, a last odd chunk without its pad byte, bytes after the RIFF.
      {"grinder1.wav", riff(chunk("LIST", "abc") + k_fmt + chunk("data", "abcd")), true},
      {"grinder2.wav", riff(k_fmt + "data" + le32(3) + "abc"), true},
      {"toolchg.wav", pokin + "trailing", true},
  };
  std::string log_dir = root + "log/";
  std::filesystem::create_directories(log_dir);
  app_set_log_dir(log_dir.c_str());
  for (const Case& c : cases) {
    if (c.bytes.empty()) {
      ASSERT_TRUE(write_file(program + c.name, ""));
      continue;
    }
    put(program, c.name, c.bytes);
    EXPECT_EQ(app_wave_image_fits((const unsigned char*)c.bytes.data(), (uint32_t)c.bytes.size()), c.fits ? 1 : 0)
        << c.name;
  }
  put(program, "workset.wav", fixture("workset.wav"));
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  app_set_log_dir("");
  std::string log = read_file(log_dir + "paldex.log");
  for (const Case& c : cases) {
    EXPECT_EQ(slot(sound_id(c.name)), c.fits ? c.bytes : std::string()) << c.name;
    bool logged = log.find(program + c.name + " - the wave file is damaged") != std::string::npos;
    EXPECT_EQ(logged, !c.fits && !c.bytes.empty()) << c.name << "\n" << log;
  }
  EXPECT_EQ(slot(SOUND_WORKSET), fixture("workset.wav"));
  // A damaged slot plays nothing: the player is never handed its image.
  app_play_sound(SOUND_TOUCH, SOUND_ONCE);
  EXPECT_EQ(g_sound_bank.slots[SOUND_TOUCH].data, nullptr);
}

// A file over the bank's 64 MB is left out before it is read, with the log line saying why.
TEST_F(SoundBankTest, AnOversizedWaveFileIsLeftOutWithALogLine) {
  put(program, "aircut1.wav", fixture("aircut1.wav"));
  std::string big = root + "work/cutting1.wav";  // the current folder's wins
  ASSERT_TRUE(write_file(big, riff(k_fmt + chunk("data", "abcd"))));
  std::filesystem::resize_file(big, 64u * 1024 * 1024 + 1);  // sparse: nothing is written
  std::string log_dir = root + "log/";
  std::filesystem::create_directories(log_dir);
  app_set_log_dir(log_dir.c_str());
  ASSERT_EQ(app_load_sounds(1, program.c_str()), 1);
  app_set_log_dir("");
  EXPECT_EQ(g_sound_bank.slots[SOUND_CUTTING1].data, nullptr);
  EXPECT_EQ(slot(SOUND_AIRCUT1), fixture("aircut1.wav"));
  std::string log = read_file(log_dir + "paldex.log");
  EXPECT_NE(log.find("cutting1.wav - the wave file is larger than 64 MB; the sound is left out."), std::string::npos)
      << log;
}

}  // namespace
