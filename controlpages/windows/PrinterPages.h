#pragma once
// The "Printer" pages: thermal printing of the incoming data on and off, the
// display channel printed where there are two, and the print gain. Printing
// is switched in two places: the print manager's PrinterOn (whether the
// printer is open) and the PrinterOn of the printed display channel (whose
// lines the display processing hands to the printer).
//
//   auto* page = new PrinterPage(PrinterKind::SS, &data);   // " High" / "  Low" list
//
// MP prints display channel 2. SS prints channel 2 for Frequency 20, else 3.
// GEO prints channel 0; on the dual-channel sub-bottom types its "Channel:"
// list chooses channel 0 (" Primary") or 1 (" Alternate") as Frequency.

#include <cstdint>
#include <string>

#include "controlpages/windows/DisplaySetupPage.h"

namespace nerivade {

class PrintManager;

enum class PrinterKind { MP, SS, GEO };

class PrinterPage final : public DisplaySetupPage {
public:
    static const platform::ui::DialogTemplate& TemplateOf(PrinterKind kind);

    // print: the print manager whose parameters the page sets (null: none,
    // the page then changes no printer field).
    PrinterPage(PrinterKind kind, CSubBottomData* data, PrintManager* print);
    ~PrinterPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    // The printed channel's PrinterOn cleared (the sonar was switched); the
    // box shows it at the next refresh.
    void PrinterOnFlagClear() override;

private:
    // The display channel printed now; -1 when none.
    int PrintedChannel();
    std::int32_t Frequency();
    bool ChannelList() const;
    void FillFrequencyList();
    void FillChannelList();
    void SelectFrequency(int id, std::int32_t frequency);
    void OnPrinterOn();
    void OnGainTyped();
    void OnGainSpin(int direction);
    void OnChannelChoice(int id);
    void SetPrinterOn(int channel, std::int32_t on);

    PrinterKind kind_;
    PrintManager* print_;
    int m_printerOn = 0;
    std::string m_gain;
    std::int32_t printerOnShadow_ = 0;
    float gainShadow_ = 0;
    std::int32_t shownFrequency_ = -1;
    bool listsFilled_ = false;
};

}  // namespace nerivade
