# Writes the browser build's service worker (web/service-worker.js) with the build's version in its cache
# name: a hash of the files it caches, so that any change of the game or the page makes a new copy.
#   cmake -DSOURCE=web/service-worker.js -DDIR=build-web -P cmake/WebServiceWorker.cmake
set(hashes "")
foreach(name index.html manifest.webmanifest talomir.js talomir.wasm talomir.worker.js talomir.data
        icon.svg icon-192.png icon-512.png)
  if(EXISTS "${DIR}/${name}")
    file(SHA256 "${DIR}/${name}" hash)
    string(APPEND hashes "${hash}")
  endif()
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 TALOMIR_WEB_VERSION)
configure_file("${SOURCE}" "${DIR}/service-worker.js" @ONLY)
