# The browser build's side of the libraries (included from CMakeLists.txt under EMSCRIPTEN). SDL2, SDL2_ttf,
# libsndfile, libsamplerate, kissfft, libdeflate, stb and googletest come from the wasm prefix that
# scripts/web.sh builds; this file adds what that prefix names differently and stands in for what has no
# wasm build.

# Header-only, copied into the prefix from Debian's package (the game's options parse with it).
find_package(CLI11 CONFIG REQUIRED)

# The prefix's SDL2_ttf is a static build only.
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  set_target_properties(SDL2_ttf::SDL2_ttf PROPERTIES INTERFACE_LINK_LIBRARIES SDL2_ttf::SDL2_ttf-static)
endif()

# Not in the browser build: libcurl (HTTPS goes through the browser; until that is built the game makes no
# request), OpenSSL (its MD5 is libmd's here) and epoxy (the GL ES 3 headers declare the calls). Empty
# targets keep the build description one for both builds.
foreach(target CURL::libcurl OpenSSL::Crypto PkgConfig::EPOXY)
  add_library(${target} INTERFACE IMPORTED)
endforeach()
find_library(TALOMIR_LIBMD md REQUIRED)
find_path(TALOMIR_LIBMD_INCLUDE md5.h REQUIRED)
add_library(talomir_md5 INTERFACE IMPORTED)
set_target_properties(talomir_md5 PROPERTIES INTERFACE_LINK_LIBRARIES "${TALOMIR_LIBMD}"
  INTERFACE_INCLUDE_DIRECTORIES "${TALOMIR_LIBMD_INCLUDE}")

# Threads: the recording, the signal processing and the job runner run on their own threads, so everything
# is built for shared memory (the prefix's libraries too).
add_compile_options(-pthread)
add_link_options(-pthread)
# libc++ 13 has the coroutines only as <experimental/coroutine> (platform/Coroutine.h), which clang 14
# warns about at every coroutine; it lacks the floating-point to_chars / from_chars and std::jthread, which
# platform/web/WebCompat.h supplies to every C++ source.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web/WebCompat.h>")
set(TALOMIR_WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/web/WebCompat.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/web/WebPage.cpp)

# C++ exceptions: thrown as everywhere, caught only where the game catches one whose desktop behaviour
# depends on it: the round's scorer, whose helper thread turns a failed computation (out of memory) into
# a solve without a score instead of ending the game. Catching costs code in the files that catch, so it
# is on for that file alone; the link takes the runtime that can catch.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/recording/RoundScore.cpp PROPERTIES
  COMPILE_OPTIONS "-sDISABLE_EXCEPTION_CATCHING=0")
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0)
