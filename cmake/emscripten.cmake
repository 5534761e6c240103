# Build for the browser with Debian's emscripten: cmake --preset web.
# Debian's own platform file describes the compiler; this file adds what a
# machine whose node does not come from Debian needs.
set(FUZEKI_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Debian's emscripten")
include(${FUZEKI_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# emcc's JavaScript optimiser, run when linking, needs the acorn module from
# Debian's node-acorn. A node from elsewhere finds Debian's shared module
# folder only when NODE_PATH names it, so every link is run with it.
find_path(FUZEKI_NODE_MODULES acorn/package.json
  PATHS /usr/share/nodejs /usr/lib/nodejs
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT FUZEKI_NODE_MODULES)
  message(FATAL_ERROR "acorn not found: install Debian's node-acorn package")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${FUZEKI_NODE_MODULES})
