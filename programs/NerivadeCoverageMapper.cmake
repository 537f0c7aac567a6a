# NerivadeCoverageMapper, the chart of the survey's coverage, tracks and
# targets. Built beside Nerivade, which starts it by name.
add_executable(NerivadeCoverageMapper ${CMAKE_CURRENT_SOURCE_DIR}/NerivadeCoverageMapper/main.cpp)
target_link_libraries(NerivadeCoverageMapper PRIVATE coveragemapper_windows)
