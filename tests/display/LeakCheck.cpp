// This program draws through Mesa's llvmpipe, a dlopened driver with thread-local storage of its own.
// The leak checker of Debian's compilers walks that storage wrongly on some memory layouts and crashes
// while it stops the threads ("Tracer caught signal 11"), failing a test that passed. Its leak check is
// off; the headless tests of the other programs (ui, recording, platform) leak-check the same game code.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
