# Every cross build: SHAPECALC_TARGET names a row of targets.txt,
# which gives the compiler, the processor and the emulator that runs the
# target's programs here (qemu-user, Wine for Windows, Node for WebAssembly).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SHAPECALC_TARGET)
if(NOT SHAPECALC_TARGET)
  message(FATAL_ERROR "cross.cmake needs -DSHAPECALC_TARGET=<a name in targets.txt>")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../../targets.txt rows REGEX "^${SHAPECALC_TARGET} ")
if(NOT rows)
  message(FATAL_ERROR "no target '${SHAPECALC_TARGET}' in targets.txt")
endif()
string(REGEX REPLACE " +" ";" row "${rows}")
list(GET row 1 triplet)
list(GET row 2 processor)
list(GET row 3 emulator)

set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(triplet STREQUAL "wasm32-wasi")
  # Debian's clang with its WebAssembly C and C++ libraries (wasi-libc,
  # libc++-14-dev-wasm32), which live in the system's own root.
  set(CMAKE_SYSTEM_NAME WASI)  # cmake/Platform/WASI.cmake
  set(CMAKE_SYSTEM_VERSION 1)
  list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)
  set(CMAKE_FIND_ROOT_PATH /usr)
  set(CMAKE_CXX_COMPILER clang++-14)
  set(CMAKE_C_COMPILER clang-14)
  set(CMAKE_CXX_COMPILER_TARGET ${triplet})
  set(CMAKE_C_COMPILER_TARGET ${triplet})
  # SIMD128 (every current browser and Node), and no exceptions, which
  # WASI does not have yet.
  set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fno-exceptions")
  set(CMAKE_C_FLAGS_INIT "-msimd128")
  # No debugging sections (wasi-libc's carry them): the module
  # that Node and the page load stays small.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-debug")
  find_program(shapecalc_node NAMES node nodejs REQUIRED)
  set(launcher ${shapecalc_node} ${CMAKE_CURRENT_LIST_DIR}/../../wasm/launcher.mjs)
elseif(triplet MATCHES "mingw32$")
  set(CMAKE_SYSTEM_NAME Windows)
  # The POSIX thread model, which GoogleTest needs.
  set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
  set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
  set(CMAKE_RC_COMPILER ${triplet}-windres)
  find_program(shapecalc_wine NAMES ${emulator} PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(shapecalc_wine NAMES ${emulator} wine)
  # Quiet, and with a Wine prefix of the build's own, so nothing is kept
  # outside the build folder.
  set(launcher env WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${shapecalc_wine})
else()
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_C_COMPILER ${triplet}-gcc)  # GoogleTest asks for C too
  # The target's C library comes from the cross toolchain's own root. The
  # toolchain's defaults are the port's baseline (i686 with the x87, armel
  # soft-float): nothing is added to them.
  if(NOT emulator STREQUAL "-")
    set(launcher ${emulator} -L /usr/${triplet})
  endif()
endif()
# Cached, so that tools/test-targets runs the end-to-end tests and the digests the
# same way that ctest runs the unit tests. A launcher the user gives with
# -DCMAKE_CROSSCOMPILING_EMULATOR stays theirs.
if(launcher AND NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  set(CMAKE_CROSSCOMPILING_EMULATOR "${launcher}" CACHE STRING
    "The command that runs the target's programs here")
endif()
