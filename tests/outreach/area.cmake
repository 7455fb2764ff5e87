# The check command's test runs the built game.
add_dependencies(test_${area} talomir)
