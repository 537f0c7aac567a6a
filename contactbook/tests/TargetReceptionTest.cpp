// Target reception and the commands of the main dialog, driven by whole
// messages through the inbound queue, on temporary target folders.

#include "contactbook/TargetReception.h"
#include "contactbook/TargetView.h"
#include "contactbook/TargetWriter.h"
#include "contactbook/tests/ContactbookTestSupport.h"
#include "core/MessageQueue.h"
#include "core/TargetStartBody.h"
#include "core/SettingsSection.h"
#include "core/TargetSummary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace contactbook {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Takes the place of the main dialog as the reception's view. It takes over each target handed to
// it and keeps the text of reports without their caption, so a test can count both afterwards.
class RecordingView : public TargetView {
public:
    void AddRecentTarget(std::unique_ptr<target> old) override { recent.push_back(std::move(old)); }
    void Report(const std::string& text, const std::string&) override { reports.push_back(text); }
    void BringToForeground() override { ++forward; }
    std::vector<std::unique_ptr<target>> recent;
    std::vector<std::string> reports;
    int forward = 0;
};

// The payload is exactly TargetStartBody::Size bytes because Write takes a span of that fixed
// length. The ping and sample are the marked point. The other values are fixed so that the first
// test can find them again in the finished target.
Bytes Start(int lines, int ping = 100, int sample = 10, double metresPerPixel = 0.2, std::uint8_t subBottom = 0)
{
    nerivade::TargetStartBody body;
    body.lineCount = lines;
    body.pingNumber = ping;
    body.sample = sample;
    body.soundSpeed = 1490;
    body.metresPerPixel = metresPerPixel;
    body.systemType = 12;
    body.byte36 = subBottom;
    body.navigation.StarboardOffset = 1.5f;
    body.palette[5] = 50;
    body.fileName = "run-7.qdx";
    Bytes payload(nerivade::TargetStartBody::Size);
    body.Write(std::span<std::uint8_t, nerivade::TargetStartBody::Size>(payload.data(), payload.size()));
    return MakeMessage(nerivade::MessageTypeTargetStart, payload);
}

// The whole payload is the announced line count, a little-endian 32-bit integer.
Bytes End(int lines)
{
    Bytes payload(4);
    nerivade::LeWriteI32(payload, 0, lines);
    return MakeMessage(nerivade::MessageTypeTargetEnd, payload);
}

Bytes OpenRequest(const std::string& path)
{
    nerivade::TargetSummary s;
    s.SetFilePath(path);
    Bytes payload(nerivade::TargetSummary::Size);
    s.Write(payload);
    return MakeMessage(nerivade::MessageTypeTargetOpen, payload);
}

class Reception : public ::testing::Test {
protected:
    // The numbers decide the file names the tests look for: sequence 3 with target 12 gives
    // Target-3-12.tgt, and candidate 7 gives Candidate7.cdt. Tests may change settings_ later,
    // since the reception reads the same object at each use.
    Reception() : dir_("reception"), reception_(settings_, view_, writer_)
    {
        fs::create_directories(dir_.Path() / "targets");
        fs::create_directories(dir_.Path() / "candidates");
        settings_.targetPath = dir_ / "targets";
        settings_.candidatePath = dir_ / "candidates";
        settings_.SequenceNumber = 3;
        settings_.NextTarget = 12;
        settings_.NextCandidate = 7;
    }
    // A snippet of `lines` lines around ping 100, the end announcing `announced`.
    void Snippet(int lines, int announced)
    {
        reception_.HandleMessage(Start(announced));
        // The pings run upwards from 100 - lines / 2, so 4 lines carry pings 98 to 101. With
        // `announced` different from `lines` the end message disagrees with what was sent.
        for (int i = 0; i < lines; ++i)
            reception_.HandleMessage(MakeLine({.ping = 100 - lines / 2 + i}));
        reception_.HandleMessage(End(announced));
    }
    std::string Target(const std::string& name) { return (dir_.Path() / "targets" / name).string(); }
    std::string Candidate(const std::string& name) { return (dir_.Path() / "candidates" / name).string(); }

    // The order of these members matters: reception_ works on the settings, view and writer above
    // it, so it has to be built after them and destroyed before them.
    TempFolder dir_;
    ContactbookSettings settings_;
    RecordingView view_;
    TargetWriter writer_;
    TargetReception reception_;
};

