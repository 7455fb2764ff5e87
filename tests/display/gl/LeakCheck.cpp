// These cases draw through Mesa's llvmpipe, a dlopened driver with thread-local storage of its own. The
// leak checker of Debian's compilers walks that storage wrongly on some memory layouts and crashes while
// it stops the threads ("Tracer caught signal 11"), failing a test that passed. The leak check of this
// program is off; the headless cases of the folder above (test_display) leak-check the same game code.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
