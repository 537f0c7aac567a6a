# Nerivade-Sub-Bottom, the sub-bottom profiler's topside.
add_executable(Nerivade-Sub-Bottom ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade-Sub-Bottom/main.cpp)
target_link_libraries(Nerivade-Sub-Bottom PRIVATE subbottom_windows)
