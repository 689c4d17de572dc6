# SPDX-License-Identifier: MIT
# The WebAssembly build (emcmake, BRELVANE_PORT web): how the game and the
# replay tool are compiled and linked for a browser and for node. The
# libraries come from tools/port-libs.sh web; tools/web.sh builds the site.
# Included before any target is made; what concerns one target is set once
# they all exist (the end of this file).

set(BRELVANE_WEB_FACE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH
    "The face the page ships (Debian's fonts-dejavu-core)")
if(NOT EXISTS "${BRELVANE_WEB_FACE}")
  message(FATAL_ERROR "The web build ships ${BRELVANE_WEB_FACE}: install fonts-dejavu-core")
endif()

# Errors are exceptions, caught once in run_game and the replay tool:
# emscripten only catches them when asked at compile and link time.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# nlohmann-json, for the replay tool, is header-only: its headers are reached
# through a folder of their own, since adding /usr/include would put the
# host's C library before emscripten's.
if(BRELVANE_TOOLS)
  if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "The replay tool needs nlohmann-json3-dev")
  endif()
  set(brelvane_json_headers ${CMAKE_BINARY_DIR}/json-headers)
  file(MAKE_DIRECTORY ${brelvane_json_headers})
  file(CREATE_LINK /usr/include/nlohmann ${brelvane_json_headers}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${brelvane_json_headers})
endif()

function(brelvane_web_targets)
  # The page's program: the .js, .wasm and .data (the face, preloaded into
  # the root of the page's file system, where src/platform/web/face.cpp looks). The page
  # itself is web/index.html, not emcc's.
  set_target_properties(brelvane-shooter PROPERTIES SUFFIX .js)
  target_link_options(brelvane-shooter PRIVATE
    -sENVIRONMENT=web "--preload-file=${BRELVANE_WEB_FACE}@/DejaVuSans-Bold.ttf")
  set_property(TARGET brelvane-shooter APPEND PROPERTY LINK_DEPENDS "${BRELVANE_WEB_FACE}")
  # The replay tool runs under node on the real file system and exits with
  # its status, so that its traces can be compared with the native build's.
  if(TARGET brelvane-replay)
    set_target_properties(brelvane-replay PROPERTIES SUFFIX .js)
    target_link_options(brelvane-replay PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL brelvane_web_targets)
