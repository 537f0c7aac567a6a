# Vantu's custom status labels: the operator's "scale,offset,width,decimals|text".
suite_fuzzer(fuzz_vantu_status_label SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_status_label.cpp LIBS vantu)
