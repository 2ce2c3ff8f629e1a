# Fails when a file includes a header of a layer above its own. Dependencies point down only:
#
#   app            the desktop host        may include game, the rules, engine, nakama
#   game           screens and services    may include the rules, engine, nakama
#   rules          the plain game rules    may include only other rules (no SDL, no engine)
#   engine, nakama the platform            each only itself
#
# Tests and benchmarks stand beside app and are not checked. Each quoted include is resolved
# the way the compiler looks for it (next to the including file, then the include roots), so
# a path that climbs out with "../" counts as much as one through an include directory.
#
#   cmake -DSOURCE_DIR=<repo> -DRULES=<file>,<file>... -P check_includes.cmake
# RULES lists the rules' files (sources and headers) relative to SOURCE_DIR.

cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT RULES)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<repo> -DRULES=<files> -P check_includes.cmake")
endif()

set(ROOTS
  ${SOURCE_DIR}
  ${SOURCE_DIR}/platform/engine/include ${SOURCE_DIR}/platform/engine/src
  ${SOURCE_DIR}/platform/nakama/include ${SOURCE_DIR}/platform/nakama/src
  ${SOURCE_DIR}/app)

string(REPLACE "," ";" RULES "${RULES}")
set(RULES_FILES "")
foreach(f ${RULES})
  list(APPEND RULES_FILES ${SOURCE_DIR}/${f})
endforeach()

# The layer a file of the tree belongs to; empty for anything outside the checked layers.
function(layer_of path out)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
  if(path IN_LIST RULES_FILES)
    set(layer rules)
  elseif(rel MATCHES "^platform/engine/")
    set(layer engine)
  elseif(rel MATCHES "^platform/nakama/")
    set(layer nakama)
  elseif(rel MATCHES "^game/")
    set(layer game)
  elseif(rel MATCHES "^app/")
    set(layer app)
  elseif(rel MATCHES "^(tests|bench)/")
    set(layer tests)
  else()
    set(layer "")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

set(ALLOWED_engine engine)
set(ALLOWED_nakama nakama)
set(ALLOWED_rules rules)
set(ALLOWED_game rules game engine nakama)
set(ALLOWED_app rules game engine nakama app)
# System headers the rules may not use: the rules are plain C++ and JSON.
set(RULES_FORBIDDEN_SYSTEM "^(SDL|SDL2/|zip\\.h|jni\\.h|boost/|openssl/)")

file(GLOB_RECURSE FILES
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/game/*.h ${SOURCE_DIR}/game/*.cpp
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)

set(violations "")
set(checked 0)
foreach(file ${FILES})
  layer_of(${file} from)
  file(RELATIVE_PATH file_rel ${SOURCE_DIR} ${file})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line ${lines})
    math(EXPR checked "${checked} + 1")
    if(line MATCHES "<([^>]+)>")
      set(name ${CMAKE_MATCH_1})
      if(from STREQUAL "rules" AND name MATCHES "${RULES_FORBIDDEN_SYSTEM}")
        list(APPEND violations "${file_rel}: rules include <${name}>")
      endif()
      continue()
    endif()
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(target "")
    foreach(root ${dir} ${ROOTS})
      if(EXISTS ${root}/${name} AND NOT IS_DIRECTORY ${root}/${name})
        get_filename_component(target ${root}/${name} REALPATH)
        break()
      endif()
    endforeach()
    if(NOT target)
      continue()  # generated (BuildSettings.h) or missing: the compiler has the last word
    endif()
    layer_of(${target} to)
    if(NOT to OR to IN_LIST ALLOWED_${from})
      continue()
    endif()
    file(RELATIVE_PATH target_rel ${SOURCE_DIR} ${target})
    list(APPEND violations "${file_rel} (${from}) includes ${target_rel} (${to})")
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no includes found under ${SOURCE_DIR}: wrong SOURCE_DIR?")
endif()
list(LENGTH violations count)
if(count GREATER 0)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "${count} include(s) point up a layer:\n  ${text}")
endif()
list(LENGTH FILES file_count)
message(STATUS "${file_count} files, ${checked} includes: every one points down or sideways within its layer")
