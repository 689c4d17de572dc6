# SPDX-License-Identifier: MIT
# What the tests and tools ask of SDL that the game never does: reading
# pixels, queueing raw events, key names, a look into the window's present,
# a virtual controller. Its own library, which the game does not link.
set(brelvane_platform_hooks_sources
  ${CMAKE_CURRENT_LIST_DIR}/hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/virtual_pad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
