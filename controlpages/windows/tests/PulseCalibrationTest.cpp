// The pulse calibration dialogs driven by control id: the buttons' messages
// at a sonar on 127.0.0.1, the typed and stepped offset and region with
// their clamps and paced sends on the test clock, the pulse lists of the
// calibratable pulses, the frequency choice, calibration viewing, the one
// finish of Done and of the frame's command, and a picture of each.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controlpages/MultiPulseController.h"
#include "controlpages/windows/ControlPanelFactories.h"
#include "controlpages/windows/PulseCalibrationDialogs.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"
#include "controlpages/windows/tests/StripTestSupport.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/PulseTable.h"
#include "mainframe/tests/MainFrameTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using State = MainFrameDialogs::State;

// The message types these tests compare. Opening a dialog or pressing its buttons can also send
// ordinary sonar settings, such as type 120, which would otherwise upset the exact comparisons.
const std::set<int> kCalibration = {1180, 1181, 1182, 1183, 1184, 1185, 1186};

// The controller on the rig's recording link (the test clock's tests) for
// the life of the test.
struct RecordedController {
    // Starts the one shared controller on the rig's link, with no command hub and a callback that
    // does nothing. Declare it after the rig: the controller uses the rig's link, so it must be
    // stopped before the rig is destroyed.
    explicit RecordedController(PanelRig& rig, int type) : rig(rig)
    {
        MultiPulseController::Start(rig.sonar.link, nullptr, type, [](int) {});
    }
    ~RecordedController() { MultiPulseController::Stop(); }
    // The calibration messages sent since the last call.
    std::vector<Command> Take()
    {
        // Empties the whole link, so messages of other types are dropped here and cannot be looked
        // at afterwards.
        std::vector<Command> r;
        for (Command& c : rig.sonar.link.Take())
            if (kCalibration.count(c.type))
                r.push_back(std::move(c));
        return r;
    }
    PanelRig& rig;
};

// Returns the base class, so that one test body can drive either dialog.
template <class T>
std::unique_ptr<PulseCalibrationDialog> Open(const ControlPanelServices& s)
{
    return OpenPanel<T>(s);
}

// Types 13 and 22 calibrate a low or a high frequency and use PulseCalibrationJorv; the other
// types tested here use multiPulseCalibration.
std::unique_ptr<PulseCalibrationDialog> OpenFor(int type, const ControlPanelServices& s)
{
    return type == 13 || type == 22 ? Open<PulseCalibrationJorv>(s) : Open<multiPulseCalibration>(s);
}

std::string Shown(platform::ui::Window& w, int id) { return platform::ui::Control(&w, id).GetWindowText(); }

// Reads a signed little-endian 16-bit value: the bytes 2C 01 give 300, and FF FF give -1. The
// payload must reach at least one byte past the given position.
int I16(const std::vector<std::uint8_t>& p, std::size_t at) { return static_cast<std::int16_t>(p[at] | (p[at + 1] << 8)); }

// Two-way tenths of a millisecond of metres at 1500 m/s.
int Tenths(double metres) { return static_cast<int>(metres / 1500.0 * 20000.0 + 1e-3); }

