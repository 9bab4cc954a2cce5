# CMake toolchain for 64-bit Windows programs built on Debian with the mingw-w64 cross compiler
# (g++-mingw-w64-x86-64-posix: posix threads, so std::thread and std::mutex work).
# TESSARO_WIN_PREFIX names the folder the cross-built libraries were installed into; tools/windows/build
# passes it. Programs built here run on this machine through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TESSARO_WIN_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSARO_WIN_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSARO_WIN_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSARO_WIN_TRIPLET}-windres)
set(CMAKE_AR ${TESSARO_WIN_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSARO_WIN_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TESSARO_WIN_PREFIX AND DEFINED ENV{TESSARO_WIN_PREFIX})
  set(TESSARO_WIN_PREFIX $ENV{TESSARO_WIN_PREFIX})
endif()
# Try-compiles see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSARO_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${TESSARO_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs of the build that must run during it (generators, test discovery) run through wine.
find_program(TESSARO_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(TESSARO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSARO_WINE})
endif()


# mingw-w64 declares the POSIX localtime_r and gmtime_r when asked for them; the cross-built
# libphonenumber guards its state with std::mutex, and its headers must be told so.
# M_PI and the other constants of <cmath> come with _USE_MATH_DEFINES.
set(CMAKE_C_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS -D_USE_MATH_DEFINES")
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS -D_USE_MATH_DEFINES -DI18N_PHONENUMBERS_USE_STDMUTEX")

# Every program links the manifest that makes UTF-8 its ANSI code page (tools/windows/build compiles
# utf8-manifest.rc into the prefix).
if(EXISTS ${TESSARO_WIN_PREFIX}/lib/tessaro-utf8-manifest.o)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "${TESSARO_WIN_PREFIX}/lib/tessaro-utf8-manifest.o")
endif()
