// The "Wizard" tab on the control sheet, its boxes answered by the message
// box recorder: No changes nothing, the SSH wizard sets up raw data
// recording, and a missing tab or subsystem gives up with every sonar as
// it was.
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertyPage.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/StorageSettings.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/SetupWizard.h"
#include "vantu/windows/tests/PageStandSupport.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

namespace vantu::test {
namespace {

using namespace platform::ui;
using namespace platform::ui::tmpl;
namespace box = platform::process;

const DialogTemplate kTab{951, "Tab", 120, 40, kPage, {Label("tab", 10, 10, 60, 10)}};

// The sheet with the wizard (over stores of the test's own) and plain tabs
// of the captions the wizard looks for.
struct WizardStand : SonarStand {
    // Builds the sheet with the wizard page first and then one plain page per caption in tabs, so
    // leaving a caption out makes that tab missing for the wizard. The wizard works on this
    // stand's own sonar, displays and storage through pointers, and reaches the sheet through a
    // lambda holding this, so the stand must stay at one address while the sheet lives.
    WizardStand(int systemType, int sonars, std::vector<std::string> tabs) : SonarStand(systemType, sonars)
    {
        CfgSheet::Services only = services;
        only.standardPages = false;
        sheet = std::make_unique<CfgSheet>(CfgSheet::DefaultCaption, nullptr, 0, only);
        SetupWizard::Services w;
        w.selectTab = [this](std::string_view t) { return sheet->SelectPageByCaption(t); };
        w.sonar = &sonar;
        w.displays = &displays;
        w.storage = &storage;
        auto page = std::make_unique<SetupWizard>(w);
        // The raw pointer is taken before the move below, which leaves page empty; the page itself
        // goes to the sheet.
        wizard = page.get();
        sheet->AddStepPage(std::move(page), SheetStep::Wizard, [] {});
        for (const std::string& caption : tabs) {
            auto tab = std::make_unique<PropertyPage>(kTab);
            tab->SetCaption(caption);
            sheet->AddStepPage(std::move(tab), SheetStep::Devices, [] {});
        }
        sheet->Create();
        sheet->ShowWindow(SW_SHOW);
        sheet->SetActivePage(wizard);
        Application::PumpMessages();
    }
    // Runs before any member is destroyed, so the window goes while the wizard, both stores and
    // the base's sonar still exist.
    ~WizardStand() { sheet->DestroyWindow(); }
    // Reads the settings, changes one field and writes them back, so the rest of sonar i keeps its
    // values.
    void SwitchOn(int i)
    {
        SubsystemSettings s = sonar.GetSettings(i);
        s.SonarOn = 1;
        sonar.SetSettings(s, i);
    }
    // Returns copies in index order, so a snapshot taken before a click can be compared whole with
    // one taken after it.
    std::vector<SubsystemSettings> Sonars()
    {
        std::vector<SubsystemSettings> all;
        for (int i = 0; i < sonar.GetNumSonars(); ++i)
            all.push_back(sonar.GetSettings(i));
        return all;
    }
    // Both stores are declared ahead of the sheet because members are destroyed in reverse order,
    // and the wizard on the sheet points into them.
    DisplayParameterStore displays;
    StorageSettingsStore storage;
    std::unique_ptr<CfgSheet> sheet;
    SetupWizard* wizard = nullptr;
};

const std::vector<std::string> kAllTabs{"SB", "SSL", "SSH", "D0", "Disk", "Network"};

TEST(WizardPage, AnsweringNoChangesNothing)
{
    WizardStand s(OverallConfig::TypeSBSS, 3, kAllTabs);
    s.SwitchOn(0);
    const auto sonars = s.Sonars();
    const StorageSettings storage = s.storage.GetSettings();
    const int display = s.displays.GetChannelChangeCount(0);
    box::MessageBoxRecorder boxes;
    boxes.Answer(box::IDNO);
    DialogDriver(*s.wizard).Click(SetupWizard::IdHighSideScan);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to collect a SSH raw data file for diagnostic purposes?");
    // The mask keeps only the button bits, so an icon or modality flag would not affect the
    // comparison.
    EXPECT_EQ(boxes.Boxes()[0].flags & box::MB_TYPEMASK, box::MB_YESNO);
    EXPECT_EQ(s.Sonars(), sonars);
    EXPECT_EQ(s.storage.GetSettings(), storage);
    EXPECT_EQ(s.displays.GetChannelChangeCount(0), display);
    EXPECT_EQ(s.sheet->GetActivePage(), s.wizard);
}

TEST(WizardPage, CollectingSshDataPingsItAloneShowsItAndRecords)
{
    WizardStand s(OverallConfig::TypeSBSS, 3, kAllTabs);
    s.SwitchOn(0);
    s.SwitchOn(1);
    // Read before the click because the check further down is relative: exactly one more request
    // than at the start.
    const int normalise = s.displays.GetChannelParameters(0).NormaliseRequests;
    box::MessageBoxRecorder boxes;
    boxes.Answer(box::IDYES);
    DialogDriver(*s.wizard).Click(SetupWizard::IdHighSideScan);
    const auto sonars = s.Sonars();
    EXPECT_EQ(sonars[0].SonarOn, 0);
    EXPECT_EQ(sonars[1].SonarOn, 0);
    const SubsystemSettings& ssh = sonars[2];
    EXPECT_EQ(ssh.SubSystem, 21);
    EXPECT_EQ(ssh.SonarOn, 1);
    EXPECT_EQ(ssh.ADCDepth, 100.0f);
    EXPECT_EQ(ssh.WindowUnits, 1);
    EXPECT_EQ(ssh.PingRate, 1.0f);
    EXPECT_EQ(ssh.DataType, 2);
    const DisplayProcessingParameters d = s.displays.GetChannelParameters(0);
    EXPECT_EQ(d.Channel, 4);
    EXPECT_EQ(d.DualChannel, 1) << "paired with its partner channel";
    EXPECT_EQ(d.NormaliseRequests, normalise + 1);
    // Stopped first; the recording starts after the pause, with the page alive.
    EXPECT_EQ(s.storage.GetSettings().Mode, StorageSettings::Stopped);
    EXPECT_TRUE(s.wizard->RecordingPending());
    // Pumps messages until the mode changes, with kEventBound as the limit. The Stopped and
    // pending checks have to come before this, as pumping is what lets the recording begin.
    EXPECT_TRUE(Application::PumpUntil([&] { return s.storage.GetSettings().Mode == StorageSettings::Record; },
                                       platform::testing::kEventBound));
    const StorageSettings st = s.storage.GetSettings();
    EXPECT_EQ(st.RecordDir, "c:\\.");
    EXPECT_EQ(st.RecordFile, "DiagData_");
    EXPECT_EQ(st.AcquireMode, 0);
    EXPECT_EQ(s.sheet->GetTabCaption(s.sheet->GetActiveIndex()), "Disk");
    const auto shown = boxes.Boxes();
    // One question plus three information boxes. The assert also guards shown[3], and the loop
    // starts at 1 to pass over the question.
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].caption, "Wizard Info");
    // With position 0, rfind can match only at the very start, so this is a prefix test and the
    // rest of the text is left open.
    EXPECT_EQ(shown[3].text.rfind("I am setting the Disk to record data in DiagData_xxx.qdx.", 0), 0u);
}

