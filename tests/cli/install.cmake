# cmake --install into a fresh prefix, then the installed game as a player starts it: its
# files in their standard places, --version, the desktop entry's command, and a headless start
# that reads the installed resources (a marked string table shows which copy was read).
function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
  if(NOT ${tool} OR ${tool} MATCHES "NOTFOUND$")
    fail("${tool} is not installed: scripts/setup.sh installs desktop-file-utils and appstream")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}): ${err}")
endif()

set(entry ${PREFIX}/share/applications/${APP_ID}.desktop)
set(metainfo ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml)
set(expected bin/tintfeud share/tintfeud/Resources.zip share/tintfeud/Data/StringEN.txt
    share/tintfeud/fonts/MF_Yayuan.otf share/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(size 16 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(f ${expected} ${entry} ${metainfo})
  if(NOT IS_ABSOLUTE ${f})
    set(f ${PREFIX}/${f})
  endif()
  if(NOT EXISTS ${f})
    fail("not installed: ${f}")
  endif()
endforeach()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate ${entry}:\n${out}${err}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${metainfo}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("appstreamcli validate ${metainfo}:\n${out}${err}")
endif()

# The entry starts the installed executable by name (found on the PATH) with its own icon.
file(STRINGS ${entry} exec REGEX "^Exec=")
file(STRINGS ${entry} icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=tintfeud" OR NOT icon STREQUAL "Icon=${APP_ID}")
  fail("desktop entry: '${exec}', '${icon}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${PREFIX}/bin tintfeud --version
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "tintfeud ${VERSION}\n" OR NOT err STREQUAL "")
  fail("tintfeud --version: status ${status}, stdout '${out}', stderr '${err}'")
endif()

# The installed copy, not the source tree's, is what the game reads.
set(table ${PREFIX}/share/tintfeud/Data/StringEN.txt)
file(READ ${table} text)
string(REPLACE "mainbtn1=Single Player" "mainbtn1=Installed Single Player" marked "${text}")
if(marked STREQUAL text)
  fail("no main-menu text to mark in ${table}")
endif()
file(WRITE ${table} "${marked}")
file(MAKE_DIRECTORY ${PREFIX}/data)
file(WRITE ${PREFIX}/commands.txt "advance 3\ntree\nquit\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TINTFEUD_RESOURCES
    ${PREFIX}/bin/tintfeud --headless --control --lang en --seed 1 --data-dir ${PREFIX}/data
  WORKING_DIRECTORY ${PREFIX}/data INPUT_FILE ${PREFIX}/commands.txt
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("headless start: status ${status}, stderr '${err}'")
endif()
if(NOT out MATCHES "\"text\":\"Installed Single Player\"")
  fail("the installed string table was not read:\n${out}")
endif()
# A picture from the installed archive, drawn at its own size.
if(NOT out MATCHES "\"picture\":\"top.png\",\"position\":\\[[0-9.]+,[0-9.]+\\],\"rotation\":0.0,\"scale\":\\[1.0,1.0\\],\"size\":\\[640.0,70.0\\]")
  fail("the main menu's top band from the archive is missing:\n${out}")
endif()
file(REMOVE_RECURSE ${PREFIX})
