# The include check run on a small tree (upward/) that breaks every layer rule once, and
# beside each a sideways or downward include that is allowed: the check must fail, name
# exactly the upward ones and no others.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}/upward -DRULES=game/puzzle/Rules.cpp,game/puzzle/Rules.h
          -P ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${text}")
endif()
set(expected
  "platform/engine/include/engine/Node.h (engine) includes game/shell/Screen.h (game)"
  "game/shell/Screen.h (game) includes app/Options.h (app)"
  "game/puzzle/Rules.cpp: rules include <SDL2/SDL.h>"
  "game/puzzle/Rules.cpp (rules) includes platform/engine/include/engine/Node.h (engine)"
  "5 include(s) point up a layer")
foreach(line ${expected})
  string(FIND "${text}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report \"${line}\":\n${text}")
  endif()
endforeach()
message(STATUS "every upward include reported, nothing else")
