# Vantu's player reading arbitrary files (message files and bare pings).
suite_fuzzer(fuzz_vantu_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_playback.cpp LIBS vantu platform_clock)
