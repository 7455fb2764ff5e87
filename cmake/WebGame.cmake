# The game's page in the browser build (included from CMakeLists.txt under EMSCRIPTEN): talomir.js with
# its .wasm, its worker script and its data (the shaders and the font), and the page of our own that loads
# them (web/index.html; emcc's own page is not used).
target_link_options(talomir PRIVATE
  -sENVIRONMENT=web,worker
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=64MB -Wno-pthreads-mem-growth
  # Threads start from the page's thread, which cannot wait for a new worker to load: they come from a
  # pool made at start (its size is the job runner's bound, cmake/WebLibraries.cmake).
  -sPTHREAD_POOL_SIZE=${TALOMIR_WEB_PTHREAD_POOL_SIZE}
  -sEXPORTED_RUNTIME_METHODS=ENV
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
# SDL's audio calls two of emscripten's JavaScript helpers, which its own SDL port would ask for. Their
# names begin with "$", which no shell or CMake quoting carries to emcc intact: a response file does.
file(WRITE ${CMAKE_BINARY_DIR}/talomir-link.rsp "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall\n")
target_link_options(talomir PRIVATE @${CMAKE_BINARY_DIR}/talomir-link.rsp)
set_property(TARGET talomir APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_BINARY_DIR}/talomir-link.rsp)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
