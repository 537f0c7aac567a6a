// Calibration files come from the operator's array folder: any bytes must be
// read into a valid calibration message or refused with a result code.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bathymetry/ArrayInformationStore.h"
#include "core/LittleEndian.h"

namespace {

// Gives the input to the array store as a calibration file. The folder holds a fixed ini whose
// part P0, serial S0 and frequency 200 match the name of the .cal file that each run overwrites.
// The array file is read first, then the calibration; a refusal ends the run quietly, while an
// accepted message must have counts that agree with its size.
std::filesystem::path Folder()
{
    static const std::filesystem::path dir = [] {
        // The process id keeps fuzzers running side by side out of each other's files.
        auto d = std::filesystem::temp_directory_path() / ("fuzz-bathy-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::ofstream(d / "SonarArrayInfo.ini")
            << "[ArrayInformation20]\nSerialNumber0=S0\nSerialNumber1=S1\nPartNumber0=P0\nPartNumber1=P1\n"
               "ArrayElements0=8\nArrayElements1=8\nElementSpacing0=0.01\nElementSpacing1=0.01\n"
               "Frequency0=200\nFrequency1=200\nMountingDirection0=1\nMountingDirection1=1\n";
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto dir = Folder();
    {
        std::ofstream out(dir / "ArrayCalibration_P0_S0_200.cal", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    nerivade::ArrayInformationStore store(20);
    // The ini never depends on the input, so a failure here is an error in the set-up.
    if (store.ReadArrayInformationFile(dir.string(), false) != nerivade::ArrayFileResult::NONE) {
        std::abort();
    }
    if (store.ReadCalibrationFile(0, dir.string()) == nerivade::ArrayFileResult::NONE) {
        const auto m = store.GetCalibration(0);
        const std::span<const std::uint8_t> p(m.data() + 16, m.size() - 16);
        const auto n = static_cast<std::size_t>(nerivade::LeReadI32(p, 40));
        const auto e = static_cast<std::size_t>(nerivade::LeReadI32(p, 44));
        // A negative count turns huge in the cast and fails its upper limit. With n = 1 and e = 2
        // the payload must be 136 + 2 * 2 * 2 = 144 bytes.
        if (n < 1 || n > 12 || e < 2 || e > 400 || p.size() != 136 + (n + 1) * e * 2) {
            std::abort();
        }
    }
    return 0;
}
