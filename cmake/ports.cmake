# SPDX-License-Identifier: MIT
# The ports and their files. What differs between the platforms the game runs
# on is a folder per port under src/platform/ (unix/, web/, windows/), each
# with one file per concern under the same names (face.cpp, clock.cpp,
# display.cpp, loop.cpp, report.cpp) and its list beside them
# (sources.cmake). A version two ports share lives once, in a folder named for
# what it is (display_own/, loop_native/), whose list the ports that use it
# include. The rest of the code never asks which port it is on.
#
# Every port's list is read and checked here on every configure, not only the
# active port's: a file moved or renamed without its list stops the native
# configure as surely as the web or Windows one, and so does a source file
# under src/platform/ that no list names.
set(BRELVANE_PORTS unix web windows)

include(${PROJECT_SOURCE_DIR}/src/platform/sources.cmake)
include(${PROJECT_SOURCE_DIR}/src/platform/hooks/sources.cmake)
foreach(port IN LISTS BRELVANE_PORTS)
  include(${PROJECT_SOURCE_DIR}/src/platform/${port}/sources.cmake)
endforeach()

function(brelvane_check_port_files)
  set(listed ${brelvane_platform_core} ${brelvane_platform_hooks_sources})
  foreach(port IN LISTS BRELVANE_PORTS)
    list(APPEND listed ${brelvane_port_${port}} ${brelvane_entry_${port}})
  endforeach()
  list(REMOVE_DUPLICATES listed)
  foreach(file IN LISTS listed)
    if(NOT EXISTS "${file}")
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      message(FATAL_ERROR "${shown} is named by a port's source list (src/platform/*/sources.cmake) "
        "but does not exist: update the list beside the file that moved")
    endif()
  endforeach()
  file(GLOB_RECURSE present RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src/platform/*.cpp)
  foreach(shown IN LISTS present)
    if(NOT "${PROJECT_SOURCE_DIR}/${shown}" IN_LIST listed)
      message(FATAL_ERROR "${shown} is in no source list: name it in the sources.cmake beside it")
    endif()
  endforeach()
endfunction()
brelvane_check_port_files()
