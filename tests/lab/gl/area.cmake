# The laboratory's GL tests open SDL windows and GL contexts themselves (offscreen driver).
target_link_libraries(test_${area}_gl PRIVATE talomir_lab PkgConfig::STB SDL2::SDL2 PkgConfig::EPOXY)