TEST(PulseCalibration, ButtonsSendTheControllersMessagesToTheSonar)
{
    struct Case {
        const char* name;
        int id;
        const char* convergence;  // typed first, or null
        std::vector<std::pair<int, std::optional<int>>> sent;  // type and value
    };
    // The rows run in order on one open dialog, so an entry stays in force for the rows after it:
    // "abc" is refused and sends 500 because the row before left 50 %. The percentage goes out in
    // rounded tenths, 12.34 as 123 and 12.35 as 124. The entry 0 is raised to 0.1 % and sent as 1.
    // A value of nullopt stands for a message with an empty payload.
    const Case cases[] = {
        {"Reset Power", 1034, nullptr, {{1184, 0}, {1185, 0}}},
        {"Calibrate Power at 100 %", 1063, nullptr, {{1184, 1000}}},
        {"Calibrate Power at 12.34 %", 1063, "12.34", {{1184, 123}}},
        {"Calibrate Power at 12.35 %", 1063, "12.35", {{1184, 124}}},
        {"Calibrate Power at 50 %", 1063, "50", {{1184, 500}}},
        {"Calibrate Power after text", 1063, "abc", {{1184, 500}}},
        {"Calibrate Power clamped", 1063, "0", {{1184, 1}}},
        {"Accept Calibration", 1033, nullptr, {{1182, std::nullopt}, {1183, 1}}},
        {"Use Last Accepted", 1035, nullptr, {{1183, 1}}},
        {"Use Factory Settings", 1068, nullptr, {{1183, 0}}},
    };
    for (const int type : {26, 22}) {
        SCOPED_TRACE(type);
        PanelRig rig(type, false);
        // With neither frequency in multi-pulse mode, type 22 falls back to calibrating the low
        // one, which is why subsystem 20 is expected below.
        for (int slot : {1, 2})  // the low frequency calibrated on type 22
            rig.Change(slot, [](SubsystemSettings& s) { s.PulseMode = 0; });
        SonarRoad road(rig, type);
        ASSERT_TRUE(road.WaitConnected());
        // Runs on the connection's link and hub instead of the recording link, so what the dialog
        // sends crosses a real socket.
        MultiPulseController::Start(road.Link(), &road.Links().CommandHub(), type, [](int) {});
        auto dialog = OpenFor(type, rig.services);
        const int sub = MultiPulseController::Instance()->CalibrationSubsystem();
        EXPECT_EQ(sub, type == 26 ? 21 : 20);
        // Opening: status and mode, then the calibration mode on.
        std::vector<Command> expected = {Query(1180, sub), Set(1181, sub, 0, type == 26 ? 3 : 1),
                                         Set(1186, sub, 0, 0)};
        // The messages of opening are awaited before the first click. Expected then keeps growing,
        // so the later check covers the whole sequence from the start.
        EXPECT_EQ(road.WaitInOrder(expected, kCalibration), expected);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            if (k.convergence)
                Enter(*dialog, 1062, k.convergence);
            DialogDriver(*dialog).Click(k.id);
            for (const auto& [t, v] : k.sent)
                expected.push_back(v ? Set(t, sub, 0, *v) : Command{t, 0, sub, 0, {}});
        }
        EXPECT_EQ(road.WaitInOrder(expected, kCalibration), expected);
        // Besides: on 26 the status and mode of subsystem 20 before 21 is
        // selected, on 22 the calibration mode of the other frequency.
        EXPECT_EQ(road.Received(kCalibration).size(), expected.size() + (type == 26 ? 2u : 1u))
            << ::testing::PrintToString(road.Received(kCalibration));
        EXPECT_TRUE(rig.boxes.Boxes().empty());
        // The dialog goes first while the controller it uses is still running, and the controller
        // stops before the connection it sends on is closed.
        dialog.reset();
        MultiPulseController::Stop();
    }
}

