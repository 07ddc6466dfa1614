/*
 * Writes a picture to a newly created PNG file and removes that file when a later step fails. Both
 * public functions go through WriteNewPng, which checks the size, creates the file and passes the
 * open stream to Encode. An error in libpng fills a PngError and jumps back into Encode, which
 * frees libpng's structures and returns false.
 */
#include "pc/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "pc/open_flags.h"

namespace pc {
namespace {

struct PngError {
  std::string message;
  int writeErrno = 0;  // libpng says only "Write Error": the stream's own cause
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  error->message = message;
  // Saved at once, since the clean-up after the jump may change errno.
  error->writeErrno = errno;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports failures by longjmp: nothing with a destructor may live in this frame.
bool Encode(FILE* file, int width, int height, int channels, const uint8_t* pixels, PngError* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Both pointers are set before setjmp and left alone after it, so they are still valid when an
  // error jumps back here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * width * channels);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

PngWrite WriteNewPng(const std::string& path, int width, int height, int channels, std::span<const uint8_t> pixels) {
  // The cast comes first so that the product is computed in size_t; 320 x 200 in RGB must be
  // exactly 192000 bytes.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height * channels) {
    return {.error = "wrong picture size"};
  }
  // O_EXCL makes the check for an existing file and the creation one step.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOwnFileFlags, 0644);
  if (fd < 0) return {.nameTaken = errno == EEXIST, .error = std::strerror(errno)};
  FILE* file = fdopen(fd, "wb");
  if (!file) {
    // Copied before close and unlink, which may change errno.
    std::string cause = std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return {.error = cause};
  }
  PngError error{"cannot encode"};
  bool encoded = Encode(file, width, height, channels, pixels.data(), &error);
  if (!encoded && std::ferror(file) && error.writeErrno) error.message = std::strerror(error.writeErrno);
  // Buffered bytes may meet a full disk only now, after Encode has succeeded.
  int flushError = (std::fflush(file) != 0 || std::ferror(file)) ? errno : 0;
  bool closed = std::fclose(file) == 0;
  if (encoded && flushError == 0 && closed) return {};
  int closeError = errno;
  unlink(path.c_str());  // a half-written picture is worse than none
  if (!encoded) return {.error = error.message};
  return {.error = std::strerror(flushError ? flushError : closeError)};
}

}  // namespace

PngWrite WriteNewRgbPng(const std::string& path, int width, int height, std::span<const uint8_t> rgb) {
  return WriteNewPng(path, width, height, 3, rgb);
}

PngWrite WriteNewRgbaPng(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
  return WriteNewPng(path, width, height, 4, rgba);
}

}  // namespace pc
