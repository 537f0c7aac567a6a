# A 1728 x 2200 greyscale capture page encoded to JPEG through the JPEG
# library interface against libjpeg-turbo's own encode of the same buffer.
find_package(JPEG REQUIRED)
suite_bench(bench_jpeg SOURCES ${CMAKE_CURRENT_LIST_DIR}/JpegBench.cpp LIBS platform_jpeg JPEG::JPEG)
