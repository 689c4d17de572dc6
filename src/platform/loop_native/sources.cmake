# SPDX-License-Identifier: MIT
# The loop where the program owns its thread (frame, then sleep to the next
# deadline): the loop concern of the Unix and Windows ports.
set(brelvane_loop_native ${CMAKE_CURRENT_LIST_DIR}/loop.cpp)
