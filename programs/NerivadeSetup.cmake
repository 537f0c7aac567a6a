# NerivadeSetup, the first-run set-up wizard.
add_executable(NerivadeSetup ${CMAKE_CURRENT_SOURCE_DIR}/NerivadeSetup/main.cpp)
target_link_libraries(NerivadeSetup PRIVATE setup_windows)
