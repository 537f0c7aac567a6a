# portStorm, the socket load test.
add_executable(portStorm ${CMAKE_CURRENT_SOURCE_DIR}/portStorm/main.cpp)
target_link_libraries(portStorm PRIVATE utilities_windows)
