# Nerivade, the main survey topside program.
add_executable(Nerivade ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade/main.cpp)
target_link_libraries(Nerivade PRIVATE nerivade_windows)
# Nerivade worked through its menus as an operator would.
suite_tests(nerivade_scenario_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade/tests/ScenarioTest.cpp
  LIBS nerivade_windows tools_sonar platform_ui_scenario_main)
