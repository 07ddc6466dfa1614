// Where the screenshot key saves its pictures on Windows: the Pictures known folder.
#include <filesystem>

#include "pc/known_folders_windows.h"
#include "pc/screenshot.h"
#include "pc/windows_text.h"

namespace pc {

std::string ScreenshotFolder() {
  std::error_code error;
  if (auto pictures = windows::PicturesFolder(); pictures && std::filesystem::is_directory(*pictures, error)) {
    return windows::Utf8(pictures->native());
  }
  return ".";
}

}  // namespace pc
