# The render tests decode PNG files with stb_image, and open SDL windows and GL contexts themselves.
target_link_libraries(test_${area} PRIVATE PkgConfig::STB SDL2::SDL2 PkgConfig::EPOXY)
