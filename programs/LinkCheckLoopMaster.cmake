# LinkCheckLoopMaster, a serial line test.
add_executable(LinkCheckLoopMaster ${CMAKE_CURRENT_SOURCE_DIR}/LinkCheckLoopMaster/main.cpp)
target_link_libraries(LinkCheckLoopMaster PRIVATE utilities_windows)
