# WaitLaunch, the delayed program launcher.
add_executable(WaitLaunch ${CMAKE_CURRENT_SOURCE_DIR}/WaitLaunch/main.cpp)
target_link_libraries(WaitLaunch PRIVATE utilities platform_ui)
