# The headless renderer's tests decode its PNG files with stb_image.
target_link_libraries(test_${area} PRIVATE PkgConfig::STB)
