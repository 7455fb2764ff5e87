# The program's own tests run the laboratory program.
add_dependencies(test_${area} talomir-lab)
target_link_libraries(test_${area} PRIVATE talomir_lab)
