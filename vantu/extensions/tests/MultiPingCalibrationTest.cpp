// The multi-ping calibration block as tree text and back, the acceptance
// of an edited item, and the replies the message handler takes.
#include "core/SonarMessageHeader.h"
#include "vantu/extensions/MPMessageHandler.h"
#include "vantu/extensions/MultiPingCalibration.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantu::test {
namespace {

// The result refers into the caller's vector, so that vector has to outlive it and must not be
// resized while the reference is in use.
const CalibrationItem& Item(const std::vector<CalibrationItem>& items, int group, int row, int element)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const CalibrationItem& i) {
        return i.group == group && i.row == row && i.element == element;
    });
    EXPECT_NE(it, items.end());
    return *it;
}

TEST(MultiPingCalibration, BlockValuesShowAsItemText)
{
    // Set takes a byte offset and each value fills two bytes, so neighbouring values sit two
    // apart: 448 and 450 are the pair that the first pulse row prints as 0900 0600.
    MultiPingCalibrationBlock block;
    block.Set(82, 6);
    block.Set(84, 17);
    block.Set(406, 123);
    // This value is wider than its column can show: the row {1, 3, 1} expects -9999 here, while
    // 344 beside it prints as 55.
    block.Set(342, -12000); // pulse 1, PORT_FORE
    block.Set(344, 55);
    block.Set(448, 900);
    block.Set(450, 600);
    block.Set(480, 32000);
    block.Set(492, -5);     // ADC gain PORT_FORE, second value
    block.Set(416, 250);
    // The layout depends on the pulse count alone, which the block reads from offset 82; the
    // values come in later, when an item's text is made.
    const auto items = CalibrationLayout(block.Pulses());
    // Six pulses in the water show as four pulse rows.
    const auto pulseRows = std::count_if(items.begin(), items.end(),
                                         [](const CalibrationItem& i) { return i.group == 2 && i.row == 1 && i.element > 0; });
    EXPECT_EQ(pulseRows, 4);
    const struct {
        int group, row, element;
        const char* text;
    } cases[] = {
        {1, 1, 0, "Multi-Ping Pulses In Water, Pings Of Statistics Collected:  Phases = 6  Pings = 17"},
        {1, 2, 0, "Signal Meter Counts[0-32767] PORT_FORE STBD_FORE PORT_AFT STBD_AFT:  00123  00000  00000  00000"},
        {1, 3, 1, "A: -9999 |     55 |      0 |      0 | "},
        {2, 1, 1, "A:  0900  0600"},
        {2, 2, 0, "VGA Gains in Counts (0-32767) [ FORE AFT]:  32000    00000  "},
        {2, 3, 1, "A: 0000 -005 0000 0000"},
        {2, 4, 1, "Pulse Power Range:  0000  0000"},
        {2, 5, 1, "Blending Alpha * 1000:  0250"},
        {2, 0, 0, "Calibration Values of Multi-Ping Data:"},
    };
    for (const auto& c : cases) {
        const CalibrationItem& item = Item(items, c.group, c.row, c.element);
        // A header item has fixed text in its label. The other items are formatted from the block,
        // and the whole text is compared, padding and trailing blanks included.
        EXPECT_EQ(item.header ? item.label : CalibrationItemText(item, block), c.text);
        // The item's key packs the group in the low byte, the row from bit 8 and the element from
        // bit 16: {2, 3, 1} gives 2 + 768 + 65536 = 66306.
        EXPECT_EQ(item.Data(), c.group | c.row << 8 | c.element << 16);
    }
    // Read back, every calibration item gives the block's value again.
    MultiPingCalibrationBlock back;
    for (const CalibrationItem& item : items)
        if (item.Editable()) {
            EXPECT_TRUE(ReadCalibrationItem(item, CalibrationItemText(item, block), back)) << item.label;
        }
    // These offsets hold numbers that fit their printed width, so the text carries them whole. The
    // clamped -12000 at 342 could not come back from its text.
    for (int offset : {448, 450, 480, 492, 416})
        EXPECT_EQ(back.Get(offset), block.Get(offset)) << offset;
    EXPECT_EQ(back.Get(406), 0) << "statistics are not read back";
}

