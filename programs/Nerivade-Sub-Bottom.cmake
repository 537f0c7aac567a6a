# Nerivade-Sub-Bottom, the sub-bottom profiler's topside.
add_executable(Nerivade-Sub-Bottom ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade-Sub-Bottom/main.cpp)
target_link_libraries(Nerivade-Sub-Bottom PRIVATE subbottom_windows)
# Nerivade-Sub-Bottom worked through its menus as an operator would.
suite_tests(subbottom_scenario_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Nerivade-Sub-Bottom/tests/ScenarioTest.cpp
  LIBS subbottom_windows tools_sonar platform_ui_scenario_main)
