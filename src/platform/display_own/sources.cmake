# SPDX-License-Identifier: MIT
# The display check where SDL's video driver is the system's own (a browser's
# canvas, Windows' desktop): the display concern of the web and Windows ports.
set(brelvane_display_own ${CMAKE_CURRENT_LIST_DIR}/display.cpp)
