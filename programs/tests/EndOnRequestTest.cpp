// Each window program as the system ends it: the real program started in a
// folder of its own against its peers on loopback (the fixture sonar, or the
// target flood for the target logger and the coverage mapper), with a link
// setting that is refused and told in a box no one answers, recording, then
// sent SIGTERM. It has to end of itself within a few seconds, with its
// settings saved to its current settings file (no dialog asks where) and
// the record file it was writing whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include "contactbook/Target.h"
#include "core/app/SystemTypes.h"
#include "coveragemapper/CoverageStore.h"
#include "nerivade/windows/tests/RunFolder.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPorts.h"
#include "platform/testing/TestPrograms.h"
#include "tools/SeafloorSonar.h"
#include "tools/SonarLinkSettings.h"
#include "platform/testing/Wait.h"

namespace {

namespace fs = std::filesystem;
namespace pp = platform::process;
using namespace std::chrono_literals;

// How long a program asked to end is waited for (it takes well under a
// second here, sanitizers and all, though a loaded machine can hold it up
// for seconds; one that asks where to save, or keeps recording, never ends).
constexpr std::chrono::milliseconds kEndBound = platform::testing::kEventBound;

using platform::testing::WaitFor;

std::vector<fs::path> FilesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    return files;
}

std::uintmax_t BytesUnder(const fs::path& folder)
{
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const fs::path& f : FilesUnder(folder))
        total += fs::file_size(f, ec);
    return total;
}

// A file of sonar messages back to back: each header's marker, the file
// ending where the last message ends. Empty when it is whole, else why not.
std::string SonarMessagesWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 16)
            return "a part of a header at " + std::to_string(at);
        if (bytes[at] != 0x01 || bytes[at + 1] != 0x16)
            return "no marker at " + std::to_string(at);
        const std::uint32_t payload = bytes[at + 12] | bytes[at + 13] << 8 | bytes[at + 14] << 16
                                      | static_cast<std::uint32_t>(bytes[at + 15]) << 24;
        if (bytes.size() - at - 16 < payload)
            return "a part of a message at " + std::to_string(at);
        at += 16 + payload;
    }
    return {};
}

// One program started, recording, asked to end.
struct ProgramCase {
    const char* name;
    const char* program;
    // Makes the settings and the peers in the current folder; returns the
    // current settings file, which does not hold the saved key yet.
    std::function<std::string()> prepare;
    const char* savedSection;
    const char* savedKey;
    std::vector<std::pair<std::string, std::string>> environment;
    // Where it records, and whether a file it wrote there is whole (empty) or why not.
    const char* recordFolder = "record";
    std::function<std::string(const fs::path&)> whole = SonarMessagesWhole;
};

// The peer that feeds the target logger or the coverage mapper: the target
// flood, listening where they connect.
std::optional<pp::ProgramId> flood;

std::string CandidateWhole(const fs::path& file)
{
    contactbook::target t;
    t.SetFileName(file.string());
    return t.ReadFile() >= 0 ? std::string() : "does not read back";
}

std::string CoverageWhole(const fs::path& file)
{
    coveragemapper::CoverageStore store;
    coveragemapper::TargetList targets;
    coveragemapper::CoverageFileReport report;
    if (coveragemapper::ReadCoverageFile(file.string(), store, targets, &report) < 0)
        return report.problem;
    return report.truncated || report.unknownKinds != 0 ? "a part of a record" : "";
}

class EndOnRequest : public ::testing::TestWithParam<int> {};

std::unique_ptr<nerivade::tools::SeafloorSonar> sonar;

std::string StorageSection() { return "[Storage]\nRecordDir=record\nMaxRecordSize=100\n"; }

std::string SonarLinks() { return nerivade::tools::SonarLinkSettings(*sonar); }

void StartSonar(bool sideScan)
{
    nerivade::tools::SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = 500;
    options.sideScan = sideScan;
    sonar = std::make_unique<nerivade::tools::SeafloorSonar>(options);
}

