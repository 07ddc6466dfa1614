// Which folder the intro runs in, and the player's own game folder filled from
// the sample set.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intro/launcher.h"

namespace intro {

// The names of the data set's files (QM.CFG, a setting, is not one of them).
std::vector<std::string> DataFileNames();

// Whether the folder has an entry of this name in any case (DOS names).
bool HasEntryInAnyCase(const std::filesystem::path& folder, std::string_view name);

// Whether the folder holds any of the game's data files.
bool HoldsData(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Makes the player's own game folder and enters it, giving it each file of the
// sample set that it lacks in any case; files already there stay. Each file is
// copied beside its name and given it only when whole and only when no other
// launcher gave it first, so a start cut short leaves no part of a file and a
// later one completes the folder.
std::optional<Refusal> EnterGameFolder(const std::filesystem::path& samples);

}  // namespace intro
