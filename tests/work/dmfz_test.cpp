// Tests of .DMFZ files: the container's check byte, round trips, files made with wimlib's own
// API, every rejection rule, the missing codec, and temporary files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "doubles/gui_double.h"
#include "shell/model_commands.h"
#include "shell/os.h"
#include "support/scratch.h"
#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/work_model.h"
#include "work_fixture.h"

#ifdef PALDEX_TEST_WIMLIB
#include <wimlib.h>
#endif

namespace {

void put_le(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) s.push_back((char)(v >> (8 * i)));
}

// A container header built here with zlib's CRC-32, independent of the program's own.
std::string header(uint64_t total, uint64_t block, int algorithm = 5) {
  std::string h("\x0A\x51\xE5\xC0\x18\x00", 6);
  h.push_back(0);
  h.push_back((char)algorithm);
  put_le(h, total, 8);
  put_le(h, block, 8);
  uLong crc = crc32(0L, (const Bytef*)h.data(), 6);
  crc = crc32(crc, (const Bytef*)h.data() + 7, 17);
  h[6] = (char)(crc & 0xFF);
  return h;
}

// Stored blocks of `block` bytes over data.
std::string stored_container(const std::string& data, uint64_t block) {
  std::string s = header(data.size(), block < data.size() ? block : data.size());
  for (size_t at = 0; at < data.size(); at += block) {
    std::string part = data.substr(at, block);
    put_le(s, part.size(), 4);
    s += part;
  }
  return s;
}

// A model (40 x 30 unless said) with varied heights, attributes and line numbers.
void make_model(int32_t nx = 40, int32_t ny = 30) {
  work_fresh();
  g_work.keep_line_numbers = 1;
  ASSERT_TRUE(work_make_block(nx, ny, 0.25, -3.0, 8.0, 5.0, -2.0));
  for (uint32_t i = 0; i < g_work.cell_count; i++) {
    g_work.heights[i] = 8.0f - 0.001f * (float)(i % 97) - (i / 40 % 3 == 0 ? 1.5f : 0.0f);
    g_work.attrs[i] = (uint8_t)(i % 5 == 0 ? CELL_PAINTED : CUT_DIR_DOWN);
    g_work.line_numbers[i] = (int32_t)(i / 7);
  }
  g_work.state = WORK_MODIFIED;
}

std::string model_dmf_bytes(const std::string& dir) {
  std::string path = dir + "model.dmf";
  EXPECT_EQ(work_write_dmf(path.c_str()), 1);
  return read_file(path);
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  return names;
}

// Points the system's temporary folder at a folder of the test, so that what is left there
// can be seen.
struct TempFolder {
  std::string dir, old_tmp, old_tmpdir;
  explicit TempFolder(const std::string& scratch) {
    dir = scratch + "systemp";
    std::filesystem::create_directory(dir);
    const char* t = getenv("TMP");
    const char* td = getenv("TMPDIR");
    old_tmp = t ? t : "";
    old_tmpdir = td ? td : "";
    set("TMP", dir);
    set("TMPDIR", dir);
  }
  ~TempFolder() {
    set("TMP", old_tmp);
    set("TMPDIR", old_tmpdir);
  }
  static void set(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
#endif
  }
};

TEST(DmfzContainer, CheckByteOfPublishedHeaders) {
  // Two headers written by the system's Compress (algorithm 2), with their check bytes.
  const struct {
    uint64_t total, block;
    uint8_t check;
  } cases[] = {{64713, 32768, 0xC1}, {156, 156, 0x0C}};
  for (auto c : cases) {
    std::string h = header(c.total, c.block, 2);
    EXPECT_EQ((uint8_t)h[6], c.check) << c.total;
    EXPECT_EQ(work_dmfz_check_byte((const uint8_t*)h.data()), c.check) << c.total;
  }
}

