# The laboratory's GL tests open SDL windows and GL contexts themselves (offscreen driver).
target_link_libraries(test_${area} PRIVATE PkgConfig::STB SDL2::SDL2 PkgConfig::EPOXY)
# The program's own tests run the laboratory program.
add_dependencies(test_${area} talomir-lab)
