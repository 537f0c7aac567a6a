// The "Logs" and "Live Video" tabs on a sheet of their own, over a message
// log and a live video manager of the test's own, driven as an operator
// would.
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/LiveVideo.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/windows/SetupLogs.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace vantu::test {
namespace {

using namespace platform::ui;

// One page shown alone on a sheet.
template <class Page, class Owner>
struct PageStand {
    // The order of these members matters. Each is built before the ones below it and destroyed
    // after them, so the owner exists when the page takes its reference and outlives the page, and
    // the sheet made from the page goes first.
    TempProfile profile;
    Owner owner;
    Page page{owner};
    ShownAlone shown{page};
};

std::string Listed(SetupLogs& page, int row) { return page.GetListBox(SetupLogs::IdLines).GetText(row); }
int ListCount(SetupLogs& page) { return page.GetListBox(SetupLogs::IdLines).GetCount(); }

TEST(LogsPage, ListsTheNewestEightyLinesNewestFirstUnlessPaused)
{
    PageStand<SetupLogs, MessageLog> s;
    for (int i = 1; i <= 200; ++i)
        s.owner.AddLine("line " + std::to_string(i));
    s.page.Refresh();
    ASSERT_EQ(ListCount(s.page), 80);
    EXPECT_NE(Listed(s.page, 0).find("line 200"), std::string::npos) << Listed(s.page, 0);
    EXPECT_NE(Listed(s.page, 79).find("line 121"), std::string::npos) << Listed(s.page, 79);
    EXPECT_EQ(s.page.GetDlgItemText(SetupLogs::IdLineCount), "Log Entrys 200");
    // Paused: the list stands still while the count goes on.
    DialogDriver(s.page).Click(SetupLogs::IdPause);
    s.owner.AddLine(std::string(200, 'x'));
    s.owner.AddLine("after");
    s.page.Refresh();
    EXPECT_EQ(s.page.GetDlgItemText(SetupLogs::IdLineCount), "Log Entrys 202");
    EXPECT_NE(Listed(s.page, 0).find("line 200"), std::string::npos);
    // The second click ends the pause, and the refresh after it catches up: "after" is on top, the
    // long line in row 1, and the newest number shown is 202.
    DialogDriver(s.page).Click(SetupLogs::IdPause);
    s.page.Refresh();
    EXPECT_EQ(ListCount(s.page), 80);
    EXPECT_NE(Listed(s.page, 0).find("after"), std::string::npos);
    // The allowance of ten covers what a row may hold besides the log's own text, which is why the
    // other checks search a row and do not compare all of it.
    EXPECT_LE(Listed(s.page, 1).size(), 10u + MessageLog::TextMax) << "a long line is cut by the log";
    EXPECT_EQ(s.page.NewestShown(), 202);
}

TEST(LogsPage, AFewLinesAreListedAtTheFirstRefresh)
{
    PageStand<SetupLogs, MessageLog> s;
    for (int i = 1; i <= 30; ++i)
        s.owner.AddLine("line " + std::to_string(i));
    s.page.Refresh();
    ASSERT_EQ(ListCount(s.page), 30);
    EXPECT_NE(Listed(s.page, 29).find("line 1"), std::string::npos);
}

TEST(LogsPage, ChecksAndCommentsStoreIntoTheLogSettings)
{
    PageStand<SetupLogs, MessageLog> s;
    s.page.Refresh();
    DialogDriver d(s.page);
    struct Row {
        int id, bit;
    } rows[] = {{SetupLogs::IdDataSock, 0}, {SetupLogs::IdCmdSock, 1}, {SetupLogs::IdVerbose, 2},
                {SetupLogs::IdPressure, 3}, {SetupLogs::IdPitchRoll, 4}, {SetupLogs::IdSonarMsg, 5},
                {SetupLogs::IdLowAdc, 6}, {SetupLogs::IdNmea, 7}, {SetupLogs::IdSerial, 8}};
    // Each box is clicked on and off again, so every round starts from 0 and the flags must equal
    // exactly one bit: IdVerbose at bit 2 gives 4, IdSerial at bit 8 gives 256.
    for (const Row& r : rows) {
        d.Click(r.id);
        EXPECT_EQ(s.owner.GetLogSettings().Flags, 1 << r.bit) << "box " << r.id;
        d.Click(r.id);
        EXPECT_EQ(s.owner.GetLogSettings().Flags, 0);
    }
    d.Retype(SetupLogs::IdComment1, "Survey line 7");
    // Leaving the box ends the edit, so the stored comment is read only after the focus has moved
    // on.
    d.Focus(SetupLogs::IdComment2);
    EXPECT_EQ(s.owner.GetLogSettings().CommentLine1, "Survey line 7");
    d.Retype(SetupLogs::IdComment2, std::string(120, 'c'));
    d.Focus(SetupLogs::IdComment1);
    EXPECT_LE(s.owner.GetLogSettings().CommentLine2.size(), LogSettings::CommentMax);
    // A change made elsewhere reaches the boxes at the next refresh.
    LogSettings other = s.owner.GetLogSettings();
    // The change starts from a copy of the current settings and goes in through the log, past the
    // page, so only Refresh can bring it to the box.
    other.EnablePerFileLog = 1;
    s.owner.SetLogSettings(other);
    s.page.Refresh();
    EXPECT_EQ(s.page.IsDlgButtonChecked(SetupLogs::IdEnable), 1);
}

TEST(LiveVideoPage, RefocusCountsPressesAndEditsAreClamped)
{
    PageStand<SetupLiveVideo, LiveVideoManager> s;
    const LiveVideoSettings before = s.owner.GetSettings();
    DialogDriver d(s.page);
    d.Click(SetupLiveVideo::IdRefocus);
    d.Click(SetupLiveVideo::IdRefocus);
    LiveVideoSettings after = s.owner.GetSettings();
    EXPECT_EQ(after.RefocusCount, before.RefocusCount + 2);
    // Both counters are put back in the local copy, so that the comparison covers the remaining
    // settings.
    after.RefocusCount = before.RefocusCount;
    after.ChangeCount = before.ChangeCount;
    EXPECT_EQ(after, before) << "nothing else changed";
    // Values out of range are pulled to the nearest limit when the focus leaves: 150 becomes 100,
    // in the box as well as in the settings, and a decimation of 0 becomes 1.
    d.Retype(SetupLiveVideo::IdQuality, "150");
    d.Focus(SetupLiveVideo::IdZoom);
    EXPECT_EQ(s.owner.GetSettings().JPEGQuality, 100);
    EXPECT_EQ(s.page.GetDlgItemText(SetupLiveVideo::IdQuality), "100");
    d.Retype(SetupLiveVideo::IdDecimation, "0");
    d.Focus(SetupLiveVideo::IdZoom);
    EXPECT_EQ(s.owner.GetSettings().Decimation, 1);
    // The two boxes store differently: the colour box sets a bit in flags, the other a field of
    // its own.
    d.Click(SetupLiveVideo::IdColour);
    d.Click(SetupLiveVideo::IdShowImages);
    EXPECT_EQ(s.owner.GetSettings().flags & LiveVideoSettings::Colour, LiveVideoSettings::Colour);
    EXPECT_EQ(s.owner.GetSettings().EnableVideo, 1);
    // The status line.
    s.owner.SetDecodeTime(7);
    s.page.Refresh();
    EXPECT_EQ(s.page.GetDlgItemText(SetupLiveVideo::IdStatus), "Bytes 0 Width 0 Height 0 Frames 0(0) CPUTime 7MS");
}

} // namespace
} // namespace vantu::test
