#pragma once
// "Auxiliary Sensors": for each auxiliary sensor message kind, whether and
// from which source the bathymetry processing program takes it, and how many
// such messages it received, did not process, and their average rate.

#include "platform/ui/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace nerivade {

// The auxiliary-sensor selection block of the bathymetry parameter store.
class AuxSensorSelectionStore {
public:
    static constexpr std::size_t BlockSize = 128;
    using Block = std::array<std::uint8_t, BlockSize>;
    virtual ~AuxSensorSelectionStore() = default;
    virtual Block AuxSensorBlock() const = 0;
    virtual std::int32_t AuxSensorChangeCount() const = 0;
    // Stores the block (which moves the change count) and sends it on.
    virtual void SetAuxSensorBlock(const Block& block) = 0;
};

class SituationDisplaysAndOptions : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::size_t StatisticsSize = 228;
    static constexpr int RowCount = 19;

    struct Row {
        const char* label;
        int combo;           // 0: none
        int offset;          // of the field in the selection block
        bool source;         // a source combo (else on/off)
        int texts[3];        // total, not processed, rate
    };
    static const std::array<Row, RowCount> Rows;

    explicit SituationDisplaysAndOptions(AuxSensorSelectionStore& store);

    // `closed` clears the owner's open flag for this dialog.
    void SetOwner(std::function<void()> closed) { closed_ = std::move(closed); }
    // From the bathymetry reader's thread: a statistics block of 228 bytes
    // (anything else is ignored).
    void SetSensorStatistics(std::span<const std::uint8_t> block);
    void RefreshIfChanged();
    void LoadValues();

    // The item a combo selects for a field value: on/off 0 and 1; source 0
    // "OFF", 256 "ANY", n the COM port n; -1 for no item.
    static int ComboPosition(bool source, std::int32_t value);
    // "%5.2f", or "---" for a rate of 0 or below.
    static std::string RateText(float rate);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnClose() override;

private:
    void FillCombos();
    void OnCombo(int row);

    AuxSensorSelectionStore& store_;
    std::function<void()> closed_;
    std::mutex statisticsMutex_;  // written by the reader thread
    std::array<std::uint8_t, StatisticsSize> statistics_ {};
    std::array<std::array<std::string, 3>, RowCount> texts_ {};
    bool combosFilled_ = false;
    std::int32_t changeCountSeen_ = 0;
};

}  // namespace nerivade
