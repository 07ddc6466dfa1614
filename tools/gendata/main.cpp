// gendata OUTDIR [ICONDIR]: writes the sample data set that the three programs load, the same bytes
// on every run, and the desktop icon (the game's emblem) in its theme sizes as ICONDIR/NxN/apps/quelmarda.png.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_files.h"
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

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: gendata OUTDIR [ICONDIR]\n"
      "  writes the sample data set into OUTDIR, and the icons at every size into ICONDIR\n";
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A folder whose name starts with a dash is taken only after "./": a mistyped option is no folder.
  if ((argc != 2 && argc != 3) || argv[1][0] == '-' || (argc == 3 && argv[2][0] == '-')) {
    std::fputs(kUsage, stderr);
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
  const bool written =
      WritePicture(dir, data_files::kLogoPicture, data_files::kLogoPalette, gendata::DrawStudioLogo()) &&
      WritePicture(dir, data_files::kTitlePicture, data_files::kTitlePalette, gendata::DrawTitleScene()) &&
      WritePicture(dir, data_files::kMenuPicture, data_files::kMenuPalette, gendata::DrawSoundMenu()) &&
      WriteFile(dir / data_files::kPointerSprite, gendata::DrawPointerSprite()) &&
      WriteFile(dir / data_files::kTitleSong, modwriter::TitleModuleBytes()) &&
      (argc < 3 || gendata::WriteIcons(argv[2]));
  return written ? 0 : 1;
}
