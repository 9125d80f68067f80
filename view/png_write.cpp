// png_write.cpp - the PNG writer of the view capture (libpng).
//
// libpng reports errors by calling the error handler, which by default prints and aborts the
// process. Here every libpng call runs under setjmp: an error (a short write on a full disk, an
// impossible header) comes back as a long jump, the structures are destroyed, the partial
// scratch file is closed and removed, and the result is 0. The version passed is the one the program was
// built against, so the library's version check always passes.
#include <png.h>
#include <stdio.h>

#include "shell/files.h"
#include "shell/os.h"
#include "view/view.h"

// Writes through a FILE* the program opened: libpng's own stdio writer would have to share the C
// runtime with the library.
static void write_data(png_structp png, png_bytep data, png_size_t length) {
  FILE* f = (FILE*)png_get_io_ptr(png);
  if (fwrite(data, 1, length, f) != length) png_error(png, "write failed");
}

static void flush_data(png_structp png) {
  FILE* f = (FILE*)png_get_io_ptr(png);
  if (fflush(f) != 0) png_error(png, "write failed");
}

static void on_error(png_structp png, png_const_charp message) {
  (void)message;
  png_longjmp(png, 1);
}

static void on_warning(png_structp png, png_const_charp message) {
  (void)png;
  (void)message;
}

// Everything libpng does for one file; 1 written, 0 on any libpng error.
static int encode(FILE* f, uint8_t* const* rows, int w, int h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, f, write_data, flush_data);
  png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_rows(png, (png_bytepp)rows, (png_uint_32)h);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

// The image goes to a scratch file beside path and is put in place whole: a failed or killed
// write leaves the previous picture of that name as it was.
int view_write_png(const char* path, uint8_t* const* rows, int w, int h) {
  if (!path || !rows || w <= 0 || h <= 0) return 0;
  AppOutputFile out;
  FILE* f = app_begin_output(&out, path, APP_OUTPUT_REPLACE, 1, nullptr, 0);
  if (!f) return 0;
  if (!encode(f, rows, w, h)) {
    app_discard_output(&out);
    return 0;
  }
  return app_commit_output(&out) == APP_OUTPUT_DONE;
}
