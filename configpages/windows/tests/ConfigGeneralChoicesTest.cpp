// The tow vehicle and external features dialogs: clicks into the general
// settings, and the fields changed elsewhere shown within one refresh.

#include <gtest/gtest.h>

#include "configpages/windows/configTowVehicle.h"
#include "configpages/windows/tests/ConfigTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

TEST(configTowVehicle, ButtonsStoreTheModelEachTime)
{
    ConfigRig rig(5);
    GeneralSettings& g = rig.records.general;
    // No button of the group stands for -1, so the radio index is -1 and the first click below is
    // a real change.
    g.FishType = -1;
    auto d = OpenDialog<configTowVehicle>(rig.services);
    EXPECT_EQ(d->GetRadioIndex(1235), -1);
    DialogDriver(*d).Click(1236);
    EXPECT_EQ(g.FishType, 241);
    const std::int32_t changes = g.GetChangeCount();
    // Clicking the button already chosen stores 241 again and still raises the change count by
    // exactly one: the store is not skipped for an equal value.
    DialogDriver(*d).Click(1236);
    EXPECT_EQ(g.FishType, 241);
    EXPECT_EQ(g.GetChangeCount(), changes + 1);
    g.FishType = 240;
    d->RefreshIfChanged();
    EXPECT_EQ(d->GetRadioIndex(1235), 0);
}

TEST(configTarget2, SwitchesAtOnceAndNoTargetLoggingOnType48)
{
    ConfigRig rig(48);
    GeneralSettings& g = rig.records.general;
    g.CoverageMapping = 1;
    auto d = OpenDialog<configTarget2>(rig.services);
    EXPECT_FALSE(d->GetDlgItem(1219).IsWindowVisible());
    // CoverageMapping starts at 1, so this one click clears it to 0 in the record with no refresh
    // or apply step between.
    DialogDriver(*d).Click(1220);
    EXPECT_EQ(g.CoverageMapping, 0);
    // The box is hidden on type 48, yet its check mark still follows the record at a refresh.
    g.TargetLogging = 1;
    d->RefreshIfChanged();
    EXPECT_EQ(d->IsDlgButtonChecked(1219), 1);
}

}  // namespace
}  // namespace nerivade::test
