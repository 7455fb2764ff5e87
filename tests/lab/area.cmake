# The program's own tests run the laboratory program.
add_dependencies(test_${area} talomir-lab)
