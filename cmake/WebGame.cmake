# The game's page in the browser build (included from CMakeLists.txt under EMSCRIPTEN): talomir.js with
# its .wasm, its worker script and its data (the shaders and the font), and the page of our own that loads
# them (web/index.html; emcc's own page is not used).
target_link_options(talomir PRIVATE
  -sENVIRONMENT=web,worker
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB -Wno-pthreads-mem-growth
  # Threads start from the page's thread, which cannot wait for a new worker to load: they come from a
  # pool made at start.
  -sPTHREAD_POOL_SIZE=8
  -sEXPORTED_RUNTIME_METHODS=ENV
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
set_property(TARGET talomir APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
