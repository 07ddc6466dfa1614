// What the launcher needs of the system it runs on. One source file a system
// implements it: platform_linux.cpp here, a Windows one beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace intro::platform {

// The player's own game folder inside UserDataFolder(): "quelmarda" on Linux,
// "QUELMARDA" on Windows.
extern const char* const kGameFolderName;

// The command line without the program's name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// First thing in main(): standard streams that are closed get a null device,
// and a write that fails (a closed pipe, the file size limit) fails instead of
// ending the launcher.
void PrepareProcess();

// The folder of the launcher's own file, found from the system, never from
// PATH, the command line or the current folder; none, with the reason, when
// the system cannot say.
std::optional<std::filesystem::path> OwnFolder(std::string& why);

// Where the user's own data lives: $XDG_DATA_HOME when absolute, else
// ~/.local/share (on Windows the local application data); none, with the
// reason, when neither can be had.
std::optional<std::filesystem::path> UserDataFolder(std::string& why);

// Makes `folder` the current folder of the launcher and of what it starts.
bool EnterFolder(const std::filesystem::path& folder);

// Gives `from` the name `to` unless that name exists (then `error` is
// file_exists); the file is never replaced.
bool MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

struct ProgramEnd {
  int code;           // the program's exit code; one killed by a signal: 128 + its number, as a shell gives
  std::string error;  // why it could not be started (code kExitCannotStart), else empty
};

// Starts the program with no arguments in the current folder and the
// launcher's environment, and waits for its end. A break typed at the terminal
// reaches the program, which decides; a request to end the launcher is passed
// on to it.
ProgramEnd RunProgram(const std::filesystem::path& program);

// While one lives, a request to stop the launcher waits: it comes when the step
// it guards (a file copied into place) is done.
struct HoldBreaks {
  HoldBreaks();
  ~HoldBreaks();
  HoldBreaks(const HoldBreaks&) = delete;
  HoldBreaks& operator=(const HoldBreaks&) = delete;
};

}  // namespace intro::platform
