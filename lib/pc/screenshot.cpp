/*
 * Turns display memory into a PNG in the user's pictures folder. TakeScreenshot calls
 * SaveScreenshot, which converts the pixels once and then tries one name after another until the
 * file writer no longer reports the name as taken. An empty error in the result means success and
 * decides which line goes to standard error.
 */
#include "pc/screenshot.h"

#include <cstdio>

#include "pc/png_file.h"

namespace pc {
namespace {

// Gives up on a free name after this many pictures in one second.
constexpr int kMaxRepeats = 100;

}  // namespace

std::string ScreenshotName(const std::string& program, std::time_t when, int repeat) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  std::string name = program + "-" + stamp;
  // The first try has no suffix; repeat 2 gives "-2" before the extension.
  if (repeat > 1) name += "-" + std::to_string(repeat);
  return name + ".png";
}

std::vector<uint8_t> PictureAsRgb(std::span<const uint8_t, kScreenBytes> memory, const Dac& dac) {
  std::vector<uint8_t> rgb;
  rgb.reserve(3 * memory.size());
  for (uint8_t colour : memory) {
    // The colour comes as 0xRRGGBB, so 0x1234AB is stored as the bytes 12, 34, AB.
    uint32_t shown = dac.Rgb(colour);
    rgb.push_back(static_cast<uint8_t>(shown >> 16));
    rgb.push_back(static_cast<uint8_t>(shown >> 8));
    rgb.push_back(static_cast<uint8_t>(shown));
  }
  return rgb;
}

ScreenshotResult SaveScreenshot(const std::string& program, std::span<const uint8_t, kScreenBytes> memory,
                                const Dac& dac) {
  const std::string folder = ScreenshotFolder();
  const std::vector<uint8_t> rgb = PictureAsRgb(memory, dac);
  // Read once, so that the tries share one time stamp and differ only in the suffix.
  const std::time_t now = std::time(nullptr);
  ScreenshotResult result;
  for (int repeat = 1; repeat <= kMaxRepeats; ++repeat) {
    result.path = folder + "/" + ScreenshotName(program, now, repeat);
    PngWrite write = WriteNewRgbPng(result.path, kScreenWidth, kScreenHeight, rgb);
    result.error = write.error;
    // Another name helps only against a taken one; success and other failures both end the search
    // here.
    if (!write.nameTaken) return result;
  }
  return result;
}

void TakeScreenshot(const std::string& program, std::span<const uint8_t, kScreenBytes> memory, const Dac& dac) {
  ScreenshotResult result = SaveScreenshot(program, memory, dac);
  if (result.error.empty()) {
    std::fprintf(stderr, "%s: picture saved as %s\n", program.c_str(), result.path.c_str());
  } else {
    std::fprintf(stderr, "%s: cannot save the picture as %s: %s\n", program.c_str(), result.path.c_str(),
                 result.error.c_str());
  }
}

}  // namespace pc
