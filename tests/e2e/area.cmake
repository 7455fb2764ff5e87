# Whole-game rounds: the game's own scene and frame loop in-process under SDL's offscreen driver, driven
# by real SDL events. Screenshots of every step go to e2e-screenshots/ in the build folder.
target_link_libraries(test_${area} PRIVATE SDL2::SDL2)
# Every case draws into a GL context; the donation faults also wait on a real server's time-outs.
set(test_needs display)
set(test_some_cases "DonationFault.*")
set(test_some_needs clock)
