// Ending the program: the exit code, and the stop on a run-time error.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace pc {

// DOS and run-time error numbers met by these programs.
constexpr int kErrFileNotFound = 2;
constexpr int kErrPathNotFound = 3;
constexpr int kErrTooManyFiles = 4;
constexpr int kErrAccessDenied = 5;
constexpr int kErrDiskRead = 100;   // a file shorter than the bytes read from it
constexpr int kErrDiskWrite = 101;  // disk full
constexpr int kErrHeapOverflow = 203;
constexpr int kExitBreak = 255;     // Ctrl-C / Ctrl-Break

// Thrown by Exit and caught by whoever runs the program (the desktop main or a
// test), so that every way out unwinds and releases the window and the sound.
struct ProgramExit {
  int code;
};

[[noreturn]] void Exit(int code);

// "Runtime error NNN at SSSS:OOOO." on standard output, then exit with `code`.
[[noreturn]] void RunError(int code, std::source_location site = std::source_location::current());

// The report line for a given error and check site, as RunError writes it.
std::string RunErrorLine(int code, std::source_location site);

// RunError for a failed file operation: the report line, and one more line on
// standard error naming the file and the cause for whoever reads the terminal.
[[noreturn]] void RunFileError(int code, std::string_view file, std::string_view cause,
                               std::source_location site = std::source_location::current());

// "logoshow: QM.CFG: file not found", as RunFileError writes it.
std::string FileErrorLine(std::string_view program, std::string_view file, std::string_view cause);

// The words for an error number: "file not found" for 2.
std::string_view ErrorCause(int code);

}  // namespace pc
