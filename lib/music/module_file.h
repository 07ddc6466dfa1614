// Reading the module file whole into memory, as MusicPlay does before it plays.
// Failures are outcomes, never a stop of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace music {

// The largest module file MusicPlay takes: about twice the largest possible
// 31-instrument MOD (128 patterns and 31 samples of 128 KiB, about 4 MiB),
// leaving room for the other formats libxmp reads. A larger file is reported
// as not enough memory, without reading it.
constexpr size_t kMaxModuleBytes = size_t{8} << 20;

struct ModuleFile {
  uint16_t status = 0;  // a pc::MusicStatus: kMusicPlaying (read), kMusicNoFile or kMusicNoMemory
  std::vector<uint8_t> bytes;
};

// `name` is a bare file name of the current directory, matched in any case,
// or a path. The file is closed when this returns.
ModuleFile ReadModuleFile(const std::string& name);

}  // namespace music
