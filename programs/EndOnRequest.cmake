# Every window program sent SIGTERM while it records, as the real program.
suite_tests(programs_end_on_request_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/EndOnRequestTest.cpp
  LIBS nerivade_windows tools_sonar contactbook coveragemapper)
if(TARGET programs_end_on_request_tests)
  add_dependencies(programs_end_on_request_tests
    Nerivade Vantu Nerivade-Sub-Bottom contactbook_program NerivadeCoverageMapper target-flood)
  target_compile_definitions(programs_end_on_request_tests PRIVATE
    NERIVADE_PROGRAM="$<TARGET_FILE:Nerivade>"
    VANTU_PROGRAM="$<TARGET_FILE:Vantu>"
    SUBBOTTOM_PROGRAM="$<TARGET_FILE:Nerivade-Sub-Bottom>"
    CONTACTBOOK_PROGRAM="$<TARGET_FILE:contactbook_program>"
    COVERAGEMAPPER_PROGRAM="$<TARGET_FILE:NerivadeCoverageMapper>"
    TARGET_FLOOD_PROGRAM="$<TARGET_FILE:target-flood>")
endif()
