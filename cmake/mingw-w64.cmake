# Cross-compiling for 64-bit Windows with the mingw-w64 toolchain of the build
# machine (the posix thread flavour, so that std::thread works):
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DOSTRIX_WINDOWS_CACHE=~/.cache/ostrix-windows
# wxWidgets and GoogleTest for the target come from OSTRIX_WINDOWS_CACHE
# (scripts/windows-deps.sh builds them there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(OSTRIX_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OSTRIX_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTRIX_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${OSTRIX_MINGW_HOST}-windres)

if(NOT OSTRIX_WINDOWS_CACHE)
  if(DEFINED ENV{OSTRIX_WINDOWS_CACHE})
    set(OSTRIX_WINDOWS_CACHE "$ENV{OSTRIX_WINDOWS_CACHE}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(OSTRIX_WINDOWS_CACHE "$ENV{XDG_CACHE_HOME}/ostrix-windows")
  else()
    set(OSTRIX_WINDOWS_CACHE "$ENV{HOME}/.cache/ostrix-windows")
  endif()
endif()
set(OSTRIX_WINDOWS_CACHE "${OSTRIX_WINDOWS_CACHE}" CACHE PATH "Windows libraries (wx, gtest)")
# try_compile projects see the same cache folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OSTRIX_WINDOWS_CACHE)

set(CMAKE_FIND_ROOT_PATH /usr/${OSTRIX_MINGW_HOST} ${OSTRIX_WINDOWS_CACHE}/gtest
    ${OSTRIX_WINDOWS_CACHE}/wx)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wxWidgets' own configuration script for the target.
set(wxWidgets_CONFIG_EXECUTABLE ${OSTRIX_WINDOWS_CACHE}/wx/bin/wx-config)

# The .exe files need no DLL beside them: the C and C++ run-time libraries
# and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs through wine; their test lists are read when
# ctest runs, not while building, so that a build needs no wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
