/*
 * Tells whether a folder holds the data set and fills the player's own game folder from the
 * samples. EnterGameFolder changes the current folder first, so its lookups and copies then work
 * on ".", and samples must be an absolute path. Each missing file is written under a temporary
 * name and then moved to its real one.
 */
#include "intro/folders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <system_error>

#include "data_files.h"
#include "intro/platform.h"

namespace intro {
namespace fs = std::filesystem;
namespace {

// Only A to Z change, so the bytes of non-ASCII letters must match exactly, whatever the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameInAnyCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// A name beside `name` that no other launcher picks: two may fill the folder at once.
fs::path TemporaryName(const fs::path& folder, const std::string& name) {
  std::random_device random;
  const uint64_t tag = (uint64_t(random()) << 32) ^ random();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tag));
  return folder / ("." + name + ".quelmarda-" + hex);
}

// Copies one sample file in; false when it cannot be had whole.
bool CopyIn(const fs::path& from, const fs::path& folder, const std::string& name) {
  const fs::path temp = TemporaryName(folder, name);
  // A break during the copy comes once the file is whole in its place, or gone.
  platform::HoldBreaks held;
  std::error_code error;
  // file_exists from the move counts as success: another launcher placed the file after the
  // lookup.
  bool placed = fs::copy_file(from, temp, fs::copy_options::none, error) &&
                (platform::MoveIntoPlace(temp, folder / name, error) || error == std::errc::file_exists);
  // After a rename there is nothing left to remove; otherwise this clears the partial or surplus
  // copy. It overwrites error, so placed is settled before it.
  fs::remove(temp, error);
  return placed;
}

}  // namespace

std::vector<std::string> DataFileNames() { return {data_files::kAll.begin(), data_files::kAll.end()}; }

bool HasEntryInAnyCase(const fs::path& folder, std::string_view name) {
  std::error_code error;
  // A folder that cannot be opened gives an empty range, and so false.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (SameInAnyCase(entry.path().filename().string(), name)) return true;
  }
  return false;
}

bool HoldsData(const fs::path& folder, const std::vector<std::string>& names) {
  return std::ranges::any_of(names, [&](const std::string& name) { return HasEntryInAnyCase(folder, name); });
}

std::optional<Refusal> EnterGameFolder(const fs::path& samples) {
  std::string why;
  std::optional<fs::path> dataHome = platform::UserDataFolder(why);
  if (!dataHome) return Refusal{kExitNoFolder, why};
  const fs::path game = *dataHome / platform::kGameFolderName;
  std::error_code error;
  if (!fs::is_directory(samples, error)) return Refusal{kExitNoFolder, "no sample data set in " + samples.string()};
  // The error is not read here: if the folder could not be made, entering it fails next.
  fs::create_directories(game, error);
  if (!platform::EnterFolder(game)) return Refusal{kExitNoFolder, "cannot make the game folder " + game.string()};
  for (const std::string& name : DataFileNames()) {
    if (!HasEntryInAnyCase(".", name) && !CopyIn(samples / name, ".", name)) {
      return Refusal{kExitNoFolder, "cannot copy " + name + " into " + game.string()};
    }
  }
  return std::nullopt;
}

}  // namespace intro
