# SPDX-License-Identifier: MIT
# The face a port ships beside the game, found in the folder the port names
# (its own face.cpp): the face of the web and Windows ports.
set(brelvane_face_bundled ${CMAKE_CURRENT_LIST_DIR}/face.cpp)
