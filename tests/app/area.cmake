# The game's command line, and the built game run as a process.
target_link_libraries(test_${area} PRIVATE talomir_options)
add_dependencies(test_${area} talomir)
# The install test runs cmake --install on this build tree.
target_compile_definitions(test_${area} PRIVATE TALOMIR_CMAKE_COMMAND="${CMAKE_COMMAND}")
add_dependencies(test_${area} talomir-cli)
# The program's cases run the game on the offscreen display, with time-outs on the clock.
set(test_some_cases "GameProgram.*")
set(test_some_needs display clock)
