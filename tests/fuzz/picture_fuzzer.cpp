// The picture and palette loader (LoadPicture), then what the splash programs
// do with what it loaded: upload, fade in, show, fade out with the music.
//
// Input: one control byte, then the picture file, then the palette file.
//   control bit 0: there is no picture file;  bit 1: there is no palette file;
//   bit 2: the picture's name is a directory; bit 3: the palette's name is one;
//   bit 4: the files are named in upper case on disk (the loader asks in lower case).
//   bits 5..7 with the next byte: how many bytes of the rest belong to the picture,
//   in units of 32 (0..2047 units, 0..65504 bytes); the palette file gets the remainder.
// A run-time error stop (pc::ProgramExit) is a normal outcome; it must be one
// of the file errors, and loading must succeed whenever both files are long enough.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "pc/scripted_machine.h"
#include "pc/stop.h"
#include "pc/video.h"
#include "screen/screen.h"

namespace {

constexpr const char* kPicture = "pic.scr";
constexpr const char* kPalette = "pic.clr";
constexpr const char* kPictureUpper = "PIC.SCR";
constexpr const char* kPaletteUpper = "PIC.CLR";

void Place(const char* name, bool absent, bool directory, const uint8_t* data, size_t size) {
  if (absent) return;
  if (directory) {
    std::filesystem::create_directory(name);
    return;
  }
  fuzz_support::WriteInput(name, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::EnterPrivateDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t control = data[0];
  const bool noPicture = control & 1, noPalette = control & 2;
  const bool pictureDir = control & 4, paletteDir = control & 8;
  const bool upper = control & 16;
  const size_t split = size_t((control >> 5) | (data[1] << 3)) * 32;
  const uint8_t* rest = data + 2;
  const size_t restSize = size - 2;
  const size_t pictureSize = std::min(split, restSize);
  const uint8_t* paletteData = rest + pictureSize;
  const size_t paletteSize = restSize - pictureSize;

  for (const char* name : {kPicture, kPalette, kPictureUpper, kPaletteUpper}) fuzz_support::Remove(name);
  Place(upper ? kPictureUpper : kPicture, noPicture, pictureDir, rest, pictureSize);
  Place(upper ? kPaletteUpper : kPalette, noPalette, paletteDir, paletteData, paletteSize);

  pc::ScriptedMachine pc;
  std::vector<uint8_t> image(pc::kScreenBytes + 1, 0x5A);  // one guard byte past the picture
  screen::state = {};
  screen::state.offscreenImage = image.data();
  int code = pc.Run([] {
    screen::LoadPicture(kPicture, kPalette);
    screen::SetVideoMode(pc::kModeGraphics);
    screen::ClearPalette();
    screen::ShowPicture();
    screen::FadeIn();
    screen::FadeOut(1);
  });

  const bool pictureOk = !noPicture && !pictureDir && pictureSize >= size_t(pc::kScreenBytes);
  const bool paletteOk = !noPalette && !paletteDir && paletteSize >= size_t(screen::kPaletteBytes);
  if (image.back() != 0x5A) fuzz_support::Violated("the loader wrote past the picture buffer");
  if (pictureOk && paletteOk) {
    if (code != 0) fuzz_support::Violated("two whole files did not load");
    if (std::memcmp(image.data(), rest, pc::kScreenBytes) != 0) fuzz_support::Violated("picture differs from the file");
    if (std::memcmp(pc.memory.data(), rest, pc::kScreenBytes) != 0) fuzz_support::Violated("screen differs from the file");
    if (std::memcmp(screen::state.targetPalette.data(), paletteData, screen::kPaletteBytes) != 0) {
      fuzz_support::Violated("palette differs from the file");
    }
    for (uint8_t v : screen::state.workPalette) {
      if (v != 0) fuzz_support::Violated("the fade out did not end at black");
    }
    for (size_t i = 0; i < pc.dac.registers.size() - 3; ++i) {
      if (pc.dac.registers[i] != 0) fuzz_support::Violated("the DAC is not black after the fade out");
    }
  } else {
    int expected = (noPicture || (pictureOk && noPalette)) ? pc::kErrFileNotFound
                   : (pictureDir || (pictureOk && paletteDir)) ? pc::kErrAccessDenied
                                                                : pc::kErrDiskRead;
    if (code != expected) fuzz_support::Violated("a missing or short file gave the wrong exit code");
    if (pc.console.rfind("Runtime error ", 0) != 0) fuzz_support::Violated("no run-time error report");
    if (!pc.uploads.empty()) fuzz_support::Violated("the DAC was touched before the files had loaded");
  }
  return 0;
}
