# QDX recording and playback through the storage data processor against plain
# sequential writes and reads of the same bytes.
suite_bench(bench_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordingBench.cpp LIBS recording)
