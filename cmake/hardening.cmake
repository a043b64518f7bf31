# The hardening a Debian package build gets from dpkg-buildflags with
# hardening=+all, as the target shapecalc_hardening: stack protector,
# fortified C library calls, read-only relocations bound at start,
# stack-clash protection, and control-flow protection on x86. (Position
# independence is the compiler's default here.)
#
# A flag the packager already chose in CMAKE_CXX_FLAGS, CPPFLAGS-style
# definitions or CMAKE_EXE_LINKER_FLAGS wins: the same setting is not
# added again, in either sense.
#
# Off in the plain build, where the packager's flags decide; the presets
# turn it on. Sanitizers do their own checking, and fortified calls would
# hide accesses from them: a sanitized build goes without.
option(SHAPECALC_HARDENING "Build with the distribution's hardening flags" OFF)
add_library(shapecalc_hardening INTERFACE)
# WebAssembly needs none of it: a module cannot reach outside its memory,
# and its stack of calls is not in that memory.
if(NOT SHAPECALC_HARDENING OR SHAPECALC_SANITIZE OR WIN32
   OR CMAKE_SYSTEM_NAME STREQUAL "WASI"
   OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  return()
endif()

include(CheckCXXSourceCompiles)
# packager_flags and packager_link come from linkage.cmake.

# Adds `flag` unless the packager's flags match `chosen`, and only where
# the compiler takes it without a word.
function(shapecalc_harden kind chosen flag)
  if(kind STREQUAL "link")
    set(theirs "${packager_link}")
  else()
    set(theirs "${packager_flags}")
  endif()
  if(theirs MATCHES "${chosen}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "shapecalc_takes${flag}" result)
  set(CMAKE_REQUIRED_QUIET ON)
  if(kind STREQUAL "link")
    set(CMAKE_REQUIRED_LINK_OPTIONS ${flag})
  else()
    set(CMAKE_REQUIRED_FLAGS "${flag} -Werror")
  endif()
  check_cxx_source_compiles("int main() { return 0; }" ${result})
  if(${result})
    if(kind STREQUAL "link")
      target_link_options(shapecalc_hardening INTERFACE ${flag})
    else()
      target_compile_options(shapecalc_hardening INTERFACE ${flag})
    endif()
  endif()
endfunction()

shapecalc_harden(compile "-f(no-)?stack-protector" -fstack-protector-strong)
shapecalc_harden(compile "-f(no-)?stack-clash-protection" -fstack-clash-protection)
shapecalc_harden(compile "-f(no-)?cf-protection" -fcf-protection)
shapecalc_harden(link "-z,?(relro|norelro)" -Wl,-z,relro)
shapecalc_harden(link "-z,?(now|lazy)" -Wl,-z,now)
# Fortification needs the optimiser; a debug build goes without.
if(NOT packager_flags MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(shapecalc_hardening INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
