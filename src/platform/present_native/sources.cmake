# SPDX-License-Identifier: MIT
# A window's pixels as SDL's own window surface, sent with SDL's updates: the
# present concern of the Unix and Windows ports.
set(brelvane_present_native ${CMAKE_CURRENT_LIST_DIR}/present.cpp)
