# 16 KB side-scan pings through a hub with four observers, against one plain
# mutex-and-condition-variable queue to one thread calling the same observers.
suite_bench(bench_message_hub SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_hub.cpp LIBS core)
