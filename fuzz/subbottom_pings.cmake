# Whole pings through the sub-bottom program's display processing.
suite_fuzzer(fuzz_subbottom_pings SOURCES ${CMAKE_CURRENT_LIST_DIR}/SubBottomPingsFuzz.cpp LIBS subbottom)
