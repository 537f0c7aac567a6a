// The display configuration dialogs driven by control id: the general
// settings, the display window's data object and the display channel
// records they change, and the live changes they show.

#include <gtest/gtest.h>

#include "configpages/windows/configDisplay.h"
#include "configpages/windows/tests/ConfigTestSupport.h"
#include "display/DisplayProcessingParameters.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// Each test builds a ConfigRig for one system type, opens a dialog through OpenDialog, types,
// clicks or spins by control id, and compares the stored field with the text shown. Display values
// sit in rig.data, general ones in rig.records.general and channel ones in rig.records.store.
// Values written straight into those records stand for changes made elsewhere and appear after
// RefreshIfChanged. The tables run top to bottom on one open dialog, so a rejected entry is
// expected to keep what the row before it left.
struct Entry {
    int id;
    const char* typed;
    // A double holds both the float speeds and the integer mark number, and the expected values,
    // such as 2.5 and 1700, are exact in it.
    double stored;
    const char* shown;
};

TEST(configDisplaySS, TypedValuesAreClampedStoredAndShown)
{
    ConfigRig rig(4);
    auto d = OpenDialog<configDisplaySS>(rig.services);
    GeneralSettings& general = rig.records.general;
    // Maps an edit's id to the field behind it. Only 255 reads the display data object; the
    // default branch serves 1091, the one remaining id in the table.
    const auto live = [&](int id) -> double {
        switch (id) {
        case 255: return rig.data->WaterSoundSpeed;
        case 257: return general.MarkNumber;
        case 1087: return general.ManualBottom;
        default: return general.ManualSpeed;
        }
    };
    // 1750 is cut to 1700 and 1390 raised to 1400, while rejected text keeps the previous row's
    // value: 1091 still holds 2.5 after "inf". The mark number behaves differently: 1048500 is not
    // cut to a limit but becomes 0.
    const Entry entries[] = {
        {255, "1750", 1700, " 1700"},     {255, "1390", 1400, " 1400"},   {255, "abc", 1400, " 1400"},
        {257, "1234", 1234, "   1234"},   {257, "1048500", 0, "      0"}, {257, "abc", 0, "      0"},
        {1087, "9500", 9000, "9000.0"},   {1087, "nan", 9000, "9000.0"},  {1091, "25", 20, "20.00"},
        {1091, "2.5", 2.5, " 2.50"},      {1091, "inf", 2.5, " 2.50"},
    };
    for (const Entry& e : entries) {
        Enter(*d, e.id, e.typed);
        EXPECT_DOUBLE_EQ(live(e.id), e.stored) << e.id << " '" << e.typed << "'";
        // The edit must be rewritten from the stored value, padding included, so a typed 1750
        // reads back as 1700 with a leading space.
        EXPECT_EQ(Shown(*d, e.id), e.shown) << e.id << " '" << e.typed << "'";
    }
    // An entry in 255 must reach the general settings as well; 1400 is what the last 255 row left.
    EXPECT_EQ(general.GetWaterSoundSpeed(), 1400.0f);
    EXPECT_EQ(rig.markResets, 3);  // letters never reach the digits-only field
    EXPECT_TRUE(d->IsWindowVisible());
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configDisplaySS, SpinsChecksRadiosAndLists)
{
    ConfigRig rig(4);
    rig.data->WaterSoundSpeed = 1500;
    // The 3s make a change to 1 visible, so the checks below can tell the low pair, which must
    // switch, from HighPort, which must keep its 3.
    rig.data->lines = {3, 3, 3, 3, 1, 1};
    {
        // The record is edited in place between lock and unlock; the block ends the reference's
        // scope so that it cannot be used after the unlock.
        DisplayProcessingParameters& r = rig.records.store.LockChannelParameters(3);
        r.TVG = 17;
        r.AutoNormalizeOn = 0;
        rig.records.store.UnlockChannelParameters(3);
    }
    auto d = OpenDialog<configDisplaySS>(rig.services);
    DialogDriver drive(*d);
    drive.ClickSpin(256, true);
    EXPECT_EQ(rig.data->WaterSoundSpeed, 1510.0f);
    EXPECT_EQ(rig.records.general.GetSedimentSoundSpeed(), 1510.0f);
    EXPECT_EQ(Shown(*d, 255), " 1510");

    drive.Click(1100);  // low speed correction on
    EXPECT_EQ(rig.data->speedCorrectLow, 1);
    EXPECT_EQ(rig.data->lines[CSubBottomData::LowPort], 1);
    EXPECT_EQ(rig.data->lines[CSubBottomData::LowStarboard], 1);
    EXPECT_EQ(rig.data->lines[CSubBottomData::HighPort], 3);

    // A copy, so that the request counters can be compared by difference once the clicks have
    // changed the stored record.
    const DisplayProcessingParameters before = rig.records.store.GetChannelParameters(3);
    // Starting from the 0 stored above, an odd number of clicks leaves the switch at 1.
    drive.Click(1446);
    drive.Click(1446);
    drive.Click(1446);
    drive.Click(1448);
    const DisplayProcessingParameters after = rig.records.store.GetChannelParameters(3);
    EXPECT_EQ(after.AutoNormalizeOn, 1);
    EXPECT_EQ(after.NormalizeRequests, before.NormalizeRequests + 2);
    EXPECT_EQ(after.NormalizeRequests2, before.NormalizeRequests2 + 2);
    // The reference is the TVG of 17 given to the record before the dialog opened.
    EXPECT_EQ(after.RefTVG, 17.0f);

    drive.Click(1145);
    EXPECT_EQ(rig.records.general.PressureSource, 2);
    // This dialog edits two channel records: 1086 lands in record 3 and 1095 in record 2, so
    // swapping them would fail here.
    drive.Click(1086);
    EXPECT_EQ(rig.records.store.GetChannelParameters(3).TVGOrigin, 0);
    drive.Click(1095);
    EXPECT_EQ(rig.records.store.GetChannelParameters(2).TVGOrigin, 1);
    drive.ChooseComboItem(1098, 3);
    EXPECT_EQ(rig.data->PixelDisplay, 3);
    drive.ChooseComboItem(1097, 1);
    EXPECT_EQ(rig.data->PixelDisplay2, 1);

    // A value changed elsewhere shows after one refresh.
    rig.data->slantRangeLow = 1;
    // Neither this write nor the one above calls MarkChanged, yet a single refresh has to pick up
    // both.
    rig.records.general.MarkNumber = 77;
    d->RefreshIfChanged();
    EXPECT_EQ(d->IsDlgButtonChecked(1099), 1);
    EXPECT_EQ(Shown(*d, 257), "     77");
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configDisplaySS, WithoutADisplayWindowDisplayDataIsLeftAlone)
{
    ConfigRig rig(4);
    // The displayDocument service returns data.get() at each call, so from here on the dialog is
    // given null.
    rig.data.reset();
    auto d = OpenDialog<configDisplaySS>(rig.services);
    // Read after opening, so the comparison covers only the typed entry and the spin. Neither may
    // change even the general settings' own sound speed when the display data is absent.
    const float speed = rig.records.general.WaterSoundSpeed;
    Enter(*d, 255, "1600");
    DialogDriver(*d).ClickSpin(256, true);
    EXPECT_EQ(rig.records.general.WaterSoundSpeed, speed);
    // -1 means no selection: there is no PixelDisplay value to select from.
    EXPECT_EQ(d->GetComboBox(1098).GetCurSel(), -1);
    // The mark number belongs to the general settings, so it stays editable without a display
    // window.
    Enter(*d, 257, "12");
    EXPECT_EQ(rig.records.general.MarkNumber, 12);
}

