// Whole pings through Nerivade's display processing and on into the
// waterfall and trace views, high frequency in ground range and low in slant
// range with the scale in feet and the bottom indicator on: the display
// processor's lines as the display window's timer takes them, and the ping
// itself as a line of each side, so that every header value (start depth, a
// tiny sample interval under a large altitude) reaches the ground-range
// composition, the bottom indicator and the annotation strip; then a zoom
// drag over a waterfall of each frequency.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "display/BathyPointFrame.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/VantuDisplaysDataProcessor.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/CWaveFormView.h"
#include "display/windows/DisplayWindowHost.h"
#include "fuzz/WholePing.h"
#include "platform/ui/Application.h"

namespace {

using namespace nerivade;

struct FuzzHost : DisplayHost {
    int SystemType() const override { return 1; }
    bool GetLiveSubsystem(int index, LiveSubsystem& out) const override
    {
        out = LiveSubsystem{};
        out.present = true;
        out.SubSystem = index == 1 ? 20 : 21;
        out.ChannelOffset = index == 1 ? 2 : 0;
        return true;
    }
    bool Verified() const override { return true; }
    void SleepMs(int) override {}
};

struct WindowHost : DisplayWindowHost {
    WindowHost(DisplayParameterStore& s) : store(s) { app.SystemType = 1; }
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return store; }
    int PostTarget(SonarMessage* message) override
    {
        SonarMessageFree(message);
        return 0;
    }
    void EnsureTargetLogger() override {}
    ApplicationState app;
    DisplayParameterStore& store;
};

struct Rig {
    Rig() : windowHost(store), doc(windowHost)
    {
        services.host = &host;
        general.SetHost(&host);
        general.Flags |= 2;  // no settings file: the defaults
        store.SetServices(services);
        configuration.SetServices(&store.Services());
        configuration.BuildExpected();
        store.Start(nullptr);
        for (int d = 0; d < 4; ++d) {
            store.AddDisplay();
            DisplayProcessingParameters& p = store.LockChannelParameters(d);
            p.Channel = d;
            p.TrackEnable = 1;
            p.TrackRange = 5.0f;
            p.TrackThreshold = 30.0f;
            p.AutoNormalizeOn = d & 1;
            p.AutoTvgOn = 1;
            store.MarkChannelChanged(p);
            store.UnlockChannelParameters(d);
        }
        for (CWaterFallView& v : views) v.AttachDocument(&doc);
        for (CWaveFormView& v : traces) v.AttachDocument(&doc);
        doc.slantRangeHigh = 1;  // ground range
        doc.slantRangeLow = 0;
        doc.UserUnitsLow = 2;    // feet
        doc.bottomIndicator = 1;
        doc.settingsTimeStamp -= 1000;
        for (CWaterFallView& v : views) v.OnSize(0, 320, 120);
        for (CWaveFormView& v : traces) v.OnSize(0, 320, 60);
    }
    // The display window's timer: every line to the document.
    void Drain()
    {
        doc.BeginLines();
        while (MessageQueueEntry* e = MessageQueuePeek(store.LineQueue())) {
            auto* line = static_cast<DisplayMessage*>(e->data);
            MessageQueuePop(store.LineQueue(), 0);
            doc.AddDisplayMessage(line);
        }
        doc.AddDisplayMessage(nullptr);
        store.DropBathyFrames();
    }
    FuzzHost host;
    DisplayServices services;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store{general, configuration};
    WindowHost windowHost;
    CSubBottomData doc;
    CWaterFallView views[4];  // high port, high starboard, low port, low starboard
    CWaveFormView traces[4];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static platform::ui::Application& framework = [&]() -> platform::ui::Application& {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display here
        static platform::ui::Application app(argc, argv, "fuzz");  // fonts for the annotations
        return app;
    }();
    (void)framework;
    static Rig rig;
    if (size < 1) return 0;
    const std::uint8_t channel = data[0] & 3;
    const fuzzping::Ping ping = fuzzping::MakePing(std::span<const std::uint8_t>(data + 1, size - 1));

    SonarMessage* message = SonarMessageCreate(
        SonarMessageHeader::Make(MessageTypeSonarData, 0, channel < 2 ? 21 : 20, channel, 0), ping.Payload());
    if (message != nullptr) {
        rig.store.Processor()->OnMessage(message, 2, 0);
        SonarMessageFree(message);
    }
    rig.Drain();

    // The ping itself as a line of each side of each frequency.
    rig.doc.BeginLines();
    for (int key : {2, 3, 4, 5}) {
        auto* line = new DisplayMessage(static_cast<int>(ping.header.SampleCount()));
        line->source = 0;
        line->header = ping.header;
        line->header.ChannelNumber = key;
        line->displayBytes.assign(ping.header.SampleCount(), 0);
        for (std::size_t i = 0; i < line->displayBytes.size() && i < ping.samples.size(); ++i)
            line->displayBytes[i] = ping.samples[i];
        line->rawDisplayBytes = line->displayBytes;
        line->bottomSample = static_cast<std::int32_t>(ping.header.Altitude);
        rig.doc.AddDisplayMessage(line);
    }
    rig.doc.AddDisplayMessage(nullptr);

    // A zoom drag over a waterfall of each frequency, from where the first byte says.
    const int from = (data[0] >> 2) % 300, to = from + 1 + (data[0] >> 5) * 3;
    for (CWaterFallView* v : {&rig.views[0], &rig.views[3]}) {
        v->OnLButtonDown(0, platform::draw::Point{from, 20});
        v->OnLButtonUp(0, platform::draw::Point{to, 90});
    }
    return 0;
}
