# One data stream served by the topside data server to four subscribed
# clients over loopback, against a single plain TCP writer of the same data.
suite_bench(bench_topside_server SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TopsideServerBench.cpp
  LIBS recording platform_testing)
