# The game's page in the browser build (included from CMakeLists.txt under EMSCRIPTEN): talomir.js with
# its .wasm, its worker script and its data (the shaders and the font), and the page of our own that loads
# them (web/index.html; emcc's own page is not used).
# A browser's page has no command line: the donation check of one is not built (app/main.cpp).
get_target_property(talomir_sources talomir SOURCES)
list(FILTER talomir_sources EXCLUDE REGEX "/CheckDonation\\.cpp$")
set_property(TARGET talomir PROPERTY SOURCES ${talomir_sources})
target_link_options(talomir PRIVATE
  -sENVIRONMENT=web,worker
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB -Wno-pthreads-mem-growth
  # Threads start from the page's thread, which cannot wait for a new worker to load: they come from a
  # pool made at start.
  -sPTHREAD_POOL_SIZE=8
  -sEXPORTED_RUNTIME_METHODS=ENV,FS
  # The settings store in the browser's IndexedDB, and the page's side of the game (platform/web/WebPage.h).
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/WebPage.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
# SDL's audio calls two of emscripten's JavaScript helpers, which its own SDL port would ask for. Their
# names begin with "$", which no shell or CMake quoting carries to emcc intact: a response file does.
file(WRITE ${CMAKE_BINARY_DIR}/talomir-link.rsp "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")
target_link_options(talomir PRIVATE @${CMAKE_BINARY_DIR}/talomir-link.rsp)
set_property(TARGET talomir APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/src/platform/web/WebPage.js
  ${CMAKE_BINARY_DIR}/talomir-link.rsp)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

# The installable app: its manifest and icons (the game's own icon, data/talomir.svg, and PNGs of it drawn
# by librsvg's rsvg-convert), and the service worker that keeps the offline copy, written after each link
# with the version of what it caches.
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/talomir.svg ${CMAKE_BINARY_DIR}/icon.svg COPYONLY)
find_program(TALOMIR_RSVG_CONVERT rsvg-convert REQUIRED)
set(icons)
foreach(size 192 512)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-${size}.png
    COMMAND ${TALOMIR_RSVG_CONVERT} -w ${size} -h ${size} -o ${CMAKE_BINARY_DIR}/icon-${size}.png
            ${CMAKE_SOURCE_DIR}/data/talomir.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/data/talomir.svg VERBATIM)
  list(APPEND icons ${CMAKE_BINARY_DIR}/icon-${size}.png)
endforeach()
add_custom_target(talomir_web_icons DEPENDS ${icons})
add_dependencies(talomir talomir_web_icons)
add_custom_command(TARGET talomir POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web/service-worker.js -DDIR=${CMAKE_BINARY_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/WebServiceWorker.cmake
  VERBATIM)
set_property(TARGET talomir APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/service-worker.js
  ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest)
