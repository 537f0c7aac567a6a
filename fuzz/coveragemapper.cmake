# The coverage mapper's outside input: coverage files (read, then drawn on a
# chart) and the records and target summaries its links accept.
suite_fuzzer(fuzz_coverage_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoverageInputFuzz.cpp LIBS coveragemapper platform_draw)
