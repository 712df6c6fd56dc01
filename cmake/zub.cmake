# Helpers shared by every library folder.
#
#   zub_library(<folder> [LINKED_WHOLE] [DEPS targets...] [PRIVATE_DEPS targets...]
#               [PRECOMPILED_HEADERS headers...])
#       static library zub_<folder> from src/*.cpp, public headers in include/; LINKED_WHOLE for a
#       library whose sources register into a link-time table (see zub_link_whole);
#       PRECOMPILED_HEADERS for outside headers most of its sources include
#   zub_tests(<folder> LABELS unit|gtk|dbus|net|slow... [DEPS targets...] [TIMEOUT s] [EACH_TEST])
#       the folder's GoogleTest binary zub_<folder>_tests from tests/*.cpp, registered with
#       zub_register_tests
#   zub_register_tests(<target> LABELS ... [TIMEOUT s] [EACH_TEST])
#       one CTest entry named after the binary that runs all of its tests in one process (the
#       binary's own output names each failing test); EACH_TEST instead registers one entry per
#       test, for binaries whose tests need a process each
#   zub_benchmarks(<folder> [DEPS targets...])
#       one Google Benchmark binary per bench/*_bench.cpp, built by the `bench` target only

add_custom_target(bench)
include(${CMAKE_CURRENT_LIST_DIR}/link_tables.cmake)

function(zub_target_name out folder)
  string(REPLACE "-" "_" name "${folder}")
  set(${out} "zub_${name}" PARENT_SCOPE)
endfunction()

# Link-time tables (RENDERERS, DECLARATIONS, TESTS, the launcher shortcuts) are filled by static
# registration objects that nothing else refers to, so a linker that takes only the archive members
# something needs drops them. A library whose sources register is therefore linked whole: the
# archive is <name>_archive (still built as lib<name>.a) and <name> is the INTERFACE target everyone
# links, which carries the archive with $<LINK_LIBRARY:WHOLE_ARCHIVE,…>. Every consumer goes through
# <name>, so the archive never appears on a link line without the feature.
function(zub_link_whole name archive)
  set_target_properties(${archive} PROPERTIES OUTPUT_NAME ${name})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
endfunction()

