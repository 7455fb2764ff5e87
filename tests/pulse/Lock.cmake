# Read by CTest after the discovered cases of test_pulse are defined (their list is test_pulse_TESTS).
foreach(name IN LISTS test_pulse_TESTS)
  set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK pulse)
endforeach()
