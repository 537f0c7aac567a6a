# Two 16,384-sample dual pings through Vantu's display pipeline, then the
# displays manager's tick into three waterfall images, against the drawing
# surface's own column-and-scroll baseline of the same image size.
suite_bench(bench_vantu_displays SOURCES ${CMAKE_CURRENT_LIST_DIR}/VantuDisplaysBench.cpp LIBS vantu)
