// What the fuzz targets share: a private working directory, entered once when
// the fuzzer starts, and writing an input there as a data file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

// Makes a fresh directory under $TMPDIR (or /tmp), enters it, and removes it
// again when the process exits normally. Called from LLVMFuzzerInitialize.
inline void EnterPrivateDirectory() {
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
