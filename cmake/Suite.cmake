# Build settings and helper functions shared by every folder of the suite.

add_library(suite_options INTERFACE)
target_compile_options(suite_options INTERFACE -Wall -Wextra)
# GCC 12 reports false -Wrestrict overlaps inside std::string when optimising.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(suite_options INTERFACE -Wno-restrict)
endif()
if(NERIVADE_WERROR)
  target_compile_options(suite_options INTERFACE -Werror)
endif()
if(NERIVADE_SANITIZE)
  target_compile_options(suite_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(suite_options INTERFACE -fsanitize=address,undefined)
endif()
if(NERIVADE_FUZZ)
  # Any sanitizer report ends the run, so a fuzz run that finds one fails.
  target_compile_options(suite_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(suite_options INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(suite_options INTERFACE Threads::Threads)
target_include_directories(suite_options INTERFACE "${PROJECT_SOURCE_DIR}")

# suite_library(<target> SOURCES ... [LIBS ...])
# A static library of the suite. Includes are written from the repository root
# ("platform/profile/Profile.h", "core/MessageQueue.h").
function(suite_library target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_link_libraries(${target} PUBLIC suite_options ${A_LIBS})
endfunction()

# suite_tests(<target> SOURCES ... [LIBS ...] [NO_MAIN])
# One GoogleTest program per folder, registered with CTest. Tests run with
# Qt's offscreen platform so that windows need no display.
function(suite_tests target)
  if(NOT NERIVADE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  # Each test process's own temporary folder, current folder and window
  # registry (platform/testing).
  target_link_libraries(${target} PRIVATE suite_options platform_testing ${A_LIBS} GTest::gtest GTest::gmock)
  if(NOT A_NO_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()

# suite_heavy_tests(<processors> <test> ...)
# Tests of the current folder that keep several cores busy for a while (a
# program's whole start-up under a full-rate stream): CTest counts each as
# <processors> of its parallel jobs, so a loaded machine does not starve them,
# and starts them first, so that they do not hold up the end of the run.
function(suite_heavy_tests processors)
  if(NOT NERIVADE_TESTS)
    return()
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/heavy_tests.cmake")
  set(text "")
  foreach(t IN LISTS ARGN)
    string(APPEND text "set_tests_properties([==[${t}]==] PROPERTIES PROCESSORS ${processors} COST 10000)\n")
  endforeach()
  file(WRITE "${file}" "${text}")
  # After the discovered tests' own include file, which defines them.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# suite_alone_tests(<test> ...)
# Tests of the current folder whose subject is a program's own short read
# time-out over a pseudo-terminal (a tenth of a second). The kernel passes a
# pseudo-terminal's bytes on through worker threads of its own, which a
# machine loaded by the other tests can keep waiting past that time-out, so
# CTest runs each of these alone, after the others.
function(suite_alone_tests)
  if(NOT NERIVADE_TESTS)
    return()
  endif()
  string(MD5 key "${ARGN}")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/alone_tests_${key}.cmake")
  set(text "")
  foreach(t IN LISTS ARGN)
    string(APPEND text "set_tests_properties([==[${t}]==] PROPERTIES RUN_SERIAL TRUE COST -1)\n")
  endforeach()
  file(WRITE "${file}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()

# suite_bench(<target> SOURCES ... [LIBS ...])
function(suite_bench target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE suite_options ${A_LIBS} benchmark::benchmark)
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${target})
endfunction()

# suite_fuzzer(<target> SOURCES ... [LIBS ...])
function(suite_fuzzer target)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE suite_options ${A_LIBS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${target})
endfunction()

# suite_folder(<target> [LIBS ...] [OPTIONAL_LIBS ...] [TEST_LIBS ...] [TEST_MAIN <target>])
# The usual folder: every *.cpp beside the CMakeLists makes the library <target>,
# every tests/*.cpp makes the test program <target>_tests, and every
# sub-folder with a CMakeLists.txt of its own (windows/, app/) is added after.
# OPTIONAL_LIBS are linked only when their targets exist, so a folder builds
# before the folders it will later use have landed. TEST_MAIN replaces
# GoogleTest's main (window tests use the Qt-aware main of platform/ui).
function(suite_folder target)
  cmake_parse_arguments(A "" "TEST_MAIN" "LIBS;OPTIONAL_LIBS;TEST_LIBS" ${ARGN})
  set(libs ${A_LIBS})
  foreach(l IN LISTS A_OPTIONAL_LIBS)
    if(TARGET ${l})
      list(APPEND libs ${l})
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(srcs)
    suite_library(${target} SOURCES ${srcs} LIBS ${libs})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE suite_options ${libs})
  endif()
  file(GLOB tsrcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(tsrcs)
    if(A_TEST_MAIN)
      suite_tests(${target}_tests NO_MAIN SOURCES ${tsrcs} LIBS ${target} ${A_TEST_LIBS} ${A_TEST_MAIN})
    else()
      suite_tests(${target}_tests SOURCES ${tsrcs} LIBS ${target} ${A_TEST_LIBS})
    endif()
  endif()
  file(GLOB subs LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(sub IN LISTS subs)
    get_filename_component(name "${sub}" NAME)
    if(IS_DIRECTORY "${sub}" AND NOT name STREQUAL "tests" AND EXISTS "${sub}/CMakeLists.txt")
      add_subdirectory("${sub}")
    endif()
  endforeach()
endfunction()
