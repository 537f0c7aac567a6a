# Impulse response files as the compensation filter generator reads them.
suite_fuzzer(fuzz_vantu_impulse_response SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_impulse_response.cpp
  LIBS vantu_extensions)
