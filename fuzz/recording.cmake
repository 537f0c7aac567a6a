# Playback of recordings from outside: QDX files and SEG-Y files.
suite_fuzzer(fuzz_qdx_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingPlaybackFuzz.cpp LIBS recording)
suite_fuzzer(fuzz_segy_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingPlaybackFuzz.cpp LIBS recording)
target_compile_definitions(fuzz_segy_playback PRIVATE PLAYBACK_FILE_NAME="fuzz.sgy")
# A client's bytes on the topside data server's command links (the test
# servers' free ports chosen as the tests choose them).
suite_fuzzer(fuzz_topside_commands
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TopsideCommandsFuzz.cpp ${PROJECT_SOURCE_DIR}/platform/testing/TestPorts.cpp
  LIBS recording)
