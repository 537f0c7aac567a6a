# Vantu's recorder writing 16,384-sample pings into a record file, against one
# plain write per message of the same bytes.
suite_bench(bench_vantu_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/VantuRecordingBench.cpp LIBS vantu)
