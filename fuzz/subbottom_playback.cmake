# The sub-bottom program's record file readers: QDX, SEG-Y and legacy blocks.
suite_fuzzer(fuzz_subbottom_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/subbottom_playback.cpp LIBS subbottom)
