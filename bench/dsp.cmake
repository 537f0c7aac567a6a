# A 32,768-point complex single-precision forward and backward transform
# through Vantu's signal-processing interface against FFTW's own plans.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
suite_bench(bench_dsp SOURCES ${CMAKE_CURRENT_LIST_DIR}/DSPBench.cpp LIBS vantu PkgConfig::BENCH_FFTW3F)