TEST_F(Reception, ASnippetBecomesACandidateFileAndTheCurrentTarget)
{
    ASSERT_NE(reception_.Inbound(), nullptr);
    Snippet(1200, 1200);
    target* t = reception_.Current();
    ASSERT_NE(t, nullptr);
    // Of the 1200 lines sent only 1000 are stored, yet the target below is complete: the announced
    // count has to agree with the lines received, not with those kept.
    EXPECT_EQ(t->storedLines, 1000);
    EXPECT_EQ(t->state, target::CandidateComplete);  // 3, then its candidate file is written
    EXPECT_EQ(t->FileName(), JoinWindowsPath(settings_.candidatePath, "Candidate7.cdt"));
    EXPECT_TRUE(fs::exists(Candidate("Candidate7.cdt")));
    EXPECT_EQ(settings_.NextCandidate, 8);
    // -1 means that no snippet is being received; a start with no line yet gives 0.
    EXPECT_EQ(reception_.ReceivedLines(), -1);
    EXPECT_EQ(t->soundSpeed, 1490);
    EXPECT_DOUBLE_EQ(t->scale, 0.1);  // half of 0.2
    EXPECT_DOUBLE_EQ(reception_.Scale(), 0.1);
    EXPECT_EQ(t->dataKind, 12);
    EXPECT_EQ(t->palette[5], 50);
    EXPECT_EQ(t->DataFileName(), "run-7.qdx");
    EXPECT_FLOAT_EQ(t->navigation.StarboardOffset, 1.5f);
    EXPECT_EQ(std::string(t->exportBlock.name.data()), "Target");
    EXPECT_EQ(view_.forward, 1);
    // The key line is the one whose ping the start message marked, here 100, in the middle of the
    // pings sent.
    ASSERT_NE(t->KeyLine(), nullptr);
    EXPECT_EQ(t->KeyLine()->PingNumber(), 100);
}

TEST_F(Reception, SnippetCountsStrayMessagesAndRestarts)
{
    // Lines and ends with no start are dropped.
    reception_.HandleMessage(MakeLine({}));
    // The count of 0 would agree with the lines received so far, so only the lack of a start can
    // make the reception ignore this end.
    reception_.HandleMessage(End(0));
    EXPECT_EQ(reception_.Current(), nullptr);
    // A count that disagrees gives an incomplete target.
    Snippet(5, 6);
    ASSERT_NE(reception_.Current(), nullptr);
    EXPECT_EQ(reception_.Current()->state, target::CandidateIncomplete);
    // A second start drops the unfinished snippet; a short start drops everything after it.
    reception_.HandleMessage(Start(3));
    reception_.HandleMessage(MakeLine({.ping = 1}));
    reception_.HandleMessage(Start(3, 50));
    // The line of the first start is no longer counted, and ping 50 shows that the second start is
    // the one in force.
    EXPECT_EQ(reception_.ReceivedLines(), 0);
    EXPECT_EQ(reception_.Receiving()->markedPing, 50);
    reception_.HandleMessage(MakeMessage(nerivade::MessageTypeTargetStart, Bytes(100)));
    EXPECT_EQ(reception_.Receiving(), nullptr);
    reception_.HandleMessage(MakeLine({}));
    reception_.HandleMessage(End(1));
    // Only the 5-line snippet used a number, 7, which moved the next to 8. An incomplete candidate
    // is numbered like a complete one, while snippets that were dropped use none.
    EXPECT_EQ(settings_.NextCandidate, 8);
    // The previous target had a key line: it went to the recent targets.
    Snippet(3, 3);
    EXPECT_EQ(view_.recent.size(), 1u);
    // A keep-alive and a lying header are freed without effect.
    reception_.HandleMessage(MakeMessage(41, Bytes(4)));
    Bytes lying = End(3);
    // Offset 12 lies in the 16-byte header, so the message now claims far more than the 4 bytes
    // that follow it.
    nerivade::LeWrite32(lying, 12, 100000);
    reception_.HandleMessage(lying);
}

TEST_F(Reception, SnippetsThroughTheInboundQueue)
{
    // Splits a whole message into its header and the payload behind the first 16 bytes, as the
    // queue takes them. The block is not freed here: it goes to the queue with the put. A failing
    // ASSERT leaves only this lambda, not the test.
    auto put = [&](const Bytes& m) {
        nerivade::SonarMessageHeader h;
        h.Read(m);
        nerivade::SonarMessage* block = nerivade::SonarMessageCreate(h, std::span(m).subspan(16));
        ASSERT_EQ(nerivade::MessageQueuePut(reception_.Inbound(), h.messageType, static_cast<int>(m.size()), block), 1);
    };
    put(Start(2));
    put(MakeLine({.ping = 99}));
    put(MakeLine({.ping = 100}));
    put(End(2));
    // One tick works through all four waiting messages and returns true; the next finds the queue
    // empty and returns false.
    EXPECT_TRUE(reception_.Tick());
    EXPECT_EQ(nerivade::MessageQueueCount(reception_.Inbound()), 0u);
    EXPECT_EQ(reception_.Current()->storedLines, 2);
    EXPECT_FALSE(reception_.Tick());
}

