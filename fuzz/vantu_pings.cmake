# Whole pings through Vantu's display processing.
suite_fuzzer(fuzz_vantu_pings SOURCES ${CMAKE_CURRENT_LIST_DIR}/VantuPingsFuzz.cpp LIBS vantu)
