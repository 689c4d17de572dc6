# SPDX-License-Identifier: MIT
# Windows (the zip): the face beside the program, the performance counter and
# a waitable timer, failures on stderr or in a message box; the display check
# where SDL's driver is the system's own, the native loop and present. Its entry is
# SDL2main's form of main (the build adds the icon and version resources).
include(${CMAKE_CURRENT_LIST_DIR}/../display_own/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../face_bundled/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../loop_native/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../present_native/sources.cmake)
set(brelvane_port_windows
  ${CMAKE_CURRENT_LIST_DIR}/face.cpp
  ${brelvane_face_bundled}
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${brelvane_display_own}
  ${brelvane_loop_native}
  ${brelvane_present_native}
  ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
# The files whose decisions the port's own checks call (tests/windows/).
set(brelvane_port_checks_windows ${CMAKE_CURRENT_LIST_DIR}/clock.cpp ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
set(brelvane_entry_windows ${PROJECT_SOURCE_DIR}/src/main_windows.cpp)
