# The tool's tests read its WAV files back with libsndfile and run the built tool.
target_link_libraries(test_${area} PRIVATE PkgConfig::SNDFILE)
add_dependencies(test_${area} talomir-cli)
# Some of them call the tool's commands, file writers and the picture's drawing interface directly; the
# picture's tests read its PNG files back with stb_image.
target_link_libraries(test_${area} PRIVATE talomir_cli PkgConfig::STB PkgConfig::SAMPLERATE)
target_compile_definitions(test_${area} PRIVATE TALOMIR_PICTURE_MODULE_FILE="$<TARGET_FILE:talomir_picture>")
add_dependencies(test_${area} talomir_picture)
# The PNG writer is also tested on the picture's own pixels; zlib checks its streams.
find_package(ZLIB REQUIRED)
target_link_libraries(test_${area} PRIVATE ZLIB::ZLIB)
