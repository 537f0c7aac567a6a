# The sediment classification's ping processing with eight bands against the
# raw transforms of the same sizes through Vantu's signal-processing interface.
suite_bench(bench_sedclass SOURCES ${CMAKE_CURRENT_LIST_DIR}/SedClassBench.cpp LIBS vantu_extensions)
