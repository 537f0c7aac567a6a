# The JPEG codec on image records from the sonar's camera.
suite_fuzzer(fuzz_vantu_jpeg_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_jpeg_decode.cpp LIBS display_waterfall)
