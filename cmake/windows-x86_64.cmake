# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, the posix-thread ones (std::thread).
# scripts/build-windows passes QM_WINDOWS_LIBRARIES, the prefix of the libraries it built from Debian's
# sources with this same file (scripts/windows-libraries).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QM_WINDOWS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_WINDOWS_HOST}-windres)

if(NOT QM_WINDOWS_LIBRARIES)
  message(FATAL_ERROR "QM_WINDOWS_LIBRARIES is not set: build for Windows with scripts/build-windows")
endif()
# The try_compile projects of a configure step read this file again: they need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_WINDOWS_LIBRARIES)
set(CMAKE_FIND_ROOT_PATH /usr/${QM_WINDOWS_HOST} ${QM_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must see the Windows libraries' .pc files and never the build machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${QM_WINDOWS_LIBRARIES}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The C++ runtime and winpthread go into each program, so that a program needs no DLL of the compiler's;
# the libraries' DLLs are named by the full path of their import libraries and stay DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest and the build's own generator steps run the Windows programs under Wine, in a prefix of the
# build's own (made on first use, in seconds; every later run starts in about one).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wine)

# windows.h's min and max macros would take the place of std::min and std::max.
set(CMAKE_C_FLAGS_INIT -DNOMINMAX)
set(CMAKE_CXX_FLAGS_INIT -DNOMINMAX)
