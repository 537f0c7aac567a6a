# The sonar's replies on the command link as the sonar controller takes them,
# and the status processing of sonar data.
suite_fuzzer(fuzz_sonar_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/sonar_controller.cpp LIBS core)
