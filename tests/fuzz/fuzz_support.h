// What the fuzz targets share: a private working directory, entered once when
// the fuzzer starts, and writing an input there as a data file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_support {

// libFuzzer reads its arguments after LLVMFuzzerInitialize, so once the
// working directory has changed, relative paths would name the wrong files:
// corpus directories and inputs, and the paths of the flags below, are made
// absolute, and crash files go to the directory the fuzzer was started in
// unless -artifact_prefix says otherwise.
inline void AbsoluteArguments(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string() + "/";
  const char* kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-seed_inputs=",
                              "-merge_control_file=", "-features_dir=", "-stop_file="};
  bool artifactPrefix = false;
  args.assign(*argv, *argv + *argc);
  for (size_t i = 1; i < args.size(); ++i) {
    std::string& arg = args[i];
    if (arg.empty()) continue;
    if (arg[0] != '-') {
      if (arg[0] != '/') arg = here + arg;
      continue;
    }
    for (const char* flag : kPathFlags) {
      size_t n = std::strlen(flag);
      if (arg.compare(0, n, flag) != 0) continue;
      if (flag == kPathFlags[0]) artifactPrefix = true;
      // -seed_inputs=@FILE or a comma-separated list: only the plain single path is rewritten.
      if (arg.size() > n && arg[n] != '/' && arg[n] != '@' && arg.find(',', n) == std::string::npos) {
        arg.insert(n, here);
      }
    }
  }
  if (!artifactPrefix) args.push_back("-artifact_prefix=" + here);
  pointers.clear();
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = int(args.size());
  *argv = pointers.data();
}

// Makes a fresh directory under $TMPDIR (or /tmp), enters it, and removes it
// again when the process exits normally. Called from LLVMFuzzerInitialize
// with its arguments, which it first makes independent of the directory.
inline void EnterPrivateDirectory(int* argc, char*** argv) {
  AbsoluteArguments(argc, argv);
  static std::string path;
  const char* tmp = std::getenv("TMPDIR");
  path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-fuzz-XXXXXX";
  if (!mkdtemp(path.data()) || chdir(path.c_str()) != 0) {
    std::perror("qm fuzz: private directory");
    std::abort();
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(path, ignored);
  });
}

// Replaces `name` in the current directory with exactly these bytes.
inline void WriteInput(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror("qm fuzz: writing the input file");
    std::abort();
  }
}

// Nothing by this name in the current directory.
inline void Remove(const char* name) {
  std::error_code ignored;
  std::filesystem::remove_all(name, ignored);
}

// A property of the code under test does not hold: a finding like a crash.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "qm fuzz: property violated: %s\n", what);
  std::abort();
}

}  // namespace fuzz_support
