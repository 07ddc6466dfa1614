// gendata OUTDIR: writes the sample data set that the three programs load,
// the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
  if (argc != 2) {
    std::fprintf(stderr, "usage: gendata OUTDIR\n");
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
      WritePicture(dir, "kvx.scr", "kvx.clr", gendata::DrawStudioLogo()) &&
      WritePicture(dir, "dat_000a.scr", "dat_000b.clr", gendata::DrawTitleScene()) &&
      WritePicture(dir, "_0000.dat", "_0002.dat", gendata::DrawSoundMenu()) &&
      WriteFile(dir / "_0004.dat", gendata::DrawPointerSprite()) &&
      WriteFile(dir / "dat_000c.dat", modwriter::TitleModuleBytes());
  return written ? 0 : 1;
}
