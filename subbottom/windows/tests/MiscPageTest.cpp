// "Misc": typed values clamp into their ranges, the track indicator offset
// is typed in hexadecimal, and "New Mark" raises and logs the event mark.
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/CfgDevices.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;

TEST(MiscPage, TypedValuesClampAndTheOffsetIsHexadecimal)
{
    // Makes a reader for one field of the general settings. RunTypedCases can then look at the
    // stored value, turned into a double, besides the text on the page.
    const auto general = [](int GeneralSettingsFields::*field) {
        return [field](PageStand& s) { return double(s.general.Get().*field); };
    };
    const auto offset = general(&GeneralSettingsFields::BottomTrackIndicatorOffset);
    PageStand stand;
    CfgDevices page(stand.services);
    ShownAlone shown(page);
    // Rows run in order on one page and lean on the one before. "3E8" is 3*256 + 14*16 + 8 = 1000,
    // the top of the range, so "3E9" (1001) falls back to it. Text that is no number, such as
    // "xyz" or "abc", leaves the last good value standing.
    RunTypedCases(stand, page, CfgDevices::IdAnnotation, {
        {CfgDevices::IdTrackOffset, "10", "10", offset, 16},
        {CfgDevices::IdTrackOffset, "3E8", "3e8", offset, 1000},
        {CfgDevices::IdTrackOffset, "3E9", "3e8", offset, 1000},
        {CfgDevices::IdTrackOffset, "xyz", "3e8", offset, 1000},
        {CfgDevices::IdSoundSpeed, "1800", "1700", general(&GeneralSettingsFields::WaterSoundSpeed), 1700},
        {CfgDevices::IdSoundSpeed, "abc", "1700", general(&GeneralSettingsFields::WaterSoundSpeed), 1700},
        {CfgDevices::IdMark, "70000", "65500", general(&GeneralSettingsFields::MarkNumber), 65500},
        {CfgDevices::IdSalinity, "-3", "0", general(&GeneralSettingsFields::SalinityPPM), 0},
    });
    DialogDriver driver(page);
    // The choice is stored at once and as a colour value, not as the index 4.
    driver.ChooseComboItem(CfgDevices::IdPitchColour, 4);
    EXPECT_EQ(stand.general.Get().RGBPitch, 657930);
}

TEST(MiscPage, NewMarkTwiceRaisesTheMarkByTwoWithTwoLogLines)
{
    PageStand stand;
    CfgDevices page(stand.services);
    ShownAlone shown(page);
    // Starting values are read and not assumed, so the checks below count only what the two clicks
    // add.
    const int mark = stand.general.Get().MarkNumber;
    const int lines = stand.log.GetLineCount();
    DialogDriver driver(page);
    driver.Click(CfgDevices::IdNewMark);
    driver.Click(CfgDevices::IdNewMark);
    EXPECT_EQ(stand.general.Get().MarkNumber, mark + 2);
    // Stops here if the lines are missing, since the next check reads the newest one by its
    // number.
    ASSERT_EQ(stand.log.GetLineCount(), lines + 2);
    // Log lines are numbered from 1, so the newest has the number of the count. A missing line
    // becomes an empty text and fails the search.
    EXPECT_NE(stand.log.GetLine(lines + 2).value_or("").find("EVENT MARK : " + std::to_string(mark + 2)),
              std::string::npos);
    // The page shows it at the next poll.
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(CfgDevices::IdMark), std::to_string(mark + 2));
}

} // namespace
} // namespace subbottom::test
