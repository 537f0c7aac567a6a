# Whole pings through Nerivade's display processing and its waterfall views
# (ground-range composition included).
suite_fuzzer(fuzz_nerivade_pings SOURCES ${CMAKE_CURRENT_LIST_DIR}/NerivadePingsFuzz.cpp LIBS display_windows platform_ui)
