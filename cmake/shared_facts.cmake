# Facts that the module, the installer, the scripts and the tests all name, each set here once
# and handed to each of them in its own form: a header for C++, a define for makensis, a
# fragment that the shell scripts source.

# The context menu's class id: fixed for every build, since the registry refers to it.
set(JEX_CLASS_ID "{31C286DB-4D8B-4EAF-BF24-09017ED712EE}")

set(JEX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

# The class id as the fields of a GUID initializer, for the header.
string(REGEX MATCH "^{([0-9A-F]+)-([0-9A-F]+)-([0-9A-F]+)-([0-9A-F][0-9A-F])([0-9A-F][0-9A-F])-([0-9A-F]+)}$"
       class_id_match "${JEX_CLASS_ID}")
if(NOT class_id_match)
    message(FATAL_ERROR "JEX_CLASS_ID is not a GUID in braces: ${JEX_CLASS_ID}")
endif()
set(JEX_CLASS_ID_DATA1 0x${CMAKE_MATCH_1})
set(JEX_CLASS_ID_DATA2 0x${CMAKE_MATCH_2})
set(JEX_CLASS_ID_DATA3 0x${CMAKE_MATCH_3})
string(REGEX REPLACE "(..)" "0x\\1, " class_id_bytes "${CMAKE_MATCH_4}${CMAKE_MATCH_5}${CMAKE_MATCH_6}")
string(REGEX REPLACE ", $" "" JEX_CLASS_ID_DATA4 "${class_id_bytes}")
configure_file(${CMAKE_SOURCE_DIR}/src/module/class_id.h.in ${JEX_GENERATED_DIR}/class_id.h @ONLY)
include_directories(${JEX_GENERATED_DIR})

# What the scripts run with this build need to know of it (scripts/with-wine.sh, wine-run).
configure_file(${CMAKE_SOURCE_DIR}/scripts/build-facts.sh.in ${CMAKE_BINARY_DIR}/build-facts.sh @ONLY)