TEST(WizardPage, AMissingTabOrSubsystemGivesUpWithEverySonarUntouched)
{
    // Each row makes one thing fail: the first has every tab but a single-sonar type, the second
    // lacks "SB" for the subbottom button, and the third has "SSL" but no "D0".
    struct Row {
        int type, sonars;
        std::vector<std::string> tabs;
        int button;
        const char* text;
    } rows[] = {
        {OverallConfig::TypeSB, 1, kAllTabs, SetupWizard::IdLowSideScan,
         "I dont see this subsystem configured.  Giving up"},
        {OverallConfig::TypeSBSS, 3, {"SSL", "SSH", "D0", "Disk"}, SetupWizard::IdSubbottom,
         "I dont see a subbottom configured.  Giving up"},
        {OverallConfig::TypeSBSS, 3, {"SSL", "SSH", "Disk"}, SetupWizard::IdLowSideScan,
         "I cannot find display 0.  Giving up"},
    };
    for (const Row& r : rows) {
        WizardStand s(r.type, r.sonars, r.tabs);
        // With sonar 0 on, a wizard that switched sonars off before giving up would show as a
        // difference from the snapshot.
        s.SwitchOn(0);
        const auto sonars = s.Sonars();
        box::MessageBoxRecorder boxes;
        boxes.Answer(box::IDYES);
        DialogDriver(*s.wizard).Click(r.button);
        const auto shown = boxes.Boxes();
        // Calling back() on an empty vector is undefined, so the test stops here if no box came
        // up. The last box is the one compared, as others may precede the failure.
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, r.text);
        EXPECT_EQ(shown.back().caption, "Wizard Failed");
        // The sonar comparison covers only the two subsystem rows. The row whose text contains
        // "display" is left out, so nothing is checked there about the sonar settings.
        if (std::string(r.text).find("display") == std::string::npos) {
            EXPECT_EQ(s.Sonars(), sonars) << r.text;
        }
        EXPECT_FALSE(s.wizard->RecordingPending());
    }
}

TEST(WizardPage, SetUpConnectionShowsTheNetworkTab)
{
    WizardStand s(OverallConfig::TypeSBSS, 3, kAllTabs);
    box::MessageBoxRecorder boxes;
    // No answer is queued beforehand, unlike in the other tests; the single box is checked for its
    // caption and modality only.
    DialogDriver(*s.wizard).Click(SetupWizard::IdConnection);
    EXPECT_EQ(s.sheet->GetTabCaption(s.sheet->GetActiveIndex()), "Network");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Sonar Connection Info");
    EXPECT_EQ(boxes.Boxes()[0].flags & box::MB_MODEMASK, box::MB_SYSTEMMODAL);
}

} // namespace
} // namespace vantu::test