TEST(PulseCalibration, TypedOffsetAndRegionClampAndGoOutAtOnce)
{
    struct Case {
        int id;
        const char* text;
        const char* shown;
        float value;  // metres in force after the entry
        bool sends;
    };
    // The rows share one dialog, so a refused entry must show what the row before left. The region
    // is held to 1..300, the offset to 0..350 and the convergence to 0.1..100. A clamped or
    // unchanged number still sends: 301 goes out as 300 again. Refused text sends nothing, nor
    // does the convergence, which is only used when a calibration is started.
    const Case cases[] = {
        {1061, "0", "   1", 1, true},       {1061, "1", "   1", 1, true},
        {1061, "300", " 300", 300, true},   {1061, "301", " 300", 300, true},
        {1061, "abc", " 300", 300, false},  {1061, "nan", " 300", 300, false},
        {1060, "400", " 350", 350, true},   {1060, "-5", "   0", 0, true},
        {1060, "12", "  12", 12, true},     {1060, "inf", "  12", 12, false},
        {1062, "0", "  0.1", 0.1f, false},  {1062, "150", " 100.0", 100, false},
    };
    PanelRig rig(1);
    RecordedController controller(rig, 1);
    auto dialog = Open<multiPulseCalibration>(rig.services);
    dialog->RefreshIfChanged();  // the first refresh sends offset 0 and region 100
    std::vector<Command> first = controller.Take();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(I16(first.back().payload, 420), 0);
    // Position 420 holds where the region begins and 422 where it ends, not its size. With offset
    // 0 the end equals the size, 1333 for 100 m.
    EXPECT_EQ(I16(first.back().payload, 422), Tenths(100));
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.id) + " " + k.text);
        // Leaving the last field commits it again (and sends it again).
        DialogDriver(*dialog).Focus(k.id);
        controller.Take();
        Enter(*dialog, k.id, k.text);
        EXPECT_EQ(Shown(*dialog, k.id), k.shown);
        const float value = k.id == 1060   ? dialog->SeafloorOffset()
                            : k.id == 1061 ? dialog->RegionSize()
                                           : dialog->ConvergencePercent();
        EXPECT_FLOAT_EQ(value, k.value);
        const std::vector<Command> sent = controller.Take();
        ASSERT_EQ(sent.size(), k.sends ? 1u : 0u) << ::testing::PrintToString(sent);
        if (k.sends) {
            EXPECT_EQ(sent[0].type, 1180);
            EXPECT_EQ(sent[0].commandType, CommandTypeSet);
            // Both ends are converted separately and then added, as each is truncated on its own.
            // For an offset of 350 and a region of 300 that is 4666 and 4666 + 4000 = 8666.
            const int offset = Tenths(dialog->SeafloorOffset());
            EXPECT_EQ(I16(sent[0].payload, 420), offset);
            EXPECT_EQ(I16(sent[0].payload, 422), offset + Tenths(dialog->RegionSize()));
        }
        // What an edit sent is not sent again by the refresh.
        rig.clock->AdvanceMs(2000);
        dialog->RefreshIfChanged();
        EXPECT_TRUE(controller.Take().empty());
    }
    EXPECT_TRUE(rig.boxes.Boxes().empty());
}

TEST(PulseCalibration, SpinsSendOnceASecondAfterTheLastClick)
{
    PanelRig rig(1);
    RecordedController controller(rig, 1);
    auto dialog = Open<multiPulseCalibration>(rig.services);
    dialog->RefreshIfChanged();
    controller.Take();
    DialogDriver d(*dialog);
    // Each click starts the waiting time afresh. The link is not emptied in this loop, so a
    // message sent too early would turn up at the first Take below and make the refresh count
    // wrong.
    for (int click = 0; click < 5; ++click) {  // five quick region clicks
        rig.clock->AdvanceMs(200);
        d.ClickSpin(1070, true);
        dialog->RefreshIfChanged();
    }
    EXPECT_EQ(Shown(*dialog, 1061), " 105");
    int refreshes = 0;
    std::vector<Command> sent;
    // The limit of 20 refreshes ends the loop if nothing is ever sent; the checks below then fail
    // instead of the test hanging.
    while (sent.empty() && refreshes < 20) {  // the frame's 200 ms refresh
        rig.clock->AdvanceMs(200);
        dialog->RefreshIfChanged();
        ++refreshes;
        sent = controller.Take();
    }
    // The fifth refresh comes exactly 1000 ms after the last click and must still wait, so the
    // sixth is the first that may send.
    EXPECT_EQ(refreshes, 6);  // 1200 ms after the last click: more than a second
    ASSERT_EQ(sent.size(), 2u);  // the offset and the region, each with the block
    EXPECT_EQ(I16(sent[1].payload, 422), Tenths(105));
    // Spins stop at their ends: offset 0..350, region 1..300, convergence 1..100.
    for (int i = 0; i < 3; ++i)
        d.ClickSpin(1067, false);
    EXPECT_EQ(Shown(*dialog, 1060), "   0");
    // The spin stops at 1, although a typed convergence may go down to 0.1.
    Enter(*dialog, 1062, "1");
    d.ClickSpin(1071, false);
    EXPECT_EQ(Shown(*dialog, 1062), "  1.0");
    Enter(*dialog, 1061, "299");
    d.ClickSpin(1070, true);
    d.ClickSpin(1070, true);
    EXPECT_EQ(Shown(*dialog, 1061), " 300");
}

