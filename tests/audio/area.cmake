# The device tests push SDL's audio device events themselves.
target_link_libraries(test_audio PRIVATE SDL2::SDL2)
# SDL's audio drivers run their devices on real time.
set(test_some_cases "SdlAudioTest.*")
set(test_some_needs clock)
