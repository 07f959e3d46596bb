# SPDX-License-Identifier: Apache-2.0
# Cross-builds for 64-bit Windows with Debian's mingw-w64.
# The -posix compilers: the default (win32 thread model) ones lack
# std::thread and std::mutex.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DUHF_BUILD_UI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(UHF_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${UHF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${UHF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${UHF_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${UHF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C++ runtime and thread library: the .exe runs under Wine (or on a
# bare Windows) without any mingw DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs through Wine when it is installed.
find_program(UHF_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(UHF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${UHF_WINE})
endif()
