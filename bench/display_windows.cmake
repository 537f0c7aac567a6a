# Two 16,384-sample pings through the display line queue into the side-scan
# waterfall views at their default size, against the drawing surface's own
# work for the same two rows (scroll and palette row), with pings per second.
suite_bench(bench_display_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/DisplayWindowsBench.cpp LIBS display_windows)
