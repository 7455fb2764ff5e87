// The game's side of the page, run before its code (emcc --pre-js): the settings store and the microphone's
// state, which the C++ side reads through platform/web/WebPage.cpp.
//
// - The store: IndexedDB mounted (IDBFS) over the game's config folder and read into it before main runs,
//   so the preferences are there when the game first reads them; Module.talomirSyncStore copies the folder
//   back after each write (one copy at a time; a write during a copy starts one more after it).
// - The microphone: every request for it (SDL's capture asks through getUserMedia) is watched, so the game
//   knows whether the prompt is answered (Module.talomirMicrophone: 'asking', 'granted', 'refused' or
//   'missing').

// The game's config folder: $XDG_CONFIG_HOME/talomir with emscripten's home, as platform/UserDirs finds it
// (WebPage::Install checks that they agree).
Module['talomirStoreDir'] = '/home/web_user/.config/talomir';

Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function() {
  if (typeof document === 'undefined') return;
  const dir = Module['talomirStoreDir'];
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('talomir-store');
  FS.syncfs(true, function(error) {
    // An unreadable store starts empty, as a missing file does; the next write stores the folder again.
    if (error) console.warn('Talomir: the settings store could not be read (' + error + ')');
    removeRunDependency('talomir-store');
  });
});

(function() {
  let copying = false, again = false;
  Module['talomirSyncStore'] = function sync() {
    if (copying) {
      again = true;
      return;
    }
    copying = true;
    FS.syncfs(false, function(error) {
      copying = false;
      if (error) console.warn('Talomir: the settings could not be stored (' + error + ')');
      if (again) {
        again = false;
        sync();
      }
    });
  };
})();

if (typeof navigator !== 'undefined' && navigator.mediaDevices && navigator.mediaDevices.getUserMedia) {
  const ask = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = function(constraints) {
    const audio = constraints && constraints.audio;
    if (audio && Module['talomirMicrophone'] !== 'granted') Module['talomirMicrophone'] = 'asking';
    return ask(constraints).then(
        function(stream) {
          if (audio) Module['talomirMicrophone'] = stream.getAudioTracks().length ? 'granted' : 'missing';
          return stream;
        },
        function(error) {
          if (audio) {
            // NotAllowedError: refused (by the player or by the page's rules); anything else: no device.
            Module['talomirMicrophone'] = error && error.name === 'NotAllowedError' ? 'refused' : 'missing';
            console.warn('Talomir: no microphone (' + (error && error.name) + ')');
          }
          throw error;
        });
  };
}