TEST(DmfzFiles, RoundTripOfEverySaveLevel) {
  std::string dir = scratch_dir();
  TempFolder temp(dir);
  for (int level = 1; level <= 3; level++) {
    make_model();
    g_work.save_level = level;
    std::string plain = model_dmf_bytes(dir);
    std::string fingerprint_before = work_fingerprint();
    std::vector<int32_t> lines(g_work.line_numbers, g_work.line_numbers + g_work.cell_count);
    std::string path = dir + "round.dmfz";
    ASSERT_EQ(work_save_dmfz(path.c_str()), 1) << level;
    std::string packed = read_file(path);
    ASSERT_GE(packed.size(), 24u);
    EXPECT_EQ(packed.substr(0, 6), std::string("\x0A\x51\xE5\xC0\x18\x00", 6));
    EXPECT_EQ(packed.substr(0, 24), header(plain.size(), plain.size()).substr(0, 24)) << level;
    if (work_lzms_codec_available()) {
      EXPECT_LT(packed.size(), plain.size() / 2) << level;
    }
    EXPECT_EQ(work_is_compressed_dmf(path.c_str()), 1);

    // Loaded back over another model: the same model again, layer by layer.
    work_fresh();
    g_work.keep_line_numbers = 1;
    ASSERT_TRUE(work_make_block(3, 3, 1.0, 0.0, 1.0));
    ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1) << level;
    if (level >= 2) {
      EXPECT_TRUE(work_fingerprint() == fingerprint_before) << level;
    } else {
      EXPECT_EQ(g_work.nx, 40);
      EXPECT_EQ(0, memcmp(g_work.heights, fingerprint_before.data() + 36, 4 * 1200)) << level;
    }
    if (level == 3) {
      EXPECT_EQ(0, memcmp(g_work.line_numbers, lines.data(), 4 * lines.size()));
    }
  }
  // Nothing left behind: no temporary file in the system's folder, the target's folder or the
  // current folder.
  EXPECT_TRUE(files_in(temp.dir).empty());
  for (const std::string& name : files_in(dir))
    EXPECT_TRUE(name == "round.dmfz" || name == "model.dmf" || name == "systemp") << name;
  EXPECT_FALSE(app_os_file_exists("tmp.dmf"));
}

#ifdef PALDEX_TEST_WIMLIB
// LZMS blocks made by wimlib's own compressor, in a container assembled here, with a block size
// other than the program's and one stored (incompressible) block.
TEST(DmfzFiles, ReadsAFileOfWimlibBlocks) {
  make_model();
  g_work.save_level = 3;
  std::string dir = scratch_dir();
  std::string plain = model_dmf_bytes(dir);
  std::string before = work_fingerprint();
  const size_t block = 4096;
  struct wimlib_compressor* c = nullptr;
  ASSERT_EQ(wimlib_create_compressor(WIMLIB_COMPRESSION_TYPE_LZMS, block, 0, &c), 0);
  std::string file = header(plain.size(), block);
  int compressed = 0;
  for (size_t at = 0; at < plain.size(); at += block) {
    std::string part = plain.substr(at, block);
    std::vector<char> out(part.size());
    // The second block is stored whatever it holds.
    size_t n = at != block && part.size() > 1
                   ? wimlib_compress(part.data(), part.size(), out.data(), part.size() - 1, c)
                   : 0;
    put_le(file, n ? n : part.size(), 4);
    file += n ? std::string(out.data(), n) : part;
    if (n) compressed++;
  }
  wimlib_free_compressor(c);
  ASSERT_GT(compressed, 1);
  std::string path = dir + "wim.dmfz";
  ASSERT_TRUE(write_file(path, file));
  work_fresh();
  g_work.keep_line_numbers = 1;
  ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1);
  EXPECT_TRUE(work_fingerprint() == before);
}

