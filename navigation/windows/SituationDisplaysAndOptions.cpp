/*
 * Shows two counters and a rate for each auxiliary sensor and lets the user pick its source or
 * switch it. Statistics arrive as a raw block, are copied under a lock, and become texts when
 * RefreshIfChanged calls LoadValues, which hands them to the controls. A choice goes the other
 * way: OnCombo writes it into the block of the store, whose change count makes the next refresh
 * fill the lists again. One table of rows ties control numbers, block offsets and statistics
 * together.
 */
#include "navigation/windows/SituationDisplaysAndOptions.h"

#include "core/LittleEndian.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace nerivade {

namespace ui = platform::ui;
using namespace platform::ui::tmpl;

// The columns are label, list control, byte offset in the selection block, whether the list offers
// ports, and the three text controls. The position of a row also selects its 12 bytes of
// statistics, so rows can't be reordered freely. A list control of 0 means the row has none, and
// its offset is then not used.
const std::array<SituationDisplaysAndOptions::Row, SituationDisplaysAndOptions::RowCount>
    SituationDisplaysAndOptions::Rows {{
        {"Pitch / Roll:", 1497, 0, false, {1515, 1516, 1517}},
        {"Pressure:", 1498, 4, false, {1518, 1519, 1520}},
        {"Altitude:", 1499, 8, false, {1521, 1522, 1523}},
        {"SV:", 1500, 16, false, {1569, 1570, 1571}},
        {"NMEA:", 0, 0, false, {1524, 1525, 1526}},
        {"GGA:", 1501, 32, true, {1527, 1528, 1529}},
        {"GLL:", 1502, 28, true, {1530, 1531, 1532}},
        {"RMA:", 1503, 24, true, {1533, 1534, 1535}},
        {"RMC:", 1504, 20, true, {1536, 1537, 1538}},
        {"HDG:", 1505, 48, true, {1539, 1540, 1541}},
        {"HDT:", 1506, 68, true, {1542, 1543, 1544}},
        {"DPT:", 1507, 52, true, {1545, 1546, 1547}},
        {"DBT:", 1508, 56, true, {1548, 1549, 1550}},
        {"VTG:", 1509, 36, true, {1551, 1552, 1553}},
        {"ETC:", 1510, 76, true, {1554, 1555, 1556}},
        {"GGK:", 1511, 72, true, {1557, 1558, 1559}},
        {"HYDRO:", 1512, 80, true, {1560, 1561, 1562}},
        {"PASHR:", 1513, 84, true, {1563, 1564, 1565}},
        {"HEAVEA:", 1514, 88, true, {1566, 1567, 1568}},
    }};

namespace {

// Must stay the index of the "NMEA:" row in the table above.
constexpr int kNmeaRow = 4;

std::vector<ui::ControlTemplate> Controls() {
    std::vector<ui::ControlTemplate> c;
    c.push_back(Label("Total", 120, 6, 50, 8, ui::Style::RightAlign));
    c.push_back(Label("Not Processed", 175, 6, 55, 8, ui::Style::RightAlign));
    c.push_back(Label("Average Rate (Hz)", 235, 6, 66, 8, ui::Style::RightAlign));
    for (int r = 0; r < SituationDisplaysAndOptions::RowCount; ++r) {
        const auto& row = SituationDisplaysAndOptions::Rows[static_cast<std::size_t>(r)];
        // Rows are 15 units apart: the first is at 18 and the one with index 18 at 288, within the
        // dialog height of 311. A further row needs a taller dialog.
        const int y = 18 + 15 * r;
        c.push_back(Label(row.label, 7, y + 2, 45, 8));
        if (row.combo) c.push_back(DropList(row.combo, 55, y, 60, 120, ui::Style::VScroll));
        c.push_back(Label(row.texts[0], "", 120, y + 2, 50, 8, ui::Style::RightAlign));
        c.push_back(Label(row.texts[1], "", 175, y + 2, 55, 8, ui::Style::RightAlign));
        c.push_back(Label(row.texts[2], "", 235, y + 2, 66, 8, ui::Style::RightAlign));
    }
    return c;
}

}  // namespace

// Built at start-up from Rows, which therefore has to be defined earlier in this same source file.
const ui::DialogTemplate SituationDisplaysAndOptions::Template {403, "Auxiliary Sensors", 308, 311,
                                                                ui::kPopupWithClose, Controls()};

SituationDisplaysAndOptions::SituationDisplaysAndOptions(AuxSensorSelectionStore& store)
    : Dialog(Template), store_(store) {
    for (int r = 0; r < RowCount; ++r) {
        const int combo = Rows[static_cast<std::size_t>(r)].combo;
        if (!combo) continue;
        // Cancelling and losing the focus lead to OnCombo as well, which stores the block and so
        // gets the lists refilled from it. The row number is captured by value because the loop
        // variable is gone when the handler runs.
        for (ui::NotifyCode code : {ui::CBN_SELENDOK, ui::CBN_SELENDCANCEL, ui::CBN_KILLFOCUS})
            On(code, combo, [this, r] { OnCombo(r); });
    }
}

