/*
 * Holds the help text and turns the arguments into Options or a Refusal in one pass from the left.
 * The pass stops at the first folder or just after "--", and from there at most one argument may
 * remain.
 */
#include "intro/launcher.h"

namespace intro {

const char* const kUsage =
    "Usage: quelmarda-intro [--setup] [FOLDER]\n"
    "Runs the QUELMARDA intro: the sound setup when there is no QM.CFG yet, then the logo and the title.\n"
    "\n"
    "FOLDER holds the game's data files. Without it the intro runs in the current folder when that holds\n"
#ifdef _WIN32
    "them, else in your own game folder (%LOCALAPPDATA%\\QUELMARDA), which gets the sample data set on\n"
    "first use.\n"
#else
    "them, else in your own game folder ($XDG_DATA_HOME/quelmarda, by default ~/.local/share/quelmarda),\n"
    "which gets the sample data set on first use.\n"
#endif
    "\n"
    "  --setup     run the sound setup again, even when QM.CFG exists\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

std::variant<Options, Refusal> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  size_t next = 0;
  for (; next < args.size(); ++next) {
    const std::string& arg = args[next];
    // A fresh Options drops an earlier --setup, but an unknown option before this one has already
    // been refused.
    if (arg == "--help") return Options{.answer = Options::Answer::kHelp};
    if (arg == "--version") return Options{.answer = Options::Answer::kVersion};
    if (arg == "--setup") {
      options.setup = true;
    } else if (arg == "--") {
      ++next;
      break;
    } else if (arg.size() >= 2 && arg[0] == '-') {
      return Refusal{kExitUsage,
                     "unknown option " + arg + " (a folder of that name: quelmarda-intro -- " + arg + "; see --help)"};
    } else {
      break;  // a folder; "-" alone is one too
    }
  }
  // next never passes args.size(), so the subtraction cannot wrap: for a lone "--" it is 1 - 1 =
  // 0, and folder stays unset.
  if (args.size() - next > 1) return Refusal{kExitUsage, "one folder at most (see --help)"};
  if (next < args.size()) options.folder = args[next];
  return options;
}

}  // namespace intro
