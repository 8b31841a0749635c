# One way to declare a folder's library, its tests, its benchmarks and its fuzz targets: sources are found by glob,
# so adding a file to a folder needs no edit here.

# trevix_library(NAME [EXCLUDE subdirs...] [PCH headers...]): a static library of every .cpp below the current
# folder, or an interface target while the folder has no source yet. The repository root is the include root
# (#include "Lib/ImageCore/..."). PCH names heavy headers (wx) to precompile.
function(trevix_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_PCH)
      target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# trevix_link(NAME deps...): links whether NAME is still an interface target or already a static library.
function(trevix_link name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# trevix_tests(NAME DIR [SINGLE_THREAD] [GUI] deps... [EXCLUDE subdirs...]): one GoogleTest executable of every .cpp
# in Tests/DIR (but the EXCLUDE subfolders), registered with CTest. Its tests carry the label "threads" (run again
# under ThreadSanitizer by CI) unless SINGLE_THREAD says the binary starts no thread. GUI binaries open real windows:
# they bring their own main that starts the window library, need a display (make test runs them under Xvfb), carry
# the label "gui" instead (GTK itself upsets ThreadSanitizer), run with GTK's critical warnings fatal and one at a
# time on the shared display. Targets that do not see wx reuse TestCommon's precompiled gtest header; the wx ones
# precompile wx as well.
function(trevix_tests name dir)
  cmake_parse_arguments(ARG "SINGLE_THREAD;GUI" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE TestCommon ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock Threads::Threads)
  if(ARG_UNPARSED_ARGUMENTS MATCHES "Wx|RenderWindow|Mask|Dialogs|TrevixShell")
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <wx/wx.h>)
  else()
    target_precompile_headers(${name} REUSE_FROM TestCommon)
  endif()
  if(ARG_GUI)
    # One display for the whole run: GUI tests take turns on it, so no window covers another's pixels or clicks.
    set(properties LABELS gui ENVIRONMENT G_DEBUG=fatal-criticals RESOURCE_LOCK x-display)
  elseif(ARG_SINGLE_THREAD)
    set(properties LABELS single-thread)
  else()
    set(properties LABELS threads)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()