// Our LZMS blocks (several, compressed side by side) decode with wimlib's own decompressor.
TEST(DmfzFiles, WimlibReadsOurBlocks) {
  make_model(700, 600);
  g_work.save_level = 3;
  std::string dir = scratch_dir();
  std::string plain = model_dmf_bytes(dir);
  std::string path = dir + "ours.dmfz";
  ASSERT_EQ(work_save_dmfz(path.c_str()), 1);
  std::string packed = read_file(path);
  struct wimlib_decompressor* d = nullptr;
  ASSERT_EQ(wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZMS, DMFZ_BLOCK_SIZE, &d), 0);
  std::string out;
  size_t at = 24;
  while (out.size() < plain.size()) {
    size_t n = plain.size() - out.size() < (size_t)DMFZ_BLOCK_SIZE ? plain.size() - out.size()
                                                                   : (size_t)DMFZ_BLOCK_SIZE;
    uint32_t len = 0;
    for (int i = 0; i < 4; i++) len |= (uint32_t)(uint8_t)packed[at + i] << (8 * i);
    std::vector<char> buf(n);
    if (len == n) {
      memcpy(buf.data(), packed.data() + at + 4, n);
    } else {
      ASSERT_EQ(wimlib_decompress(packed.data() + at + 4, len, buf.data(), n, d), 0);
    }
    out.append(buf.data(), n);
    at += 4 + len;
  }
  wimlib_free_decompressor(d);
  EXPECT_GE(plain.size(), 3u * DMFZ_BLOCK_SIZE);
  EXPECT_EQ(at, packed.size());
  EXPECT_TRUE(out == plain);
}
// Decodes a container with wimlib's own decompressor and a container walk of its own; false
// when the container or a block does not decode.
bool wimlib_decode(const std::string& file, std::string* out) {
  out->clear();
  if (file.size() < 24) return false;
  uint64_t total = 0, block = 0;
  for (int i = 0; i < 8; i++) total |= (uint64_t)(uint8_t)file[8 + i] << (8 * i);
  for (int i = 0; i < 8; i++) block |= (uint64_t)(uint8_t)file[16 + i] << (8 * i);
  if (file.substr(0, 24) != header(total, block)) return false;  // magic, check byte, algorithm
  if (total == 0 || block == 0 || block > total || block > ((uint64_t)1 << 26)) return false;
  struct wimlib_decompressor* d = nullptr;
  if (wimlib_create_decompressor(WIMLIB_COMPRESSION_TYPE_LZMS, block, &d) != 0) return false;
  size_t at = 24;
  bool ok = true;
  while (ok && out->size() < total) {
    size_t n = (size_t)std::min<uint64_t>(block, total - out->size());
    uint32_t len = 0;
    ok = at + 4 <= file.size();
    for (int i = 0; ok && i < 4; i++) len |= (uint32_t)(uint8_t)file[at + i] << (8 * i);
    ok = ok && len > 0 && len <= n && at + 4 + len <= file.size();
    std::vector<char> buf(n);
    if (ok && len == n)
      memcpy(buf.data(), file.data() + at + 4, n);
    else if (ok)
      ok = wimlib_decompress(file.data() + at + 4, len, buf.data(), n, d) == 0;
    if (ok) out->append(buf.data(), n);
    at += 4 + len;
  }
  wimlib_free_decompressor(d);
  return ok && at == file.size();
}

// The example's cut (the block of examples/ after sample.nc) as an earlier build cut it, written
// as .DMFZ by the native build (today's cut differs in some 350 cells along the arcs; the batch
// tests compare this run's cut across the builds). It reads back cell for cell as the DMF
// wimlib's own decoder makes of it, and the native build compresses that DMF as small.
TEST(DmfzFiles, TheExampleCutReadsAndCompressesAsTheCodecSays) {
  std::string dir = scratch_dir();
  std::string fixture = read_file(test_data("work/example_cut.DMFZ"));
  std::string plain;
  ASSERT_TRUE(wimlib_decode(fixture, &plain));
  ASSERT_EQ(plain.size(), 161772u);
  ASSERT_TRUE(write_file(dir + "cut.dmf", plain));
  work_fresh();
  ASSERT_EQ(work_load_dmf((dir + "cut.dmf").c_str(), 0), 1);
  std::string want = work_fingerprint();
  work_fresh();
  ASSERT_EQ(work_load_dmf(test_data("work/example_cut.DMFZ").c_str(), 0), 1);
  EXPECT_TRUE(work_fingerprint() == want);
  // Saved again: under 1,000 bytes, and the same DMF inside.
  std::string again = dir + "again.dmfz";
  ASSERT_EQ(work_save_dmfz(again.c_str()), 1);
  std::string packed = read_file(again), inside;
  EXPECT_LT(packed.size(), 1000u);
  ASSERT_TRUE(wimlib_decode(packed, &inside));
  std::string written = model_dmf_bytes(dir);
  EXPECT_TRUE(inside == written);
}