const ProgramCase kCases[] = {
    {"Nerivade", NERIVADE_PROGRAM,
     [] {
         const int type = 4;
         const fs::path folder = nerivade::test::EnterRunFolder("end-nerivade", type);
         StartSonar(true);
         // The companions count as running, so Nerivade starts none.
         static auto contactBook = pp::WindowTitleRegistry::Register("Nerivade Contact Book");
         static auto mapper = pp::WindowTitleRegistry::Register("NerivadeCoverageMapper");
         const std::string current = (folder / "base" / nerivade::SystemTypeLookup(type).currentFile).string();
         {
             std::ofstream f(current);
             nerivade::test::WriteSonarLinks(f, sonar->CommandPort(), sonar->DataPort());
             f << StorageSection();
         }
         // A setting the link refuses: told in a box that holds up nothing.
         platform::profile::WritePrivateProfileString("MessageSituationData", "QueueSize", "999999999", current);
         return current;
     },
     "Position", "maximized", {{"NERIVADE_SONAR_ON", "1"}, {"NERIVADE_RECORD", "1"}}},
    {"Vantu", VANTU_PROGRAM,
     [] {
         StartSonar(true);
         std::ofstream("VantuConfig.ini") << "[VantuConfig]\nConfig=SBSS\n";
         std::ofstream("VantuDefaults.Qnf") << SonarLinks() << StorageSection();
         return std::string("VantuDefaults.Qnf");
     },
     "Main", "Priority", {{"VANTU_RECORD", "1"}}},
    {"SubBottom", SUBBOTTOM_PROGRAM,
     [] {
         StartSonar(false);
         std::ofstream("VantuConfig.ini") << "[VantuConfig]\nMultiPingSB=1\n";
         std::ofstream("NerivadeSBPLastUsed.Qnf") << SonarLinks() << StorageSection();
         return std::string("NerivadeSBPLastUsed.Qnf");
     },
     "Main", "SystemVersion", {{"SUBBOTTOM_RECORD", "1"}}},
    {"contactbook", CONTACTBOOK_PROGRAM,
     [] {
         const std::vector<int> ports = platform::testing::UnusedPorts(3);
         // Port2 is refused: told in a box that holds up nothing.
         std::ofstream("target.ini") << "[Main]\nPort=" << ports[0] << "\nPort2=70000"
                                     << "\ncandidatePath=.\\record\ntargetPath=.\\targets\n[COVERAGE]\nPort="
                                     << ports[2] << "\n";
         flood = pp::StartProgram(TARGET_FLOOD_PROGRAM, {"snippets", std::to_string(ports[0]), "600"});
         return std::string("target.ini");
     },
     "Main", "NextCandidate", {}, "record", CandidateWhole},
    {"CoverageMapper", COVERAGEMAPPER_PROGRAM,
     [] {
         const std::vector<int> ports = platform::testing::UnusedPorts(3);
         // Coverage goes to a file of its own; the second topside link's
         // port is refused (a box that holds up nothing).
         std::ofstream("coverage.ini") << "[Main]\nFolderName=.\\record\n[TopsideSocket]\nPort="
                                       << ports[0] << "\n[TopsideSocket2]\nPort=70000"
                                       << "\n[TargetSocket]\nPort=" << ports[1] << "\n";
         flood = pp::StartProgram(TARGET_FLOOD_PROGRAM,
                                  {"mapper", std::to_string(ports[1]), std::to_string(ports[0]), "600"});
         return std::string("coverage.ini");
     },
     "Main", "ShipColor", {}, "record", CoverageWhole},
};

TEST_P(EndOnRequest, EndsWithinSecondsSavedAndItsRecordWhole)
{
    const ProgramCase& c = kCases[GetParam()];
    platform::testing::TestFolder folder(std::string("end-") + c.name);
    fs::current_path(folder.Path());
    ::setenv("NERIVADE_WINDOW_REGISTRY", (folder / "registry").c_str(), 1);
    fs::create_directories(folder / "registry");
    const std::string current = c.prepare();
    ASSERT_TRUE(!sonar || sonar->Running());
    const fs::path run = fs::current_path();
    const fs::path record = run / c.recordFolder;
    fs::create_directories(record);
    for (const auto& [name, value] : c.environment)
        ::setenv(name.c_str(), value.c_str(), 1);

    const auto id = pp::StartProgram(c.program);
    ASSERT_TRUE(id);
    // Asked to end whatever happens, so that no program outlives the test.
    const bool caught = platform::testing::WaitUntilTerminationIsCaught(*id, 60s);
    const bool recording = WaitFor([&] { return BytesUnder(record) > 100000; }, 120s, 20ms);
    pp::AskProgramToEnd(*id);
    // The end is waited for, within a bound: a program that asked where to
    // save, or kept its links and went on recording, would still run.
    std::optional<int> status = pp::WaitForProgram(*id, kEndBound);
    if (!status) {
        ::kill(*id, SIGKILL);
        pp::WaitForProgram(*id, 30s);
    }
    sonar.reset();
    if (flood) {
        pp::AskProgramToEnd(*flood);
        pp::WaitForProgram(*flood, 30s);
    }
    fs::current_path(platform::testing::ProcessFolder());
    ASSERT_TRUE(caught) << "SIGTERM is not caught";
    ASSERT_TRUE(recording) << "no recording";
    ASSERT_TRUE(status) << "still running " << std::chrono::duration_cast<std::chrono::seconds>(kEndBound).count() << " s after SIGTERM";
    EXPECT_EQ(*status, 0);

    const std::string settings = (run / current).string();
    EXPECT_NE(platform::profile::GetPrivateProfileString(c.savedSection, c.savedKey, "-none-", settings), "-none-")
        << "the settings were not saved to " << current;
    const std::vector<fs::path> files = FilesUnder(record);
    ASSERT_FALSE(files.empty());
    for (const fs::path& f : files)
        EXPECT_EQ(c.whole(f), "") << f;
}

