/*
 * Checks the step lists at two levels: first ApplicationModules alone with small made-up steps,
 * then the lists that a real NerivadeModules installs in it. The program's start and stop lists
 * are inspected by name but not run, so no sonar is needed. Load and save do run, against a
 * settings file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "nerivade/NerivadeModules.h"
#include "platform/profile/Profile.h"

namespace nerivade {
namespace {

using Sequence = ApplicationModules::Sequence;

// Copies the names in list order, so a test can check positions without calling a step.
std::vector<std::string> Names(const ApplicationModules& m, Sequence s)
{
    std::vector<std::string> names;
    for (const auto& step : m.Steps(s))
        names.push_back(step.name);
    return names;
}

TEST(ApplicationModules, StartRaisesTheCounterThenRunsStepsInOrderSkippingAbsentModules)
{
    // The step bodies write to ran while ApplicationModules writes its own trace, so the two
    // records can be compared.
    ApplicationModules m;
    std::vector<std::string> ran;
    // The first step notes the counter as it runs: "a:1" proves that it was raised from 0 before
    // any step. The middle entry has an empty function, which must be skipped and not called.
    m.SetSteps(Sequence::Start, {{"a", [&] { ran.push_back("a:" + std::to_string(m.GetRunningCounter())); }},
                                 {"absent", {}},
                                 {"b", [&] { ran.push_back("b"); }}});
    m.SetSteps(Sequence::Stop, {{"c", [&] { ran.push_back("c"); }}});
    m.StartAll();
    m.StopAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"a:1", "b", "c"}));
    // The trace continues from the start into the stop and leaves out the absent step.
    EXPECT_EQ(m.Trace(), (std::vector<std::string>{"a", "b", "c"}));
    // The counter goes from 1 to 2 although a stop came between, which shows that StopAll leaves
    // it alone.
    m.StartAll();
    EXPECT_EQ(m.GetRunningCounter(), 2);
}

TEST(ApplicationModules, ChooserSetsTheConfigurationFileOnlyWhenChosen)
{
    ApplicationModules m;
    EXPECT_FALSE(m.ChooseConfigurationFile(false, "x"));  // no dialog installed
    // Empty stands for a cancelled dialog. The chooser captures this variable by reference, so
    // assigning a path further down changes its next answer.
    std::optional<std::string> answer;
    bool lastSave = false;
    m.SetChooser([&](bool save, const std::string&) { lastSave = save; return answer; });
    EXPECT_FALSE(m.ChooseConfigurationFile(true, "x"));
    EXPECT_TRUE(lastSave);
    // A cancelled choice must leave the configuration file untouched.
    EXPECT_EQ(m.GetConfigurationFile(), "");
    answer = "/data/a.Qnf";
    EXPECT_TRUE(m.ChooseConfigurationFile(false, "x"));
    EXPECT_EQ(m.GetConfigurationFile(), "/data/a.Qnf");
}

// The sequences of the program's module set, by system type: the fixed
// orders, and the bathymetric steps only for the types that have them.
TEST(ApplicationModules, ProgramSequencesByType)
{
    struct Case { int type; bool bathymetric; };
    // Two types without bathymetric modules surround two with them, so each step is tested for
    // absence as well as presence.
    for (const Case c : {Case{4, false}, Case{27, true}, Case{50, true}, Case{52, false}}) {
        ApplicationState state;
        // Has to be set before the modules are built, because the constructor picks the steps from
        // it.
        state.SystemType = c.type;
        ApplicationModules m;
        NerivadeModules modules(state, m, "QuorvaneNerivade.ini", ".");
        const auto start = Names(m, Sequence::Start);
        // An assertion, not an expectation: the fixed indices below, up to 10, would read past the
        // end of a shorter list.
        ASSERT_GE(start.size(), 17u);
        EXPECT_EQ(start[0], "GeneralSettings::Start");
        EXPECT_EQ(start[1], "DisplayParameterStore::Start");
        EXPECT_EQ(start[2], "NavigationInput::Start");
        EXPECT_EQ(start[3], "SonarIF::Start");
        EXPECT_EQ(start[4], "StorageSettingsStore::Start");
        EXPECT_EQ(start[8], "SystemConfiguration::BuildExpected");
        EXPECT_EQ(start[10], "NmeaOutputSettings::Start");
        const auto has = [](const std::vector<std::string>& v, const char* name) {
            return std::find(v.begin(), v.end(), name) != v.end();
        };
        // Comparing with the flag checks both directions: the step must be there for type 27 and
        // must be missing for type 4.
        EXPECT_EQ(has(start, "BathyBinningParameters::Start"), c.bathymetric) << c.type;
        EXPECT_EQ(has(Names(m, Sequence::Stop), "BathyLink::Stop"), c.bathymetric) << c.type;
        EXPECT_EQ(has(Names(m, Sequence::Load), "BathyBinningParameters::Load"), c.bathymetric) << c.type;
        EXPECT_EQ(has(Names(m, Sequence::Save), "BathyBinningParameters::Save"), c.bathymetric) << c.type;
        const auto load = Names(m, Sequence::Load);
        EXPECT_EQ(load.front(), "GeneralSettings::Load");
        // Index 4 follows general, display, navigation and sonar settings in the load list.
        EXPECT_EQ(load[4], "NetworkLinks::LoadSettings");
        const auto save = Names(m, Sequence::Save);
        EXPECT_EQ(save.front(), "DisplayParameterStore::SaveAll");
        EXPECT_EQ(save[3], "GeneralSettings::Save");
        EXPECT_EQ(Names(m, Sequence::Stop)[2], "DisplayParameterStore::Stop");
    }
}

// Load-all then save-all over a real settings file: every module's sections
// arrive in the file, and garbage values load without harm.
TEST(ApplicationModules, LoadAndSaveAllThroughTheProfile)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that take place at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("nerivade-modules-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "NerivadeLastVorn.Qnf").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        // Each value is a word where a number or mode is expected, so loading has to cope with
        // text it cannot convert.
        std::fputs("[General]\nWaterSoundSpeed=fish\n[Message]\nEnableNetworkIO=banana\n[Storage]\nRecordMode=zz\n", f);
        // Closing flushes the text to disk before the profile functions open the same file.
        std::fclose(f);
    }
    ApplicationState state;
    state.SystemType = 4;
    ApplicationModules m;
    NerivadeModules modules(state, m, "QuorvaneNerivade.ini", folder.string());
    // Selected before loading, so both the load and the save steps work on this file.
    platform::profile::SetApplicationProfile(file);
    m.LoadAllSettings();
    m.SaveAllSettings();
    platform::profile::SetApplicationProfile("");
    const auto sections = platform::profile::GetPrivateProfileSectionNames(file);
    for (const char* s : {"General", "Message", "Storage"})
        EXPECT_NE(std::find(sections.begin(), sections.end(), s), sections.end()) << s;
    // The file began with three sections, so a count above five means that saving added at least
    // three of its own.
    EXPECT_GT(sections.size(), 5u);
    // Reached even when a check above fails, since expectations do not end the test.
    fs::remove_all(folder);
}

}  // namespace
}  // namespace nerivade