// Has to mirror the order in which FillCombos inserts: OFF, ANY, then the ports. A stored 3 is
// COM3 at position 4, and 256 is ANY at position 1. An unknown value gives -1, which selects
// nothing.
int SituationDisplaysAndOptions::ComboPosition(bool source, std::int32_t value) {
    if (!source) return value == 0 || value == 1 ? value : -1;
    if (value == 0) return 0;
    if (value == 256) return 1;
    if (value >= 1 && value <= 255) return value + 1;
    return -1;
}

std::string SituationDisplaysAndOptions::RateText(float rate) {
    // Written as a negation so that NaN gives the dashes too, like zero and negative rates.
    if (!(rate > 0)) return "---";
    char text[32];
    std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(rate));
    return text;
}

void SituationDisplaysAndOptions::SetSensorStatistics(std::span<const std::uint8_t> block) {
    // A block of another size is dropped and the last good statistics stay on show.
    if (block.size() != StatisticsSize) return;
    std::lock_guard lock(statisticsMutex_);
    std::memcpy(statistics_.data(), block.data(), StatisticsSize);
}

void SituationDisplaysAndOptions::DoDataExchange(ui::DataExchange& dx) {
    for (int r = 0; r < RowCount; ++r)
        for (int t = 0; t < 3; ++t) {
            if (r == kNmeaRow && t == 2) continue;  // the NMEA row has no rate
            dx.Text(Rows[static_cast<std::size_t>(r)].texts[t], texts_[static_cast<std::size_t>(r)][static_cast<std::size_t>(t)]);
        }
}

void SituationDisplaysAndOptions::OnClose() {
    // The callback may be unset, and it runs before the base class closes the dialog.
    if (closed_) closed_();
    Dialog::OnClose();
}

void SituationDisplaysAndOptions::RefreshIfChanged() {
    const std::int32_t changeCount = store_.AuxSensorChangeCount();
    // Just the lists depend on the change count; the numbers are loaded again on each call.
    if (changeCount != changeCountSeen_) {
        changeCountSeen_ = changeCount;
        combosFilled_ = false;
    }
    LoadValues();
}

void SituationDisplaysAndOptions::FillCombos() {
    const AuxSensorSelectionStore::Block block = store_.AuxSensorBlock();
    for (const Row& row : Rows) {
        if (!row.combo) continue;
        ui::ComboBoxCtrl combo = GetComboBox(row.combo);
        // Without this a refill would append a second set of entries to the first.
        combo.ResetContent();
        combo.SetItemData(combo.InsertString(-1, "OFF"), 0);
        if (row.source) {
            combo.SetItemData(combo.InsertString(-1, "ANY"), 256);
            // The stored number travels as item data, so OnCombo can read it back without taking
            // the text apart.
            for (int port = 1; port <= 255; ++port)
                combo.SetItemData(combo.InsertString(-1, "COM" + std::to_string(port)), port);
        } else {
            combo.SetItemData(combo.InsertString(-1, "ON"), 1);
        }
        combo.SetCurSel(ComboPosition(row.source, LeReadI32(block, static_cast<std::size_t>(row.offset))));
    }
    combosFilled_ = true;
}

void SituationDisplaysAndOptions::LoadValues() {
    std::array<std::uint8_t, StatisticsSize> statistics;
    {
        // The lock is held for the copy alone, so whoever delivers statistics does not wait for
        // text and control work.
        std::lock_guard lock(statisticsMutex_);
        statistics = statistics_;
    }
    for (std::size_t r = 0; r < RowCount; ++r) {
        // Each row has 12 bytes: two integers and then a float. Row 2 starts at byte 24, with its
        // rate at byte 32.
        const std::size_t at = 12 * r;
        texts_[r][0] = std::to_string(LeReadI32(statistics, at));
        texts_[r][1] = std::to_string(LeReadI32(statistics, at + 4));
        texts_[r][2] = RateText(LeReadFloat(statistics, at + 8));
    }
    // Filling lists on every refresh would reset them while the user is choosing, so it waits for
    // the flag.
    if (!combosFilled_) FillCombos();
    UpdateData(false);
}

void SituationDisplaysAndOptions::OnCombo(int r) {
    UpdateData(true);
    const Row& row = Rows[static_cast<std::size_t>(r)];
    ui::ComboBoxCtrl combo = GetComboBox(row.combo);
    const int selected = combo.GetCurSel();
    // Starts from the store's present block and changes one number in it, so the choices of the
    // other rows are written back as they were read.
    AuxSensorSelectionStore::Block block = store_.AuxSensorBlock();
    // For an OFF/ON list the position is the value itself; a port list needs the item data, since
    // position 4 stands for 3. With nothing selected the position is negative and the block stays
    // as it was.
    if (!row.source && (selected == 0 || selected == 1))
        LeWriteI32(block, static_cast<std::size_t>(row.offset), selected);
    else if (row.source && selected >= 0)
        LeWriteI32(block, static_cast<std::size_t>(row.offset), static_cast<std::int32_t>(combo.GetItemData(selected)));
    // Stored back in every case: the moved change count refills the combos.
    store_.SetAuxSensorBlock(block);
    UpdateData(false);
}

}  // namespace nerivade
