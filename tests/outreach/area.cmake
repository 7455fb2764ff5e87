# The check command's test runs the built game.
add_dependencies(test_${area} talomir)
# The HTTPS cases talk to a real server on this machine, with real time-outs.
set(test_some_cases "DonateHttps.*")
set(test_some_needs clock)
