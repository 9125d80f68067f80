// png_write_test.cpp - the PNG writer: a file that libpng reads back with the same pixels, and
// failures that come back as 0 without ending the process or leaving a partial file.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "view/view.h"

namespace {

// The rows point into this object's own bytes, so a copied Rgb would still point at the buffer of
// the one it was copied from.
struct Rgb {
  int w, h;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t*> rows;
  Rgb(int w_, int h_) : w(w_), h(h_), bytes((size_t)3 * w_ * h_), rows(h_) {
    for (int y = 0; y < h; y++) rows[y] = &bytes[(size_t)3 * w * y];
    uint32_t x = 12345;  // noise, which does not compress
    // Unsigned arithmetic wraps at 32 bits, so each run gives the same bytes; the top byte of each
    // step is kept.
    for (size_t k = 0; k < bytes.size(); k++) bytes[k] = (uint8_t)((x = x * 1103515245u + 12345u) >> 24);
  }
};

bool file_exists(const std::string& p) {
  FILE* f = fopen(p.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

}  // namespace

TEST(PngWrite, WritesAnRgbImageThatReadsBackTheSame) {
  Rgb img(37, 21);
  // Red and blue differ here, so a writer that swapped them would give 255, 127, 127. Writing
  // through rows also changes bytes, which the comparison below uses.
  img.rows[0][0] = 127, img.rows[0][1] = 127, img.rows[0][2] = 255;
  ASSERT_EQ(1, view_write_png("written.png", img.rows.data(), img.w, img.h));
  png_image back = {};
  // libpng refuses the read unless the version is set and the rest of the struct starts at zero.
  back.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&back, "written.png"));
  EXPECT_EQ(37u, back.width);
  EXPECT_EQ(21u, back.height);
  EXPECT_EQ((png_uint_32)PNG_FORMAT_RGB, back.format);
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(back));
  // A row stride of 0 means tightly packed rows, the layout of img.bytes: 3 * 37 * 21 = 2331
  // bytes.
  ASSERT_TRUE(png_image_finish_read(&back, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(img.bytes, pixels);  // first row first, R, G, B
  EXPECT_EQ(127, pixels[0]);
  EXPECT_EQ(255, pixels[2]);
}

TEST(PngWrite, SizesOfZeroOrBelowWriteNothing) {
  Rgb img(4, 4);
  EXPECT_EQ(0, view_write_png("zero.png", img.rows.data(), 0, 4));
  EXPECT_EQ(0, view_write_png("zero.png", img.rows.data(), 4, -1));
  EXPECT_EQ(0, view_write_png("zero.png", nullptr, 4, 4));
  EXPECT_FALSE(file_exists("zero.png"));
}

TEST(PngWrite, AnUnwritableFolderGivesZero) {
  Rgb img(4, 4);
  EXPECT_EQ(0, view_write_png("no such folder/x.png", img.rows.data(), 4, 4));
}

#ifndef _WIN32
TEST(PngWrite, AWriteThatFailsHalfwayGivesZeroAndRemovesThePartialFile) {
  // A file-size limit below the image makes the writes fail as on a full disk.
  Rgb img(400, 400);
  struct rlimit old;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  // By default SIGXFSZ ends the process; when it is ignored, a write past the limit fails with an
  // error instead.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops. Lowering the hard one could not be undone without privileges. The
  // image has 480,000 bytes of noise, far above 2000.
  small.rlim_cur = 2000;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  int got = view_write_png("full.png", img.rows.data(), img.w, img.h);
  // The limit holds for the whole process, so it is restored before the checks.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(0, got);
  EXPECT_FALSE(file_exists("full.png"));
}

TEST(PngWrite, AWriteThatFailsHalfwayKeepsThePreviousPicture) {
  const std::string dir = scratch_dir(), path = dir + "kept.png";
  Rgb small_img(4, 4), img(400, 400);
  // The small picture is written before the limit is set.
  ASSERT_EQ(1, view_write_png(path.c_str(), small_img.rows.data(), small_img.w, small_img.h));
  const std::string before = read_file(path);
  ASSERT_FALSE(before.empty());
  limit_file_size(2000);
  int got = view_write_png(path.c_str(), img.rows.data(), img.w, img.h);
  limit_file_size(-1);
  EXPECT_EQ(0, got);
  EXPECT_EQ(read_file(path), before) << "the previous picture keeps its bytes";
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"kept.png"}) << "no scratch file is left";
}
#endif