// A second contactbook's "Is Already Running" box, up before its dialog
// exists, is closed by the request to end, and the program ends.
TEST(EndOnRequestBox, ASecondContactbookEndsWhileItsBoxIsUp)
{
    platform::testing::TestFolder folder("end-second-contactbook");
    fs::current_path(folder.Path());
    fs::create_directories(folder / "registry");
    ::setenv("NERIVADE_WINDOW_REGISTRY", (folder / "registry").c_str(), 1);
    const std::vector<int> ports = platform::testing::UnusedPorts(3);
    std::ofstream("target.ini") << "[Main]\nPort=" << ports[0] << "\nPort2=" << ports[1] << "\n[COVERAGE]\nPort="
                                << ports[2] << "\n";
    const auto first = pp::StartProgram(CONTACTBOOK_PROGRAM);
    ASSERT_TRUE(first);
    // The first holds its place once its title is in the registry.
    const bool firstUp = WaitFor([&] { return !FilesUnder(folder / "registry").empty(); }, 60s, 20ms);
    const auto second = firstUp ? pp::StartProgram(CONTACTBOOK_PROGRAM) : std::nullopt;
    const bool caught = second && platform::testing::WaitUntilTerminationIsCaught(*second, 60s);
    std::optional<int> status;
    if (second) {
        pp::AskProgramToEnd(*second);
        status = pp::WaitForProgram(*second, kEndBound);
        if (!status) {
            ::kill(*second, SIGKILL);
            pp::WaitForProgram(*second, 30s);
        }
    }
    pp::AskProgramToEnd(*first);
    const std::optional<int> firstStatus = pp::WaitForProgram(*first, 30s);
    fs::current_path(platform::testing::ProcessFolder());
    ASSERT_TRUE(firstUp);
    ASSERT_TRUE(caught);
    EXPECT_TRUE(status) << "still in its box " << std::chrono::duration_cast<std::chrono::seconds>(kEndBound).count() << " s after SIGTERM";
    EXPECT_TRUE(firstStatus);
}

// The mapper's closest zoom, Zoom In's last step, is read back as saved
// (no coverage comes, so nothing zooms it out meanwhile).
TEST(EndOnRequestZoom, TheMappersHalfKilometreComesBack)
{
    platform::testing::TestFolder folder("end-mapper-zoom");
    fs::current_path(folder.Path());
    fs::create_directories(folder / "registry");
    ::setenv("NERIVADE_WINDOW_REGISTRY", (folder / "registry").c_str(), 1);
    const platform::testing::RefusingPort peers[3];
    std::ofstream("coverage.ini") << "[Main]\nZoom=0.500000\n[TopsideSocket]\nPort=" << peers[0].Port()
                                  << "\n[TopsideSocket2]\nPort=" << peers[1].Port() << "\n[TargetSocket]\nPort="
                                  << peers[2].Port() << "\n";
    const auto id = pp::StartProgram(COVERAGEMAPPER_PROGRAM);
    ASSERT_TRUE(id);
    const bool caught = platform::testing::WaitUntilTerminationIsCaught(*id, 60s);
    // Up once its title is in the registry.
    const bool up = WaitFor([&] { return !FilesUnder(folder / "registry").empty(); }, 60s, 20ms);
    pp::AskProgramToEnd(*id);
    std::optional<int> status = pp::WaitForProgram(*id, kEndBound);
    if (!status) {
        ::kill(*id, SIGKILL);
        pp::WaitForProgram(*id, 30s);
    }
    fs::current_path(platform::testing::ProcessFolder());
    ASSERT_TRUE(caught && up);
    ASSERT_TRUE(status);
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Main", "Zoom", "", (folder / "coverage.ini").string()),
              "0.500000");
}

INSTANTIATE_TEST_SUITE_P(WindowPrograms, EndOnRequest, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kCases[info.param].name); });

}  // namespace
