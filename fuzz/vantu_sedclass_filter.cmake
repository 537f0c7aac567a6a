# The sediment classification's compensation filter file, as any text.
suite_fuzzer(fuzz_vantu_sedclass_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_sedclass_filter.cpp LIBS vantu_extensions)
