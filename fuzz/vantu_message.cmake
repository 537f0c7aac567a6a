# Vantu's sonar link framing and its normalisation of incoming messages.
suite_fuzzer(fuzz_vantu_message SOURCES ${CMAKE_CURRENT_LIST_DIR}/vantu_message.cpp LIBS vantu)
# Replies to Vantu's device search from a device on this computer.
suite_fuzzer(fuzz_device_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceSearchFuzz.cpp LIBS vantu)
