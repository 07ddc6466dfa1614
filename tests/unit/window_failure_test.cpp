// A window that could not open: which exit code and which cause for what the
// display library said and how many descriptors were left.
#include "pc/window_failure.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "pc/desktop.h"
#include "pc/stop.h"

namespace {

struct JudgeCase {
  const char* libraryError;
  int freeDescriptors;
  int code;
  const char* cause;
};

TEST(WindowFailure, DescriptorsRunOutAreNamedAndEndAsTheFileServicesDo) {
  const JudgeCase cases[] = {
      {"x11 not available", 100, pc::kExitNoDisplay, "x11 not available"},
      {"no DISPLAY is set", pc::kWindowDescriptors, pc::kExitNoDisplay, "no DISPLAY is set"},
      {"x11 not available", pc::kWindowDescriptors - 1, pc::kErrTooManyFiles, "too many open files"},
      {"x11 not available", 0, pc::kErrTooManyFiles, "too many open files"},
      {"Couldn't create window", 1, pc::kErrTooManyFiles, "too many open files"},
  };
  for (const JudgeCase& c : cases) {
    const pc::WindowFailure failure = pc::JudgeWindowFailure(c.libraryError, c.freeDescriptors);
    EXPECT_EQ(failure.code, c.code) << c.libraryError << ", " << c.freeDescriptors << " free";
    EXPECT_EQ(failure.cause, c.cause) << c.libraryError << ", " << c.freeDescriptors << " free";
  }
}

#ifndef _WIN32
// Windows has no limit of descriptors that a window meets (free_descriptors_windows.cpp).

// In a child whose descriptors are used up to `left` below its limit: what FreeDescriptors(4) counts.
int CountedWithLeft(int left) {
  pid_t child = fork();
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 64;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(200);
    std::vector<int> taken;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < left; ++i) close(taken[taken.size() - 1 - i]);
    _exit(pc::FreeDescriptors(pc::kWindowDescriptors));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowFailure, FreeDescriptorsAreCountedBelowTheLimitUpToEnough) {
  for (int left : {0, 1, 3}) EXPECT_EQ(CountedWithLeft(left), left);
  EXPECT_EQ(CountedWithLeft(20), pc::kWindowDescriptors) << "counted only up to what a window needs";
}

#endif  // _WIN32

}  // namespace
