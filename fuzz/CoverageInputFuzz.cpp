// Arbitrary bytes as a coverage file, read and drawn on a small chart, and
// as link payloads through the record filter and the target summary reader:
// nothing may read past a buffer, and no position (NaN, infinite, far away)
// may upset the drawing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "core/TargetSummary.h"
#include "coveragemapper/CoverageChart.h"
#include "coveragemapper/CoverageLinkTable.h"
#include "platform/draw/OffscreenDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace coveragemapper;
  platform::draw::StartOffscreenDrawing();  // fonts for the grid labels
  static const std::filesystem::path file = std::filesystem::temp_directory_path() / "coverage-fuzz.enl";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CoverageMapperSettings settings;
  CoverageStore store;
  TargetList targets;
  tags none;
  CoverageChart chart(settings, store, targets, none);
  chart.ResetSurface(64, 48);
  if (ReadCoverageFile(file.string(), store, targets) == 0) {
    chart.ShowFromStart();
    chart.RequestRedraw();
    chart.Redraw();
  }

  const std::span<const std::uint8_t> bytes(data, size);
  CoverageRecordFilter filter;
  for (std::size_t at = 0; at + 100 <= size; at += 100) filter.Accept(data[at] % 24, bytes.subspan(at, 100));
  nerivade::TargetSummary summary;
  if (summary.Read(bytes)) (void)summary.Remarks();
  return 0;
}
