# Nerivade's, Vantu's and the sub-bottom program's recorders writing 16,384-sample pings
# into a record file, against one plain write per message of the same bytes.
suite_bench(bench_recorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordersBench.cpp LIBS recording vantu subbottom)
