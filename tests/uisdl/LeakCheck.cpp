// This program starts SDL's video with a real GL driver (Mesa's llvmpipe) and a window system. Both keep
// allocations to the end of the process (libdbus at SDL's start, and code that llvmpipe compiles at run
// time, whose frames the leak checker cannot name for a suppression). The leak check of this one program
// is off; the UI code it runs is leak-checked by the headless tests in tests/ui.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
