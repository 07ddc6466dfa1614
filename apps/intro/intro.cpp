// The sound setup when there is no QM.CFG yet (or when --setup asks for it),
// then the logo, then the title; stops at the first program that ends with a
// non-zero exit code and ends with that code.
#include <cstdio>

#include "intro/folders.h"
#include "intro/launcher.h"
#include "intro/platform.h"

namespace intro {
namespace fs = std::filesystem;
namespace {

int Fail(const Refusal& refusal) {
  std::fprintf(stderr, "quelmarda-intro: %s\n", refusal.message.c_str());
  return refusal.code;
}

// The program's exit code, after a line when it is not 0.
int Run(const fs::path& programs, const char* name) {
  const platform::ProgramEnd end = platform::RunProgram(programs / name);
  if (!end.error.empty()) return Fail({end.code, "cannot start " + (programs / name).string() + ": " + end.error});
  if (end.code != 0) Fail({end.code, std::string(name) + " ended with exit code " + std::to_string(end.code)});
  return end.code;
}

}  // namespace

int RunIntro(const std::vector<std::string>& args, const Layout& layout) {
  const std::variant<Options, Refusal> parsed = ParseOptions(args);
  if (const Refusal* refusal = std::get_if<Refusal>(&parsed)) return Fail(*refusal);
  const Options& options = std::get<Options>(parsed);
  if (options.answer == Options::Answer::kHelp) return std::fputs(kUsage, stdout), 0;
  if (options.answer == Options::Answer::kVersion) return std::printf("quelmarda-intro %s\n", layout.version.c_str()), 0;

  // The programs are found beside the launcher's own file, never through the current folder.
  std::string why;
  const std::optional<fs::path> own = platform::OwnFolder(why);
  if (!own) return Fail({kExitCannotStart, "cannot find its own folder: " + why});
  const fs::path programs = (*own / layout.programs).lexically_normal();
  const fs::path samples = (*own / layout.samples).lexically_normal();

  if (options.folder) {
    if (options.folder->empty() || !platform::EnterFolder(*options.folder)) {
      return Fail({kExitNoFolder, "no folder " + *options.folder});
    }
  } else if (!HoldsData(".", DataFileNames())) {
    if (std::optional<Refusal> refusal = EnterGameFolder(samples)) return Fail(*refusal);
  }

  if (options.setup || !HasEntryInAnyCase(".", "qm.cfg")) {
    if (int code = Run(programs, "soundsetup")) return code;
  }
  if (int code = Run(programs, "logoshow")) return code;
  return Run(programs, "titleshow");
}

}  // namespace intro
