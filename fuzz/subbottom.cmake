# The sub-bottom program's sentence dispatcher and data header stamp, and
# the sonar controller's replies.
suite_fuzzer(fuzz_subbottom_navigation SOURCES ${CMAKE_CURRENT_LIST_DIR}/subbottom_navigation.cpp LIBS subbottom)
