# The kill test runs the built tool and a small writer of the preferences store, and kills them.
# The writer's source ends in .cc so that the folder's test program does not take it in.
add_executable(kill_prefs_writer ${CMAKE_CURRENT_SOURCE_DIR}/${area}/helper/PrefsWriter.cc)
target_link_libraries(kill_prefs_writer PRIVATE talomir_core)
add_dependencies(test_${area} kill_prefs_writer talomir-cli)
target_compile_definitions(test_${area} PRIVATE KILL_PREFS_WRITER="$<TARGET_FILE:kill_prefs_writer>"
  TALOMIR_CLI_FILE="$<TARGET_FILE:talomir-cli>")
# The game itself on the headless runtime, saving in a loop.
add_executable(kill_game_saver ${CMAKE_CURRENT_SOURCE_DIR}/${area}/helper/GameSaver.cc)
target_link_libraries(kill_game_saver PRIVATE talomir_game)
add_dependencies(test_${area} kill_game_saver)
target_compile_definitions(test_${area} PRIVATE KILL_GAME_SAVER="$<TARGET_FILE:kill_game_saver>")
# It kills the programs at moments of the clock.
set(test_needs clock)
