# The display pipeline on dual-side pings against a plain copy of the samples.
suite_bench(bench_display SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisplayBench.cpp LIBS display)
