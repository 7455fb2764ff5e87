# The device tests push SDL's audio device events themselves.
target_link_libraries(test_audio PRIVATE SDL2::SDL2)
