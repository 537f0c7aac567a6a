# Message queue put/peek/pop between two threads against a plain mutex-and-deque queue.
# Built from the queue's own source so that it does not wait on the rest of the core.
suite_bench(bench_message_queue SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MessageQueueBench.cpp
  ${PROJECT_SOURCE_DIR}/core/MessageQueue.cpp)
