# The graph settings record as owners read it back from their settings files,
# and the graph's value logic run on whatever it decodes to. The window-free
# sources are compiled in directly, so the target needs no window framework.
suite_fuzzer(fuzz_plot_settings
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlotSettingsFuzz.cpp
          ${PROJECT_SOURCE_DIR}/vantu/windows/PlotSettings.cpp
          ${PROJECT_SOURCE_DIR}/vantu/windows/PlotValues.cpp
  LIBS core)
