# SPDX-License-Identifier: MIT
# The Unix desktop (X11 or Wayland, the Debian package): the face from
# fontconfig's fc-match, the monotonic clock, the display named by DISPLAY or
# WAYLAND_DISPLAY, failures on stderr; the loop and the present are the native
# ones.
include(${CMAKE_CURRENT_LIST_DIR}/../loop_native/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../present_native/sources.cmake)
set(brelvane_port_unix
  ${CMAKE_CURRENT_LIST_DIR}/face.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display.cpp
  ${brelvane_loop_native}
  ${brelvane_present_native}
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
set(brelvane_entry_unix ${PROJECT_SOURCE_DIR}/src/brelvane_shooter.cpp)
