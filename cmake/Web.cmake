# Toolchain of the browser build: Debian's emscripten, with every library taken from the prefix that
# scripts/web/deps.sh builds (TALOMIR_WEB_PREFIX, a cache entry or the environment variable).
#
# Only that prefix is searched: emscripten's sysroot carries configuration files of its own (an
# sdl2-config.cmake of its SDL port, which is not there), which must not be found.
if(NOT TALOMIR_WEB_PREFIX)
  set(TALOMIR_WEB_PREFIX "$ENV{TALOMIR_WEB_PREFIX}")
endif()
if(NOT TALOMIR_WEB_PREFIX)
  message(FATAL_ERROR "TALOMIR_WEB_PREFIX is not set: scripts/web.sh builds the libraries and sets it")
endif()
set(TALOMIR_WEB_PREFIX "${TALOMIR_WEB_PREFIX}" CACHE PATH "The wasm libraries' prefix")
# try_compile projects see neither the cache nor this file's variables: the environment carries it.
set(ENV{TALOMIR_WEB_PREFIX} "${TALOMIR_WEB_PREFIX}")

# Debian's emscripten lives in /usr/share/emscripten; em-config says where another one is.
if(NOT EMSCRIPTEN_ROOT_PATH)
  set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
  if(NOT EXISTS "${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
    execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE EMSCRIPTEN_ROOT_PATH
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()

# Tests and configure checks run under node; node 20's own fetch breaks emscripten's loader.
find_program(TALOMIR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TALOMIR_NODE};--no-experimental-fetch" CACHE STRING
    "How the built programs run")

include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")

set(CMAKE_FIND_ROOT_PATH "${TALOMIR_WEB_PREFIX}")
set(ENV{PKG_CONFIG_LIBDIR} "${TALOMIR_WEB_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
