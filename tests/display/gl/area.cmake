# The screenshot tests open an SDL window with a GL context under the offscreen driver.
target_link_libraries(test_${area}_gl PRIVATE SDL2::SDL2)
