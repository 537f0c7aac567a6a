/*
 * Checks the path of a sonar message through a hub: observer passes, filtering, conversion of type
 * 82 into type 80, the ring of recent headers and the sending of commands. Messages are built by
 * hand and given straight to Dispatch, and an observer notes what reaches it for comparison. Those
 * hubs are not started, so results are read as soon as Dispatch returns. The command test does
 * start its hub, and there the test has to wait for delivery.
 */
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/acquisition/MessageProcessor.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/SonarMessageNormalize.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

namespace vantu::test {
namespace {

using namespace nerivade;

// A message given to Dispatch is not freed by these tests; one kept for normalisation is freed by
// the test itself.
SonarMessage* Make(std::uint16_t type, std::uint8_t commandType, Bytes payload)
{
    auto h = SonarMessageHeader::Make(type, commandType, 0, 0, 0);
    return SonarMessageCreate(h, payload);
}

// Notes each call as "<name><pass>:<type>" and, when asked, changes the type
// in its second pass so that later observers see the change.
class PassLog : public MessageObserver {
public:
    PassLog(std::string name, std::vector<std::string>& log, int newType = 0)
        : name_(std::move(name)), log_(log), newType_(newType) {}
    void PreviewMessage(SonarMessage* m, int, int) override { Note('P', m); }
    void ProcessMessage(SonarMessage* m, int, int) override
    {
        Note('R', m);
        // An idle dispatch passes a null message, which has no header to change. A newType_ of 0
        // leaves messages as they are.
        if (m && newType_) {
            auto h = SonarMessageGetHeader(m);
            h.messageType = static_cast<std::uint16_t>(newType_);
            SonarMessageSetHeader(m, h);
        }
    }
    void OnMessage(SonarMessage* m, int, int) override { Note('O', m); }

private:
    void Note(char pass, SonarMessage* m)
    {
        log_.push_back(name_ + pass + ":" + (m ? std::to_string(SonarMessageType(m)) : "idle"));
    }
    std::string name_;
    std::vector<std::string>& log_;
    int newType_;
};

TEST(VantuHub, ThreePassesInRegistrationOrderAndATypeChangeIsSeenLater)
{
    MessageProcessor hub;
    std::vector<std::string> log;
    PassLog a("a", log, MessageTypeKeepAlive), b("b", log);
    hub.AddObserver(&a);
    hub.AddObserver(&b);
    hub.Dispatch(Make(120, 0, Bytes(4)), 3, 0);
    hub.Dispatch(nullptr, -1, 0);
    // Each pass visits both observers before the next begins. Observer a changes 120 to 41 during
    // its own second call, so b already sees 41 in that pass, and a itself sees it in the third.
    EXPECT_EQ(log, (std::vector<std::string>{"aP:120", "bP:120", "aR:120", "bR:41", "aO:41", "bO:41", "aP:idle",
                                             "bP:idle", "aR:idle", "bR:idle", "aO:idle", "bO:idle"}));
}

TEST(VantuHub, FilterTruthTable)
{
    struct Case {
        std::uint32_t filter;
        int commandType;
        int type;
        bool passes;
    };
    // The rows pair filter value 1 with command type 0, 2 with 4 and 4 with 5 for type 80, while 0
    // lets all listed rows through. Type 40 goes by value 4 whatever its command type: filter 6
    // passes it with command type 0 but rejects an 80 with the same one.
    const Case cases[] = {
        {0, 0, 80, true},  {0, 4, 80, true},  {0, 5, 80, true},
        {2, 4, 80, true},  {2, 5, 80, false}, {2, 0, 80, false}, {2, 2, 40, false},
        {4, 5, 80, true},  {4, 4, 80, false}, {4, 0, 80, false}, {4, 0, 40, true}, {4, 2, 40, true},
        {1, 0, 80, true},  {1, 4, 80, false}, {6, 0, 40, true},  {6, 0, 80, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageProcessor::FilterPasses(c.filter, c.commandType, c.type), c.passes)
            << "filter " << c.filter << " command type " << c.commandType << " type " << c.type;

    // Through the data hub: only the data link's messages are filtered.
    NetworkLinks links;
    Recorder seen;
    links.DataHub().AddObserver(&seen);
    links.SetFilter(2);
    links.DataHub().Dispatch(Make(80, 0, Bytes(8)), NetworkLinks::DataLinkId, 0);
    links.DataHub().Dispatch(Make(80, 4, Bytes(8)), NetworkLinks::DataLinkId, 0);
    // Same content as the first dispatch, which filter 2 drops; it arrives because its source is
    // not the data link.
    links.DataHub().Dispatch(Make(80, 0, Bytes(8)), 5, 0);
    auto all = seen.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].bytes[6], 4);
    EXPECT_EQ(all[1].source, 5);
}

// The stated sample count and the bytes actually appended are independent, so a case can claim
// more samples than it carries. Samples start at byte 80 and count up from 0.
Bytes SideScan(std::uint32_t samples, std::uint16_t format, std::size_t sampleBytes)
{
    Bytes p(80 + sampleBytes, 0);
    LeWrite16(p, 2, 3);          // channel
    LeWrite32(p, 4, 777);        // ping
    LeWrite32(p, 12, samples);
    LeWrite32(p, 16, 20000);     // sample interval
    LeWrite16(p, 36, format);
    p[38] = 5;                   // pulses
    LeWrite32(p, 40, 123456);    // milliseconds today
    LeWrite16(p, 60, 9);         // heave samples
    for (std::size_t i = 0; i < sampleBytes; ++i)
        p[80 + i] = static_cast<std::uint8_t>(i);
    return p;
}

TEST(VantuHub, SideScanBecomesSonarDataOnlyWhenThePayloadHoldsItsSamples)
{
    struct Case {
        std::uint32_t samples;
        std::uint16_t format;
        std::size_t sampleBytes;
        int type;         // after normalisation, 0 = skipped
        std::size_t size; // payload after normalisation
    };
    // Normalising swaps the 80-byte header for one of 240: 100 samples of 2 bytes give 240 + 200 =
    // 440, and format 9 at 4 bytes each gives 640.
    const Case cases[] = {
        {100, 0, 200, 80, 440},      // 16-bit samples
        {100, 9, 400, 80, 640},      // two words per sample
        {100, 0x0109, 400, 80, 640}, // only the low byte names the format
        {0, 0, 0, 82, 80},           // no samples: unchanged
        {100, 9, 200, 0, 0},         // more samples than the payload holds
        {0xFFFFFFFF, 1, 10, 0, 0},   // a count that would overflow a size
    };
    for (const Case& c : cases) {
        SonarMessage* m = Make(82, 0, SideScan(c.samples, c.format, c.sampleBytes));
        bool malformed = false;
        SonarMessage* full = SonarMessageNormalize(m, &malformed);
        // A null return means there is no converted message and the original stands. The original
        // is not consumed either way, hence the two frees below.
        SonarMessage* result = full ? full : m;
        if (c.type == 0) {
            EXPECT_TRUE(malformed) << c.samples;
        } else {
            EXPECT_FALSE(malformed);
            EXPECT_EQ(SonarMessageType(result), c.type);
            auto p = SonarMessagePayload(result);
            EXPECT_EQ(p.size(), c.size);
            if (c.type == 80) {
                EXPECT_EQ(LeRead32(p, 12), 3u);
                EXPECT_EQ(LeRead32(p, 8), 777u);
                // The count is 32 bits wide in the type 82 header, but this field holds its low 16
                // bits.
                EXPECT_EQ(LeRead16(p, 114), c.samples & 0xFFFF);
                EXPECT_EQ(LeRead32(p, 116), 20000u);
                EXPECT_EQ(LeRead16(p, 34), c.format);
                EXPECT_EQ(LeRead16(p, 170), 5);
                EXPECT_EQ(LeRead32(p, 200), 123456u);
                EXPECT_EQ(LeRead16(p, 180), 9);
                EXPECT_EQ(LeRead32(p, 0), 0u);
                // Sample bytes now begin at 240, in unchanged order.
                EXPECT_EQ(p[240], 0);
                EXPECT_EQ(p[241], 1);
            }
        }
        SonarMessageFree(full);
        SonarMessageFree(m);
    }
}

TEST(VantuHub, TheRingKeepsTheFirstWordOfAShortPayload)
{
    MessageProcessor hub;
    Bytes word(4);
    LeWrite32(word, 0, 0xAABBCCDD);
    hub.Dispatch(Make(40, 2, word), 1, 0);
    // Together with the first message this fills the ring exactly, so the next dispatch wraps
    // round to slot 0.
    for (int i = 1; i < MessageProcessor::RingSize; ++i)
        hub.Dispatch(Make(41, 0, Bytes(4)), 1, 0);
    hub.Dispatch(Make(77, 0, Bytes(2)), 3, 0);
    int next = -1;
    auto ring = hub.GetRecentHeaders(&next);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(ring[0].messageType, 77);
    EXPECT_EQ(ring[0].payloadBytes, 2u);
    EXPECT_EQ(ring[0].source, 3);
    // Two bytes cannot supply a 32-bit word, so the slot keeps the one left by the type 40 message
    // while its other fields are replaced.
    EXPECT_EQ(ring[0].firstWord, 0xAABBCCDDu);
}

TEST(VantuHub, SendCommandBuildsTheHeaderOfItsVersion)
{
    TempProfile profile;
    for (int version : {13, 11}) {
        NetworkLinks::Variant variant;
        variant.protocolVersion = static_cast<std::uint8_t>(version);
        NetworkLinks links(variant);
        const std::uint8_t payload[] = {1, 2, 3};
        EXPECT_EQ(links.SendCommand(payload, 3, 120, 2, 0, 20, 3), 1) << "no hub runs yet";
        links.CommandHub().Start(8);
        Recorder seen;
        links.CommandHub().AddObserver(&seen);
        ASSERT_EQ(links.SendCommand(payload, 3, 120, 2, 7, 20, 3), 0);
        ASSERT_EQ(links.SendCommand(payload, 3, 124, 0, 1, 21, 3), 0);
        // With type 0 the buffer is taken as a finished message, header included, and goes out
        // untouched: its version byte stays 13 even on the version 11 pass.
        Bytes whole = {0x01, 0x16, 13, 0, 41, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(links.SendCommand(whole.data(), 16, 0, 0, 0, 0, 3), 0);
        EXPECT_EQ(links.SendCommand(whole.data(), 8, 0, 0, 0, 0, 3), 1) << "not a whole message";
        ASSERT_TRUE(WaitFor([&] { return seen.All().size() == 3; }));
        auto all = seen.All();
        const auto v = static_cast<std::uint8_t>(version);
        // Byte 2 is the version, and bytes 12 to 15 hold the payload size, 3. The fifth argument
        // lands in byte 6: the 7 given here comes out as 0, while the 1 of the next command is
        // kept.
        EXPECT_EQ(all[0].bytes, (Bytes{0x01, 0x16, v, 0, 120, 0, 0, 20, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
        EXPECT_EQ(all[1].bytes, (Bytes{0x01, 0x16, v, 0, 124, 0, 1, 21, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
        EXPECT_EQ(all[2].bytes, whole);
        // The recorder is declared after the links and so is destroyed first; it must leave the
        // running hub before that.
        links.CommandHub().RemoveObserver(&seen);
    }
}

} // namespace
} // namespace vantu::test
