# The small programs worked as a person would (the wizard, the serial and
# socket tools, the delayed launcher); each test runs in a process of its
# own, so each has its own application object as the program's main has.
suite_tests(tool_programs_scenario_tests NO_MAIN
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/NerivadeSetup/tests/ScenarioTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LinkCheck/tests/ScenarioTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/LinkCheckLoopMaster/tests/ScenarioTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/portStorm/tests/ScenarioTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/WaitLaunch/tests/ScenarioTest.cpp
  LIBS setup_windows utilities_windows platform_ui_scenario_main)
if(TARGET tool_programs_scenario_tests)
  add_dependencies(tool_programs_scenario_tests utilities_launch_probe WaitLaunch NerivadeSetup)
  target_compile_definitions(tool_programs_scenario_tests PRIVATE
    UTILITIES_LAUNCH_PROBE="$<TARGET_FILE:utilities_launch_probe>"
    WAITLAUNCH_PROGRAM="$<TARGET_FILE:WaitLaunch>"
    NERIVADESETUP_PROGRAM="$<TARGET_FILE:NerivadeSetup>")
endif()

# The two serial tools run their tests over pseudo-terminal cables.
suite_alone_tests(
  LinkCheckScenario.AboutRunTestAndExit
  LinkCheckLoopMasterScenario.AboutRunStopAndExit)
