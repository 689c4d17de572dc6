# SPDX-License-Identifier: MIT
# The browser (WebAssembly): the face preloaded into the page's files, the
# loop driven by the page's animation callbacks, the picture sent to the
# canvas's own pixels box by box, failures on the page. It has
# no clock of its own: the page's callbacks pace it and nothing here sleeps.
# The display check is the one where SDL's driver is the system's own.
include(${CMAKE_CURRENT_LIST_DIR}/../display_own/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../face_bundled/sources.cmake)
set(brelvane_port_web
  ${CMAKE_CURRENT_LIST_DIR}/face.cpp
  ${brelvane_face_bundled}
  ${brelvane_display_own}
  ${CMAKE_CURRENT_LIST_DIR}/loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/present.cpp
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
set(brelvane_entry_web ${PROJECT_SOURCE_DIR}/src/brelvane_shooter.cpp)