TEST(PulseCalibration, AgcFollowsTheCalibratedSubsystemBothWays)
{
    for (const int type : {1, 26}) {
        SCOPED_TRACE(type);
        PanelRig rig(type);
        RecordedController controller(rig, type);
        // Type 26 calibrates the high frequency, whose settings are in slot 2; type 1 uses slot 1.
        const int slot = type == 26 ? 2 : 1;
        rig.Change(slot, [](SubsystemSettings& s) { s.AGC[0] = s.AGC[1] = 0; });
        auto dialog = Open<multiPulseCalibration>(rig.services);
        dialog->RefreshIfChanged();
        DialogDriver(*dialog).Click(1069);
        EXPECT_EQ(rig.Live(slot).AGC[0], 1);
        EXPECT_EQ(rig.Live(slot).AGC[1], 1);
        // Changed elsewhere: shown at the next refresh.
        rig.Change(slot, [](SubsystemSettings& s) { s.AGC[0] = 0; });
        dialog->RefreshIfChanged();
        EXPECT_EQ(dialog->GetButton(1069).GetCheck(), 0);
    }
}

TEST(PulseCalibration, WithoutAControllerNothingIsSentAndDoneStillStores)
{
    // The controller is shared by the whole process, so any left running is stopped before the
    // dialog opens.
    MultiPulseController::Stop();
    PanelRig rig(13);
    for (int slot : {1, 2})  // locked, as the frame's command locks them
        rig.Change(slot, [](SubsystemSettings& s) { s.PulseReselect = -1; });
    auto dialog = Open<PulseCalibrationJorv>(rig.services);
    DialogDriver d(*dialog);
    // The first five ids are the calibration buttons, which must do nothing without a controller.
    // The last, 1219, chooses the high frequency and still has to change the settings checked
    // below.
    for (int id : {1034, 1063, 1033, 1035, 1068, 1219})
        d.Click(id);
    // "High": the high frequency in multi-pulse mode, the low one out of it.
    const SubsystemSettings low = rig.Live(1), high = rig.Live(2);
    EXPECT_EQ(std::vector<int>({low.SonarOn, low.PulseMode, low.PulseClassLimitB}), std::vector<int>({0, 0, 3}));
    EXPECT_EQ(std::vector<int>({high.SonarOn, high.PulseMode, high.PulseClassLimitB}), std::vector<int>({1, 1, 1}));
    Enter(*dialog, 1060, "30");
    // Lets any paced send fall due, so that its absence below is not just a matter of timing.
    rig.clock->AdvanceMs(2000);
    dialog->RefreshIfChanged();
    d.Click(platform::ui::IDOK);
    // The offset is stored with slot 2 because the high frequency was chosen above.
    EXPECT_FLOAT_EQ(rig.Live(2).CalibrationOffset, 30.0f);
    EXPECT_GE(rig.Live(1).PulseReselect, 0);  // released
    EXPECT_GE(rig.Live(2).PulseReselect, 0);
    // Other commands are allowed here, since the frequency choice changes ordinary sonar settings
    // too; only the calibration types must be absent.
    for (const Command& c : rig.sonar.link.Take())
        EXPECT_EQ(kCalibration.count(c.type), 0u) << c;
    EXPECT_TRUE(rig.boxes.Boxes().empty());
}

