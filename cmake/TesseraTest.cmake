# tessera_add_test(NAME [REGISTERED] SOURCES <files> LIBS <libraries>)
# One Qt Test executable, run by ctest on the offscreen platform. REGISTERED: the
# executable holds several test classes registered with RegisterTest and takes the shared
# main() of tests/support, which runs them all or the functions named on the command line.
function(tessera_add_test name)
  cmake_parse_arguments(ARG "REGISTERED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_REGISTERED)
    list(APPEND ARG_SOURCES
      ${PROJECT_SOURCE_DIR}/tests/support/testmain.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/testregistry.h)
  endif()
  qt_add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  set_target_properties(${name} PROPERTIES MACOSX_BUNDLE OFF WIN32_EXECUTABLE OFF)
  add_test(NAME ${name} COMMAND ${name})
  # The recently-used list of the files a test opens and saves goes to the build folder,
  # never to the user's own.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${name}-data"
    TIMEOUT 300)
endfunction()
