#include <span>

#include "pc/files.h"
#include "pc/program_state.h"
#include "pc/video.h"
#include "screen/screen.h"

namespace screen {

ScreenState state;
namespace {
const bool registered = pc::RegisterStateReset([] { state = ScreenState{}; });
}  // namespace

void LoadPicture(std::string_view pictureFile, std::string_view paletteFile) {
  // The picture file is closed before the palette file is opened.
  pc::File picture = pc::OpenForReading(pictureFile);
  pc::ReadExactly(picture, std::span<uint8_t>(state.offscreenImage, pc::kScreenBytes));
  pc::CloseFile(picture);

  pc::File palette = pc::OpenForReading(paletteFile);
  pc::ReadExactly(palette, state.workPalette);
  pc::CloseFile(palette);

  state.targetPalette = state.workPalette;
}

}  // namespace screen
