suite_fuzzer(fuzz_sentences SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SentenceFuzz.cpp LIBS navigation)
suite_fuzzer(fuzz_sensor_messages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SensorMessageFuzz.cpp LIBS navigation)
