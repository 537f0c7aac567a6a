// The target logger end to end on loopback: the topside's real target output
// link sends a snippet built as the waterfalls build it; the logger's
// topside link and reception make it a candidate file and the current target;
// Save writes the numbered target file and only then deletes the candidate;
// the coverage mapper's real target link receives the summary, and its open
// request brings the target back.

#include "contactbook/ContactbookSettings.h"
#include "contactbook/TargetLinks.h"
#include "contactbook/TargetReception.h"
#include "contactbook/TargetView.h"
#include "contactbook/TargetWriter.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/NetworkSettings.h"
#include "core/SettingsSection.h"
#include "core/TargetSummary.h"
#include "coveragemapper/CoverageLinkTable.h"
#include "display/windows/TargetMarking.h"
#include "platform/profile/WindowsPath.h"
#include "recording/TargetOutputLink.h"
#include "recording/tests/TopsideTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace nerivade::topsidetest;
namespace fs = std::filesystem;

TEST(ContactbookEndToEnd, SnippetToCandidateToSavedTargetToTheMapperAndBack)
{
    const fs::path dir = fs::temp_directory_path() / ("contactbook-e2e-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "targets");
    fs::create_directories(dir / "candidates");
    nerivade::NetworkSettings::SetListenAddress("127.0.0.1");

    // The topside with its real target output link.
    FakeHost host(16);
    nerivade::TargetOutputLink output;
    output.SetHost(&host);
    output.Start();

    const int coveragePort = UnusedPort();
    std::ofstream(dir / "target.ini") << "[MAIN]\nPort=" << host.Port(nerivade::NetworkSettings::TargetData)
                                      << "\n[COVERAGE]\nPort=" << coveragePort << "\n";
    nerivade::SettingsSetProfileFile((dir / "target.ini").string());

    contactbook::ContactbookSettings settings;
    settings.targetPath = (dir / "targets").string();
    settings.candidatePath = (dir / "candidates").string();
    settings.SequenceNumber = 3;
    settings.NextTarget = 12;
    contactbook::TargetView view;
    contactbook::TargetWriter writer;
    contactbook::TargetReception reception(settings, view, writer);
    contactbook::TargetLinks& links = contactbook::TargetLinks::Instance();
    links.SetInbound(reception.Inbound());
    // Each link connects once its peer's server here holds the port (a port
    // chosen free may be held for a while by another test process's server).
    ASSERT_TRUE(platform::testing::WaitUntilListensHere(host.Port(nerivade::NetworkSettings::TargetData)));
    ASSERT_EQ(links.TopsideTargetLinksStart(), 0);
    ASSERT_EQ(links.TargetCoverageServerStart(), 0);
    ASSERT_TRUE(platform::testing::WaitUntilListensHere(coveragePort));

    // The mapper's real links, the target link pointed at the logger.
    nerivade::MessageQueue* mapperInbound = nerivade::MessageQueueCreate(1, 200);
    coveragemapper::CoverageLinkTable mapper(mapperInbound);
    const platform::testing::RefusingPort noTopside[2];  // the mapper's topside links: no peer
    mapper.Entry(0).port = noTopside[0].Port();
    mapper.Entry(1).port = noTopside[1].Port();
    mapper.Entry(2).port = coveragePort;
    ASSERT_EQ(mapper.StartThreads(), 0);

    // A 1200-line snippet around ping 1100, as a waterfall sends it.
    nerivade::TargetStartBody start;
    start.lineCount = 1200;
    start.pingNumber = 1100;
    start.sample = 30;
    start.soundSpeed = 1500;
    start.fileName = "survey.qdx";
    const nerivade::TargetAddress address{1, 20};
    ASSERT_EQ(output.Post(nerivade::BuildTargetStart(start, address)), 0);
    for (int i = 0; i < 1200; ++i) {
        nerivade::SonarDataHeader h;
        h.PingNumber = static_cast<std::uint32_t>(500 + i);
        h.Samples = 16;
        h.SampleIntervalInNS = 20000;
        h.CoordUnits = 2;
        h.GroupCoordY = 36000000;
        const std::array<std::uint8_t, 16> samples{};
        ASSERT_EQ(output.Post(nerivade::BuildTargetLine(h, 1, 5, samples, address)), 0);
    }
    ASSERT_EQ(output.Post(nerivade::BuildTargetEnd(1200, address)), 0);

    ASSERT_TRUE(WaitFor([&] {
        reception.Tick();
        return reception.Current() != nullptr;
    }));
    contactbook::target* t = reception.Current();
    EXPECT_EQ(t->storedLines, 1000);
    EXPECT_EQ(t->state, contactbook::target::CandidateComplete);  // complete (3), its candidate file written
    EXPECT_TRUE(fs::exists(dir / "candidates" / "Candidate1.cdt"));
    ASSERT_NE(t->KeyLine(), nullptr);
    EXPECT_EQ(t->KeyLine()->PingNumber(), 1100);

    // Save: the next number, the candidate gone only once the target file is there.
    ASSERT_TRUE(reception.Save());
    const fs::path saved = dir / "targets" / "Target-3-12.tgt";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(dir / "candidates" / "Candidate1.cdt"));
    EXPECT_EQ(reception.Current(), nullptr);

    // The mapper's target link receives the summary.
    nerivade::TargetSummary summary;
    ASSERT_TRUE(WaitFor([&] {
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(mapperInbound)) {
            if (e->source == nerivade::MessageTypeTargetSummary)
                summary = static_cast<coveragemapper::TargetNode*>(e->data)->summary;
            coveragemapper::FreeInboundBlock(e->source, e->data);
            nerivade::MessageQueuePop(mapperInbound, 0);
        }
        return summary.targetNumber == 12;
    }));
    EXPECT_EQ(summary.sequenceNumber, 3);
    EXPECT_EQ(summary.units, 2);
    EXPECT_EQ(fs::path(platform::profile::NativePath(summary.FilePath())), saved);

    // Its open request shows the target again.
    std::array<std::uint8_t, nerivade::TargetSummary::Size> body{};
    summary.Write(body);
    nerivade::SonarMessageHeader h = nerivade::SonarMessageHeader::Make(nerivade::MessageTypeTargetOpen, 0, 0, 0,
                                                                        nerivade::TargetSummary::Size);
    ASSERT_EQ(mapper.TargetLinkPost(nerivade::SonarMessageCreate(h, body)), 0);
    ASSERT_TRUE(WaitFor([&] {
        reception.Tick();
        return reception.Current() != nullptr;
    }));
    EXPECT_EQ(reception.Current()->targetNumber, 12);
    EXPECT_EQ(reception.Current()->state, contactbook::target::Saved);

    mapper.StopThreads();
    links.TopsideTargetLinksStop();
    links.TargetCoverageServerStop();
    links.SetInbound(nullptr);
    output.Stop();
    coveragemapper::DrainInbound(mapperInbound);
    nerivade::MessageQueueFree(mapperInbound);
    nerivade::SettingsSetProfileFile("./Defaults.ini");
    fs::remove_all(dir);
}

} // namespace
