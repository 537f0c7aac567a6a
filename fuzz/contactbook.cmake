# The target logger's outside input: target files (.tgt, .cdt) read into a
# target, then written back and read again.
suite_fuzzer(fuzz_target_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/TargetFileFuzz.cpp LIBS contactbook)
# Target snippets from the topside's target link through the reception.
suite_fuzzer(fuzz_snippet_reception SOURCES ${CMAKE_CURRENT_LIST_DIR}/SnippetReceptionFuzz.cpp LIBS contactbook)