TEST_F(Reception, SaveNamesNumbersAndOnlyThenDeletesTheCandidate)
{
    Snippet(4, 4);
    reception_.SetRemarks("a wreck");
    reception_.SetTag(2);
    ASSERT_TRUE(reception_.Save());
    // A saved target is no longer current, but its name can still be asked for.
    EXPECT_EQ(reception_.Current(), nullptr);
    EXPECT_EQ(reception_.TargetName(), "Target-3-12");
    EXPECT_TRUE(fs::exists(Target("Target-3-12.tgt")));
    EXPECT_FALSE(fs::exists(Candidate("Candidate7.cdt")));
    EXPECT_EQ(settings_.NextTarget, 13);

    // Opening it and saving again writes the next revision beside it.
    ASSERT_TRUE(reception_.Open(JoinWindowsPath(settings_.targetPath, "Target-3-12.tgt")));
    // Number, tag and remarks have made the round trip through the file; none of them is left over
    // from the target saved above.
    target* t = reception_.Current();
    EXPECT_EQ(t->targetNumber, 12);
    EXPECT_EQ(t->tag, 2);
    EXPECT_EQ(t->Remarks(), "a wreck");
    EXPECT_EQ(reception_.RemarksText(), "a wreck");
    ASSERT_TRUE(reception_.Save());
    EXPECT_TRUE(fs::exists(Target("Target-3-12-1.tgt")));
    EXPECT_TRUE(fs::exists(Target("Target-3-12.tgt")));
    // Saving revision 1 gives revision 2, not a revision of a revision: Target-3-12-1 becomes
    // Target-3-12-2. Revisions keep the target's number, so NextTarget stays at 13.
    ASSERT_TRUE(reception_.Open(Target("Target-3-12-1.tgt")));
    ASSERT_TRUE(reception_.Save());
    EXPECT_TRUE(fs::exists(Target("Target-3-12-2.tgt")));
    EXPECT_EQ(settings_.NextTarget, 13);

    // A file already there (numbering lost in a crash) is never replaced.
    WriteAll(Target("Target-3-13.tgt"), Bytes{1, 2, 3});
    Snippet(4, 4);
    ASSERT_TRUE(reception_.Save());
    EXPECT_EQ(ReadAll(Target("Target-3-13.tgt")), (Bytes{1, 2, 3}));
    EXPECT_TRUE(fs::exists(Target("Target-3-14.tgt")));
    // Number 13 was taken by the planted file, so the save went on to 14 and left 15 as the next.
    EXPECT_EQ(settings_.NextTarget, 15);

    // An offset of 0 keeps the number; the next save finds the next free one.
    settings_.NextTargetOffset = 0;
    Snippet(4, 4);
    ASSERT_TRUE(reception_.Save());
    // The first of these saves writes number 15 and leaves NextTarget there. The second finds 15
    // taken and moves on to 16.
    EXPECT_EQ(settings_.NextTarget, 15);
    Snippet(4, 4);
    ASSERT_TRUE(reception_.Save());
    EXPECT_TRUE(fs::exists(Target("Target-3-16.tgt")));
}

// Numbering at the top of the 32-bit range starts again at 1 instead of
// overflowing at the next snippet or save.
TEST_F(Reception, NumbersAtTheTopOfTheRangeStartAgainAtOne)
{
    settings_.NextCandidate = INT32_MAX;
    settings_.NextTarget = INT32_MAX;
    Snippet(4, 4);
    EXPECT_TRUE(fs::exists(Candidate("Candidate2147483647.cdt")));
    EXPECT_EQ(settings_.NextCandidate, 1);
    ASSERT_TRUE(reception_.Save());
    EXPECT_EQ(reception_.TargetName(), "Target-3-2147483647");
    EXPECT_EQ(settings_.NextTarget, 1);
    // A sum below the 32-bit range starts again at 1 too, while a negative offset within the range
    // simply counts down: 5 - 2 = 3.
    EXPECT_EQ(NextNumber(INT32_MIN, -1), 1);
    EXPECT_EQ(NextNumber(5, -2), 3);
}

