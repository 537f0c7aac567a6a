suite_fuzzer(fuzz_profile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProfileFuzz.cpp LIBS platform_profile)
