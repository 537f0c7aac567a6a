suite_fuzzer(fuzz_bathy_calibration SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BathyCalibrationFuzz.cpp LIBS bathymetry)
suite_fuzzer(fuzz_bathy_results SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BathyResultsFuzz.cpp LIBS bathymetry)
