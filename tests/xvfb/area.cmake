# Whole rounds in a real X window: every case runs under its own Xvfb (xvfb-run -a, a screen larger than
# the window), with xdotool's input and SDL's disk audio driver as the output device. They run on the
# clock (a round takes about a minute of real time).
target_link_libraries(test_${area} PRIVATE SDL2::SDL2)
set_property(TARGET test_${area} PROPERTY CROSSCOMPILING_EMULATOR sh;${CMAKE_CURRENT_LIST_DIR}/in-xvfb.sh)
set(test_needs display;clock)
# The laboratory's own case runs the program.
add_dependencies(test_${area} talomir-lab)
