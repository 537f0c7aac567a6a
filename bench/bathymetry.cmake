# Across-track binning of ping pairs against a plain pass computing each sounding's bin.
suite_bench(bench_bathy_binning SOURCES ${CMAKE_CURRENT_LIST_DIR}/BathyBinningBench.cpp LIBS bathymetry)