TEST(configDisplaySB, TwoRecordsAtOnce)
{
    ConfigRig rig(5);
    auto d = OpenDialog<configDisplaySB>(rig.services);
    const DisplayProcessingParameters before0 = rig.records.store.GetChannelParameters(0);
    const DisplayProcessingParameters before1 = rig.records.store.GetChannelParameters(1);
    DialogDriver drive(*d);
    drive.Click(1086);
    // Clearing a set check first makes the next click a switch from off to on, whatever the
    // starting state. The expected rise of 1 then also requires that switching off adds no
    // request.
    if (d->IsDlgButtonChecked(1447))
        drive.Click(1447);
    drive.Click(1447);
    for (int record : {0, 1}) {
        const DisplayProcessingParameters& before = record == 0 ? before0 : before1;
        const DisplayProcessingParameters r = rig.records.store.GetChannelParameters(record);
        EXPECT_EQ(r.TVGOrigin, 0) << record;
        EXPECT_EQ(r.AutoNormalizeOn, 1) << record;
        EXPECT_EQ(r.NormalizeRequests, before.NormalizeRequests + 1) << record;
        EXPECT_EQ(r.NormalizeRequests2, before.NormalizeRequests2) << record;
    }
    drive.Click(1140);
    EXPECT_EQ(rig.records.general.PressureSource, 0);
    Enter(*d, 259, "1048501");
    EXPECT_EQ(rig.records.general.MarkNumber, 0);
    // Record 0 changed elsewhere shows at the next refresh.
    {
        // Clicks write records 0 and 1 together, but a change to record 0 alone is enough for the
        // check to show.
        DisplayProcessingParameters& r = rig.records.store.LockChannelParameters(0);
        r.AutoTvgOn = 1;
        rig.records.store.UnlockChannelParameters(0);
    }
    d->RefreshIfChanged();
    EXPECT_EQ(d->IsDlgButtonChecked(1449), 1);
}

}  // namespace
}  // namespace nerivade::test

