# Whole-game rounds: the game's own scene and frame loop in-process under SDL's offscreen driver, driven
# by real SDL events. Screenshots of every step go to e2e-screenshots/ in the build folder.
target_link_libraries(test_${area} PRIVATE SDL2::SDL2)
