# 16,384-sample sub-bottom pings through the display processing, against a
# plain copy of the same samples.
suite_bench(bench_subbottom SOURCES ${CMAKE_CURRENT_LIST_DIR}/SubBottomBench.cpp LIBS subbottom)
