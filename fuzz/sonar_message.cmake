# The sonar message parsers: link framing, header reads, normalisation of
# compact, packed and side-scan data, and the sample codec.
suite_fuzzer(fuzz_sonar_message SOURCES ${CMAKE_CURRENT_LIST_DIR}/sonar_message.cpp LIBS core)
