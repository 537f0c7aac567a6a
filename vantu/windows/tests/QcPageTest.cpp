// The "QC" tab on a sheet of its own over links and a sonar interface of
// the test's own: the subsystem choice, the QC fields, the acquire filter,
// the in-bottle recording and the status query on the test clock.
#include "platform/clock/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/windows/SetupQC.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

namespace vantu::test {
namespace {

using namespace platform::ui;

// The base part is built first, so the sonar and the links exist before the page takes them.
// Refresh runs last, when the page is already on its sheet.
struct QcStand : SonarStand {
    QcStand() { page.Refresh(); }
    QcSettings Qc(int n)
    {
        QcSettings q;
        sonar.GetQcSettings(q, n);
        return q;
    }
    std::string Chosen(int id)
    {
        // A list with no selection reports a negative index, which is turned into an empty text
        // and not used for a lookup.
        ComboBoxCtrl box = page.GetComboBox(id);
        return box.GetCurSel() < 0 ? "" : box.GetLBText(box.GetCurSel());
    }
    SetupQC page{sonar, links};
    ShownAlone shown{page};
    // Refers into the member above, so it has to be declared after it.
    platform::ui::PropertySheet& sheet = shown.sheet;
};

TEST(QcPage, SwitchingSubsystemReloadsWithoutStoring)
{
    QcStand s;
    QcSettings second = s.Qc(1);
    second.QCLongTrackSubSampling = 17;
    second.QCBlendingMask = 2;
    s.sonar.SetQcSettings(second, 1);
    // The versions are read after the test's own store. If switching the subsystem wrote anything
    // back, one of them would differ at the end.
    const int version0 = s.Qc(0).version, version1 = s.Qc(1).version;
    DialogDriver(s.page).ChooseComboItem(SetupQC::IdSubsystem, 1);
    EXPECT_EQ(s.page.ChosenSubsystem(), 1);
    EXPECT_EQ(s.page.GetDlgItemText(SetupQC::IdAlongTrack), "17");
    EXPECT_EQ(s.Chosen(SetupQC::IdBlending), "DYL Aft") << "a stored 2 shows the first of its entries";
    EXPECT_EQ(s.Qc(0).version, version0);
    EXPECT_EQ(s.Qc(1).version, version1);
}

TEST(QcPage, QcFieldsAndTheFilterStoreClamped)
{
    QcStand s;
    DialogDriver d(s.page);
    // A -1 marks the value that a row does not check. The along-track limits are 1 and 1000: 5000
    // comes back as 1000, and 0 as 1.
    struct Row {
        int id;
        const char* text;
        int along, cross;
    } rows[] = {
        {SetupQC::IdAlongTrack, "5000", 1000, -1},
        {SetupQC::IdAlongTrack, "0", 1, -1},
        {SetupQC::IdCrossTrack, "12", -1, 12},
    };
    for (const Row& r : rows) {
        d.Retype(r.id, r.text);
        // Leaving the field stores it, so the focus goes to a control that the rows do not type
        // into.
        d.Focus(SetupQC::IdFile);
        if (r.along >= 0) {
            EXPECT_EQ(s.Qc(0).QCLongTrackSubSampling, r.along) << r.text;
        }
        if (r.cross >= 0) {
            EXPECT_EQ(s.Qc(0).QCCrossTrackSubSampling, r.cross) << r.text;
        }
    }
    // "SAS 1" stores 2, which reloads as "DYL Aft".
    d.ChooseComboItem(SetupQC::IdBlending, 5);
    // Several entries share the stored value 2, so the store cannot tell which one was picked and
    // the page shows the first of them.
    EXPECT_EQ(s.Qc(0).QCBlendingMask, 2);
    EXPECT_EQ(s.Chosen(SetupQC::IdBlending), "DYL Aft");
    d.ChooseComboItem(SetupQC::IdSource, 2);
    EXPECT_EQ(s.Qc(0).QCSource, 2);
    // "QC Only" goes to the data hub's filter and raises its count.
    MessageProcessor::FilterPair pair;
    // This first call takes over the filter's present state. The 1 returned by the next call can
    // then only come from the choice made in between.
    s.links.GetFilterIfChanged(pair);
    d.ChooseComboItem(SetupQC::IdFilter, 3);
    EXPECT_EQ(s.links.GetFilterIfChanged(pair), 1);
    EXPECT_EQ(pair.filter, 4u);
}

TEST(QcPage, ANewFileNameStopsTheInBottleRecording)
{
    QcStand s;
    SonarStorageSettings st = s.sonar.GetSonarStorageSettings();
    st.RecordFile = "first";
    st.MasterEnable = 1;
    s.sonar.SetSonarStorageSettings(st);
    // Loads the store into the controls; without it the page would not yet show the recording that
    // was switched on behind it.
    s.page.Exchange(1);
    EXPECT_EQ(s.page.IsDlgButtonChecked(SetupQC::IdRecord), 1);
    DialogDriver d(s.page);
    d.Retype(SetupQC::IdFile, "second");
    d.Focus(SetupQC::IdAlongTrack);
    EXPECT_EQ(s.sonar.GetSonarStorageSettings().RecordFile, "second");
    // Storing a new name also clears the master switch, so a running recording does not carry on
    // under the other name.
    EXPECT_EQ(s.sonar.GetSonarStorageSettings().MasterEnable, 0);
    EXPECT_EQ(s.page.IsDlgButtonChecked(SetupQC::IdRecord), 0);
    // Record alone switches it on again; a name is cut at 57 characters.
    d.Click(SetupQC::IdRecord);
    EXPECT_EQ(s.sonar.GetSonarStorageSettings().MasterEnable, 1);
    d.Retype(SetupQC::IdFile, std::string(80, 'f'));
    d.Focus(SetupQC::IdAlongTrack);
    EXPECT_LE(s.sonar.GetSonarStorageSettings().RecordFile.size(), SonarStorageSettings::RecordFileMax);
}

TEST(QcPage, TheStatusQueryGoesOutEveryFiveSecondsOnlyWhileShown)
{
    QcStand s;
    Recorder seen;
    s.links.CommandHub().Start(8);
    s.links.CommandHub().AddObserver(&seen);
    // Counts the status queries among the recorded messages. The message type is the 16-bit number
    // in bytes 4 and 5, low byte first, and byte 6 must be 1. The size is tested first, so shorter
    // messages are not indexed.
    const auto queries = [&] {
        int n = 0;
        for (const Seen& m : seen.All())
            if (m.bytes.size() >= 16 && (m.bytes[4] | m.bytes[5] << 8) == SetupQC::StatusMessage && m.bytes[6] == 1)
                ++n;
        return n;
    };
    {
        // Time stands still on this clock except for AdvanceMs, so the five seconds pass without
        // real waiting.
        platform::clock::ScopedTestClock clock;
        s.page.Refresh();
        // The hub delivers to the observer on its own time, so the count is waited for.
        EXPECT_TRUE(WaitFor([&] { return queries() == 1; }));
        clock.AdvanceMs(4000);
        s.page.Refresh();
        // 4000 and 1001 make 5001 ms since the first query, just past the interval.
        clock.AdvanceMs(1001);
        s.page.Refresh();
        EXPECT_TRUE(WaitFor([&] { return queries() == 2; }));
        EXPECT_EQ(s.page.GetDlgItemText(SetupQC::IdStatus), "BottleStorage(File:   SizeKB: 0  FreeMB: 0  State: 0)");
        // Hidden: no query however long.
        s.sheet.ShowWindow(SW_HIDE);
        clock.AdvanceMs(60000);
        s.page.Refresh();
    }
    // The absence of a message cannot be waited for, so a stray query gets 100 ms of real time to
    // arrive before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(queries(), 2);
    // The recorder is declared after the stand and destroyed before it, so the hub must let go of
    // it here.
    s.links.CommandHub().RemoveObserver(&seen);
    s.links.CommandHub().Stop();
}

} // namespace
} // namespace vantu::test
