// Vantu's application object: the system configuration, the settings files,
// the exit sequence against the program's own hubs, the Enter-key flags.
#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/process/MessageBoxRecorder.h"
#include "core/SonarMessageHeader.h"
#include "platform/process/Priority.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/DialogTemplate.h"
#include "vantu/ApplicationModules.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/EnterKeyFlags.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/StorageSettings.h"
#include "vantu/windows/CMainFrame.h"
#include "vantu/windows/VantuFrameResources.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CVantuApp.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

// A working folder of the test's own (the program's files are relative to
// it) and the program's services made for the test; the process-wide
// display store counts no displays yet, as at a program's first start.
class AppTest : public ::testing::Test {
protected:
    // The display store outlives a single test, so its count is reset here. The process id and the
    // test name in the folder keep parallel runs and other tests apart. The old folder and profile
    // are remembered before anything can change them.
    AppTest()
    {
        DisplayParameterStore::Instance().ResetDisplayCountForTest();
        dir_ = fs::temp_directory_path() / ("vantu-app-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        previousDir_ = fs::current_path();
        fs::current_path(dir_);
        previousProfile_ = platform::profile::ApplicationProfile();
    }
    ~AppTest() override
    {
        // The process leaves the folder before it is removed, so the next test does not start in a
        // directory that no longer exists.
        platform::profile::SetApplicationProfile(previousProfile_);
        fs::current_path(previousDir_);
        fs::remove_all(dir_);
    }
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the program reads it. An existing file is replaced.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string Read(const std::string& file, const std::string& section, const std::string& key)
    {
        // The default tells an absent key from an empty one. The full path makes the result
        // independent of the working folder and of the current application profile.
        return platform::profile::GetPrivateProfileString(section, key, "<missing>", (dir_ / file).string());
    }

    // The services of one application object.
    struct Program {
        // Owns the extensions that findExtension hands out. The modules get plain pointers to
        // them, so the map is declared first and destroyed last.
        std::map<std::string, std::unique_ptr<VantuExtension>> extensions;
        NetworkLinks links;
        OverallConfig config;
        SonarIF sonar{links, &config};
        ApplicationModules modules;
        // Has to stay the last member: its initialiser calls Services(), which takes the addresses
        // of the members above, and it is destroyed before them.
        CVantuApp app{Services()};

        CVantuApp::Services Services()
        {
            CVantuApp::Services s;
            s.links = &links;
            s.sonar = &sonar;
            s.modules = &modules;
            s.config = &config;
            // An extension is made when its name is first asked for, and the same object is
            // returned afterwards. The map holds pointers, so adding names never moves an object
            // already given out.
            s.findExtension = [this](const char* name) -> VantuExtension* {
                auto& e = extensions[name];
                if (!e)
                    e = std::make_unique<VantuExtension>();
                return e.get();
            };
            return s;
        }
        std::vector<std::string> RegisteredNames() const
        {
            std::vector<std::string> names;
            // The outer loop follows the modules, so the names come in the order of registration
            // and not in the alphabetical order of the map. Objects are matched by address.
            for (VantuExtension* e : modules.Extensions())
                for (const auto& [name, object] : extensions)
                    if (object.get() == e)
                        names.push_back(name);
            return names;
        }
    };

    fs::path dir_;
    fs::path previousDir_;
    std::string previousProfile_;
};

TEST_F(AppTest, ReadSystemConfigSetsTheTypeAndRegistersTheExtensionsInOrder)
{
    // Type names are matched exactly, so "sbss" and "Plinx" give 0. With DYL a MultiPing that is
    // missing, empty or no number registers MPExtensionIF; 0 registers neither extension, 2
    // registers DFExtensionIF, and the other values here, 5 and -2, give MPExtensionIF. With SBSS
    // a missing MultiPing registers nothing. For SedimentClassification both 1 and -1 count as
    // set, while "yes" does not.
    const struct {
        const char* keys; // nullptr: no file
        int type;
        std::vector<std::string> extensions;
    } cases[] = {
        {nullptr, 0, {}},
        {"Config=SBSS\n", 1, {}},
        {"Config=sbss\n", 0, {}},
        {"Config=DYL\n", 2, {"MPExtensionIF"}},
        {"Config=DYL\nMultiPing=2\n", 2, {"DFExtensionIF"}},
        {"Config=DYL\nMultiPing=0\n", 2, {}},
        {"Config=DYL\nMultiPing=2\nSedimentClassification=1\n", 2, {"DFExtensionIF", "SedClassIF"}},
        {"Config=SBSS\nMultiPing=0\nSedimentClassification=0\n", 1, {}},
        {"", 0, {}},
        {"Config=DYL\nMultiPing=\n", 2, {"MPExtensionIF"}},
        {"Config=DYL\nMultiPing=two\nSedimentClassification=yes\n", 2, {"MPExtensionIF"}},
        {"Config=SBSS\nMultiPing=-2\nSedimentClassification=-1\n", 1, {"MPExtensionIF", "SedClassIF"}},
        {"Config=Zov\nMultiPing=5\nSedimentClassification=1\n", 3, {"MPExtensionIF", "SedClassIF"}},
        {"Config=SB\nSedimentClassification=1\n", 4, {"SedClassIF"}},
        {"Config=SBPlinx\n", 5, {}},
        {"Config=Plinx\n", 0, {}},
    };
    for (const auto& c : cases) {
        // The file of the case before has to go, or the case without keys would read it.
        fs::remove(dir_ / "VantuConfig.ini");
        if (c.keys)
            Write("VantuConfig.ini", std::string("[VantuConfig]\n") + c.keys);
        // A new program for each case, so no type or registration is carried over from the one
        // before.
        Program p;
        platform::profile::SetApplicationProfile(CVantuApp::SystemConfigFile);
        p.app.ReadSystemConfig();
        EXPECT_EQ(p.config.ConfigurationType.load(), c.type) << (c.keys ? c.keys : "no file");
        EXPECT_EQ(p.RegisteredNames(), c.extensions) << (c.keys ? c.keys : "no file");
    }
}

TEST_F(AppTest, SettingsFilesLoadAndSaveThroughTheProfileAndRestoreIt)
{
    // The values differ from what a program without this file holds, so finding them below shows
    // that they were read. Each section belongs to another part of the program.
    Write("Survey.Qnf", "[Main]\nPriority=1\nTimerSource=2\n[OverallConfig]\nNumSplits0=2\n"
                        "[MessageSonarData]\nPort=1901\n[Display3]\nCacheSize=350\n");
    Program p;
    // A name that neither the load nor the save uses. Both switch the profile while they work, and
    // this shows that they put it back.
    platform::profile::SetApplicationProfile("before.ini");
    // Saving before "Main" was read writes nothing.
    p.app.SaveConfiguration("Saved.Qnf");
    EXPECT_FALSE(fs::exists(dir_ / "Saved.Qnf"));

    // The name is given with a backslash, as the program writes its paths, and still finds the
    // file in the working folder.
    p.app.LoadConfiguration(".\\Survey.Qnf");
    EXPECT_EQ(platform::profile::ApplicationProfile(), "before.ini");
    EXPECT_TRUE(p.app.MainSettingsRead());
    EXPECT_EQ(p.app.Priority, 1);
    {
        // Priority 1 is high: ten nice steps up where the system allows it;
        // the event log says when it does not.
        using platform::process::ProcessPriority;
        MessageLog& log = MessageLog::Instance();
        bool refused = false;
        // Log lines are numbered from 1, and a line that is not there is passed over.
        for (int i = 1; i <= log.GetLineCount(); ++i)
            if (const auto line = log.GetLine(i))
                refused |= line->find("PRIORITY : The system refused the high priority") != std::string::npos;
        const int nice = platform::process::CurrentNiceValue();
        // Raising the priority needs a right that the test may not have, so both outcomes are
        // accepted, but each must match the log: with a refusal logged the nice value is the
        // normal one, otherwise the high one.
        EXPECT_TRUE(refused ? nice == platform::process::NiceValueOf(ProcessPriority::Normal)
                            : nice == platform::process::NiceValueOf(ProcessPriority::High))
            << nice;
        // The priority belongs to the whole process, so it is put back for the tests that follow.
        platform::process::SetProcessPriority(ProcessPriority::Normal);
    }
    EXPECT_EQ(p.app.TimerSource, 2);
    EXPECT_EQ(p.config.NumSplits[0], 2);
    EXPECT_EQ(p.links.GetSettings().SonarData.Port, 1901);
    EXPECT_EQ(DisplaysManager::Instance().GetCacheConfig(3).size, 350);
    // Changed after the load, so the save has to take the live value: a mere copy of the loaded
    // file would lack the 500 for display 4.
    DisplaysManager::Instance().SetCacheConfig(4, {500, 0});
    const auto trace = p.modules.Trace();
    EXPECT_EQ(trace.size(), 11u) << "the extensions, the general and display settings, the navigation, the sonar, "
                                   "the links, the storage, the message log, the status, printer and video settings, before "
                                   "InitInstance wires more";

    p.app.SaveConfiguration(".\\Saved.Qnf");
    EXPECT_EQ(platform::profile::ApplicationProfile(), "before.ini");
    // This key was not in the loaded file; the save adds it. The other tests use it as the sign
    // that a settings file was saved.
    EXPECT_EQ(Read("Saved.Qnf", "Main", "SystemVersion"), "11");
    EXPECT_EQ(Read("Saved.Qnf", "Main", "Priority"), "1");
    EXPECT_EQ(Read("Saved.Qnf", "Main", "TimerSource"), "2");
    EXPECT_EQ(Read("Saved.Qnf", "OverallConfig", "NumSplits0"), "2");
    EXPECT_EQ(Read("Saved.Qnf", "MessageSonarData", "Port"), "1901");
    EXPECT_EQ(Read("Saved.Qnf", "SBSonar0", "SubSystem"), "0");
    // The displays' cache sizes, the changed one too.
    EXPECT_EQ(Read("Saved.Qnf", "Display3", "CacheSize"), "350");
    EXPECT_EQ(Read("Saved.Qnf", "Display4", "CacheSize"), "500");
    // Display 0 was neither loaded nor changed, so its standard size of 200 is written.
    EXPECT_EQ(Read("Saved.Qnf", "Display0", "CacheSize"), "200");
    // Had a section been written after the profile was put back, it would have landed in this
    // file.
    EXPECT_FALSE(fs::exists(dir_ / "before.ini"));
}

// Answers each status request of the program with a reply from the sonar,
// as the command link would hand it to the hub.
class AnsweringSonar : public nerivade::MessageObserver {
public:
    explicit AnsweringSonar(NetworkLinks& links) : links_(links) {}
    void OnMessage(nerivade::SonarMessage* m, int source, int) override
    {
        // Only the program's own requests of type 40 are answered. The reply is posted under
        // another source, so it does not pass this test when the hub dispatches it, and no reply
        // causes a further one.
        if (!m || source != NetworkLinks::OwnCommandSource || nerivade::SonarMessageType(m) != 40)
            return;
        nerivade::SonarMessageHeader h;
        h.messageType = 40;
        h.commandType = 2;
        std::vector<std::uint8_t> status(100);
        nerivade::SonarMessage* reply = nerivade::SonarMessageCreate(h, status);
        // A result other than 0 means that the hub did not take the message, so it is freed here.
        // Once taken it belongs to the hub and must not be touched again.
        if (links_.CommandHub().Post(reply, NetworkLinks::CommandLinkId, 0) != 0)
            nerivade::SonarMessageFree(reply);
    }

private:
    NetworkLinks& links_;
};

TEST_F(AppTest, ExitStopsEveryControlledPingingSubsystemAndJoinsTheHubs)
{
    struct Sub {
        int subSystem, flags, sonarOn;
    };
    // The expected count fits one for each controlled subsystem, those with flag 4, and one more
    // for each that is told to stop. In the first case three are controlled and two are told,
    // which makes 5; the second has one and none, which makes 1.
    const struct {
        const char* name;
        std::vector<Sub> subsystems;
        int counted;
        std::vector<int> stopped; // subsystem numbers told to stop
    } cases[] = {
        {"the fourth included", {{20, 4, 1}, {21, 4, 0}, {22, 0, 1}, {7, 4, 1}}, 5, {20, 7}},
        {"a single-ping subsystem is not told", {{20, 4, 2}}, 1, {}},
        {"nothing controlled", {{20, 0, 1}, {21, 0, 1}}, 0, {}},
    };
    for (const auto& c : cases) {
        // The number of subsystems has to be in the file before InitInstance reads it; the loop
        // below then fills in exactly that many.
        Write("VantuDefaults.Qnf", "[Message]\nEnableNetworkIO=0\n[Sonar]\nNumSonars="
                                       + std::to_string(c.subsystems.size()) + "\n");
        Program p;
        ASSERT_TRUE(p.app.InitInstance()) << c.name;
        EXPECT_EQ(p.modules.GetRunningCounter(), 1);
        ASSERT_EQ(p.sonar.GetNumSonars(), static_cast<int>(c.subsystems.size()));
        for (std::size_t i = 0; i < c.subsystems.size(); ++i) {
            // The settings are read, changed and written back, so the fields the case does not
            // name keep their values.
            SubsystemSettings s = p.sonar.GetSettings(static_cast<int>(i));
            s.SubSystem = c.subsystems[i].subSystem;
            s.Flags = c.subsystems[i].flags;
            s.SonarOn = c.subsystems[i].sonarOn;
            p.sonar.SetSettings(s, static_cast<int>(i));
        }
        // Both observers are declared after the program and so are destroyed before it. That is
        // why they are taken off the hub by hand further down.
        Recorder seen;
        AnsweringSonar answering(p.links);
        p.links.CommandHub().AddObserver(&seen);
        p.links.CommandHub().AddObserver(&answering);
        // Replies may have been counted before, so only the increase during the exit is judged.
        const int repliesBefore = p.sonar.GetReceivedReplyCount();

        p.app.ExitSequence();
        EXPECT_EQ(p.app.ExitCount(), c.counted) << c.name;
        if (c.counted > 0) {
            // An increase above 2 means at least three replies, the number at which the wait ends.
            EXPECT_GT(p.sonar.GetReceivedReplyCount() - repliesBefore, 2) << c.name << ": the wait ends on the replies";
        }
        std::vector<int> stopped;
        for (const Seen& s : seen.All()) {
            // The length is tested before a byte is read. Byte 4 selects the stop messages and
            // byte 7 holds the subsystem number; after the 16 bytes of header exactly four zero
            // bytes must follow.
            if (s.source != NetworkLinks::OwnCommandSource || s.bytes.size() < 16 || s.bytes[4] != 120)
                continue;
            EXPECT_EQ(Bytes(s.bytes.begin() + 16, s.bytes.end()), Bytes(4, 0)) << c.name;
            stopped.push_back(s.bytes[7]);
        }
        // The messages follow the order of the subsystems in the settings and not their numbers,
        // so 20 comes before 7. In that case 21 is controlled but off and 22 is on but not
        // controlled, so neither is told.
        EXPECT_EQ(stopped, c.stopped) << c.name;
        // Four status requests go out; the wait ends on the third reply and
        // the hubs stop, so the fourth may still be queued, never dispatched.
        const int requests = seen.Count(40, NetworkLinks::OwnCommandSource);
        if (c.counted > 0) {
            EXPECT_GE(requests, 3) << c.name;
            EXPECT_LE(requests, 4) << c.name;
        } else {
            EXPECT_EQ(requests, 0) << c.name;
        }
        EXPECT_EQ(p.links.CommandHub().GetState(), nerivade::MessageProcessor::Ended) << c.name;
        EXPECT_EQ(p.links.DataHub().GetState(), nerivade::MessageProcessor::Ended) << c.name;
        // InitInstance raised this counter to 1, and the exit has to bring it back down.
        EXPECT_EQ(p.modules.GetRunningCounter(), 0) << c.name;
        // The exit leaves the profile on a temporary name and not on the settings file, so a late
        // write does not reach the user's settings. The fixture restores the profile afterwards.
        EXPECT_EQ(platform::profile::ApplicationProfile(), ".\\temp.ini") << c.name;
        // The live settings stay as they were.
        EXPECT_EQ(p.sonar.GetSettings(0).SonarOn, c.subsystems[0].sonarOn) << c.name;
        p.links.CommandHub().RemoveObserver(&seen);
        p.links.CommandHub().RemoveObserver(&answering);
        // The window may still be there when ExitSequence returns, and it needs the message loop
        // to close. The check that follows fails if it is still there when the bound runs out.
        Application::PumpUntil([&] { return !p.app.MainFrame()->HasWindow(); }, platform::testing::kEventBound);
        EXPECT_FALSE(p.app.MainFrame()->HasWindow()) << c.name;
        // The close saved nothing: "Exit / Dont Save Settings" takes the same road.
        EXPECT_EQ(Read("VantuDefaults.Qnf", "Main", "SystemVersion"), "<missing>");
    }
}

TEST_F(AppTest, TheCloseBoxSavesIntoTheCurrentSettingsFileFirst)
{
    // No subsystem under control: the exit has nothing to wait for.
    Write("VantuDefaults.Qnf", "[Message]\nEnableNetworkIO=0\n[OverallConfig]\nNumSplits0=3\n"
                               "[SBSonar0]\nFlags=0\n[SBSonar1]\nFlags=0\n[SBSonar2]\nFlags=0\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    EXPECT_TRUE(p.app.MainFrame()->IsWindowVisible());
    // No placement saved yet: the frame opens maximised.
    EXPECT_TRUE(p.app.MainFrame()->IsZoomed());
    // Closes the frame as a user would, so the save that belongs to the close box runs before the
    // exit. ExitSequence called directly saves nothing.
    platform::ui::DialogDriver(*p.app.MainFrame()).Close();
    EXPECT_TRUE(p.app.ExitDone());
    EXPECT_EQ(Read("VantuDefaults.Qnf", "Main", "SystemVersion"), "11");
    // The value came from this same file at the start, so the save has not replaced it with a
    // default.
    EXPECT_EQ(Read("VantuDefaults.Qnf", "OverallConfig", "NumSplits0"), "3");
    // The file had no placement before; the close adds it as a text of 88 characters.
    EXPECT_EQ(Read("VantuDefaults.Qnf", "OverallConfig", "MainWindowPos").size(), 88u);
    EXPECT_EQ(p.modules.GetRunningCounter(), 0);
}

// A current settings file the file system refuses: the close box's save is
// told, naming the file and why, and Yes opens the save dialog for another
// file, which takes the settings; the refused file stays as it was.
TEST_F(AppTest, ARefusedSaveIsToldAndAnotherFileTakesTheSettings)
{
    Write("VantuDefaults.Qnf", "[Message]\nEnableNetworkIO=0\n[SBSonar0]\nFlags=0\n[SBSonar1]\nFlags=0\n"
                               "[SBSonar2]\nFlags=0\n");
    // Taking the write permission away is what makes the save fail. Reading still works, so the
    // program starts normally.
    fs::permissions(dir_ / "VantuDefaults.Qnf", fs::perms::owner_write, fs::perm_options::remove);
    auto chooser = std::make_shared<test::ScriptedChooser>();
    // The answer to the save dialog is set up in advance, since the dialog opens in the middle of
    // the close.
    chooser->answer = platform::ui::FileDialogResult{dir_.string(), {"Elsewhere.Qnf"}};
    const auto previous = platform::ui::SetChoosers(chooser);
    platform::process::MessageBoxRecorder boxes;
    // Each question is answered with Yes, so the refused save goes on to the save dialog without a
    // user.
    boxes.Answer(platform::process::IDYES);
    {
        // The program lives in its own block, so it is gone before the choosers are put back and
        // the files are examined.
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        platform::ui::DialogDriver(*p.app.MainFrame()).Close();
        EXPECT_TRUE(p.app.ExitDone());
    }
    platform::ui::SetChoosers(previous);
    fs::permissions(dir_ / "VantuDefaults.Qnf", fs::perms::owner_write, fs::perm_options::add);
    const auto asked = boxes.Boxes();
    // The test has to end here if nothing was asked, because front() of an empty vector is
    // undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().caption, nerivade::SettingsSaveWatch::Caption);
    EXPECT_NE(asked.front().text.find("VantuDefaults.Qnf: the file is read-only"), std::string::npos)
        << asked.front().text;
    // Shows that the chooser was opened to save a file and not to open one.
    EXPECT_TRUE(chooser->asked.save);
    EXPECT_EQ(Read("Elsewhere.Qnf", "Main", "SystemVersion"), "11");
    EXPECT_EQ(Read("VantuDefaults.Qnf", "Main", "SystemVersion"), "<missing>");
}

TEST_F(AppTest, TheRecentFilesAreTheLastEightOpenedInOrderAcrossARestart)
{
    const std::string defaults = "[Message]\nEnableNetworkIO=0\n[SBSonar0]\nFlags=0\n[SBSonar1]\nFlags=0\n"
                                 "[SBSonar2]\nFlags=0\n";
    Write("VantuDefaults.Qnf", defaults);
    std::vector<std::string> surveys;
    // Nine files are one more than the list holds, so the oldest has to drop out. Each names
    // another record file, and the stored name then tells which file was loaded last.
    for (int i = 1; i <= 9; ++i) {
        surveys.push_back((dir_ / ("Survey" + std::to_string(i) + ".Qnf")).string());
        std::ofstream(surveys.back()) << defaults << "[Storage]\nRecordFile=Survey" << i << "\n";
    }
    // A recording dropped by mistake is no settings file.
    const std::string recording = (dir_ / "Line000.qdx").string();
    // Sixteen control bytes with no section or key in them, so nothing here can be read as a
    // setting.
    std::ofstream(recording) << std::string(16, '\x01');
    const auto menuText = [](CMainFrame& frame, int i) {
        return frame.GetMenu().GetMenuString(frame_ids::RecentFileFirst + i);
    };
    std::vector<std::string> newestFirst;
    {
        Program p;
        ASSERT_TRUE(p.app.InitInstance());
        // The application hands out its frame as a base class, while the menu and the commands are
        // used through CMainFrame. A failed cast gives null and ends the test.
        auto* frame = dynamic_cast<CMainFrame*>(p.app.MainFrame());
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(p.app.RecentFiles().Files().empty());
        platform::ui::DialogDriver driver(*frame);
        // One dropped on the main window, then three at once, then the rest
        // with the recording.
        driver.DropFiles({surveys[0]});
        // The record file in the store changes only if the dropped file was really loaded and not
        // just entered in the list.
        EXPECT_EQ(StorageSettingsStore::Instance().GetSettings().RecordFile, "Survey1") << "the dropped file loaded";
        driver.DropFiles({surveys[1], surveys[2], surveys[3]});
        driver.DropFiles({surveys[4], surveys[5], surveys[6], surveys[7], surveys[8], recording});
        // Taken from the back, eight names run from Survey9 down to Survey2. Survey1 has dropped
        // out, and the recording was never added although it was dropped last.
        newestFirst.assign(surveys.rbegin(), surveys.rbegin() + 8);
        EXPECT_EQ(p.app.RecentFiles().Files(), newestFirst);
        // The menu counts from 1 and the list from 0, so entry 0 starts with "&1" and entry 7 with
        // "&8".
        EXPECT_EQ(menuText(*frame, 0), "&1 " + surveys[8]);
        EXPECT_EQ(menuText(*frame, 7), "&8 " + surveys[1]);
        EXPECT_EQ(StorageSettingsStore::Instance().GetSettings().RecordFile, "Survey9");
        // Choosing one opens it and makes it the newest.
        EXPECT_EQ(frame->GetMenu().GetMenuState(frame_ids::RecentFileFirst + 2) & platform::ui::MF_GRAYED, 0);
        // Index 2 is the third newest after Survey9 and Survey8, which is Survey7.
        ASSERT_TRUE(frame->SendCommand(frame_ids::RecentFileFirst + 2));
        EXPECT_EQ(StorageSettingsStore::Instance().GetSettings().RecordFile, "Survey7");
        // The chosen file moves to the front and is not listed twice: 9, 8, 7, 6, 5, 4, 3, 2
        // becomes 7, 9, 8, 6, 5, 4, 3, 2.
        newestFirst.erase(newestFirst.begin() + 2);
        newestFirst.insert(newestFirst.begin(), surveys[6]);
        EXPECT_EQ(p.app.RecentFiles().Files(), newestFirst);
        EXPECT_TRUE(frame->SendCommand(frame_ids::AppExit));
        EXPECT_TRUE(p.app.ExitDone());
    }
    // The next start shows the same list.
    DisplayParameterStore::Instance().ResetDisplayCountForTest();
    // A second program object in the same folder stands for the restart. Its own list starts
    // empty, so the names have to come from what the first one left behind.
    Program again;
    ASSERT_TRUE(again.app.InitInstance());
    EXPECT_EQ(again.app.RecentFiles().Files(), newestFirst);
    auto* frame = dynamic_cast<CMainFrame*>(again.app.MainFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(menuText(*frame, 0), "&1 " + surveys[6]);
    // InitInstance started the hubs, so they are stopped before the program object is destroyed.
    again.app.ExitSequence();
}

using namespace platform::ui::tmpl;
// A plain dialog with one edit field that belongs to no page of the program, so the flags cannot
// be set by a handler of its own.
const platform::ui::DialogTemplate kEntry{100, "Entry", 120, 40, platform::ui::kPopupCentred, {Edit(1001, 7, 7, 60, 12)}};

TEST_F(AppTest, AnEnterKeyInAnyWindowSetsBothEnterFlags)
{
    Write("VantuDefaults.Qnf", "[Message]\nEnableNetworkIO=0\n[Sonar]\nNumSonars=0\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    // The flags are shared by the whole process and may have been set earlier. They are cleared
    // after the start, right before the keys are pressed.
    PageEnterFlag = 0;
    SetupEnterFlag = 0;
    platform::ui::Dialog dialog(kEntry);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(platform::ui::SW_SHOW);
    // Tab comes first, to show that the flags follow the Enter key and not just any key.
    platform::ui::DialogDriver(dialog).PressKey(1001, platform::ui::VK_TAB);
    EXPECT_EQ(PageEnterFlag.load() + SetupEnterFlag.load(), 0);
    platform::ui::DialogDriver(dialog).PressKey(1001, platform::ui::VK_RETURN);
    EXPECT_EQ(PageEnterFlag.load(), 1);
    EXPECT_EQ(SetupEnterFlag.load(), 1);
    // The dialog is closed before the exit, so that no window of the test is left when the
    // application shuts down.
    dialog.DestroyWindow();
    p.app.ExitSequence();
}

} // namespace
} // namespace vantu::test
