# Sonar data, system configuration and bathymetry results through the display processing.
suite_fuzzer(fuzz_display SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DisplayFuzz.cpp LIBS display)
