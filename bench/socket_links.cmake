# 64 KB sonar data messages from the fixture sonar over loopback, through the
# select thread and the data hub to an observer, against a plain blocking TCP
# read loop of the same bytes.
suite_bench(bench_socket_links SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SocketLinksBench.cpp
  ${PROJECT_SOURCE_DIR}/core/tests/FixtureSonar.cpp
  LIBS core)
