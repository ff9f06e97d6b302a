# The layer check of a folder's library: the library linked on its own into a shared object
# that may leave nothing undefined. A call into a folder the library does not link (a layer
# above it, or beside it) then fails the build of that library, beside the include check of
# tests/arrows. The check objects are built with the program and used by nothing.
function(tessera_layer_check library)
  if(tessera_sanitizers)
    return() # the sanitizers' run-time is linked into executables only
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${library}_layer_check.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Nothing of its own: the layer check of ${library}.\n")
  endif()
  add_library(${library}_layer_check SHARED ${source})
  target_link_libraries(${library}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  target_link_options(${library}_layer_check PRIVATE -Wl,--no-undefined)
endfunction()
