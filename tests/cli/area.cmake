# The tool's tests read its WAV files back with libsndfile and run the built tool.
target_link_libraries(test_${area} PRIVATE PkgConfig::SNDFILE)
add_dependencies(test_${area} talomir-cli)
# The picture's tests read its PNG files back with stb_image, and call the drawing interface directly.
target_sources(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/src/cli/Picture.cpp ${CMAKE_SOURCE_DIR}/src/cli/Analysis.cpp
  ${CMAKE_SOURCE_DIR}/src/cli/OutputFile.cpp)
target_link_libraries(test_${area} PRIVATE PkgConfig::STB PkgConfig::SAMPLERATE)
target_compile_definitions(test_${area} PRIVATE TALOMIR_PICTURE_MODULE_FILE="$<TARGET_FILE:talomir_picture>")
add_dependencies(test_${area} talomir_picture)
