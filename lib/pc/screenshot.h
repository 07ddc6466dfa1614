// The screenshot key: the 320x200 picture as the colour registers show it, saved as a PNG.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "pc/dac.h"
#include "pc/video.h"

namespace pc {

// The user's pictures folder: $XDG_PICTURES_DIR, else the one named in user-dirs.dirs, else the
// current folder; a folder that does not exist counts as unset.
std::string ScreenshotFolder();

// "logoshow-2026-12-20-14-03-59.png" in local time; a repeat within the second adds "-2", "-3", ...
std::string ScreenshotName(const std::string& program, std::time_t when, int repeat);

// Three bytes a pixel, each register's six bits widened as the DAC shows them.
std::vector<uint8_t> PictureAsRgb(std::span<const uint8_t, kScreenBytes> memory, const Dac& dac);

struct ScreenshotResult {
  std::string path;   // where it went, or would have gone
  std::string error;  // empty when saved
};

// Saves the picture into ScreenshotFolder() under a name no earlier file has.
ScreenshotResult SaveScreenshot(const std::string& program, std::span<const uint8_t, kScreenBytes> memory,
                                const Dac& dac);

// The key's whole work: saves the picture and says on standard error where it went or why not.
void TakeScreenshot(const std::string& program, std::span<const uint8_t, kScreenBytes> memory, const Dac& dac);

}  // namespace pc
