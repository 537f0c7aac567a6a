// "Logs": the newest log lines on top, none while paused and at most the
// newest 80 after, and the per-file log settings stored through the log.
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/SetupLogs.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;

TEST(LogsPage, PauseHoldsTheListAndAtMostTheNewest80Come)
{
    PageStand stand;
    SetupLogs page(stand.services);
    ShownAlone shown(page);
    ListBoxCtrl list = page.GetListBox(SetupLogs::IdLines);
    page.Poll();
    const int before = list.GetCount();
    for (int i = 0; i < 5; ++i)
        stand.log.AddLine("line " + std::to_string(i));
    page.Poll();
    ASSERT_EQ(list.GetCount(), before + 5);
    EXPECT_NE(list.GetText(0).find("line 4"), std::string::npos);

    DialogDriver driver(page);
    driver.Click(SetupLogs::IdPause);
    stand.log.AddLine("while paused");
    page.Poll();
    EXPECT_EQ(list.GetCount(), before + 5);

    for (int i = 0; i < 85; ++i)
        stand.log.AddLine("more " + std::to_string(i));
    driver.Click(SetupLogs::IdPause);
    page.Poll();
    EXPECT_EQ(list.GetCount(), SetupLogs::ListLines);
    EXPECT_NE(list.GetText(0).find("more 84"), std::string::npos);
    EXPECT_NE(list.GetText(SetupLogs::ListLines - 1).find("more 5"), std::string::npos);
    // No record-file log is open: nothing has been written to one.
    EXPECT_EQ(page.GetDlgItemText(SetupLogs::IdEntries), "Log Entrys 0");
}

TEST(LogsPage, SettingsGoThroughTheLog)
{
    PageStand stand;
    SetupLogs page(stand.services);
    ShownAlone shown(page);
    DialogDriver driver(page);
    driver.Click(SetupLogs::IdSonarData);
    driver.Click(SetupLogs::IdVerbose);
    driver.Click(SetupLogs::IdEnable);
    driver.Retype(SetupLogs::IdNote1, "Line 12 east");
    driver.Focus(SetupLogs::IdNote2);
    const vantu::LogSettings s = stand.log.GetLogSettings();
    EXPECT_EQ(s.Flags, vantu::LogSettings::LogDataMessages | vantu::LogSettings::AddDetailLine);
    EXPECT_EQ(s.EnablePerFileLog, 1);
    EXPECT_EQ(s.CommentLine1, "Line 12 east");
}

} // namespace
} // namespace subbottom::test
