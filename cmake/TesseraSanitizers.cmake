# Instrumented builds, chosen when the build folder is configured:
#
#   -DTESSERA_SANITIZERS="address;undefined"
#       every target is compiled and linked with these sanitizers, and the first error
#       ends the program (-fno-sanitize-recover); LeakSanitizer comes with address.
#   -DTESSERA_FUZZ=ON  (clang only)
#       the fuzz targets in fuzz/ become libFuzzer programs, with address and undefined
#       added to the sanitizers and the coverage that libFuzzer steers by in every library.
#
# The sanitizers' run-time options and the leak suppressions (lsan.supp) are compiled
# into every executable, so the tests, the program and the fuzzers behave the same under
# ctest, under the e2e driver and by hand.

set(TESSERA_SANITIZERS "" CACHE STRING "Sanitizers for every target, e.g. address;undefined")
option(TESSERA_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

set(tessera_sanitizers ${TESSERA_SANITIZERS})
if(TESSERA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESSERA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  list(APPEND tessera_sanitizers address undefined)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
list(REMOVE_DUPLICATES tessera_sanitizers)

if(tessera_sanitizers)
  list(JOIN tessera_sanitizers "," tessera_sanitizer_list)
  add_compile_options(-fsanitize=${tessera_sanitizer_list} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${tessera_sanitizer_list} -fno-sanitize-recover=all)

  # The options object is built here, once, so that every executable can link it without
  # depending on a target of its own; it is rebuilt when its sources change.
  set(tessera_suppressions_file ${CMAKE_SOURCE_DIR}/lsan.supp)
  set(tessera_options_source ${CMAKE_SOURCE_DIR}/cmake/sanitizeroptions.cpp.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${tessera_suppressions_file} ${tessera_options_source})
  file(READ ${tessera_suppressions_file} TESSERA_LSAN_SUPPRESSIONS)
  configure_file(${tessera_options_source} ${CMAKE_BINARY_DIR}/sanitizeroptions.cpp @ONLY)
  set(tessera_options_object ${CMAKE_BINARY_DIR}/sanitizeroptions.o)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -c -O1 ${CMAKE_BINARY_DIR}/sanitizeroptions.cpp
            -o ${tessera_options_object}
    RESULT_VARIABLE tessera_options_result)
  if(NOT tessera_options_result EQUAL 0)
    message(FATAL_ERROR "Cannot compile the sanitizer options")
  endif()
  # With a shared sanitizer run-time (gcc's) the run-time finds them only when exported.
  add_link_options(${tessera_options_object}
                   -Wl,--export-dynamic-symbol=__asan_default_options
                   -Wl,--export-dynamic-symbol=__ubsan_default_options
                   -Wl,--export-dynamic-symbol=__lsan_default_suppressions)
endif()
