// gendata OUTDIR [ICONDIR]: writes the sample data set that the three programs load, the same bytes
// on every run, and the desktop icon in its theme sizes as ICONDIR/NxN/apps/quelmarda.png.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/png_file.h"
#include "tools/gendata/icon.h"
#include "tools/gendata/pictures.h"
#include "tools/modwriter/title_song.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "gendata: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

template <typename Bytes>
bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  return WriteFile(path, bytes.data(), bytes.size());
}

bool WritePicture(const std::filesystem::path& dir, const char* imageName, const char* paletteName,
                  const gendata::Picture& picture) {
  return WriteFile(dir / imageName, picture.image.pixels) &&
         WriteFile(dir / paletteName, picture.palette);
}

bool WriteIcons(const std::filesystem::path& iconDir, const gendata::Picture& logo) {
  for (int size : gendata::kIconSizes) {
    const std::string side = std::to_string(size);
    const std::filesystem::path folder = iconDir / (side + "x" + side) / "apps";
    const std::filesystem::path path = folder / "quelmarda.png";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::remove(path, error);
    const pc::PngWrite write = pc::WriteNewRgbPng(path.string(), size, size, gendata::DrawIcon(logo, size));
    if (!write.error.empty()) {
      std::fprintf(stderr, "gendata: cannot write %s: %s\n", path.string().c_str(), write.error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: gendata OUTDIR [ICONDIR]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "gendata: cannot create %s: %s\n", dir.string().c_str(),
                 error.message().c_str());
    return 1;
  }
  const gendata::Picture logo = gendata::DrawStudioLogo();
  const bool written =
      WritePicture(dir, "kvx.scr", "kvx.clr", logo) &&
      WritePicture(dir, "dat_000a.scr", "dat_000b.clr", gendata::DrawTitleScene()) &&
      WritePicture(dir, "_0000.dat", "_0002.dat", gendata::DrawSoundMenu()) &&
      WriteFile(dir / "_0004.dat", gendata::DrawPointerSprite()) &&
      WriteFile(dir / "dat_000c.dat", modwriter::TitleModuleBytes()) && (argc < 3 || WriteIcons(argv[2], logo));
  return written ? 0 : 1;
}