// Damage to the compressed example: every byte of its LZMS data flipped in turn, wrong block
// lengths and wrong total sizes. Whatever wimlib's decoder refuses is refused with the model as
// it was. LZMS carries no checksum: a flip the decoder cannot tell loads exactly as the .DMF
// the decoder makes of it loads (the DMF reader's own checks then decide).
TEST(DmfzFiles, DamagedLzmsDataIsRefusedOrReadAsTheCodecReadsIt) {
  std::string dir = scratch_dir();
  std::string good = read_file(test_data("work/example_cut.DMFZ"));
  ASSERT_GT(good.size(), 28u);
  uint32_t len = 0;
  for (int i = 0; i < 4; i++) len |= (uint32_t)(uint8_t)good[24 + i] << (8 * i);
  ASSERT_EQ(28 + len, good.size()) << "one compressed block";
  uint64_t total = 161772;
  auto set_len = [&](uint32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; i++) s[24 + i] = (char)(v >> (8 * i));
    return s;
  };
  struct Case {
    std::string rule, bytes;
    bool refused;  // always refused, whatever the codec says
  };
  std::vector<Case> cases = {
      {"block length one short", set_len(len - 1), true},
      {"block length one long", set_len(len + 1), true},
      {"block length of the whole block (stored)", set_len((uint32_t)total), true},
      {"total one short", header(total - 1, total - 1) + good.substr(24), true},
      {"total one long, block size kept", header(total + 1, total) + good.substr(24), true},
      {"total and block size one long", header(total + 1, total + 1) + good.substr(24), false},
      {"total doubled, block size kept", header(2 * total, total) + good.substr(24), true},
  };
  for (size_t at = 28; at < good.size(); at++) {
    std::string s = good;
    s[at] ^= (char)(at % 2 ? 0x01 : 0x80);
    cases.push_back({"flipped byte " + std::to_string(at), s, false});
  }
  std::string path = dir + "damaged.dmfz", decoded_path = dir + "decoded.dmf";
  int decoder_refused = 0, decoder_took = 0;
  for (const Case& c : cases) {
    std::string decoded;
    bool decodes = wimlib_decode(c.bytes, &decoded);
    if (c.refused) {
      EXPECT_FALSE(decodes) << c.rule << ": the independent decoder takes it";
    }
    ASSERT_TRUE(write_file(path, c.bytes));
    make_model();
    std::string before = work_fingerprint();
    testing::internal::CaptureStdout();
    int rc = work_load_dmf(path.c_str(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    if (!decodes) {
      decoder_refused++;
      EXPECT_EQ(rc, DMF_LOAD_BAD_DATA) << c.rule;
      EXPECT_EQ(out, "Cannot decompress data: 605.\n") << c.rule;
      EXPECT_TRUE(work_fingerprint() == before) << c.rule;
      continue;
    }
    decoder_took++;
    std::string got = work_fingerprint();
    ASSERT_TRUE(write_file(decoded_path, decoded));
    make_model();
    EXPECT_EQ(work_load_dmf(decoded_path.c_str(), 0), rc) << c.rule;
    EXPECT_TRUE(work_fingerprint() == got) << c.rule;
  }
  EXPECT_GT(decoder_refused, 0);
  EXPECT_GT(decoder_took, 0);
}
#endif

// A valid file of stored blocks and its damaged variants: each is refused with the system's
// error 605, the model as it was, and the load reported as damaged data.
TEST(DmfzFiles, EveryRejectionRuleLeavesTheModelAlone) {
  make_model();
  g_work.save_level = 1;
  std::string dir = scratch_dir();
  std::string plain = model_dmf_bytes(dir);
  const size_t block = 1000;
  std::string good = stored_container(plain, block);
  auto with_header = [&](uint64_t total, uint64_t blk, int alg) {
    return header(total, blk, alg) + good.substr(24);
  };
  auto set_len = [&](std::string s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) s[at + i] = (char)(v >> (8 * i));
    return s;
  };
  std::string bad_magic = good;
  bad_magic[2] = 0x00;
  std::string bad_check = good;
  bad_check[6] ^= 0x5A;
  const struct {
    const char* rule;
    std::string bytes;
  } cases[] = {
      {"bad magic", bad_magic},
      {"bad header size", [&] { std::string s = good; s[4] = 0x20; return s; }()},
      {"bad check byte", bad_check},
      {"wrong algorithm", with_header(plain.size(), block, 4)},
      {"zero total", with_header(0, block, 5)},
      {"zero block size", with_header(plain.size(), 0, 5)},
      {"block size above the total", with_header(plain.size(), plain.size() + 1, 5)},
      {"oversized block size", header((uint64_t)1 << 27, (uint64_t)1 << 27) + good.substr(24)},
      {"total the file cannot hold", with_header((uint64_t)1 << 40, block, 5)},
      {"zero block length", set_len(good, 24, 0)},
      {"block length above the block", set_len(good, 24, block + 1)},
      {"last block longer than its part", set_len(good, good.size() - 4 - plain.size() % block,
                                                  plain.size() % block + 1)},
      {"truncated in a block", good.substr(0, good.size() - 1)},
      {"truncated in a length", good.substr(0, 24 + 4 + block + 2)},
      {"header only", good.substr(0, 24)},
      {"short header", good.substr(0, 10)},
      {"trailing bytes", good + std::string("\0\0", 2)},
      {"compressed block that is not LZMS",
       [&] { std::string s = set_len(good, 24, 10); return s.substr(0, 28 + 10) + good.substr(28 + block); }()},
  };
  std::string path = dir + "bad.dmfz";
  ASSERT_TRUE(write_file(path, good));
  make_model();  // a different model in memory than the file's first-level layers
  g_work.heights[5] = 42.0f;
  ASSERT_EQ(work_load_dmf(path.c_str(), 0), 1) << "the undamaged file loads";
  g_work.heights[5] = 42.0f;
  std::string before = work_fingerprint();
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file(path, c.bytes));
    gui_double_reset();
    testing::internal::CaptureStdout();
    int rc = work_load_dmf(path.c_str(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    if (std::string(c.rule) == "compressed block that is not LZMS" && !work_lzms_codec_available()) {
      EXPECT_EQ(rc, DMF_LOAD_NO_CODEC) << c.rule;
    } else {
      EXPECT_EQ(rc, DMF_LOAD_BAD_DATA) << c.rule;
      EXPECT_EQ(out, "Cannot decompress data: 605.\n") << c.rule;
    }
    EXPECT_TRUE(work_fingerprint() == before) << c.rule;
    app_report_dmf_load(rc, path.c_str());
    if (rc == DMF_LOAD_BAD_DATA) {
      ASSERT_EQ(g_gui_double.boxes.size(), 1u) << c.rule;
      EXPECT_EQ(g_gui_double.boxes[0].text, "Data Destroyed!");
      EXPECT_EQ(g_gui_double.boxes[0].caption, "Data error");
    }
  }
}

