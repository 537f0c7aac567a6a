# Vantu, the acquisition program.
add_executable(Vantu ${CMAKE_CURRENT_SOURCE_DIR}/Vantu/main.cpp)
target_link_libraries(Vantu PRIVATE vantu_windows vantu_extensions_windows)
