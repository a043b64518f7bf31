# SHAPECALC_LIBC_SYSROOT: a folder holding a Debian libc6-dev (with
# linux-libc-dev) unpacked, as release/sysroot makes it, whose C library
# everything is compiled and linked against in place of the toolchain's
# own: a release's static programs carry the newest C library Debian
# publishes, not the one the (cross) compiler came with.
#
# The compiler keeps its own C++ headers and runtime; only the C
# library's folders change. -nostdinc drops the compiler's list of
# include folders, which is given again in its order with the C library's
# folders (those holding features.h or gnu/stubs.h) replaced by the
# sysroot's, so that #include_next still finds each header's next one.
# The start files and libraries are found in the sysroot first (-B, -L).
set(SHAPECALC_LIBC_SYSROOT "" CACHE PATH
  "A Debian libc6-dev unpacked (release/sysroot) to build and link against")
if(NOT SHAPECALC_LIBC_SYSROOT)
  return()
endif()
set(sysroot ${SHAPECALC_LIBC_SYSROOT})
file(GLOB stubs ${sysroot}/usr/include/*/gnu/stubs.h)
list(LENGTH stubs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${sysroot} holds no single usr/include/<multiarch>/gnu/stubs.h: not a libc6-dev")
endif()
get_filename_component(multiarch_include ${stubs} DIRECTORY)
get_filename_component(multiarch_include ${multiarch_include} DIRECTORY)
get_filename_component(multiarch ${multiarch_include} NAME)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -E -v failed")
endif()
string(REGEX MATCH "#include <...> search starts here:\n(.*)\nEnd of search list" search "${search}")
string(REPLACE "\n" ";" search "${CMAKE_MATCH_1}")
set(include_flags -nostdinc)
foreach(dir IN LISTS search)
  string(STRIP "${dir}" dir)
  get_filename_component(dir "${dir}" REALPATH)
  if(NOT EXISTS ${dir}/features.h AND NOT EXISTS ${dir}/gnu/stubs.h)
    list(APPEND include_flags "-isystem${dir}")
  endif()
endforeach()
list(APPEND include_flags "-isystem${multiarch_include}" "-isystem${sysroot}/usr/include")
add_compile_options(${include_flags})
# The linker's own sysroot too: the absolute paths that libc.so (a linker
# script) names are then the sysroot's, for what links dynamically.
add_link_options(-B${sysroot}/usr/lib/${multiarch}/ -L${sysroot}/usr/lib/${multiarch}
  -Wl,--sysroot=${sysroot})
message(STATUS "C library: ${sysroot} (${multiarch})")