// A peer sending a snippet of huge lines: the target keeps a bounded amount
// of samples, and so do the recent targets it is pushed into.
TEST_F(Reception, ASnippetOfHugeLinesKeepsABoundedAmount)
{
    reception_.HandleMessage(Start(1000));
    // Each line carries 1 MiB of samples, so the 1000 lines sent below would come to about 1 GB if
    // all of it were kept.
    const Bytes huge = MakeLine({.ping = 100, .samples = 60000, .sampleBytes = 1 << 20});
    for (int i = 0; i < 1000; ++i)
        reception_.HandleMessage(huge);
    reception_.HandleMessage(End(1000));
    const target* t = reception_.Current();
    ASSERT_NE(t, nullptr);
    EXPECT_LE(t->SampleBytes(), target::MaxSampleBytes);
    // The lower bound shows that the limit trims the snippet instead of throwing most of it away.
    EXPECT_GT(t->SampleBytes(), target::MaxSampleBytes / 2);
    ASSERT_NE(t->Line(0), nullptr);
    // The limit for a single line works apart from the one for the whole target: even the first
    // line is cut to it.
    EXPECT_EQ(t->Line(0)->samples.size(), target::MaxLineSampleBytes);
}

// A save that fails must change nothing: the target stays current, its candidate file stays on
// disk and NextTarget stays at 12, so the retry into a good folder still gets the name
// Target-3-12.
TEST_F(Reception, AFailedSaveIsReportedAndKeepsTheTargetAndItsCandidate)
{
    Snippet(4, 4);
    WriteAll(dir_ / "blocked", Bytes{1});  // a file where the folder should be
    settings_.targetPath = dir_ / "blocked";
    EXPECT_FALSE(reception_.Save());
    ASSERT_EQ(view_.reports.size(), 1u);
    ASSERT_NE(reception_.Current(), nullptr);
    EXPECT_EQ(reception_.Current()->state, target::CandidateComplete);
    EXPECT_TRUE(fs::exists(Candidate("Candidate7.cdt")));
    EXPECT_EQ(settings_.NextTarget, 12);
    settings_.targetPath = dir_ / "targets";
    EXPECT_TRUE(reception_.Save());
    EXPECT_TRUE(fs::exists(Target("Target-3-12.tgt")));
}

TEST_F(Reception, TheFlagFileHoldsSavesBack)
{
    settings_.TOVALD = 1;
    settings_.sorbaFlagFilename = dir_ / "flag";
    WriteAll(settings_.sorbaFlagFilename, Bytes{1});
    Snippet(4, 4);
    // With TOVALD at 1 and the flag file present, Save returns true although it writes nothing and
    // the target stays current. The result alone therefore does not tell that a file exists.
    EXPECT_TRUE(reception_.Save());
    EXPECT_NE(reception_.Current(), nullptr);
    EXPECT_FALSE(fs::exists(Target("Target-3-12.tgt")));
}

TEST_F(Reception, DeleteCloseAndOpen)
{
    Snippet(4, 4);
    ASSERT_TRUE(reception_.Save());
    // Companion files with the same base name as the target. Deleting an opened target takes them
    // along, whereas the candidate further down loses only its own file.
    for (const char* ext : {".jpg", ".htm"})
        WriteAll(Target(std::string("Target-3-12") + ext), Bytes{1});
    ASSERT_TRUE(reception_.Open(Target("Target-3-12.tgt")));
    reception_.Delete();
    EXPECT_EQ(reception_.Current(), nullptr);
    for (const char* ext : {".tgt", ".jpg", ".htm"})
        EXPECT_FALSE(fs::exists(Target(std::string("Target-3-12") + ext))) << ext;

    Snippet(4, 4);  // a candidate: only its own file goes
    WriteAll(Candidate("Candidate8.jpg"), Bytes{1});
    reception_.Delete();
    EXPECT_FALSE(fs::exists(Candidate("Candidate8.cdt")));
    EXPECT_TRUE(fs::exists(Candidate("Candidate8.jpg")));
    reception_.Delete();  // without a target: only clears

    Snippet(4, 4);
    reception_.Close();
    EXPECT_EQ(reception_.Current(), nullptr);
    // The snippets of this test used the numbers 7, 8 and 9: deleting a candidate does not give
    // its number back. Closing, unlike deleting, leaves the file on disk.
    EXPECT_TRUE(fs::exists(Candidate("Candidate9.cdt")));
    reception_.Close();

    // A file that cannot be read leaves no current target.
    Snippet(4, 4);
    // The target that was on screen is gone even though the open failed.
    EXPECT_FALSE(reception_.Open(Candidate("none.cdt")));
    EXPECT_EQ(reception_.Current(), nullptr);
}

