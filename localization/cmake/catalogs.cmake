# zub_embed_catalog(<target> FUNCTION <qualified name> ROOT <dir> LOCALES <tags...> FILES <names...>)
#
# Embeds Fluent catalogs into <target> at build time: a generated source defines the function
# `zub::localization::CatalogTable <qualified name>()` whose table holds one entry per locale, in
# LOCALES order, each the concatenation of ROOT/<locale>/<name>.ftl in FILES order. The source is
# regenerated when any of those files changes.
set(ZUB_EMBED_CATALOG_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_catalog.cmake)

function(zub_embed_catalog target)
  cmake_parse_arguments(ARG "" "FUNCTION;ROOT" "LOCALES;FILES" ${ARGN})
  string(REGEX REPLACE "::[^:]*$" "" namespace "${ARG_FUNCTION}")
  string(REGEX REPLACE "^.*::" "" function "${ARG_FUNCTION}")
  string(MAKE_C_IDENTIFIER "${ARG_FUNCTION}" stem)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}.cpp)
  set(inputs "")
  foreach(locale IN LISTS ARG_LOCALES)
    foreach(name IN LISTS ARG_FILES)
      list(APPEND inputs ${ARG_ROOT}/${locale}/${name}.ftl)
    endforeach()
  endforeach()
  string(REPLACE ";" "|" locales "${ARG_LOCALES}")
  string(REPLACE ";" "|" files "${ARG_FILES}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DMODE=table -DOUTPUT=${output} -DNAMESPACE=${namespace} -DFUNCTION=${function}
            -DROOT=${ARG_ROOT} "-DLOCALES=${locales}" "-DFILES=${files}" -P ${ZUB_EMBED_CATALOG_SCRIPT}
    DEPENDS ${inputs} ${ZUB_EMBED_CATALOG_SCRIPT}
    COMMENT "Embedding catalog ${ARG_FUNCTION}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# zub_catalog_constructors(<target> NAMESPACE <ns> HEADER <include path> ROOT <dir> LOCALE <tag> FILES <names...>)
#
# Generates, for every message without variables in ROOT/<tag>/<name>.ftl, a function
# `<ns>::<key>()` returning the LocalizedString of that key; the header is included as
# <HEADER>. Messages with variables have hand-written constructors that take them.
function(zub_catalog_constructors target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER;ROOT;LOCALE" "FILES" ${ARGN})
  set(inputs "")
  foreach(name IN LISTS ARG_FILES)
    list(APPEND inputs ${ARG_ROOT}/${ARG_LOCALE}/${name}.ftl)
  endforeach()
  string(REPLACE ";" "|" sources "${inputs}")
  string(MAKE_C_IDENTIFIER "${ARG_NAMESPACE}" stem)
  set(include_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}/include)
  set(header ${include_dir}/${ARG_HEADER})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}/constructors.cpp)
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND ${CMAKE_COMMAND} -DMODE=accessors -DOUTPUT=${header} -DSOURCE_OUTPUT=${source}
            "-DSOURCE=${sources}" -DNAMESPACE=${ARG_NAMESPACE} -DHEADER_INCLUDE=${ARG_HEADER}
            -P ${ZUB_EMBED_CATALOG_SCRIPT}
    DEPENDS ${inputs} ${ZUB_EMBED_CATALOG_SCRIPT}
    COMMENT "Generating the message constructors of ${ARG_NAMESPACE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${source})
  target_include_directories(${target} PRIVATE ${include_dir})
endfunction()
