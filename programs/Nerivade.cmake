# Nerivade, the main survey topside program.
add_executable(Nerivade ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade/main.cpp)
target_link_libraries(Nerivade PRIVATE nerivade_windows)
