# How shapecalc links its runtimes, as the target shapecalc_linkage.
#
#   dynamic  the system's shared libraries, as distributions link: their
#            fixes reach the program without a rebuild. The program uses
#            nothing of the C++ runtime but header code, so --as-needed
#            keeps libstdc++.so, libm and libgcc_s out of its NEEDED list:
#            it loads the C library alone. (Debian's GCC links so by
#            default; GCC's own default and Clang load every library named,
#            13 times the instructions of the whole run: docs/performance.md.)
#   static   everything linked in: no dynamic loader and no relocation
#            at start, the cheapest start there is. The release programs.
#   static-pie  the same, position independent: its addresses are still
#            randomised, for some 20,000 instructions of self-relocation
#            at every start.
#
# A -static or -static-pie that the caller passes in the linker flags
# makes the link static, and a caller's own --as-needed or
# --no-as-needed wins over the project's.
set(SHAPECALC_LINKAGE dynamic CACHE STRING "dynamic, static or static-pie")
set_property(CACHE SHAPECALC_LINKAGE PROPERTY STRINGS dynamic static static-pie)
if(WIN32)
  # One self-contained .exe: no libstdc++, libgcc or winpthread DLL.
  set(SHAPECALC_LINKAGE static CACHE STRING "dynamic, static or static-pie" FORCE)
endif()

# What the packager or caller passed, for this file and hardening.cmake.
# The per-configuration variables are named in capitals: _RELEASE.
string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
set(packager_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
set(packager_link "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${config}}")
# Everything linked in, for the static mode and the benchmark's static row.
add_library(shapecalc_linkage_static INTERFACE)
target_link_options(shapecalc_linkage_static INTERFACE -static)

add_library(shapecalc_linkage INTERFACE)
if(packager_link MATCHES "(^| )-static(-pie)?( |$)")
  # The caller chose a static link; it needs nothing more.
elseif(SHAPECALC_LINKAGE STREQUAL "static")
  target_link_libraries(shapecalc_linkage INTERFACE shapecalc_linkage_static)
elseif(SHAPECALC_LINKAGE STREQUAL "static-pie")
  target_link_options(shapecalc_linkage INTERFACE -static-pie)
elseif(SHAPECALC_LINKAGE STREQUAL "dynamic")
  if(NOT packager_link MATCHES "-as-needed" AND NOT APPLE)
    target_link_options(shapecalc_linkage INTERFACE
      "$<$<CXX_COMPILER_ID:GNU,Clang>:LINKER:--as-needed>")
  endif()
else()
  message(FATAL_ERROR "SHAPECALC_LINKAGE must be dynamic, static or static-pie, not '${SHAPECALC_LINKAGE}'")
endif()
