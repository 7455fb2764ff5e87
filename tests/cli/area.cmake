# The tool's tests read its WAV files back with libsndfile and run the built tool.
target_link_libraries(test_${area} PRIVATE PkgConfig::SNDFILE)
add_dependencies(test_${area} talomir-cli)
# Some of them call the tool's commands and file writers directly.
target_link_libraries(test_${area} PRIVATE talomir_cli)
