# Link-time tables and the registration objects that fill them.
#
#   zub_scan_registrations(<out> <root> <files...>)
#       one row "TABLE|file|object|key" per registration object defined in the files (file relative
#       to <root>); stops with an error at a registration it cannot read, so that no registration
#       is left out of the rows unnoticed
#   zub_require_whole_when_registering(<target> <linked-whole>)
#       stops the configuration when the target's sources register and it is not linked whole
#   zub_link_tables_test(<test> LIKE <executable> BINARY_DIR <dir> SOURCES <files...>)
#       the test <test>, linked exactly like <executable>, compiled with the header
#       link_tables/expected_registrations.hpp: the rows of every source <executable> links,
#       scanned again whenever one of them changes
#
# This file is also run as a script (cmake -P) by the build step that writes that header.

# The registration classes and the table each one fills. The key of a row is the first string of
# the object's initialiser (the declared id, the test's path, the first shortcut's route) or, for
# a renderer, the function it names.
set(ZUB_REGISTRATION_CLASSES
  "ElementDeclarationRegistration=DECLARATIONS"
  "ConformanceTestRegistration=TESTS"
  "LauncherShortcutRegistration=LAUNCHER_SHORTCUTS"
  "RendererRegistration=RENDERERS")

function(zub_scan_registrations out root)
  set(ws "[ \t\r\n]")
  set(ident "[A-Za-z_][A-Za-z0-9_]*")
  set(rows "")
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS "${file}")
      continue()
    endif()
    file(READ "${file}" text)
    file(RELATIVE_PATH shown "${root}" "${file}")
    foreach(entry IN LISTS ZUB_REGISTRATION_CLASSES)
      string(REPLACE "=" ";" entry "${entry}")
      list(GET entry 0 class)
      list(GET entry 1 table)
      string(FIND "${text}" "${class}" at)
      if(at EQUAL -1)
        continue()
      endif()
      # Any object of the class, and those whose initialiser can be read.
      string(REGEX MATCHALL "${class}${ws}+${ident}${ws}*[({]" objects "${text}")
      if(table STREQUAL "RENDERERS")
        set(readable "${class}${ws}+(${ident})${ws}*[({]${ws}*&?(${ident}(::${ident})*)")
      else()
        set(readable "${class}${ws}+(${ident})${ws}*[({][ \t\r\n({]*\"([^\"]*)\"")
      endif()
      string(REGEX MATCHALL "${readable}" matches "${text}")
      list(LENGTH objects object_count)
      list(LENGTH matches match_count)
      if(NOT object_count EQUAL match_count)
        message(FATAL_ERROR "${shown}: the link-table check cannot read the initialiser of a "
          "${class} (write it as `name { { \"key\", ... } }`, or `name { &maker }` for a renderer)")
      endif()
      foreach(match IN LISTS matches)
        string(REGEX MATCH "${readable}" parts "${match}")
        list(APPEND rows "${table}|${shown}|${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # Build step: -DROOT=<source root> -DOUTPUT=<header> -DSOURCES_FILE=<file of sources, one a line>
  file(STRINGS "${SOURCES_FILE}" sources)
  zub_scan_registrations(rows "${ROOT}" ${sources})
  set(body "")
  foreach(row IN LISTS rows)
    string(REPLACE "|" "\", \"" row "${row}")
    string(APPEND body "    { \"${row}\" },\n")
  endforeach()
  file(WRITE "${OUTPUT}.new"
    "#pragma once\n\n"
    "// Generated from the sources the application links: one row per registration object.\n\n"
    "#include <string_view>\n#include <vector>\n\n"
    "struct ExpectedRegistration {\n"
    "    std::string_view table;\n    std::string_view file;\n"
    "    std::string_view object;\n    std::string_view key;\n};\n\n"
    "inline const std::vector<ExpectedRegistration> EXPECTED_REGISTRATIONS = {\n${body}};\n")
  # Unchanged rows leave the header alone, so the test is not compiled again for nothing.
  file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.new")
  return()
endif()

function(zub_require_whole_when_registering target linked_whole)
  if(linked_whole)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  zub_scan_registrations(rows "${CMAKE_SOURCE_DIR}" ${sources})
  if(rows)
    list(GET rows 0 first)
    message(FATAL_ERROR "${target} registers into a link-time table (${first}) but is not linked "
      "whole: give its zub_library LINKED_WHOLE")
  endif()
endfunction()

# The non-imported targets an executable links, directly or through other targets.
function(zub_link_closure out target)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${current} ${property})
      if(NOT items)
        continue()
      endif()
      foreach(item IN LISTS items)
        # $<LINK_ONLY:x> and $<LINK_LIBRARY:FEATURE,x> name the target x.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(NOT TARGET ${item})
          continue()
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND queue ${item})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# The C++ sources of the targets, as absolute paths.
function(zub_sources_of out)
  set(files "")
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND files "${path}")
    endforeach()
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(zub_link_tables_test test)
  cmake_parse_arguments(ARG "" "LIKE;BINARY_DIR" "SOURCES" ${ARGN})
  # The executable's own sources are not in the test: a registration there could not be checked.
  zub_sources_of(own ${ARG_LIKE})
  zub_scan_registrations(own_rows "${CMAKE_SOURCE_DIR}" ${own})
  if(own_rows)
    message(FATAL_ERROR "${ARG_LIKE} registers in its own sources (${own_rows}); register in a "
      "library it links")
  endif()
  get_target_property(links ${ARG_LIKE} LINK_LIBRARIES)
  zub_link_closure(closure ${ARG_LIKE})
  list(REMOVE_ITEM closure ${ARG_LIKE})
  zub_sources_of(sources ${closure})
  # Generated sources that do not exist yet (message catalogs) hold no registrations.
  set(scanned "")
  foreach(source IN LISTS sources)
    if(EXISTS "${source}")
      list(APPEND scanned "${source}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES scanned)
  set(dir "${ARG_BINARY_DIR}/link_tables")
  set(header "${dir}/expected_registrations.hpp")
  list(JOIN scanned "\n" listed)
  file(CONFIGURE OUTPUT "${dir}/scanned_sources.txt" CONTENT "${listed}\n" @ONLY)
  add_custom_command(OUTPUT "${header}.stamp"
    BYPRODUCTS "${header}"
    COMMAND ${CMAKE_COMMAND} "-DROOT=${CMAKE_SOURCE_DIR}" "-DOUTPUT=${header}"
      "-DSOURCES_FILE=${dir}/scanned_sources.txt" -P "${CMAKE_SOURCE_DIR}/cmake/link_tables.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${header}.stamp"
    DEPENDS ${scanned} "${dir}/scanned_sources.txt" "${CMAKE_SOURCE_DIR}/cmake/link_tables.cmake"
    COMMENT "Listing the registrations of the sources ${ARG_LIKE} links"
    VERBATIM)
  add_custom_target(${test}_expected DEPENDS "${header}.stamp")
  add_executable(${test} ${ARG_SOURCES})
  set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ARG_BINARY_DIR}")
  add_dependencies(${test} ${test}_expected ${ARG_LIKE})
  target_include_directories(${test} PRIVATE "${dir}")
  # zub_testing is headers only: the link line is the executable's plus GoogleTest.
  target_link_libraries(${test} PRIVATE ${links} zub_testing GTest::gmock GTest::gtest_main)
  target_compile_definitions(${test} PRIVATE "LINKED_LIKE_PATH=\"$<TARGET_FILE:${ARG_LIKE}>\""
    "NM_PATH=\"${CMAKE_NM}\"")
  zub_register_tests(${test} LABELS unit)
endfunction()
