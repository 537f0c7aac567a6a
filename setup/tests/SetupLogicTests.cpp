/*
 * Checks the wizard's logic without its windows: the type file, the settings session, the order of
 * pages, the port rules and folder creation. Tests that touch files use the SetupFiles fixture,
 * writing plain relative names and then passing the same names with a ".\" prefix to the code, so
 * both must resolve against the same current folder. The sequence and port tests work on values
 * alone. Expected results are mostly literal numbers and texts, so a changed rule has to be
 * changed here too.
 */
#include "setup/SetupSequence.h"
#include "setup/SetupSettings.h"
#include "setup/SetupSystemTypes.h"
#include "setup/tests/SetupTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace setup {
namespace {

namespace fs = std::filesystem;
using test::WorkingFolder;

using SetupFiles = WorkingFolder;

TEST_F(SetupFiles, SystemTypeFile)
{
    // "0x1F" gives 0 because the scan stops at the x after reading one zero, and "29" followed by
    // a line break shows that trailing text is ignored.
    struct Case {
        const char* text;  // null: no file
        int type;
    } const cases[] = {
        {nullptr, 0}, {"11", 11}, {"29\r\n", 29}, {"  7 trailing words", 7}, {"33", 0},
        {"-1", 0},    {"text", 0}, {"", 0},      {"32", 32},                {"99999999999", 0},
        // Past the range of an int: out of range, never wrapped round into it.
        {"4294967297", 0}, {"-4294967295", 0}, {"+5", 5}, {"0x1F", 0}, {"-", 0},
    };
    for (const Case& c : cases) {
        // Removing the file each time keeps the cases independent of their order; the null case
        // would otherwise read its predecessor's text.
        fs::remove("systemType.ncf");
        if (c.text) Write("systemType.ncf", c.text);
        EXPECT_EQ(ReadSystemTypeFile(kSystemTypeFile), c.type) << (c.text ? c.text : "(no file)");
    }
    EXPECT_EQ(EffectiveSystemType(11), 15);
    EXPECT_EQ(EffectiveSystemType(12), 12);
    // 6 and 8 lie inside the table but have no files, while 33 is just past its end.
    EXPECT_FALSE(LookUpSystemType(6));
    EXPECT_FALSE(LookUpSystemType(8));
    EXPECT_FALSE(LookUpSystemType(33));
    EXPECT_STREQ(LookUpSystemType(0)->displayName, "Nerivade Playback");
    EXPECT_STREQ(LookUpSystemType(15)->lastUsedFile, ".\\NerivadeLastMorv.Qnf");
    EXPECT_STREQ(LookUpSystemType(28)->displayName, "Nerivade Hesk");
    EXPECT_STREQ(LookUpSystemType(28)->defaultsFile, ".\\NerivadeDefaultsHeskD.Qnf");
    EXPECT_STREQ(LookUpSystemType(10)->defaultsFile, ".\\NerivadeDefaultsKald.Qnf");
}

// The type must be one with files, because the lookup result is dereferenced unchecked; 6, 8 or 33
// must not be passed. Fields not set here keep the SetupState defaults.
SetupState StateFor(int type)
{
    SetupState s;
    s.systemType = type;
    s.defaultsFile = LookUpSystemType(type)->defaultsFile;
    s.lastUsedFile = LookUpSystemType(type)->lastUsedFile;
    return s;
}

// The values differ from the reader's fallbacks so that a read can be told from a default: port 5
// against 1, baud 9600 against 4800. "garbage" tests a non-numeric baud, the absent REMOTESERIAL0
// section tests missing keys, and Other stands for a key the wizard does not know.
const char* const kDefaults =
    "[Storage]\nRecordDir=D:\\Sonar\n[Nav0]\nEnable=1\nBaud=9600\nPort=5\n[Nav1]\nEnable=1\nBaud=garbage\nPort=5\n"
    "[General]\nPressureSource=1\nPallantPort=7\nOther=kept\n";
// The folder and the [Private] section differ from kDefaults, so either one shows which file a
// working copy came from.
const char* const kOperator = "[Storage]\nRecordDir=E:\\Mine\n[Private]\nNote=operator's own\n";

// Follows one full run for type 1: Begin, reading, changed answers, Finish, then a look at the
// resulting files.
TEST_F(SetupFiles, FinishWritesTheChosenKeysOverTheDefaults)
{
    Write("NerivadeDefaultsKald.Qnf", kDefaults);
    Write("NerivadeLastKald.Qnf", kOperator);
    Write("target.ini", "[Main]\ntargetPath=T:\\Old\n");
    SetupState s = StateFor(1);
    SettingsSession session(s);
    EXPECT_TRUE(session.Begin().empty());
    EXPECT_EQ(Read("NerivadeLastKald.Qnf.old"), kOperator);
    EXPECT_EQ(Read("NerivadeLastKald.Qnf"), kOperator);  // untouched until Finish
    ReadSettings(s, session.WorkingFile());
    ReadTargetSettings(s, kTargetSettingsFile);
    EXPECT_EQ(s.dataFolder, "D:\\Sonar");
    EXPECT_EQ(s.primaryBaud, 9600);
    EXPECT_EQ(s.primaryPort, 5);
    EXPECT_EQ(s.secondaryBaud, 4800);  // garbage takes the default
    EXPECT_EQ(s.secondaryEnabled, 1);
    EXPECT_EQ(s.pressureSensor, 1);
    EXPECT_EQ(s.multiplexerEnabled, 1);
    EXPECT_EQ(s.multiplexerPort, 7);
    // There is no REMOTESERIAL0 section in the defaults, so the reader's fallback of 0 replaces
    // the 3 that SetupState starts with.
    EXPECT_EQ(s.auxiliaryPort, 0);
    EXPECT_EQ(s.targetFolder, "T:\\Old");

    s.dataFolder = "F:\\Data";
    s.targetFolder = "F:\\Targets\\";
    s.magnetometerEnabled = 0;
    // Port 6 is set while the magnetometer is off, to prove that the flag decides and not the
    // port.
    s.auxiliaryPort = 6;
    EXPECT_TRUE(session.Finish(s, kTargetSettingsFile).empty());
    // The rename moves the working copy, so nothing may be left under its name.
    EXPECT_FALSE(fs::exists("NerivadeLastKald.Qnf.setup"));
    // A fresh state makes sure that the values compared come from the file and not from the
    // answers above.
    SetupState back = StateFor(1);
    ReadSettings(back, ".\\NerivadeLastKald.Qnf");
    EXPECT_EQ(back.dataFolder, "F:\\Data");
    EXPECT_EQ(back.auxiliaryPort, -1);  // magnetometer output off
    // The raw text is searched because ReadSettings would hide some results: PressureSource=2
    // reads back as 1, and PlaybackDir, TSEnable and EnableTimeSync are not read at all.
    const std::string written = Read("NerivadeLastKald.Qnf");
    EXPECT_NE(written.find("PlaybackDir=F:\\Data"), std::string::npos);
    EXPECT_NE(written.find("PressureSource=2"), std::string::npos);
    EXPECT_NE(written.find("PallantPort=7"), std::string::npos);
    EXPECT_NE(written.find("Other=kept"), std::string::npos);
    EXPECT_NE(written.find("TSEnable=1"), std::string::npos);
    EXPECT_NE(written.find("EnableTimeSync=1"), std::string::npos);
    EXPECT_EQ(written.find("operator's own"), std::string::npos);  // reset to the defaults
    const std::string target = Read("target.ini");
    EXPECT_NE(target.find("targetPath=F:\\Targets\\"), std::string::npos);
    // The target folder ends in a backslash and CandidatesFolder adds its own without looking, so
    // two stand before Candidates.
    EXPECT_NE(target.find("candidatePath=F:\\Targets\\\\Candidates"), std::string::npos);
    // The defaults file was made read-only.
    EXPECT_EQ(fs::status("NerivadeDefaultsKald.Qnf").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(SetupFiles, TargetFileUntouchedForTypes17And19)
{
    for (int type : {17, 19}) {
        Write("NerivadeDefaultsLask.Qnf", kDefaults);
        // Types 17 and 19 share one defaults file, which Begin leaves read-only after the first
        // pass; this gives the owner full access again.
        fs::permissions("NerivadeDefaultsLask.Qnf", fs::perms::owner_all);
        Write("target.ini", "[Main]\ntargetPath=T:\\Old\n");
        SetupState s = StateFor(type);
        SettingsSession session(s);
        session.Begin();
        ReadSettings(s, session.WorkingFile());
        // A new folder that must not reach target.ini; without the change, an unwanted write could
        // leave the old text and go unnoticed.
        s.targetFolder = "Z:\\New";
        session.Finish(s, kTargetSettingsFile);
        EXPECT_EQ(Read("target.ini"), "[Main]\ntargetPath=T:\\Old\n") << type;
    }
}

TEST_F(SetupFiles, CancelAndAKilledRunLeaveTheOperatorsFile)
{
    Write("NerivadeDefaultsOMBU.Qnf", kDefaults);
    // The whole text is compared later, so even a rewrite that kept the values but added a final
    // line break would be caught.
    const std::string operatorFile = std::string(kOperator) + "; last line without a break";
    Write("NerivadeLastOMBU.Qnf", operatorFile);
    {
        SetupState s = StateFor(29);
        SettingsSession session(s);
        session.Begin();
        ReadSettings(s, session.WorkingFile());
        // The keys are written before Cancel, so the test covers dropping a changed working copy
        // and not just a fresh one.
        WriteSettings(s, session.WorkingFile());
        session.Cancel();
    }
    EXPECT_EQ(Read("NerivadeLastOMBU.Qnf"), operatorFile);
    EXPECT_FALSE(fs::exists("NerivadeLastOMBU.Qnf.setup"));
    {
        // A run that ends without Finish or Cancel (killed): the working copy
        // may stay, the operator's file does not change.
        SetupState s = StateFor(29);
        // Leaving this block destroys the session without any clean-up, since SettingsSession does
        // nothing on destruction. A leftover copy is removed by the next Begin.
        SettingsSession session(s);
        session.Begin();
        WriteSettings(s, session.WorkingFile());
    }
    EXPECT_EQ(Read("NerivadeLastOMBU.Qnf"), operatorFile);
}

TEST_F(SetupFiles, FailuresAreReported)
{
    // No defaults: the pages start from the operator's file, and it is said.
    Write("NerivadeLastTurv.Qnf", kOperator);
    SetupState s = StateFor(26);
    SettingsSession session(s);
    const std::vector<std::string> problems = session.Begin();
    // Exactly one text is expected, as the backup and the copy from the last-used file both
    // succeed. ASSERT stops the test here, because the next line indexes the list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("NerivadeDefaultsTurv.Qnf is missing"), std::string::npos);
    ReadSettings(s, session.WorkingFile());
    EXPECT_EQ(s.dataFolder, "E:\\Mine");

    // A last-used name that is a folder cannot be replaced.
    fs::remove("NerivadeLastTurv.Qnf");
    // A rename cannot put a file in the place of a folder, so Finish has to report it. The session
    // is the one begun above, and its working copy is still there.
    fs::create_directories("NerivadeLastTurv.Qnf/inside");
    EXPECT_FALSE(session.Finish(s, kTargetSettingsFile).empty());
}

TEST(SetupSequenceTest, ForwardPathsByType)
{
    // From the welcome, pressing Next on every page.
    auto path = [](int type) {
        std::vector<int> steps;
        // For types that start with the folder pages, FrameNextStep gives 2, which is not a page
        // step itself; the test replaces it with 3 before calling AfterPage. Type 29 starts at 5
        // directly.
        int step = FrameNextStep(type);
        if (step == kStepFirstPage) step = kStepDataFolder;
        // The guard ends a sequence that never reaches the summary. The longest expected path has
        // five pages, so ten rounds are enough, and a runaway list fails the comparison instead of
        // hanging the test.
        for (int guard = 0; guard < 10 && step != kStepSummary; ++guard) {
            steps.push_back(step);
            step = AfterPage(step, kResultNext, true, type).step;
        }
        steps.push_back(step);
        return steps;
    };
    using V = std::vector<int>;
    EXPECT_EQ(path(0), (V{3, 4, 11}));
    EXPECT_EQ(path(29), (V{5, 11}));
    for (int t : {17, 19}) EXPECT_EQ(path(t), (V{3, 5, 11})) << t;
    // The step numbers are not in running order: the auxiliary page 10 comes before the
    // multiplexer page 8.
    for (int t : {1, 10}) EXPECT_EQ(path(t), (V{3, 4, 5, 10, 8, 11})) << t;
    for (int t : {13, 20, 22, 30, 31}) EXPECT_EQ(path(t), (V{3, 4, 5, 10, 11})) << t;
    // Together these lists cover 0..32 except 6 and 8, which have no files, and 11, which is set
    // up as 15.
    for (int t : {2, 3, 4, 5, 7, 9, 12, 14, 15, 16, 18, 21, 23, 24, 25, 26, 27, 28, 32})
        EXPECT_EQ(path(t), (V{3, 4, 5, 11})) << t;
    EXPECT_EQ(PageForStep(5, 17), WizardPage::SingleNavigation);
    EXPECT_EQ(PageForStep(5, 18), WizardPage::Navigation);
}

TEST(SetupSequenceTest, BackCancelAndFailures)
{
    // In the expected move, shown is true when the next step is one of the frame's texts (1, 11,
    // -1, -2) and false when another page follows. Back depends on the type: from step 5 it leads
    // to 4 for type 5, to 3 for type 17 and to the welcome for type 29. In {5, 1, false, 5} the
    // result says Next but the page was closed with Cancel, and Cancel wins.
    struct Case {
        int step, result;
        bool ok;
        int type;
        StepMove move;
    } const cases[] = {
        {3, 2, true, 5, {1, true}},   {4, 2, true, 5, {3, false}},  {5, 2, true, 5, {4, false}},
        {5, 2, true, 17, {3, false}}, {5, 2, true, 29, {1, true}},  {10, 2, true, 1, {5, false}},
        {8, 2, true, 1, {10, false}}, {3, -2, true, 5, {-2, true}}, {4, -2, true, 5, {-2, true}},
        {4, 1, true, 0, {11, true}},  {3, -1, false, 5, {-1, true}}, {5, 1, false, 5, {-1, true}},
        {10, 1, true, 1, {8, false}}, {10, 1, true, 13, {11, true}},
        // A page closed without a result: the frame shows again.
        {5, 0, true, 5, {-1, true}},  {8, 0, true, 1, {-1, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfterPage(c.step, c.result, c.ok, c.type), c.move) << c.step << " " << c.result << " " << c.type;
    EXPECT_EQ(FrameNextStep(29), 5);
    EXPECT_EQ(FrameNextStep(0), 2);
    const std::string welcome = WelcomeText("Nerivade Playback");
    // rfind with position 0 can match at the very start alone, so this is a prefix test.
    EXPECT_EQ(welcome.rfind("Nerivade Playback configuration\n\n", 0), 0u);
    EXPECT_NE(welcome.find(std::string(16, '\n') + "Press Next to configure Nerivade"), std::string::npos);
    EXPECT_EQ(CancelledText("X"), "X configuration Cancelled" + std::string(18, '\n') + "Press Cancel to exit");
}

TEST(SetupPageRulesTest, PortProposals)
{
    // {9, 9} wraps 10 to 1. {12, -1} shows the order: the primary is corrected to 1 first, and the
    // secondary then becomes 1 + 1 = 2. {2, 1} is valid and stays, so the secondary may be the
    // lower port.
    struct Nav {
        int primary, secondary, wantPrimary, wantSecondary;
    } const navs[] = {{5, 5, 5, 6}, {9, 9, 9, 1}, {0, 3, 1, 3}, {12, -1, 1, 2}, {2, 1, 2, 1}};
    for (const Nav& n : navs) {
        SetupState s;
        s.primaryPort = n.primary;
        s.secondaryPort = n.secondary;
        s.primaryBaud = 300;
        OpenNavigationPage(s, true);
        EXPECT_EQ(s.primaryPort, n.wantPrimary);
        EXPECT_EQ(s.secondaryPort, n.wantSecondary);
        EXPECT_EQ(s.primaryBaud, 4800);
    }
    // The auxiliary port starts at 3 and steps past 3 and 4 to 5. The secondary input is off by
    // default here and its port is still avoided, so proposals ignore the enable flags.
    SetupState s;
    s.primaryPort = 3;
    s.secondaryPort = 4;
    s.auxiliaryPort = 0;
    s.auxiliaryBaud = 38400;
    OpenAuxiliaryPage(s);
    EXPECT_EQ(s.auxiliaryPort, 5);
    EXPECT_EQ(s.auxiliaryBaud, 9600);
    s.multiplexerPort = 0;
    OpenMultiplexerPage(s);
    EXPECT_EQ(s.multiplexerPort, 6);  // 4 and 5 are taken
    // The same state goes on: 9 belongs to the secondary, 10 wraps to 1, and 1 is free because the
    // primary is on 8.
    s.primaryPort = 8;
    s.secondaryPort = 9;
    s.auxiliaryPort = 9;
    OpenAuxiliaryPage(s);
    EXPECT_EQ(s.auxiliaryPort, 1);

    // Three different ports with just the secondary switched off, so each refusal below can be
    // traced to one device. Unlike the proposals, the auxiliary check looks at the secondary's
    // enable flag.
    SetupState r;
    r.primaryPort = 1;
    r.primaryEnabled = 1;
    r.secondaryPort = 2;
    r.secondaryEnabled = 0;
    r.auxiliaryPort = 3;
    r.magnetometerEnabled = 1;
    EXPECT_TRUE(PrimaryPortTaken(r, 2));  // enabled or not
    EXPECT_TRUE(SecondaryPortTaken(r, 1));
    EXPECT_TRUE(AuxiliaryPortTaken(r, 1));
    EXPECT_FALSE(AuxiliaryPortTaken(r, 2));  // the secondary input is off
    EXPECT_TRUE(MultiplexerPortTaken(r, 3));
    // 4 is the multiplexer's own port by default, and a device's own port does not count as taken.
    EXPECT_FALSE(MultiplexerPortTaken(r, 4));
}

TEST_F(SetupFiles, FolderCreation)
{
    EXPECT_FALSE(CreateFolderWithParents(""));
    EXPECT_TRUE(CreateFolderWithParents(".\\a\\b\\c"));
    EXPECT_EQ(ExamineFolder(".\\a\\b\\c"), FolderKind::Folder);
    Write("file", "x");
    EXPECT_EQ(ExamineFolder(".\\file"), FolderKind::File);
    // An existing file of that name is not a folder, so creation fails; in the next line it blocks
    // the path as a parent.
    EXPECT_FALSE(CreateFolderWithParents(".\\file"));
    EXPECT_FALSE(CreateFolderWithParents(".\\file\\below"));
    EXPECT_EQ(ExamineFolder(".\\missing"), FolderKind::Missing);
    EXPECT_EQ(CandidatesFolder("C:\\T"), "C:\\T\\Candidates");
}

}  // namespace
}  // namespace setup