TEST(PulseCalibration, ListsOfferTheCalibratablePulsesAndChoose)
{
    // On type 26 the list is subsystem 2's.
    {
        PanelRig rig(26);
        rig.Change(2, [](SubsystemSettings& s) { s.Pulse = "MP2"; });
        // The last number decides which pulses are listed: 16 and 31 are left out, 32 and 48 are
        // in. The table for slot 1 also has a pulse that would qualify, which shows that only the
        // calibrated slot is read.
        FeedPulses(rig, 2, {{"SP", "single 10 ms", 0, 16}, {"MP1", "multi 1", 0, 32}, {"X", "code 31", 0, 31},
                                 {"MP2", "multi 2", 0, 48}});
        FeedPulses(rig, 1, {{"LOW", "low multi", 0, 40}});
        RecordedController controller(rig, 26);
        auto dialog = Open<multiPulseCalibration>(rig.services);
        EXPECT_EQ(dialog->CalibratedSlot(), 2);
        dialog->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*dialog, 273), (std::vector<std::string>{"multi 1", "multi 2"}));
        // The selection is a position in the filtered list. MP2 is the fourth entry of the table
        // but the second one listed, so it has index 1.
        EXPECT_EQ(platform::ui::ComboBoxCtrl(dialog.get(), 273).GetCurSel(), 1);
        DialogDriver(*dialog).ChooseComboItem(273, 0);
        // The setting stores the pulse's id, not the text shown in the list.
        EXPECT_EQ(rig.Live(2).Pulse, "MP1");
        // A new table while open does not change the list.
        FeedPulses(rig, 2, {{"MP3", "multi 3", 0, 64}});
        dialog->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*dialog, 273).size(), 2u);
    }

    // A list of 31 calibratable pulses behind skipped ones shows 30.
    PanelRig many(1);
    std::vector<PulseEntry> pulses(5, PulseEntry{"S", "skipped", 0, 1});
    std::vector<std::string> names;
    for (int i = 0; i < 31; ++i)
        names.push_back("P" + std::to_string(i));
    // The names are complete before any c_str() is taken. Growing the vector afterwards could move
    // short strings and leave such pointers dangling, and the names have to outlive the entries
    // for the same reason.
    for (const std::string& n : names)
        pulses.push_back({n.c_str(), n.c_str(), 0, 33});
    FeedPulses(many, 1, pulses);
    // The controller of the first part was stopped at the end of its block, so this one starts
    // alone on the second rig's link.
    RecordedController other(many, 1);
    auto full = Open<multiPulseCalibration>(many.services);
    full->RefreshIfChanged();
    EXPECT_EQ(ComboItems(*full, 273).size(), 30u);
    // The limit counts the listed pulses and not the places in the table. If the five skipped ones
    // counted, the list would end at P24.
    EXPECT_EQ(ComboItems(*full, 273).back(), "P29");
}

