# NerivadeCoverageMapper, the chart of the survey's coverage, tracks and
# targets. Built beside Nerivade, which starts it by name.
add_executable(NerivadeCoverageMapper ${CMAKE_CURRENT_SOURCE_DIR}/NerivadeCoverageMapper/main.cpp)
target_link_libraries(NerivadeCoverageMapper PRIVATE coveragemapper_windows)
# The coverage mapper worked through its menus as an operator would.
suite_tests(coveragemapper_scenario_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NerivadeCoverageMapper/tests/ScenarioTest.cpp
  LIBS coveragemapper_windows platform_ui_scenario_main)
