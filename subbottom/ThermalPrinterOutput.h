#pragma once
// The program's thermal printer output: the print settings of four printer
// slots (sections "Print0".."Print3"), the printer models named by the
// capability file "./PrintCap.ini", and the printer of slot 0, which every
// processed ping reaches through the printer seam. The main frame's "Printer
// On" and the printer page read and change the settings through it.

#include "subbottom/ModuleSeams.h"
#include "subbottom/ThermalPrinter.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace subbottom {

class ThermalPrinterOutput : public PrinterOutput {
public:
    static constexpr int Slots = 4;
    static constexpr std::size_t SectionNamesMax = 2000;
    enum Flags { Started = 1, Loaded = 2 };

    static ThermalPrinterOutput& Instance();
    explicit ThermalPrinterOutput(PrinterSources sources);
    ~ThermalPrinterOutput() override;

    // Once: loads the settings unless loaded.
    void Start();
    // Stops the printer's thread (woken and joined) and closes its port.
    void Stop();
    void LoadSettings();
    // Only after a load.
    void SaveSettings();
    // 1 (and out filled) when the slot's change count differs from out's.
    int GetSettings(int slot, PrintSettings& out);
    // Stores the settings with their change count raised by one.
    void SetSettings(int slot, PrintSettings settings);
    // Three zeros, the lines since the last annotation block, lines printed,
    // lines waiting, lines failed; zeros for a slot without a printer.
    std::array<int, 7> GetPrinterStatus(int slot) const;
    // How far the printer is through its annotation block, 0..100.
    int BannerProgressPercent(int slot) const;
    // The models of the capability file, in its order.
    std::vector<std::string> PrinterModels();
    ThermalPrinter* Printer(int slot) { return slot == 0 ? printer_.get() : nullptr; }

    // PrinterOutput
    void OnPing(const DisplayRecord& record) override;
    void Toggle() override;
    bool IsEnabled() const override;

private:
    PrinterSources sources_;
    mutable std::mutex lock_;
    std::array<PrintSettings, Slots> settings_{};
    std::vector<std::string> models_;
    std::unique_ptr<ThermalPrinter> printer_;
    std::atomic<unsigned> flags_{0};
};

// The program's own sources: the display records, the general settings and
// the storage seam.
PrinterSources ProgramPrinterSources();

} // namespace subbottom