TEST(PulseCalibration, TheFrequencyChoiceSwitchesTheSubsystemsAndTheLists)
{
    StripWindow w(22);
    PanelRig& rig = w.rig;
    // Gives the dialog the strip's window, through which the frequency choice also changes the
    // display layout.
    rig.services.displayWindow = [&w] { return &w.window; };
    rig.Change(1, [](SubsystemSettings& s) { s.PulseMode = 0; });
    rig.Change(2, [](SubsystemSettings& s) { s.PulseMode = 0; });
    FeedPulses(rig, 1, {{"L1", "low 1", 0, 32}});
    FeedPulses(rig, 2, {{"H1", "high 1", 0, 32}});
    // Started directly instead of through RecordedController, whose Take would drop the type 120
    // messages counted below.
    MultiPulseController::Start(rig.sonar.link, nullptr, 22, [](int) {});
    auto dialog = Open<PulseCalibrationJorv>(rig.services);
    PulseCalibrationJorv& jorv = static_cast<PulseCalibrationJorv&>(*dialog);
    // Neither in multi-pulse mode: the low frequency is calibrated.
    EXPECT_EQ(jorv.Code(), 20);
    EXPECT_EQ(rig.Live(1).PulseMode, 1);
    EXPECT_EQ(rig.Live(1).SonarOn, 1);
    EXPECT_EQ(rig.Live(2).SonarOn, 0);
    dialog->RefreshIfChanged();
    // Each frequency has its own pulse list, 274 for the low and 1217 for the high one, and only
    // that of the calibrated frequency can be used.
    EXPECT_TRUE(dialog->GetDlgItem(274).IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(1217).IsWindowEnabled());
    EXPECT_TRUE(dialog->GetButton(1218).GetCheck());

    // Drops what opening sent, so the counts below belong to the two clicks alone.
    rig.sonar.link.Take();
    DialogDriver d(*dialog);
    d.Click(1219);
    // Choosing the same frequency again must not switch the sonars a second time, though it does
    // ask for the status again. That is why both counts are 2, for different reasons.
    d.Click(1219);
    std::vector<Command> sent = rig.sonar.link.Take();
    const auto count = [&](int type) {
        return std::count_if(sent.begin(), sent.end(), [type](const Command& c) { return c.type == type; });
    };
    EXPECT_EQ(count(120), 2);   // Sonar On of both subsystems, once
    EXPECT_EQ(count(1180), 2);  // the status asked at each choice
    EXPECT_EQ(MultiPulseController::Instance()->CalibrationSubsystem(), 21);
    EXPECT_EQ(jorv.Code(), 21);
    EXPECT_EQ(dialog->CalibratedSlot(), 2);
    // (The strip's transmit page and the sonar's coupling rules go on from
    // the mode fields stored with it.)
    EXPECT_EQ(rig.Live(1).SonarOn, 0);
    EXPECT_EQ(rig.Live(2).SonarOn, 1);
    // The mask has one bit for each frequency: 2 for the high one here, and 1 once the low one is
    // chosen again below.
    EXPECT_EQ(w.host.app.SideScanOnMask.load(), 2);
    EXPECT_EQ(w.host.app.channelSelection1, 2);  // the layout followed
    dialog->RefreshIfChanged();
    EXPECT_FALSE(dialog->GetDlgItem(274).IsWindowEnabled());
    EXPECT_TRUE(dialog->GetDlgItem(1217).IsWindowEnabled());
    d.Click(1218);
    EXPECT_EQ(w.host.app.SideScanOnMask.load(), 1);
    EXPECT_EQ(MultiPulseController::Instance()->CalibrationSubsystem(), 20);
    dialog.reset();
    MultiPulseController::Stop();
}

TEST(PulseCalibration, OpeningSwitchesTheCalibratedDisplaysToCalibrationViewing)
{
    struct Case {
        int type;
        bool low, high;
    };
    // Type 1 calibrates the low frequency and type 26 the high one. On type 13 both displays are
    // switched, although only one frequency is calibrated at a time.
    for (const Case c : {Case{1, true, false}, Case{26, false, true}, Case{13, true, true}}) {
        SCOPED_TRACE(c.type);
        StripWindow w(c.type);
        w.rig.services.displayWindow = [&w] { return &w.window; };
        CSubBottomData& data = *w.window.Document();
        // Everything starts at 1, a value that calibration viewing replaces by 0 for the
        // corrections and by 2 for the lines, so a display left alone can be told from one that
        // was switched.
        data.speedCorrectLow = data.speedCorrectHigh = data.slantRangeLow = data.slantRangeHigh = 1;
        data.lines = {1, 1, 1, 1, 1, 1};
        RecordedController controller(w.rig, c.type);
        auto dialog = OpenFor(c.type, w.rig.services);
        dialog->SetMainFrame([] {});
        EXPECT_EQ(data.speedCorrectLow == 0 && data.slantRangeLow == 0, c.low);
        EXPECT_EQ(data.lines[0] == 2 && data.lines[1] == 2, c.low);
        EXPECT_EQ(data.speedCorrectHigh == 0 && data.slantRangeHigh == 0, c.high);
        EXPECT_EQ(data.lines[2] == 2 && data.lines[3] == 2, c.high);
        EXPECT_EQ(data.lines[4], 1);
    }
}

