# Read by CTest after the discovered cases of test_pulse are defined (their list is test_pulse_TESTS).
# CTest's scripts can only set a test's property whole: were the folder's gtest_discover_tests call to
# give these cases locks of its own, they would have to be listed here as well.
foreach(name IN LISTS test_pulse_TESTS)
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK pulse)
endforeach()
