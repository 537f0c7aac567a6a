# The programs whose main window is a dialog, and Nerivade's maximised main
# window, started as child processes on a virtual display under a window
# manager (Xvfb and openbox; the test skips where Xvfb cannot start).
suite_tests(window_manager_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WindowManagerTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/NerivadeUnderWindowManagerTest.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/ToolsUnderWindowManagerTest.cpp
  LIBS platform_profile)
if(TARGET window_manager_tests)
  add_dependencies(window_manager_tests contactbook_program NerivadeSetup LinkCheckLoopMaster LinkCheck portStorm
    NerivadeCoverageMapper Nerivade)
  target_compile_definitions(window_manager_tests PRIVATE
    CONTACTBOOK_PROGRAM="$<TARGET_FILE:contactbook_program>"
    NERIVADESETUP_PROGRAM="$<TARGET_FILE:NerivadeSetup>"
    LINKCHECKLOOPMASTER_PROGRAM="$<TARGET_FILE:LinkCheckLoopMaster>"
    LINKCHECK_PROGRAM="$<TARGET_FILE:LinkCheck>"
    PORTSTORM_PROGRAM="$<TARGET_FILE:portStorm>"
    NERIVADECOVERAGEMAPPER_PROGRAM="$<TARGET_FILE:NerivadeCoverageMapper>"
    NERIVADE_PROGRAM="$<TARGET_FILE:Nerivade>")
endif()
