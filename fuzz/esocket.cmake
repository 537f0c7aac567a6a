suite_fuzzer(fuzz_esocket SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SonarMessageReaderFuzz.cpp LIBS core)
