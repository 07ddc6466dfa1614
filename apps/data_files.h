// The files of the data set, by the names the programs open them by: the one
// list that the programs, the data generator, the launcher, the build and the
// tests all take (CMake and the tests read the names from this file).
#pragma once

#include <array>

namespace data_files {

inline constexpr const char* kLogoPicture = "kvx.scr";
inline constexpr const char* kLogoPalette = "kvx.clr";
inline constexpr const char* kTitlePicture = "dat_000a.scr";
inline constexpr const char* kTitlePalette = "dat_000b.clr";
inline constexpr const char* kTitleSong = "dat_000c.dat";
inline constexpr const char* kMenuPicture = "_0000.dat";
inline constexpr const char* kMenuPalette = "_0002.dat";
inline constexpr const char* kPointerSprite = "_0004.dat";

// Every file of the set, in the order above; QM.CFG is not one of them.
inline constexpr std::array kAll = {kLogoPicture, kLogoPalette,  kTitlePicture, kTitlePalette,
                             kTitleSong,   kMenuPicture, kMenuPalette,  kPointerSprite};

}  // namespace data_files
