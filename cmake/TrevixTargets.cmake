# One way to declare a folder's library, its tests, its benchmarks and its fuzz targets: sources are found by glob,
# so adding a file to a folder needs no edit here.

# trevix_shared_pch(NAME headers...): precompiles the headers for NAME, or reuses the precompiled header of the first
# target that named the same list, since each wx header set costs half a minute and ~150 MB to build. The targets
# that share one are compiled with the same flags, so the header stays valid for all of them.
function(trevix_shared_pch name)
  string(MD5 key "${ARGN}")
  get_property(owner GLOBAL PROPERTY TREVIX_PCH_${key})
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE ${ARGN})
    set_property(GLOBAL PROPERTY TREVIX_PCH_${key} ${name})
  endif()
endfunction()

# trevix_unity(NAME): compiles NAME's sources in batches, each batch one translation unit. A source that includes the
# window library's headers spends about four seconds of CPU on them even from a precompiled header (loading it and
# emitting the inline code it brings), more than many of the files' own code; a batch pays that once. The batch
# files CMake writes stay the same while a folder's file set does, so ccache keeps hitting. A source whose
# file-scope names would clash with a batch neighbour's is compiled alone (cmake/UnityAlone.cmake).
option(TREVIX_UNITY "Compile each library's and test executable's sources in batches" ON)
set(TREVIX_UNITY_BATCH 8 CACHE STRING "Sources per batch of the batched (unity) build")
function(trevix_unity name)
  if(TREVIX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TREVIX_UNITY_BATCH})
    # A batch includes its sources, so GCC takes a test fixture in an anonymous namespace for a type of an included
    # header and warns at every test derived from it (about 600 warnings); each batch is one translation unit, so
    # nothing is shared across units as the warning fears.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    set_property(GLOBAL APPEND PROPERTY TREVIX_UNITY_TARGETS ${name})
  endif()
endfunction()

# trevix_unity_alone(): keeps the sources of cmake/UnityAlone.cmake out of every target's batches. Called once after
# all targets exist, since a source's properties belong to the folder of each target that compiles it.
function(trevix_unity_alone)
  get_property(targets GLOBAL PROPERTY TREVIX_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  include(${PROJECT_SOURCE_DIR}/cmake/UnityAlone.cmake)
  list(TRANSFORM TREVIX_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
  set_source_files_properties(${TREVIX_UNITY_ALONE} TARGET_DIRECTORY ${targets}
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# trevix_test_flags(NAME): test code (fixtures, cases, drivers) is compiled at -O1. The code under test keeps the
# build's own optimisation; the tests' own bodies are mostly assertion macros, whose optimisation costs a third of
# the compile time and saves nothing measurable when they run.
function(trevix_test_flags name)
  target_compile_options(${name} PRIVATE -O1)
endfunction()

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
    trevix_unity(${name})
    if(ARG_PCH)
      trevix_shared_pch(${name} ${ARG_PCH})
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
# they bring their own main that starts the window library, run each test on a virtual X server of its own, carry
# the label "gui" and "threads" too (their windows start the render thread) and run with GTK's critical warnings
# fatal. Targets that do not see wx reuse TestCommon's precompiled gtest header; the wx ones precompile wx as well.
function(trevix_tests name dir)
  cmake_parse_arguments(ARG "SINGLE_THREAD;GUI" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  # A ThreadSanitizer build runs only the tests that start threads: it does not build the others.
  if(ARG_SINGLE_THREAD AND TREVIX_SANITIZE MATCHES "thread")
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE TestCommon ${ARG_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock Threads::Threads)
  trevix_test_flags(${name})
  trevix_unity(${name})
  if(ARG_UNPARSED_ARGUMENTS MATCHES "Wx|RenderWindow|Mask|Dialogs|TrevixShell|TrevixSettings|Net|Brush|Batch")
    trevix_shared_pch(${name} <gtest/gtest.h> <wx/wx.h>)
  else()
    target_precompile_headers(${name} REUSE_FROM TestCommon)
  endif()
  if(ARG_GUI)
    # Each GUI test runs on a virtual X server of its own (tools/own-display.sh), so no window covers another's
    # pixels or takes its clicks and the tests run side by side. A window test spends most of its time waiting for
    # a window to show or a screen to settle (a road uses under a core on average), so it counts as one processor.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/own-display.sh)
    set(properties LABELS gui ENVIRONMENT G_DEBUG=fatal-criticals PROCESSORS 1)
  elseif(ARG_SINGLE_THREAD)
    set(properties LABELS single-thread)
  else()
    set(properties LABELS threads)
  endif()
  # The AddressSanitizer build's suppressions of what system libraries keep until exit (see tools/lsan.supp).
  if(TREVIX_LSAN_OPTIONS)
    list(APPEND properties ENVIRONMENT_MODIFICATION LSAN_OPTIONS=set:${TREVIX_LSAN_OPTIONS})
  endif()
  # Listing a sanitized binary's tests on a busy machine can take longer than the default 5 s, and a listing that
  # times out stops the whole CTest run.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
  # A discovered test takes one value per property, so list values are set by a script CTest reads after the
  # binary's test list: the GUI tests' second label, and in the ThreadSanitizer build the suppressions of library
  # hand-overs it cannot see (see tools/tsan.supp) with GLib's slice allocator switched to malloc, so blocks GLib
  # passes between its threads are not reported as raced.
  set(list_properties "")
  if(ARG_GUI)
    string(APPEND list_properties " LABELS \"gui;threads\"")
  endif()
  if(TREVIX_TSAN_OPTIONS)
    string(APPEND list_properties
      " ENVIRONMENT_MODIFICATION \"TSAN_OPTIONS=set:${TREVIX_TSAN_OPTIONS};G_SLICE=set:always-malloc\"")
  endif()
  if(list_properties)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${list_properties})\nendif()\n")
    # The roads (suites named "...RoadE2E") drive the whole program through a user's steps for half a minute or
    # more; under ThreadSanitizer one takes many minutes. They carry the label "road", and with the window tests of
    # cmake/LongWindowTests.cmake the label "long", which the ThreadSanitizer pass leaves out. The roads' cost
    # starts them first in a run without CTest's measured times (a fresh build tree), so the other tests fill the
    # machine around them instead of the roads running last.
    if(ARG_GUI)
      include(${PROJECT_SOURCE_DIR}/cmake/LongWindowTests.cmake)
      file(APPEND ${script}
        "set(long_tests ${TREVIX_LONG_WINDOW_TESTS})\n"
        "foreach(test IN LISTS ${name}_TESTS)\n"
        "  list(FIND long_tests \"\${test}\" long_index)\n"
        "  if(test MATCHES \"^[A-Za-z0-9]+RoadE2E\\\\.\")\n"
        "    set_tests_properties(\${test} PROPERTIES LABELS \"gui;threads;road;long\" COST 60)\n"
        "  elseif(NOT long_index EQUAL -1)\n"
        "    set_tests_properties(\${test} PROPERTIES LABELS \"gui;threads;long\")\n"
        "  endif()\n"
        "endforeach()\n")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
