# Vantu, the acquisition program.
add_executable(Vantu ${CMAKE_CURRENT_SOURCE_DIR}/Vantu/main.cpp)
target_link_libraries(Vantu PRIVATE vantu_windows vantu_extensions_windows)
# Vantu worked through its menus and its Disk page as an operator would.
suite_tests(vantu_scenario_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Vantu/tests/ScenarioTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/Vantu/tests/RefusedPlaybackTest.cpp
  LIBS vantu_windows vantu_extensions_windows tools_sonar platform_ui_scenario_main)
