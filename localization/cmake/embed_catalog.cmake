# Build-time generation for catalogs: run as `cmake -P embed_catalog.cmake` with
#
#   MODE=table   OUTPUT=<cpp> NAMESPACE=<c++ namespace> FUNCTION=<name> ROOT=<dir>
#                LOCALES=<a|b|c> FILES=<x|y|z>
#       a .cpp defining `zub::localization::CatalogTable NAMESPACE::FUNCTION()`: one entry per
#       locale, in the given order, whose source is ROOT/<locale>/<file>.ftl concatenated in FILES
#       order.
#   MODE=keys    OUTPUT=<hpp> SOURCE=<ftl>
#       the key constants zub::localization::key::<key> of every message of SOURCE.
#   MODE=accessors OUTPUT=<hpp> SOURCE_OUTPUT=<cpp> SOURCE=<ftl|ftl...> [NAMESPACE=<ns>] HEADER_INCLUDE=<path>
#       one function NAMESPACE::<key>() per message without variables, returning the
#       LocalizedString of that key (the core catalog's zub::res::str accessors).
#
# Lists are separated by "|" so that they pass through the command line unchanged.

cmake_minimum_required(VERSION 3.25)

function(write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

function(message_keys source out)
  file(STRINGS "${source}" lines ENCODING UTF-8 REGEX "^[a-zA-Z][a-zA-Z0-9_-]* *=")
  set(keys "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[a-zA-Z][a-zA-Z0-9_-]* *=")
      continue()
    endif()
    string(REGEX REPLACE " *=.*$" "" key "${line}")
    if(NOT key MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "${source}: the key ${key} is not an identifier")
    endif()
    list(APPEND keys "${key}")
  endforeach()
  set(${out} "${keys}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "table")
  string(REPLACE "|" ";" locales "${LOCALES}")
  string(REPLACE "|" ";" files "${FILES}")
  set(delimiter "zubftl")
  set(body "// Generated from the Fluent sources under ${ROOT}; do not edit.\n")
  string(APPEND body "#include <zub/localization/localizer.hpp>\n\nnamespace ${NAMESPACE} {\n\nnamespace {\n")
  set(index 0)
  set(entries "")
  foreach(locale IN LISTS locales)
    set(text "")
    foreach(name IN LISTS files)
      set(path "${ROOT}/${locale}/${name}.ftl")
      if(NOT EXISTS "${path}")
        message(FATAL_ERROR "missing catalog file ${path}")
      endif()
      file(READ "${path}" part)
      string(APPEND text "${part}")
    endforeach()
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "catalog ${locale} contains the literal delimiter")
    endif()
    string(APPEND body "    constexpr std::string_view source_${index} = R\"${delimiter}(${text})${delimiter}\";\n")
    string(APPEND entries "    { \"${locale}\", source_${index} },\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND body "\n    const zub::localization::CatalogSource entries[] = {\n${entries}    };\n\n}\n\n")
  string(APPEND body "zub::localization::CatalogTable ${FUNCTION}() { return entries; }\n\n}\n")
  write_if_changed("${OUTPUT}" "${body}")
elseif(MODE STREQUAL "keys")
  message_keys("${SOURCE}" keys)
  set(body "// Generated from ${SOURCE}; do not edit.\n#pragma once\n\n#include <string_view>\n\n")
  string(APPEND body "// The message keys of the core catalog.\nnamespace zub::localization::key {\n\n")
  foreach(key IN LISTS keys)
    string(APPEND body "inline constexpr std::string_view ${key} = \"${key}\";\n")
  endforeach()
  string(APPEND body "\n}\n")
  write_if_changed("${OUTPUT}" "${body}")
elseif(MODE STREQUAL "accessors")
  # SOURCE: "|"-separated Fluent files; NAMESPACE (default zub::res::str); HEADER_INCLUDE: how the
  # source includes the header; KEY_INCLUDE: a header with key constants to use (optional).
  # Messages that take variables get no accessor: their constructors take the variables.
  if(NOT NAMESPACE)
    set(NAMESPACE "zub::res::str")
  endif()
  string(REPLACE "|" ";" sources "${SOURCE}")
  set(keys "")
  foreach(file IN LISTS sources)
    file(STRINGS "${file}" lines ENCODING UTF-8 REGEX "^[a-zA-Z][a-zA-Z0-9_-]* *=")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[a-zA-Z][a-zA-Z0-9_-]* *=" OR line MATCHES "\\$")
        continue()
      endif()
      string(REGEX REPLACE " *=.*$" "" key "${line}")
      list(APPEND keys "${key}")
    endforeach()
  endforeach()
  set(header "// Generated from the catalog; do not edit.\n#pragma once\n\n#include <zub/localization/localized_string.hpp>\n\n")
  string(APPEND header "// One constructor per message without variables, named after its key.\nnamespace ${NAMESPACE} {\n\n")
  set(source "// Generated from the catalog; do not edit.\n#include <${HEADER_INCLUDE}>\n\nnamespace ${NAMESPACE} {\n\n")
  # A key that is a C++ keyword gets a trailing "_" in its function's name ("delete" → delete_()).
  set(reserved alignas alignof and and_eq asm auto bitand bitor bool break case catch char class compl
    concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
    default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
    inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
    public register reinterpret_cast requires return short signed sizeof static static_assert static_cast
    struct switch template this thread_local throw true try typedef typeid typename union unsigned using
    virtual void volatile wchar_t while xor xor_eq)
  foreach(key IN LISTS keys)
    set(name "${key}")
    if(key IN_LIST reserved)
      set(name "${key}_")
    endif()
    string(APPEND header "zub::localization::LocalizedString ${name}();\n")
    string(APPEND source "zub::localization::LocalizedString ${name}() { return zub::localization::LocalizedString(\"${key}\"); }\n")
  endforeach()
  string(APPEND header "\n}\n")
  string(APPEND source "\n}\n")
  write_if_changed("${OUTPUT}" "${header}")
  write_if_changed("${SOURCE_OUTPUT}" "${source}")
else()
  message(FATAL_ERROR "embed_catalog.cmake: unknown MODE ${MODE}")
endif()