TEST(MultiPingCalibration, AnEditIsKeptOnlyWhenEveryValueReadsWhole)
{
    MultiPingCalibrationBlock block;
    block.Set(82, 2);
    block.Set(448, 900);
    block.Set(450, 600);
    const auto items = CalibrationLayout(2);
    const CalibrationItem& pulse = Item(items, 2, 1, 1);
    // The text before the edit is needed as well as the typed one, because an edit equal to it
    // counts as no change and is dropped.
    const std::string old = CalibrationItemText(pulse, block);
    // An accepted edit is kept exactly as typed, and the limits apply when it is read: "40000"
    // stays in the text but reads as 32767, and -40000 reads as -32767, not -32768.
    const struct {
        const char* typed;
        const char* kept; // null: dropped
        std::int16_t second;
    } cases[] = {
        {"A:  0900  0700", "A:  0900  0700", 700},
        {"A: 900 40000", "A: 900 40000", 32767},
        {"A: 900 -40000", "A: 900 -40000", -32767},
        {"A:  0900  07x0", nullptr, 0},
        {"A:  0900  --5", nullptr, 0},
        {"A:  0900  5-", nullptr, 0},
        {"A:  0900", nullptr, 0},
        {"A:", nullptr, 0},
        {"A:  0900  0600", nullptr, 0}, // unchanged
        {"A  0900  0700", nullptr, 0},  // the ':' is gone
        {"A:  0900  0700  1", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto kept = AcceptCalibrationEdit(pulse, old, c.typed);
        // This has to stop the test on a mismatch, since the lines below dereference the result.
        ASSERT_EQ(kept.has_value(), c.kept != nullptr) << c.typed;
        if (!kept)
            continue;
        EXPECT_EQ(*kept, c.kept);
        // A fresh block makes sure that both values come from the kept text and not from the block
        // that was shown.
        MultiPingCalibrationBlock sent;
        ASSERT_TRUE(ReadCalibrationItem(pulse, *kept, sent));
        EXPECT_EQ(sent.Get(448), 900);
        EXPECT_EQ(sent.Get(450), c.second) << c.typed;
        // Values are stored low byte first: 700 is 0x02BC, so byte 450 holds 0xBC and byte 451
        // holds 0x02.
        EXPECT_EQ(sent.bytes[450], std::uint8_t(c.second & 0xFF));
        EXPECT_EQ(sent.bytes[451], std::uint8_t((c.second >> 8) & 0xFF));
    }
    // A statistics row is never edited.
    const CalibrationItem& meters = Item(items, 1, 2, 0);
    // The typed text differs from the old one and has four whole numbers, so the refusal comes
    // from the kind of row, not from its content.
    EXPECT_FALSE(AcceptCalibrationEdit(meters, CalibrationItemText(meters, block), "Signal Meter:  1 2 3 4"));
}

// Builds a reply whose header carries the body's real size. The caller owns the message and frees
// it with SonarMessageFree once the handler has seen it.
nerivade::SonarMessage* Reply(int type, int commandType, std::vector<std::uint8_t> body)
{
    return nerivade::SonarMessageCreate(
        nerivade::SonarMessageHeader::Make(std::uint16_t(type), std::uint8_t(commandType), 20, 0,
                                           std::uint32_t(body.size())),
        body);
}

TEST(MultiPingCalibration, TheHandlerTakesRepliesOfTheirExactSizesOnly)
{
    // A reply is taken with command type 2 and one size per type: 804 bytes for 1180, 4 for 1181
    // and 1186, 256 for 1188. Types 1182 and 1183 are ignored even in a shape that fits their
    // neighbours.
    const struct {
        int type, commandType;
        std::size_t size;
        bool taken;
    } cases[] = {
        {1180, 2, 804, true},  {1180, 2, 803, false}, {1180, 2, 805, false}, {1180, 0, 804, false},
        {1180, 1, 804, false}, {1181, 2, 4, true},    {1181, 2, 3, false},   {1181, 2, 8, false},
        {1181, 0, 4, false},   {1186, 2, 4, true},    {1186, 2, 0, false},   {1188, 2, 256, true},
        {1188, 2, 255, false}, {1188, 1, 256, false}, {1182, 2, 4, false},   {1183, 2, 4, false},
    };
    for (const auto& c : cases) {
        MPMessageHandler handler;
        // The first four bytes spell 7 in little-endian order, the value looked for below. The
        // eight-byte 1181 body starts with the same 7 and must still be refused, so a valid
        // beginning is not enough.
        std::vector<std::uint8_t> body(c.size, 'x');
        if (c.size >= 4)
            body[0] = 7, body[1] = body[2] = body[3] = 0;
        nerivade::SonarMessage* m = Reply(c.type, c.commandType, body);
        handler.OnMessage(m, 0, 0);
        nerivade::SonarMessageFree(m);
        // A null message must be ignored and must not wipe what the reply before it left. That
        // reply is already freed here, so the handler has to hold its own copy.
        handler.OnMessage(nullptr, -1, 0);
        // Each case has its own handler and sends one reply, so whichever of the four results is
        // set must come from that reply.
        const bool taken = handler.TakeBlock().has_value() || handler.Algorithm() == 7 || handler.GainBalance() == 7
                        || !handler.FocusTable().empty();
        EXPECT_EQ(taken, c.taken) << c.type << " " << c.commandType << " " << c.size;
    }
}

TEST(MultiPingCalibration, TheBlockIsHandedOverOnceAndTheNameEndsWithinItsBytes)
{
    MPMessageHandler handler;
    std::vector<std::uint8_t> first(804, 0), second(804, 0);
    first[82] = 3;
    second[82] = 5;
    for (auto* body : {&first, &second}) {
        nerivade::SonarMessage* m = Reply(1180, 2, *body);
        handler.OnMessage(m, 0, 0);
        nerivade::SonarMessageFree(m);
    }
    auto block = handler.TakeBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Pulses(), 3) << "the first block stays until taken";
    // Taking empties the handler, and the second block was dropped on arrival, not queued behind
    // the first.
    EXPECT_FALSE(handler.TakeBlock());

    // A name filling all 256 bytes is cut at 99 characters.
    nerivade::SonarMessage* m = Reply(1188, 2, std::vector<std::uint8_t>(256, 'F'));
    handler.OnMessage(m, 0, 0);
    nerivade::SonarMessageFree(m);
    EXPECT_EQ(handler.FocusTable(), std::string(99, 'F'));
    std::vector<std::uint8_t> named(256, 0);
    // The zero after the seven letters ends the name. Unlike the block, a later focus table
    // replaces the earlier one without being taken first.
    std::copy_n("Shallow", 7, named.begin());
    m = Reply(1188, 2, named);
    handler.OnMessage(m, 0, 0);
    nerivade::SonarMessageFree(m);
    EXPECT_EQ(handler.FocusTable(), "Shallow");
}

} // namespace
} // namespace vantu::test