// A frame of the type with the program's panels; their sonar settings are
// the rig's, or the program's own that the frame's command locks.
struct FramedCalibration {
    // The controller is started before the frame is built and, by the order of the members, is
    // stopped after the frame is gone but before the rig's link.
    explicit FramedCalibration(int type, bool programSonar = false) : rig(type), controller(rig, type), frame(type)
    {
        frame.host.state.SystemType = type;
        services = std::make_shared<ControlPanelServices>(rig.services);
        if (programSonar) {
            // Without a settings object in the services, the panels work on the program's shared
            // one, which the test reads through SonarIF::Instance().
            services->sonar = nullptr;
            for (int slot : {1, 2})
                ChangeSettings(slot, [](SubsystemSettings& s) {
                    // The shared settings outlive a single frame, so both slots are put back to
                    // fixed values. Otherwise the second route would start from the results of the
                    // first, and equal outcomes would prove nothing.
                    s.PulseMode = 0;
                    s.PulseReselect = 0;
                    s.SonarOn = 5;
                    s.CalibrationOffset = s.CalibrationRegion = 0;
                });
        }
        RegisterControlPanels(frame.frame->Dialogs(), services);
        frame.frame->KillTimer(1);  // the test services the slots itself
    }
    PanelRig rig;
    RecordedController controller;
    FrameOfType frame;
    std::shared_ptr<ControlPanelServices> services;
};

// What closing stored and sent: the calibration mode messages and the
// settings of the two side-scan subsystems.
struct Finished {
    std::vector<Command> modes;
    // Offset and region alternate, slot 1 first: {15, 25, 15, 25} means offset 15 and region 25 in
    // both slots.
    std::vector<float> offsets;
    std::vector<int> locks, on;
    // Compares the fields in one go, so that a whole route can be checked against the other with a
    // single expectation.
    bool operator==(const Finished&) const = default;
};
// Lets a failed comparison print the values instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Finished& f)
{
    return o << ::testing::PrintToString(f.modes) << " offsets " << ::testing::PrintToString(f.offsets) << " locks "
             << ::testing::PrintToString(f.locks) << " on " << ::testing::PrintToString(f.on);
}

