suite_fuzzer(fuzz_bathy_calibration SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BathyCalibrationFuzz.cpp LIBS bathymetry)
suite_fuzzer(fuzz_bathy_results SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BathyResultsFuzz.cpp LIBS bathymetry)
# The processing program's status messages, read as the processor link reads them.
suite_fuzzer(fuzz_bathy_status SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/BathyStatusFuzz.cpp LIBS bathymetry_windows navigation_windows)
