# Sentence parsing through a navigation record against a plain split-and-strtod
# pass over the same sentences.
suite_bench(bench_navigation SOURCES ${CMAKE_CURRENT_LIST_DIR}/NavigationBench.cpp LIBS navigation)
