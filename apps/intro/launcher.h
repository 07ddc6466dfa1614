// quelmarda-intro [--setup] [FOLDER]: the game's start-up order in a data folder.
// The rules are plain C++ over std::filesystem; what differs from one system to
// another (the launcher's own file, starting a program, the user's data folder)
// is in platform.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace intro {

// Exit codes of the launcher's own; the programs' codes are passed on as they are.
constexpr int kExitUsage = 64;
constexpr int kExitNoFolder = 66;
// A program that cannot be started, or a launcher that cannot find its own
// folder and so none of them: what a shell gives for a command it cannot run.
constexpr int kExitCannotStart = 127;

// Where the launcher's copy finds the programs and the sample data set, relative
// to its own folder: "." and "../data" in the build tree, the install layout's
// folders when installed.
struct Layout {
  std::filesystem::path programs;
  std::filesystem::path samples;
  std::string version;
};

struct Options {
  enum class Answer { kNone, kHelp, kVersion } answer = Answer::kNone;
  bool setup = false;
  std::optional<std::string> folder;
};

// The end of the launcher with a line on standard error.
struct Refusal {
  int code;
  std::string message;
};

// The command line without the program's name. --help and --version answer at
// once, whatever follows; a folder named like an option follows "--".
std::variant<Options, Refusal> ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

// The whole launcher: the options, the folder, then the programs in order.
// The exit code.
int RunIntro(const std::vector<std::string>& args, const Layout& layout);

}  // namespace intro
