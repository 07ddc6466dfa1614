// The launcher's system services on Linux.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "intro/launcher.h"
#include "intro/platform.h"
#include "pc/standard_streams.h"

extern char** environ;

namespace intro::platform {
namespace fs = std::filesystem;
namespace {

// The requests to stop that a copy waits for, and that a running program gets.
constexpr int kBreaks[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The program being waited for; a request to end the launcher goes on to it.
volatile sig_atomic_t runningProgram = 0;

void PassOn(int signal) {
  // A terminal sends its Ctrl+C and Ctrl+\ to the program as well: it decides.
  if (signal == SIGINT || signal == SIGQUIT) return;
  if (runningProgram > 0) kill(runningProgram, signal);
}

sigset_t BreakSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kBreaks) sigaddset(&set, signal);
  return set;
}

}  // namespace

const char* const kGameFolderName = "quelmarda";

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

void PrepareProcess() {
  // The programs' own rules: a closed standard stream gets /dev/null, a closed
  // pipe or the file size limit (ulimit -f) fails the write, and a copy cut
  // short by it is removed.
  pc::SecureStandardStreams();
}

std::optional<fs::path> OwnFolder(std::string& why) {
  std::error_code error;
  fs::path own = fs::read_symlink("/proc/self/exe", error);
  if (error || !own.is_absolute()) {
    why = error ? error.message() : "/proc/self/exe is not an absolute path";
    return std::nullopt;
  }
  return own.parent_path();
}

std::optional<fs::path> UserDataFolder(std::string& why) {
  // A relative value is to be ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return fs::path(data);
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    why = "neither XDG_DATA_HOME nor HOME is set";
    return std::nullopt;
  }
  return fs::path(home) / ".local/share";
}

bool EnterFolder(const fs::path& folder) {
  if (chdir(folder.c_str()) != 0) return false;
  // What the programs, and a shell they might start, take for the current folder.
  std::error_code error;
  fs::path now = fs::current_path(error);
  if (!error) setenv("PWD", now.c_str(), 1);
  return true;
}

bool MoveIntoPlace(const fs::path& from, const fs::path& to, std::error_code& error) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system without the flag: a hard link is refused for a name that exists, too.
  if ((errno == EINVAL || errno == ENOSYS) && link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  error = std::error_code(errno, std::generic_category());
  return false;
}

ProgramEnd RunProgram(const fs::path& program) {
  // The program starts as it would from a shell: none blocked, the signals the
  // launcher ignores for itself at their default, a break ignored by whoever
  // started the launcher still ignored (a caught one is reset by the start).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction passOn {}, previous[std::size(kBreaks)];
  passOn.sa_handler = PassOn;
  sigemptyset(&passOn.sa_mask);
  passOn.sa_flags = SA_RESTART;
  // Held from the start until the program is known, so that none is lost in between.
  sigset_t breaks = BreakSet(), before;
  sigprocmask(SIG_BLOCK, &breaks, &before);
  for (size_t i = 0; i < std::size(kBreaks); ++i) {
    sigaction(kBreaks[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(kBreaks[i], &passOn, nullptr);
  }

  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t child = 0;
  int failed = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (!failed) runningProgram = child;
  sigprocmask(SIG_SETMASK, &before, nullptr);

  ProgramEnd end{kExitCannotStart, failed ? std::strerror(failed) : ""};
  int status = 0;
  while (!failed && waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      end.error = std::strerror(errno);
      break;
    }
  }
  if (!failed && end.error.empty()) end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  sigprocmask(SIG_BLOCK, &breaks, nullptr);
  runningProgram = 0;
  for (size_t i = 0; i < std::size(kBreaks); ++i) sigaction(kBreaks[i], &previous[i], nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return end;
}

HoldBreaks::HoldBreaks() {
  sigset_t breaks = BreakSet();
  sigprocmask(SIG_BLOCK, &breaks, nullptr);
}

HoldBreaks::~HoldBreaks() {
  sigset_t breaks = BreakSet();
  sigprocmask(SIG_UNBLOCK, &breaks, nullptr);
}

}  // namespace intro::platform
