// clang 14 has no __builtin_source_location, so libstdc++ 12's <source_location>
// declares nothing under it and lib/pc (which names std::source_location) does
// not compile. The fuzz build force-includes this header (-include, see run):
// it supplies the same class from the builtins clang 14 does have, which are
// evaluated at the call site as default arguments just like the standard's.
// With a compiler that has the builtin it does nothing.
#pragma once

#if defined(__clang__) && !__has_builtin(__builtin_source_location) && defined(__cplusplus) && __cplusplus > 201703L
#include <bits/c++config.h>
#define _GLIBCXX_SRCLOC 1  // <source_location> then adds nothing of its own
#define __cpp_lib_source_location 201907L

namespace std {

struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(), unsigned column = __builtin_COLUMN()) noexcept {
    source_location location;
    location.file_ = file;
    location.function_ = function;
    location.line_ = line;
    location.column_ = column;
    return location;
  }
  constexpr source_location() noexcept = default;
  constexpr __UINT_LEAST32_TYPE__ line() const noexcept { return line_; }
  constexpr __UINT_LEAST32_TYPE__ column() const noexcept { return column_; }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

}  // namespace std
#endif