TEST(DmfzFiles, WithoutTheCodecBlocksAreStoredAndCompressedOnesRefused) {
  make_model();
  g_work.save_level = 2;
  std::string dir = scratch_dir();
  std::string plain = model_dmf_bytes(dir);
  std::string before = work_fingerprint();
  std::string packed_path = dir + "packed.dmfz";
  ASSERT_EQ(work_save_dmfz(packed_path.c_str()), 1);

  g_work_dmfz_hide_codec = 1;
  std::string stored_path = dir + "stored.dmfz";
  ASSERT_EQ(work_save_dmfz(stored_path.c_str()), 1);
  std::string stored = read_file(stored_path);
  EXPECT_TRUE(stored == stored_container(plain, DMFZ_BLOCK_SIZE));
  work_fresh();
  ASSERT_EQ(work_load_dmf(stored_path.c_str(), 0), 1);
  EXPECT_TRUE(work_fingerprint() == before);
  if (read_file(packed_path).size() < stored.size()) {
    g_work.heights[0] = -7.0f;
    std::string other = work_fingerprint();
    gui_double_reset();
    int rc = work_load_dmf(packed_path.c_str(), 0);
    EXPECT_EQ(rc, DMF_LOAD_NO_CODEC);
    EXPECT_TRUE(work_fingerprint() == other);
    app_report_dmf_load(rc, packed_path.c_str());
    ASSERT_EQ(g_gui_double.boxes.size(), 1u);
    EXPECT_EQ(g_gui_double.boxes[0].text, "Please run on Windows 8 or later.");
    EXPECT_EQ(g_gui_double.boxes[0].caption, "Compressed DMF?");
  }
  g_work_dmfz_hide_codec = 0;
}