namespace nerivade::test {
namespace {

// The feet dialog keeps the display data and the general settings on the
// same sound speed, within what the general settings accept.
TEST(configDisplayIMP, FeetEntriesStoreMetresInBothRecords)
{
    ConfigRig rig(18);
    auto d = OpenDialog<configDisplayIMP>(rig.services);
    GeneralSettings& g = rig.records.general;
    // Hides the file's outer Entry inside this test; the control id is dropped because each row
    // types into 255.
    struct Entry {
        const char* typed;
        float metres;
        const char* shown;
    };
    // Limits apply in metres, after conversion. 4000 ft is about 1219 m, raised to 1400 m and
    // shown as 4593 ft; 9500 ft is about 2896 m, cut to 1700 m and shown as 5577 ft. 5000 ft is
    // about 1524 m, within range, and comes back unchanged.
    for (const Entry e : {Entry{"4000", 1400.0f, " 4593"}, Entry{"5000", static_cast<float>(5000 / 3.28084), " 5000"},
                          Entry{"9500", 1700.0f, " 5577"}, Entry{"abc", 1700.0f, " 5577"}}) {
        Enter(*d, 255, e.typed);
        // The feet conversion rounds, so the comparison allows a few units in the last place
        // instead of demanding equality.
        EXPECT_FLOAT_EQ(rig.data->WaterSoundSpeed, e.metres) << e.typed;
        EXPECT_FLOAT_EQ(g.GetWaterSoundSpeed(), e.metres) << e.typed;
        EXPECT_EQ(Shown(*d, 255), e.shown) << e.typed;
    }
    Enter(*d, 1093, "25000");
    // The depth limit shows as a round 20000 ft, while the record holds the same depth in metres,
    // about 6096.
    EXPECT_FLOAT_EQ(g.ManualDepth, static_cast<float>(20000 / 3.28084));
    EXPECT_EQ(Shown(*d, 1093), "20000");
    DialogDriver(*d).Click(1097);
    // Compared with the state the click left, so the test need not know whether the box started
    // checked. A set check means source 0.
    EXPECT_EQ(g.DepthSource, d->IsDlgButtonChecked(1097) ? 0 : 1);
    Enter(*d, 1091, "60");
    EXPECT_EQ(g.ManualSpeed, 50.0f);
    EXPECT_TRUE(rig.NoBoxes());
}

}  // namespace
}  // namespace nerivade::test

