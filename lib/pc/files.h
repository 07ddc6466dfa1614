// DOS file services by bare name in the current directory. Every call is
// checked as it returns: a failure stops the program with the DOS error number,
// reported at the caller's site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace pc {

struct File {
  int fd = -1;
  std::string name;       // the name as found on disk
  std::string tempName;   // for a file being created: where it is written until closed
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();                // a file still open is closed; an uncommitted creation is dropped
};

using Site = std::source_location;

File OpenForReading(std::string_view name, Site site = Site::current());
// Reads exactly data.size() bytes; fewer is run-time error 100.
void ReadExactly(File& file, std::span<uint8_t> data, Site site = Site::current());
// Reads up to data.size() bytes; returns how many (0 at the end of the file).
size_t ReadSome(File& file, std::span<uint8_t> data, Site site = Site::current());
void CloseFile(File& file, Site site = Site::current());

// Creates the file anew. Its new contents replace the old file only when it is
// closed, in one step: a failure or crash before that leaves the old file whole.
File CreateFile(std::string_view name, Site site = Site::current());
void WriteFile(File& file, std::span<const uint8_t> data, Site site = Site::current());

// The DOS error number for a C library errno value.
int DosErrorFromErrno(int err);

// The name of an existing entry of the current directory that matches `name`
// as written or, failing that, ignoring case; `name` itself when none does.
std::string ResolveName(std::string_view name);

// Test hook: when non-zero, every write fails with this errno (ENOSPC for a full disk).
extern int failWritesWithErrno;

}  // namespace pc
