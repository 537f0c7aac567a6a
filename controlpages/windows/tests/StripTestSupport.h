#pragma once
// The display window's strip as the page tests need it: a host with the
// records the display data object reads, a page of a system type shown in a
// sheet, display lines of one data channel, and the road to a sonar on
// 127.0.0.1 (a FixtureSonar behind NetworkLinks and NetworkCommandLink) that
// the rig's settings facade sends through.

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "controlpages/tests/CommandRoadTestSupport.h"
#include "controlpages/windows/TransmitPages.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "core/LittleEndian.h"
#include "core/PulseTable.h"
#include "core/StatusDataProcessor.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/ui/PropertySheet.h"

namespace nerivade::test {

struct StripHost : DisplayWindowHost {
    ApplicationState app;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store{general, configuration};
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return store; }
};

// A page of a system type shown in a sheet, as the display window shows it.
// Page = DisplayControlPage builds the page of window slot `slot` as the
// display window does. behindAnotherTab: the sheet opens on another page
// first, so the page's window is made when its tab is chosen.
template <class Page>
struct Strip {
    Strip(PanelRig& rig, int type, int slot = 0, std::function<ChannelStatus()> status = nullptr,
          bool behindAnotherTab = false)
        : sheet("Strip")
    {
        static const platform::ui::DialogTemplate otherTab{1, "Other", 100, 40, platform::ui::kPage, {}};
        host.app.SystemType = type;
        data = std::make_unique<CSubBottomData>(host);
        const TransmitPageContext context{&rig.sonar.sonar, type, nullptr, data.get(), std::move(status)};
        if constexpr (std::is_same_v<Page, DisplayControlPage>)
            page.reset(CreateTransmitOrReceivePage(slot, context));
        else
            page = std::make_unique<Page>(context);
        if (behindAnotherTab) {
            other = std::make_unique<DisplayControlPage>(otherTab);
            sheet.AddPage(other.get());
        }
        sheet.AddPage(page.get());
        sheet.Create();
    }
    ~Strip() { page.reset(); }
    StripHost host;
    std::unique_ptr<CSubBottomData> data;
    platform::ui::PropertySheet sheet;
    std::unique_ptr<DisplayControlPage> other;
    std::unique_ptr<Page> page;
};

struct PulseEntry {
    const char* name;
    const char* text;
    int vehicle = 0;
    int typeCode = 0;
};

// A pulse table report (reply 132) of subsystem `slot`.
inline void FeedPulses(PanelRig& rig, int slot, const std::vector<PulseEntry>& entries)
{
    std::vector<std::uint8_t> table;
    for (const PulseEntry& p : entries) {
        std::vector<std::uint8_t> e(PulseTable::EntrySize);
        std::memcpy(e.data(), p.name, std::strlen(p.name));
        LeWrite16(e, 80, static_cast<std::uint16_t>(p.typeCode));
        std::memcpy(e.data() + 288, p.text, std::strlen(p.text));
        LeWriteI32(e, 544, p.vehicle);
        table.insert(table.end(), e.begin(), e.end());
    }
    rig.sonar.Feed(Reply(132, rig.Live(slot).SubSystem, table));
}

// The texts of a drop-down list, in order.
inline std::vector<std::string> ComboItems(platform::ui::Window& w, int id)
{
    platform::ui::ComboBoxCtrl list(&w, id);
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetLBText(i));
    return items;
}

// What a table case does to a field: types into it or steps its spin.
enum class Act { Type, SpinUp, SpinDown };

// A finished display line of one data channel.
inline DisplayMessage* Line(int key, int level, float start, float end, int pulses, int durationMs = 0)
{
    auto* line = new DisplayMessage(16);
    line->header.ChannelNumber = static_cast<std::uint16_t>(key);
    line->header.ADCMax = static_cast<std::uint16_t>(level);
    line->header.NumOfPulses = static_cast<std::uint16_t>(pulses);
    line->header.SweepLengthMS = static_cast<std::uint16_t>(durationMs);
    line->startFrequency = start;
    line->endFrequency = end;
    return line;
}

// The rig's sonar behind a real command link for the life of the road.
class SonarRoad : public CommandRoad {
public:
    SonarRoad(PanelRig& rig, int type) : CommandRoad(type), rig_(rig) { rig_.sonar.sonar.SetLink(&Link()); }
    ~SonarRoad() { rig_.sonar.sonar.SetLink(&rig_.sonar.link); }

private:
    PanelRig& rig_;
};

}  // namespace nerivade::test
