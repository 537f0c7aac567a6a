// The navigation dialogs driven by control id: the primary input's baud,
// the fixed offsets (refused, not clamped, out of range), the sensor
// placement and the output switches.

#include <gtest/gtest.h>

#include "configpages/windows/configNav.h"
#include "configpages/windows/tests/ConfigTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// A negative selection means that nothing is selected and is answered with an empty text, so the
// list is not asked for an item at index -1.
std::string Selected(platform::ui::Dialog& d, int id)
{
    auto list = d.GetComboBox(id);
    const int sel = list.GetCurSel();
    return sel < 0 ? "" : list.GetLBText(sel);
}

TEST(configNav, AnUnlistedLiveBaudIsLeftAloneUntilChosen)
{
    ConfigRig rig(4);
    NavigationInputSettings block = rig.navigation.GetSettings();
    // The list has no entry for 57600, so neither filling the dialog nor a refresh may replace it
    // with a listed rate.
    block.ports[0].baud = 57600;
    rig.navigation.SetSettings(block);
    // Read after the setup's own store, so any later difference comes from the dialog.
    const std::int32_t changes = rig.navigation.GetSettings().changeCounter;
    auto d = OpenDialog<configNav>(rig.services);
    d->RefreshIfChanged();
    EXPECT_EQ(Selected(*d, 1103), "");
    EXPECT_EQ(rig.navigation.GetSettings().ports[0].baud, 57600);
    EXPECT_EQ(rig.navigation.GetSettings().changeCounter, changes);
    EXPECT_EQ(d->GetComboBox(1106).GetCount(), 0);  // no sentence yet

    // Entry 3 is 9600. Only this choice by the user replaces the unlisted rate.
    DialogDriver(*d).ChooseComboItem(1103, 3);
    EXPECT_EQ(rig.navigation.GetSettings().ports[0].baud, 9600);
    // Changed elsewhere: shown at the next refresh.
    block = rig.navigation.GetSettings();
    block.ports[0].baud = 4800;
    rig.navigation.SetSettings(block);
    d->RefreshIfChanged();
    // The list pads its rates to five places, hence the leading space.
    EXPECT_EQ(Selected(*d, 1103), " 4800");
}

TEST(CNavOffsetsConfig, OffsetsInsideTheirLimitsAreStoredInBothSets)
{
    ConfigRig rig(4);
    auto d = OpenDialog<CNavOffsetsConfig>(rig.services);
    struct Entry {
        int id;
        const char* typed;
        int offset;
        float stored;
        const char* shown;
    };
    // Each row ties a control to its index in the offset arrays; the ids do not run in the order
    // of the indexes. The limits themselves are refused: 360 leaves 0, while 359.99 is stored. A
    // refused entry keeps the last stored value, so nan after 12.5 still shows 12.5. Field 1163
    // shows four decimals where the others show two.
    const Entry entries[] = {
        {1168, "360", 8, 0.0f, "  0.00"},       {1168, "359.99", 8, 359.99f, "359.99"},
        {1171, "500", 4, 0.0f, "  0.00"},       {1171, "-499.5", 4, -499.5f, "-499.50"},
        {1169, "1000", 6, 0.0f, "  0.00"},      {1165, "400", 0, 0.0f, "  0.00"},
        {1163, "12.5", 2, 12.5f, " 12.5000"},    {1163, "nan", 2, 12.5f, " 12.5000"},
        {1166, "letters", 10, 0.0f, "  0.00"},
    };
    for (const Entry& e : entries) {
        Enter(*d, e.id, e.typed);
        const NavigationInputSettings after = rig.navigation.GetSettings();
        const auto at = static_cast<std::size_t>(e.offset);
        // The live and the configured set must both hold the value, and the field must show it
        // even when the typed text was refused.
        EXPECT_EQ(after.offsets[at], e.stored) << e.id << " " << e.typed;
        EXPECT_EQ(after.configuredOffsets[at], e.stored) << e.id << " " << e.typed;
        EXPECT_EQ(Shown(*d, e.id), e.shown) << e.id << " " << e.typed;
    }
    // A store raises both sets' change counts (leaving the previous field
    // commits its shown value once more).
    const NavigationInputSettings before = rig.navigation.GetSettings();
    Enter(*d, 1164, "1.5");
    const NavigationInputSettings after = rig.navigation.GetSettings();
    // The number of stores is left open, so only a rise is checked here, and below that both
    // counts rise by the same amount.
    EXPECT_GT(after.offsetsChangeCount, before.offsetsChangeCount);
    EXPECT_EQ(after.configuredOffsetsChangeCount - before.configuredOffsetsChangeCount,
              after.offsetsChangeCount - before.offsetsChangeCount);
    EXPECT_EQ(after.offsets[1], 1.5f);
    // An offset changed elsewhere shows at the next refresh.
    NavigationInputSettings block = rig.navigation.GetSettings();
    // Only the live set is changed, which shows that the field reads that one and not the
    // configured set.
    block.offsets[9] = 2.5f;
    rig.navigation.SetSettings(block);
    d->RefreshIfChanged();
    EXPECT_EQ(Shown(*d, 1167), "  2.50");
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(ASLSensorOffsets, PlacementIsClampedAndOutputsSwitchAtOnce)
{
    ConfigRig rig(18);
    auto d = OpenDialog<ASLSensorOffsets>(rig.services);
    // These fields clamp where the fixed offsets refuse: 250 is stored as 100 and -3 as 0. Text
    // that is no number leaves the stored value shown.
    Enter(*d, 1479, "250");
    EXPECT_EQ(rig.records.general.arrayOffset, 100.0f);
    EXPECT_EQ(Shown(*d, 1479), " 100");
    Enter(*d, 1480, "-3");
    EXPECT_EQ(rig.records.general.pressureSensorOffset, 0.0f);
    EXPECT_EQ(Shown(*d, 1480), "   0");
    Enter(*d, 1480, "abc");
    EXPECT_EQ(Shown(*d, 1480), "   0");

    auto out = OpenDialog<configNavOut>(rig.services);
    // The two switches are separate: the first click sets the depth output and must leave the
    // heading output at 0 until its own button is clicked.
    DialogDriver(*out).Click(1219);
    EXPECT_EQ(rig.records.general.depthOutput, 1);
    EXPECT_EQ(rig.records.general.headingOutput, 0);
    DialogDriver(*out).Click(1266);
    EXPECT_EQ(rig.records.general.headingOutput, 1);
    EXPECT_TRUE(rig.NoBoxes());
}

}  // namespace
}  // namespace nerivade::test