TEST(PulseCalibration, DoneAndTheFramesCommandRunTheSameFinish)
{
    for (const char* className : {"PulseCalibrationJorv", "multiPulseCalibration"}) {
        const int type = std::string(className) == "PulseCalibrationJorv" ? 13 : 26;
        SCOPED_TRACE(className);
        std::vector<Finished> routes;
        // Both routes are run from the same start: once with Done followed by the command, once
        // with the command alone.
        for (const bool byDone : {true, false}) {
            FramedCalibration f(type, true);
            SonarIF& sonar = SonarIF::Instance();
            CMainFrame& frame = *f.frame.frame;
            MainFrameDialogs& d = frame.Dialogs();
            ASSERT_TRUE(frame.SendCommand(32772));
            auto* dialog = dynamic_cast<PulseCalibrationDialog*>(d.Get(className));
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Window().TemplateId(), type == 13 ? 311 : 141);
            EXPECT_EQ(dialog->Window().GetWindowText(), "Pulse Calibration");
            // Slot 1's PulseReselect is -1 while the dialog is open. Finishing must release it,
            // which the locks collected below confirm.
            EXPECT_EQ(sonar.GetSettings(1).PulseReselect, -1);  // locked while open
            Enter(*dialog, 1060, "15");
            Enter(*dialog, 1061, "25");
            // Drops the messages of opening and typing, so that only those of the finish are
            // collected.
            f.controller.Take();
            if (byDone) {
                DialogDriver(dialog->Window()).Click(platform::ui::IDOK);
                EXPECT_EQ(d.GetState(className), State::Closed);
            }
            // Collects what Done alone sent, before the command has a chance to add anything. In
            // the other route nothing has been finished yet.
            Finished done;
            for (const Command& c : f.controller.Take())
                if (c.type == 1186)
                    done.modes.push_back(c);
            // The command after Done, before the frame's service, or alone.
            ASSERT_TRUE(frame.SendCommand(32772));
            EXPECT_EQ(d.GetState(className), State::Empty);
            Finished r;
            for (const Command& c : f.controller.Take())
                if (c.type == 1186)
                    r.modes.push_back(c);
            if (byDone) {
                EXPECT_TRUE(r.modes.empty()) << "finished twice";
                // The mode messages of the Done route were sent earlier, so they are moved into
                // the result here to make the two routes comparable.
                r.modes = done.modes;
            }
            for (int slot : {1, 2}) {
                const SubsystemSettings s = sonar.GetSettings(slot);
                r.offsets.push_back(s.CalibrationOffset);
                r.offsets.push_back(s.CalibrationRegion);
                r.locks.push_back(s.PulseReselect);
                r.on.push_back(s.SonarOn);
            }
            routes.push_back(r);
            EXPECT_TRUE(f.rig.boxes.Boxes().empty());
        }
        ASSERT_EQ(routes.size(), 2u);
        EXPECT_EQ(routes[0], routes[1]);
        if (type == 13) {
            // On type 13 both frequencies leave calibration mode (1186 with value 1), both slots
            // receive the typed offset and region, the locks are released and both sonars are off.
            const Finished expected{{Set(1186, 20, 0, 1), Set(1186, 21, 0, 1)}, {15, 25, 15, 25}, {1, 1}, {0, 0}};
            EXPECT_EQ(routes[0], expected);
        } else {
            // Type 26 calibrates subsystem 21 alone, so only that one is told to leave the mode,
            // yet the locks of both slots are released.
            EXPECT_EQ(routes[0].modes, (std::vector<Command>{Set(1186, 21, 0, 1)}));
            EXPECT_EQ(routes[0].locks, (std::vector<int>{1, 1}));
        }
    }
}

TEST(PulseCalibrationGallery, BothDialogsAtTheirRealSize)
{
    const std::filesystem::path folder = std::filesystem::path(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    for (const char* className : {"multiPulseCalibration", "PulseCalibrationJorv"}) {
        const int type = std::string(className) == "PulseCalibrationJorv" ? 22 : 1;
        FramedCalibration f(type);
        // Set before the dialog opens, so that the picture shows a selected pulse and a checked
        // AGC box.
        f.rig.Change(1, [](SubsystemSettings& s) {
            s.Pulse = "MP2";
            s.AGC[0] = 1;
        });
        FeedPulses(f.rig, 1, {{"MP1", "  4-12 kHz multi-pulse 20 ms", 0, 32},
                                   {"MP2", "  6-14 kHz multi-pulse 10 ms", 0, 48}});
        FeedPulses(f.rig, 2, {{"HP1", " 20-30 kHz multi-pulse 5 ms", 0, 32}});
        CMainFrame& frame = *f.frame.frame;
        frame.SendCommand(32772);
        FrameDialog* d = frame.Dialogs().Get(className);
        ASSERT_NE(d, nullptr);
        d->RefreshIfChanged();
        // The size is given in dialog units, which depend on the dialog's font, so it is converted
        // to pixels before comparing with the client area.
        const platform::draw::Rect size = d->Window().MapDialogRect({0, 0, 680, 44});
        EXPECT_EQ(d->Window().GetClientRect().Width(), size.Width()) << className;
        EXPECT_EQ(d->Window().GetClientRect().Height(), size.Height()) << className;
        const std::string file = (folder / (std::string(className) + ".png")).string();
        EXPECT_TRUE(DialogDriver(d->Window()).SaveScreenshot(file)) << file;
        // Sent while the dialog is open, so it finishes the calibration and empties the slot
        // before the frame and its rig are destroyed.
        frame.SendCommand(32772);
    }
}

}  // namespace
}  // namespace nerivade::test