namespace nerivade::test {
namespace {

// The multi-pulse display: the pulse phase is kept zero-based and shown
// one-based; the manual phase stays within 1 to 4.
TEST(configDisplayDYLD, PhasesTypedAndSpun)
{
    ConfigRig rig(10);
    auto d = OpenDialog<configDisplayDYLD>(rig.services);
    GeneralSettings& g = rig.records.general;
    // Takes the id of an edit, not of its spin; the loop below translates spin ids before calling
    // it.
    const auto live = [&](int id) { return id == 1096 ? g.DYLDisplayTop : g.ManualPhase; };
    struct Step {
        int id;
        const char* typed;  // null: a spin step of `direction`
        int direction;
        std::int32_t stored;
        const char* shown;
    };
    // Typed phases for 1096 are limited to 1 to 4 and stored one lower: "9" becomes 4 and is
    // stored as 3. Spins continue from the row before, so 1 steps to 2, then 3, and stays there at
    // the end of the range. ManualPhase is stored as shown, but a spin pads the text where typing
    // does not.
    const Step steps[] = {
        {1096, "0", 0, 0, " 1"},    {1096, "9", 0, 3, " 4"},    {1096, "2", 0, 1, " 2"},   {1096, "abc", 0, 1, " 2"},
        {1097, nullptr, 1, 2, " 3"}, {1097, nullptr, 1, 3, " 4"}, {1097, nullptr, 1, 3, " 4"},
        {1097, nullptr, -1, 2, " 3"}, {1096, "1", 0, 0, " 1"},   {1097, nullptr, -1, 0, " 1"},
        {1100, "0", 0, 1, "1"},     {1100, "7", 0, 4, "4"},     {1100, "nan", 0, 4, "4"},  {1101, nullptr, 1, 4, " 4"},
        {1101, nullptr, -1, 3, " 3"}, {1101, nullptr, -1, 2, " 2"}, {1101, nullptr, -1, 1, " 1"},
        {1101, nullptr, -1, 1, " 1"},
    };
    DialogDriver drive(*d);
    for (const Step& s : steps) {
        // Spin 1097 belongs to edit 1096 and spin 1101 to edit 1100; stored value and text are
        // read through the edit.
        const int edit = s.id == 1097 ? 1096 : s.id == 1101 ? 1100 : s.id;
        if (s.typed)
            Enter(*d, s.id, s.typed);
        else
            drive.ClickSpin(s.id, s.direction > 0);
        EXPECT_EQ(live(edit), s.stored) << s.id << " " << (s.typed ? s.typed : "spin");
        EXPECT_EQ(Shown(*d, edit), s.shown) << s.id << " " << (s.typed ? s.typed : "spin");
    }
    drive.Click(1095);
    EXPECT_EQ(g.DYLTopReplication, d->IsDlgButtonChecked(1095));
    drive.Click(1099);
    EXPECT_EQ(g.ManualPhaseOverride, 1);
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configDisplayDYLD, OneGroupOnRecordTwoAndBothSpeedCorrections)
{
    ConfigRig rig(10);
    rig.data->lines = {3, 3, 3, 3, 1, 1};
    rig.data->speedCorrectHigh = 0;
    rig.data->speedCorrectLow = 0;
    auto d = OpenDialog<configDisplayDYLD>(rig.services);
    DialogDriver drive(*d);
    // One click sets both the low and high flags and moves all four lines from 3 to 1, unlike the
    // side-scan test above, where the high line keeps its 3.
    drive.Click(1090);
    EXPECT_EQ(rig.data->speedCorrectLow, 1);
    EXPECT_EQ(rig.data->speedCorrectHigh, 1);
    for (int line : {CSubBottomData::LowPort, CSubBottomData::LowStarboard, CSubBottomData::HighPort,
                     CSubBottomData::HighStarboard})
        EXPECT_EQ(rig.data->lines[static_cast<std::size_t>(line)], 1) << line;
    drive.Click(1089);
    EXPECT_EQ(rig.data->slantRangeLow, d->IsDlgButtonChecked(1089));
    const DisplayProcessingParameters before = rig.records.store.GetChannelParameters(2);
    drive.Click(1086);
    // Same approach as in the two-record test: start from off, so that the last click is the one
    // that switches on and counts once.
    if (d->IsDlgButtonChecked(1447))
        drive.Click(1447);
    drive.Click(1447);
    const DisplayProcessingParameters after = rig.records.store.GetChannelParameters(2);
    EXPECT_EQ(after.TVGOrigin, 0);
    EXPECT_EQ(after.AutoNormalizeOn, 1);
    EXPECT_EQ(after.NormalizeRequests, before.NormalizeRequests + 1);
    d->RefreshIfChanged();  // fills the list
    drive.ChooseComboItem(1098, 3);
    EXPECT_EQ(rig.data->PixelDisplay, 3);
    drive.ClickSpin(1088, true);
    // The expected text is built from the stored value, so the check covers their agreement and
    // the format, not the size of the spin step.
    EXPECT_EQ(Shown(*d, 1087), FormatNumber("%6.1f", rig.records.general.ManualBottom));
    Enter(*d, 257, "1048500");
    EXPECT_EQ(rig.records.general.MarkNumber, 0);
    EXPECT_TRUE(rig.NoBoxes());
}

// Any change of the general settings shows at the next refresh, even
// without a display window.
TEST(configDisplayDYLD, ReloadsAfterEveryGeneralChange)
{
    // Both passes expect the same results, because the fields checked here come from the general
    // settings and not from rig.data.
    for (const bool window : {true, false}) {
        ConfigRig rig(10);
        if (!window)
            rig.data.reset();
        auto d = OpenDialog<configDisplayDYLD>(rig.services);
        GeneralSettings& g = rig.records.general;
        // Direct writes leave the change mark alone, so the refresh that follows has nothing to
        // notice and the old phase stays on screen.
        g.DYLDisplayTop = 2;
        g.ManualPhase = 3;
        g.ManualPhaseOverride = 1;
        g.DYLTopReplication = 0;
        g.ManualSpeed = 4.5f;
        d->RefreshIfChanged();
        EXPECT_EQ(Shown(*d, 1096), " 1") << window;  // no change mark yet
        g.MarkChanged();
        d->RefreshIfChanged();
        // The zero-based 2 shows as 3, while ManualPhase 3 below shows unchanged.
        EXPECT_EQ(Shown(*d, 1096), " 3") << window;
        EXPECT_EQ(Shown(*d, 1100), "3") << window;
        EXPECT_EQ(d->IsDlgButtonChecked(1099), 1) << window;
        EXPECT_EQ(d->IsDlgButtonChecked(1095), 0) << window;
        EXPECT_EQ(Shown(*d, 1091), "  4.50") << window;
    }
}

}  // namespace
}  // namespace nerivade::test