# Library sources keep RelWithDebInfo's optimisation but carry line tables only (-g1): backtraces,
# the crash reporter's frames and breakpoints by line still work, local variables are not
# described. Full debug information was about a fifth of a library compile and most of the
# objects' size. The standard headers most library sources include are precompiled once for all
# libraries (zub_library_pch) instead of parsed again in every source; building that header took
# about as long as a small library's sources, once per library. GCC uses a precompiled header only
# where the definitions it depends on match, so every library source is compiled with -pthread
# (_REENTRANT), as the GTK ones already were through pkg-config. A library whose sources mostly
# include a heavy outside header (GTK) names it in PRECOMPILED_HEADERS and gets a header of its
# own with those added.
set(ZUB_LIBRARY_PRECOMPILED_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <unordered_map> <utility> <variant> <vector>)
set(ZUB_LIBRARY_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-g1>" -pthread)

#   zub_library_compile_settings(<target> [PRECOMPILED_HEADERS headers...])
function(zub_library_compile_settings target)
  cmake_parse_arguments(ARG "" "" "PRECOMPILED_HEADERS" ${ARGN})
  target_compile_options(${target} PRIVATE ${ZUB_LIBRARY_COMPILE_OPTIONS})
  if(ARG_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ZUB_LIBRARY_PRECOMPILED_HEADERS} ${ARG_PRECOMPILED_HEADERS})
    return()
  endif()
  if(NOT TARGET zub_library_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zub_library_pch.cpp
      CONTENT "// Translation unit of the libraries' precompiled header.\n")
    add_library(zub_library_pch OBJECT ${CMAKE_BINARY_DIR}/zub_library_pch.cpp)
    target_compile_options(zub_library_pch PRIVATE ${ZUB_LIBRARY_COMPILE_OPTIONS})
    target_precompile_headers(zub_library_pch PRIVATE ${ZUB_LIBRARY_PRECOMPILED_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM zub_library_pch)
endfunction()

function(zub_library folder)
  cmake_parse_arguments(ARG "LINKED_WHOLE" "" "DEPS;PRIVATE_DEPS;PRECOMPILED_HEADERS" ${ARGN})
  zub_target_name(target ${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(ARG_LINKED_WHOLE)
    set(archive ${target}_archive)
  else()
    set(archive ${target})
  endif()
  add_library(${archive} STATIC ${sources})
  target_include_directories(${archive}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${archive} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zub_library_compile_settings(${archive} PRECOMPILED_HEADERS ${ARG_PRECOMPILED_HEADERS})
  if(ARG_LINKED_WHOLE)
    zub_link_whole(${target} ${archive})
  endif()
  zub_require_whole_when_registering(${archive} ${ARG_LINKED_WHOLE})
endfunction()

function(zub_tests folder)
  cmake_parse_arguments(ARG "EACH_TEST" "TIMEOUT" "LABELS;DEPS" ${ARGN})
  zub_target_name(lib ${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${lib}_tests ${sources})
  target_include_directories(${lib}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${lib}_tests PRIVATE ${lib} ${ARG_DEPS} zub_testing GTest::gmock GTest::gtest_main)
  set(each_test)
  if(ARG_EACH_TEST)
    set(each_test EACH_TEST)
  endif()
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  zub_register_tests(${lib}_tests LABELS ${ARG_LABELS} ${timeout} ${each_test})
endfunction()

# Test and benchmark sources are glue around the libraries, which keep RelWithDebInfo. Both carry
# line tables only (-g1: backtraces and breakpoints by line still work, local variables are not
# described). Test sources are not optimised either (-O0): most of a test compile is generating
# the GoogleTest, GoogleMock and library templates it instantiates, and optimising them took about
# as long again, while the suite's time is spent in the libraries and in waiting, which it does not
# change. (-O1 is no middle way: GCC 12 then reports out-of-bounds copies inside std::string that
# are not there.) Benchmarks stay optimised. Every test source is compiled with -pthread, as the
# GTK ones are through pkg-config, so that one precompiled header serves them all (GCC uses it only
# where _REENTRANT is defined alike).
set(ZUB_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-g1;-O0>" -pthread)
set(ZUB_BENCH_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-g1>")

# The test binaries share one precompiled header (GoogleTest, GoogleMock and the standard headers
# most tests include), so those are parsed once instead of in every test source. The compiler
# cache keeps it and its users (the launcher's sloppiness pch_defines,time_macros).
set(ZUB_TEST_PRECOMPILED_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <filesystem> <fstream>
  <functional> <limits> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
  <thread> <unordered_map> <variant> <vector>)

function(zub_test_compile_settings target)
  target_compile_options(${target} PRIVATE ${ZUB_TEST_COMPILE_OPTIONS})
  if(NOT TARGET zub_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zub_test_pch.cpp
      CONTENT "// Translation unit of the tests' precompiled header.\n")
    add_library(zub_test_pch OBJECT ${CMAKE_BINARY_DIR}/zub_test_pch.cpp)
    target_link_libraries(zub_test_pch PRIVATE GTest::gmock GTest::gtest)
    target_compile_options(zub_test_pch PRIVATE ${ZUB_TEST_COMPILE_OPTIONS})
    target_precompile_headers(zub_test_pch PRIVATE ${ZUB_TEST_PRECOMPILED_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM zub_test_pch)
  # Eight test files are compiled as one source: most of a test compile is the shared headers and
  # the templates they instantiate, which a batch then parses and generates once. The files of a
  # binary therefore share one translation unit: file-local helpers need distinct names, and
  # helpers several files use live in a shared test header.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# A process per test costs the binary's start (dynamic linking, GLib and GTK set-up) every time,
# which was most of the suite's time; so a binary is one entry by default. Its death tests run in
# the "threadsafe" style (a fresh copy of the binary per death test), as they did when every test
# had a process of its own, so that threads left by earlier tests cannot hang the forked child.
# Its tests run in a shuffled order (the seed is printed first), so that a test which passes only
# after, or only without, another one shows up.
function(zub_register_tests target)
  cmake_parse_arguments(ARG "EACH_TEST" "TIMEOUT" "LABELS" ${ARGN})
  zub_test_compile_settings(${target})
  if(ARG_EACH_TEST)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 120)
    endif()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
    # A list of labels does not survive the discovery's property list (only the first arrives), so
    # several labels are set once the discovered tests are known.
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
      set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
      file(WRITE "${label_script}"
        "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
    endif()
  else()
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 900)
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_death_test_style=threadsafe --gtest_shuffle)
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

function(zub_benchmarks folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  zub_target_name(lib ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(${lib}_${stem} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${lib}_${stem} PRIVATE ${lib} ${ARG_DEPS} benchmark::benchmark)
    target_compile_options(${lib}_${stem} PRIVATE ${ZUB_BENCH_COMPILE_OPTIONS})
    add_dependencies(bench ${lib}_${stem})
  endforeach()
endfunction()

#   zub_fuzzers(<folder> [REPLAY] [DEPS targets...])
#       one libFuzzer binary per fuzz/*_fuzz.cpp, configured only with -DZUB_FUZZ=ON (clang); the
#       `fuzz` target builds them all. With REPLAY the ordinary build also makes each target a
#       test, <target>_replay: the target linked with a small driver that runs it over its seeds
#       (fuzz/seeds/<name>, as scripts/run-fuzz finds them) and a fixed set of their variants.
if(ZUB_FUZZ)
  add_custom_target(fuzz)
endif()

function(zub_fuzzers folder)
  cmake_parse_arguments(ARG "REPLAY" "" "DEPS" ${ARGN})
  zub_target_name(lib ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  if(NOT ZUB_FUZZ)
    if(ARG_REPLAY AND BUILD_TESTING)
      foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        set(replay ${lib}_${stem}_replay)
        string(REGEX REPLACE "^zub_[^_]*_" "" seeds "${lib}_${stem}")
        add_executable(${replay} ${source} ${CMAKE_SOURCE_DIR}/testing/fuzz_replay_main.cpp)
        target_link_libraries(${replay} PRIVATE ${lib} ${ARG_DEPS})
        target_include_directories(${replay} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
        add_test(NAME ${replay} COMMAND ${replay} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${seeds})
        set_tests_properties(${replay} PROPERTIES LABELS unit TIMEOUT 300)
      endforeach()
    endif()
    return()
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(${lib}_${stem} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${lib}_${stem} PRIVATE ${lib} ${ARG_DEPS})
    target_link_options(${lib}_${stem} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${lib}_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(fuzz ${lib}_${stem})
  endforeach()
endfunction()
