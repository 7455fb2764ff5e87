# The SDL side of the UI: a real GL context under SDL's offscreen driver (set inside the tests), and the
# clipboard, which needs a window system: every case runs under its own Xvfb (xvfb-run -a).
target_link_libraries(test_${area} PRIVATE SDL2::SDL2)
set_property(TARGET test_${area} PROPERTY CROSSCOMPILING_EMULATOR xvfb-run;-a)
set(test_needs display)
