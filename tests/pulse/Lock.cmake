# Read by CTest after the discovered cases of test_pulse are defined (their list is test_pulse_TESTS).
# CTest's scripts can only set a test's property whole: were the folder's gtest_discover_tests call to
# give these cases locks of its own, they would have to be listed here as well.
# Each case also runs alone (RUN_SERIAL): the game gives a microphone 2 s of real time for its first
# samples, and a server started beside a full `ctest -j` of GL and whole-game cases missed that in CI.
foreach(name IN LISTS test_pulse_TESTS)
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK pulse RUN_SERIAL TRUE)
endforeach()