TEST(DmfzFiles, ContentDecidesNotTheName) {
  make_model();
  g_work.save_level = 2;
  std::string dir = scratch_dir();
  std::string before = work_fingerprint();
  // A plain .DMF named .DMFZ loads as a .DMF.
  std::string plain_named_z = dir + "plain.dmfz";
  ASSERT_EQ(work_write_dmf(plain_named_z.c_str()), 1);
  EXPECT_EQ(work_is_compressed_dmf(plain_named_z.c_str()), 0);
  // A compressed file named .DMF is expanded, also for the base and merge readers and the
  // grid-match test.
  std::string z_named_plain = dir + "packed.dmf";
  ASSERT_EQ(work_save_dmfz(z_named_plain.c_str()), 1);
  EXPECT_EQ(work_is_compressed_dmf(z_named_plain.c_str()), 1);
  for (const std::string& p : {plain_named_z, z_named_plain}) {
    work_fresh();
    ASSERT_EQ(work_load_dmf(p.c_str(), 0), 1) << p;
    EXPECT_TRUE(work_fingerprint() == before) << p;
    EXPECT_EQ(work_check_dmf_compatible(p.c_str()), DMF_MATCHES) << p;
    ASSERT_EQ(work_open_dmf(p.c_str()), 1);
    double ox, oy, oz, pitch = 0;
    int32_t nx, ny;
    ASSERT_EQ(work_read_dmf_header(&ox, &oy, &oz, &nx, &ny), 1);
    std::vector<float> grid((size_t)nx * ny);
    ASSERT_EQ(work_read_dmf_into_grid(nx, ny, &pitch, grid.data()), 1);
    work_close_dmf();
    EXPECT_EQ(pitch, 0.25);
    EXPECT_EQ(0, memcmp(grid.data(), g_work.heights, 4 * grid.size())) << p;
  }
  EXPECT_EQ(work_is_compressed_dmf((dir + "missing.dmfz").c_str()), 0);
}

TEST(DmfzFiles, FailedSaveKeepsThePreviousFileAndLeavesNothing) {
  std::string dir = scratch_dir();
  TempFolder temp(dir);
  make_model();
  std::string path = dir + "keep.dmfz";
  ASSERT_EQ(work_save_dmfz(path.c_str()), 1);
  std::string previous = read_file(path);
  g_work.heights[3] = 99.0f;
  for (int step = 1; step <= 3; step++) {
    g_work_fail_write_after = step;  // the .DMF written first fails at this write
    EXPECT_EQ(work_save_dmfz(path.c_str()), DMF_WRITE_FAILED) << step;
    g_work_fail_write_after = 0;
    EXPECT_TRUE(read_file(path) == previous) << step;
  }
  // A target that cannot be created.
  EXPECT_EQ(work_save_dmfz((dir + "no/such/folder/x.dmfz").c_str()), DMF_WRITE_FAILED);
  EXPECT_TRUE(files_in(temp.dir).empty());
  for (const std::string& name : files_in(dir))
    EXPECT_TRUE(name == "keep.dmfz" || name == "systemp") << name;
  // A source that cannot be read.
  EXPECT_EQ(work_compress_file((dir + "missing.dmf").c_str(), (dir + "x.dmfz").c_str()),
            DMFZ_FAILED);
  EXPECT_FALSE(app_os_file_exists((dir + "x.dmfz").c_str()));
}

TEST(DmfzFiles, ApiTestIsCachedAndOurCodeIsAvailable) {
  EXPECT_EQ(work_load_compression_api(), 1);
  int first = work_system_compression_api();
  EXPECT_EQ(work_system_compression_api(), first);
#ifndef _WIN32
  EXPECT_EQ(first, 0);
  EXPECT_EQ(work_lzms_codec_available(), 1) << "libwim.so.15 is installed by the setup";
#elif defined(PALDEX_TEST_CODEC_DLL)
  EXPECT_EQ(work_lzms_codec_available(), 1) << "libwim-15.dll lies beside the test program";
#endif
}

}  // namespace
