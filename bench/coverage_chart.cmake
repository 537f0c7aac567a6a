# A full redraw of the coverage chart (200,000 coverage records at 1000 x 700)
# against drawing the same line segments straight through the drawing context.
suite_bench(bench_coverage_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverageChartBench.cpp
  LIBS coveragemapper platform_draw)
