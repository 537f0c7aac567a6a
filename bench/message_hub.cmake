# 16 KB side-scan pings through a hub with four observers, against one thread
# calling the four observers directly.
suite_bench(bench_message_hub SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_hub.cpp LIBS core)
