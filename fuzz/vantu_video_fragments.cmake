# Vantu's reassembly of the camera's video frames from their fragments.
suite_fuzzer(fuzz_vantu_video_fragments SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_video_fragments.cpp LIBS vantu)
