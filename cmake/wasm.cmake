# What the WebAssembly build makes beside the module:
#   npm/        the npm package's folder, and shapecalc-<version>.tgz
#               packed from it as `npm pack` lays it out (tools/npm_pack.py
#               and gzip, so that no Node decides its bytes): the module, the launcher as its command,
#               the manual page as it holds under Node, README, LICENSE,
#               and the terms of the libraries linked into the module
#               (copyright, third-party/); no dependencies and no install
#               scripts
#   web/        the page: wasm/page/'s HTML, CSS and JavaScript, and the module
#               after binaryen's Asyncify pass, which lets the page pause
#               the program while it waits for a line of input
find_program(GZIP gzip REQUIRED)
find_program(WASM_OPT wasm-opt REQUIRED)
find_program(PYTHON3 python3 REQUIRED)
find_program(SED sed REQUIRED)

set(npm_dir ${PROJECT_BINARY_DIR}/npm)
configure_file(wasm/npm/package.json.in ${npm_dir}/package.json @ONLY)
set(npm_tarball ${PROJECT_BINARY_DIR}/shapecalc-${PROJECT_VERSION}.tgz)
add_custom_command(OUTPUT ${npm_tarball}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:shapecalc> ${npm_dir}/shapecalc.wasm
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/wasm/npm/shapecalc.mjs ${npm_dir}/bin/shapecalc.mjs
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/wasm/launcher.mjs ${npm_dir}/lib/launcher.mjs
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_dir}/man
  COMMAND ${SED} -f man/node.sed man/shapecalc.1 > ${npm_dir}/man/shapecalc.1
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${npm_dir}/third-party
  COMMAND ${PYTHON3} release/third_party.py ${PROJECT_BINARY_DIR}/shapecalc.map shapecalc.wasm ${npm_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${npm_dir}/
  COMMAND chmod 0755 ${npm_dir}/bin/shapecalc.mjs
  # The package keeps the files' modes: the same ones whatever the umask.
  COMMAND chmod -R a+rX,go-w ${npm_dir}
  COMMAND ${PYTHON3} tools/npm_pack.py ${npm_dir} | ${GZIP} -9n > ${npm_tarball}
  DEPENDS shapecalc ${npm_dir}/package.json
    wasm/npm/shapecalc.mjs wasm/launcher.mjs man/shapecalc.1 man/node.sed
    release/third_party.py tools/npm_pack.py packaging/copyright README.md LICENSE
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "npm package: shapecalc-${PROJECT_VERSION}.tgz"
  VERBATIM)
add_custom_target(npm_package ALL DEPENDS ${npm_tarball})

set(web_dir ${PROJECT_BINARY_DIR}/web)
# The page's files, named one by one: what the service worker keeps for
# offline use, and what a release's page archive holds (web-files.txt),
# whatever else lies in wasm/page/ or in web/.
set(web_copied boot.js icon.svg manifest.webmanifest noscript.css page.js style.css wasi.js)
set(web_files index.html manual.html shapecalc.wasm sw.js ${web_copied})
list(SORT web_files)
list(TRANSFORM web_copied PREPEND ${PROJECT_SOURCE_DIR}/wasm/page/ OUTPUT_VARIABLE web_sources)
set(web_files_js ${web_files})
list(REMOVE_ITEM web_files_js sw.js)
list(TRANSFORM web_files_js REPLACE "(.+)" "\"\\1\"")
list(JOIN web_files_js ", " web_files_js)
list(JOIN web_files "\n" web_files_text)
file(WRITE ${PROJECT_BINARY_DIR}/web-files.txt "${web_files_text}\n")
# How many Linux programs a release holds, as targets.txt says: this
# machine's, and one for each Linux row that is static and run here (the
# rows tools/targets.sh calls release targets).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/targets.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/targets.txt target_rows REGEX "^[^#]")
set(linux_programs 1)
foreach(row IN LISTS target_rows)
  string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
  list(GET fields 1 triplet)
  list(GET fields 3 emulator)
  list(GET fields 4 linkage)
  if(triplet MATCHES "-linux-" AND NOT emulator STREQUAL "-" AND linkage STREQUAL "static")
    math(EXPR linux_programs "${linux_programs} + 1")
  endif()
endforeach()
# The page and its service worker name the version.
configure_file(wasm/page/index.html.in ${web_dir}/index.html @ONLY)
configure_file(wasm/page/sw.js.in ${web_dir}/sw.js @ONLY)
# The manual, as HTML, from the one source of the manual page.
find_program(MANDOC mandoc REQUIRED)
add_custom_command(OUTPUT ${web_dir}/manual.html
  COMMAND ${MANDOC} -Thtml -Ostyle=style.css man/shapecalc.1 > ${web_dir}/manual.html
  DEPENDS man/shapecalc.1
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  VERBATIM)
set(web_outputs ${web_dir}/manual.html)
foreach(source ${web_sources})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${web_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${web_dir}/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND web_outputs ${web_dir}/${name})
endforeach()
# The page's module: only what can reach fd_read is instrumented, since the
# page pauses there. binaryen is told the features that clang's code uses.
set(asyncify
  --enable-simd --enable-sign-ext --enable-mutable-globals
  --enable-nontrapping-float-to-int --enable-bulk-memory
  --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read -O2)
add_custom_command(OUTPUT ${web_dir}/shapecalc.wasm
  COMMAND ${WASM_OPT} $<TARGET_FILE:shapecalc> -o ${web_dir}/shapecalc.wasm
    ${asyncify}
  DEPENDS shapecalc VERBATIM)
add_custom_target(web_page ALL DEPENDS ${web_outputs} ${web_dir}/shapecalc.wasm)

# The benchmark (SHAPECALC_BENCH), and its baselines: an empty WASI
# program, and shapecalc with the portable byte scans alone (no SIMD128),
# built as shapecalc is otherwise.
if(SHAPECALC_BENCH)
  add_executable(empty_main bench/empty_main.cpp)
  target_link_libraries(empty_main PRIVATE shapecalc_options)
  get_target_property(core_sources shapecalc_core SOURCES)
  add_executable(shapecalc_portable src/main.cpp ${core_sources})
  target_include_directories(shapecalc_portable PRIVATE src)
  target_link_libraries(shapecalc_portable PRIVATE shapecalc_options)
  target_compile_options(shapecalc_portable PRIVATE -mno-simd128)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/bench-web/empty.wasm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/bench-web
    COMMAND ${WASM_OPT} $<TARGET_FILE:empty_main> -o ${PROJECT_BINARY_DIR}/bench-web/empty.wasm
      ${asyncify}
    DEPENDS empty_main VERBATIM)
  add_custom_target(bench
    COMMAND ${shapecalc_node} ${PROJECT_SOURCE_DIR}/wasm/bench.mjs
            --launcher ${PROJECT_SOURCE_DIR}/wasm/launcher.mjs
            --module $<TARGET_FILE:shapecalc>
            --empty $<TARGET_FILE:empty_main>
            --portable $<TARGET_FILE:shapecalc_portable>
            --web ${web_dir}
            --empty-web-module ${PROJECT_BINARY_DIR}/bench-web/empty.wasm
    DEPENDS shapecalc empty_main shapecalc_portable web_page
      ${PROJECT_BINARY_DIR}/bench-web/empty.wasm
    USES_TERMINAL
    VERBATIM)
endif()
