# The GL renderer's tests open SDL windows and GL contexts themselves and decode PNG files with stb_image.
target_link_libraries(test_${area}_gl PRIVATE PkgConfig::STB SDL2::SDL2 PkgConfig::EPOXY)
