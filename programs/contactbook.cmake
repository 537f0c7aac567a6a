# contactbook, the target logger. Built beside Nerivade, which starts it by
# name. Its end-to-end test joins it with the topside's target output and the
# coverage mapper's links, which only this level may include together.
suite_tests(contactbook_end_to_end_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contactbook/tests/EndToEndTest.cpp
  LIBS contactbook coveragemapper recording display_windows)
add_executable(contactbook_program ${CMAKE_CURRENT_SOURCE_DIR}/contactbook/main.cpp)
set_target_properties(contactbook_program PROPERTIES OUTPUT_NAME contactbook)
target_link_libraries(contactbook_program PRIVATE contactbook_windows)
# contactbook worked through its menus as an operator would.
suite_tests(contactbook_scenario_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contactbook/tests/ScenarioTest.cpp
  LIBS contactbook_windows platform_ui_scenario_main)
# The suite's default target tags (".\Target Tags\tagIndex.txt" and its
# pictures), beside the programs for a run from their folder; the run
# command puts them into Nerivade's working folder.
file(COPY "${CMAKE_SOURCE_DIR}/contactbook/data/Target Tags" DESTINATION "${CMAKE_CURRENT_BINARY_DIR}")
