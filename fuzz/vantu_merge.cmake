# Vantu's navigation merge: sensor blocks and sentences of any length, then a ping.
suite_fuzzer(fuzz_vantu_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_merge.cpp LIBS vantu)
