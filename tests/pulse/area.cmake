# The game on SDL's pulseaudio driver against a PulseAudio server each case starts for itself
# (scripts/pulse-server.sh). They compare with the tool's slices (talomir-cli), match signals with kissfft,
# and hold the resource lock "pulse" so that no two of them run at once (they play and record in real
# time); each runs with nothing else beside it (RUN_SERIAL). The lock is set on the discovered cases when CTest reads them, after the folder's
# gtest_discover_tests call (see Lock.cmake).
target_link_libraries(test_${area} PRIVATE SDL2::SDL2 PkgConfig::KISSFFT)
add_dependencies(test_${area} talomir-cli)
cmake_language(EVAL CODE "cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  [[${CMAKE_CURRENT_LIST_DIR}/Lock.cmake]])")
