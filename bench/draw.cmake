# The waterfall's work per ping (one 2000-pixel palette row drawn into a
# 2000 x 1000 bitmap after scrolling it down one line) against a plain memmove
# of the same bitmap.
suite_bench(bench_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/DrawBench.cpp LIBS platform_draw)
