# The game's command line, and the built game run as a process.
target_link_libraries(test_${area} PRIVATE talomir_options)
add_dependencies(test_${area} talomir)
