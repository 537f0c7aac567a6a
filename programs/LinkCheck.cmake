# LinkCheck, a serial line test.
add_executable(LinkCheck ${CMAKE_CURRENT_SOURCE_DIR}/LinkCheck/main.cpp)
target_link_libraries(LinkCheck PRIVATE utilities_windows)