TEST_F(Reception, OpenRequestsOnlyForTargetFilesOfTheTargetFolders)
{
    Snippet(4, 4);
    const std::string candidate = Candidate("Candidate7.cdt");
    // Both files are exact copies of a readable candidate, so a refusal can only come from the
    // folder or the extension, not from the contents. The third case starts with the candidate
    // folder's path but leads out of it through \"..\".
    WriteAll(dir_ / "elsewhere.tgt", ReadAll(candidate));
    WriteAll(Candidate("notes.txt"), ReadAll(candidate));
    struct Case {
        std::string path;
        bool opened;
    } cases[] = {
        {dir_ / "elsewhere.tgt", false},
        {Candidate("notes.txt"), false},
        {(dir_.Path() / "candidates" / ".." / "elsewhere.tgt").string(), false},
        {"/etc/passwd", false},
        {JoinWindowsPath(settings_.candidatePath, "Candidate7.cdt"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Closed before each request, so a current target afterwards can only come from this one.
        reception_.Close();
        reception_.HandleMessage(OpenRequest(c.path));
        EXPECT_EQ(reception_.Current() != nullptr, c.opened);
    }
}

TEST_F(Reception, ZoomBoundsRemarksAndTag)
{
    // One step in multiplies the scale by 2/3: 0.0051 becomes 0.0034. The next would give about
    // 0.0023, which is out of bounds, so the scale stays.
    reception_.SetScale(0.0051);
    reception_.ZoomIn();
    EXPECT_NEAR(reception_.Scale(), 0.0034, 1e-12);
    reception_.ZoomIn();
    EXPECT_NEAR(reception_.Scale(), 0.0034, 1e-12);
    // One step out multiplies by 1.5: 0.9 becomes 1.35, and the step to 2.025 is refused. A scale
    // of 0, which no factor could change, ends at 0.1.
    reception_.SetScale(0.9);
    reception_.ZoomOut();
    EXPECT_NEAR(reception_.Scale(), 1.35, 1e-12);
    reception_.ZoomOut();
    EXPECT_NEAR(reception_.Scale(), 1.35, 1e-12);
    reception_.SetScale(0);
    reception_.ZoomOut();
    EXPECT_DOUBLE_EQ(reception_.Scale(), 0.1);

    Snippet(2, 2);
    reception_.SetRemarks(std::string(200, 'x'));
    EXPECT_EQ(reception_.Current()->Remarks(), std::string(127, 'x'));
    reception_.SetTag(4);
    EXPECT_EQ(reception_.Current()->tag, 4);
}

TEST(ContactbookSettings, DefaultsReadRulesAndWrittenKeys)
{
    TempFolder dir("settings");
    const std::string file = dir / "target.ini";
    // The profile file is a setting of the whole process, which Load and Save use without being
    // given a name. Nothing has been written to it yet, so the first Load shows the defaults.
    nerivade::SettingsSetProfileFile(file);
    ContactbookSettings s;
    s.Load();
    EXPECT_EQ(s.targetPath, "D:\\Targets");
    EXPECT_EQ(s.candidatePath, "C:\\Targets\\Candidates");
    EXPECT_EQ(s.ASCIILog, 1);
    EXPECT_EQ(s.NextTarget, 1);
    s.Save();
    std::string text;
    for (std::uint8_t c : ReadAll(file))
        text += static_cast<char>(c);
    EXPECT_EQ(text.find("sorbaFlagFilename"), std::string::npos);
    EXPECT_NE(text.find("HeadingSource"), std::string::npos);

    std::FILE* f = std::fopen(file.c_str(), "w");
    // One value of each awkward kind: an empty path, a switch out of range, a hexadecimal number,
    // a name of 21 letters, a text where a number belongs and a negative number. Only 0x10 is
    // taken, as 16; the checks below show what the others become.
    std::fputs("[main]\ntargetPath=\nASCIILog=7\nNextTarget=0x10\nsorbaTargetName=ABCDEFGHIJKLMNOPQRSTU\n"
               "NextCandidate=garbage\nLogRoll=-3\n", f);
    std::fclose(f);
    s.Load();
    EXPECT_EQ(s.targetPath, "D:\\Targets");
    EXPECT_EQ(s.ASCIILog, 1);
    EXPECT_EQ(s.NextTarget, 16);
    EXPECT_EQ(s.sorbaTargetName, "Target");
    EXPECT_EQ(s.NextCandidate, 1);
    EXPECT_EQ(s.LogRoll, 1);
    s.Save();
    s.Load();
    EXPECT_EQ(s.NextTarget, 16);
    // Set back so that tests run later in the same process do not use this test's temporary file.
    nerivade::SettingsSetProfileFile("./Defaults.ini");
}

} // namespace
} // namespace contactbook
