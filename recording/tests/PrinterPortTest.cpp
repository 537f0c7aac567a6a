/*
 * Pins down, byte for byte, what PrinterPort sends for its models over three interfaces, each with
 * its own witness: a device file read back after Close, a RegisterLog behind fake port registers,
 * and a LoopbackPrinter on two local ports. Expected streams are put together from the small
 * helpers at the top and compared whole, so an extra or missing byte fails a test. A printer gets
 * its model, interface and address first, then Open, then WriteRows. The two report success
 * differently: Open returns 1, WriteRows returns 0.
 */
#include "recording/PrinterPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/serial/ParallelPort.h"
#include "recording/tests/PrintTestSupport.h"
#include "recording/tests/RecordingTestSupport.h"

namespace nerivade {
namespace {

using test::PrintBytes;

// Stops at the first zero byte, so expected data that contains zeros is written as a PrintBytes
// list instead.
PrintBytes Text(const char* s) { return PrintBytes(s, s + std::strlen(s)); }
// A test row whose first two bytes are the ones some models change; length must be at least 2. The
// rest count up in sevens modulo 256, so index 2 holds 15. The pattern does not depend on length,
// so Row(1728) equals the first 1728 bytes of Row(4096). FF also turns up further in: index 146
// gives 146 * 7 + 1 = 1023, which is FF in the low byte.
PrintBytes Row(int length)
{
    PrintBytes row(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 1);
    row[0] = 0xFF;
    row[1] = 0x7F;
    return row;
}
// Takes the left side by value and appends to that copy, so shared pieces such as kInit stay
// unchanged when streams are joined.
PrintBytes operator+(PrintBytes a, const PrintBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// n must not exceed the row's size; there is no check.
PrintBytes Head(const PrintBytes& row, int n) { return PrintBytes(row.begin(), row.begin() + n); }
// The paper feed is the pair 1B 41 repeated, with the count taken from PrinterPort so that the two
// cannot drift apart.
PrintBytes Feed()
{
    PrintBytes f;
    for (int i = 0; i < PrinterPort::kPaperFeedCommands; ++i)
        f = f + PrintBytes{0x1B, 0x41};
    return f;
}
const PrintBytes kInit = Text("\rRUNN\rDIRCLR\rLINC200\rTAUPON\rRUNN\r");

// Maps parallel port 1 to an empty file in a fresh folder, so whatever the device interface writes
// can be read back. Port 1 is the one behind address 888, a new printer's default.
class PrinterPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lpt_ = folder_.File("lpt1");
        test::WriteFile(lpt_, {});
        platform::serial::SetParallelPortDevice(1, lpt_);
    }
    // The mapping is set through a free function and not held by the fixture. Left in place, it
    // would still name a file in the deleted folder when the next test runs.
    void TearDown() override { platform::serial::SetParallelPortDevice(1, ""); }

    test::TempFolder folder_;
    std::string lpt_;
};

TEST_F(PrinterPortTest, DeviceRowsInEachModelsFormat)
{
    // One model with the exact file content expected after Open, one row and Close.
    struct Case {
        int model;
        int length;  // the row length handed to WriteRows
        PrintBytes expected;
    };
    const PrintBytes row = Row(4096);
    // Where a prefix carries the row length, the byte order depends on the model. Models 5 and 12
    // send the high byte first: 06 C0 is 1728 and 09 40 is 2368. Model 7 sends the low byte first:
    // 00 10 is 4096. Models 3 and 10 put kInit before the row, and models 5 and 12 the paper feed,
    // here without any RequestFeed.
    const Case cases[] = {
        {0, 2048, Head(row, 2048)},
        {1, 1728, Head(row, 1728)},
        {2, 1000, Head(row, 1000)},
        {3, 1024, kInit + Text("GRAP5") + Head(row, 1024) + Text("\r") + Text("\r")},
        {5, 1728, Feed() + PrintBytes{0x1B, 0x2A, 0x72, 0x06, 0xC0, 0x01} + Head(row, 1728)},
        {6, 2048, Head(row, 2048)},
        {7, 4096, PrintBytes{0x44, 0x00, 0x10} + row + PrintBytes{0x00}},
        {10, 4096, kInit + Text("GRAPA") + row + Text("\rREPL01\r") + Text("\r")},
        {12, 2368, Feed() + PrintBytes{0x1B, 0x2A, 0x72, 0x09, 0x40, 0x01} + Head(row, 2368)},
    };
    for (const Case& c : cases) {
        // Empties the file, so each comparison sees one model's output alone.
        test::WriteFile(lpt_, {});
        PrinterPort printer;
        printer.SetInterface(PrinterPort::DeviceInterface);
        printer.SetModel(c.model);
        ASSERT_EQ(printer.Open(), 1) << "model " << c.model;
        // WriteRows takes a mutable pointer and can change the row, as model 3 does on the
        // register interface. A copy keeps the reference row intact for the next case and lets the
        // test check that nothing changed.
        PrintBytes buffer = row;
        EXPECT_EQ(printer.WriteRows(buffer.data(), c.length, 1), 0) << "model " << c.model;
        printer.Close();
        EXPECT_EQ(printer.GetStatus(), 0);
        EXPECT_EQ(buffer, row) << "device rows go out unchanged, model " << c.model;
        EXPECT_EQ(test::ReadFile(lpt_), c.expected) << "model " << c.model;
    }
}

TEST_F(PrinterPortTest, DeviceRefusals)
{
    // Each refused write returns 1 and adds no bytes to the file, which the size check at the end
    // confirms.
    PrinterPort printer;
    printer.SetInterface(PrinterPort::DeviceInterface);
    printer.SetModel(0);
    PrintBytes row = Row(2048);
    EXPECT_EQ(printer.WriteRows(row.data(), 2048, 1), 1) << "closed device";
    EXPECT_EQ(printer.GetWriteErrors(), 1);

    printer.SetPortAddress(0x2BC);  // a custom address has no device
    EXPECT_EQ(printer.Open(), 0);
    printer.SetPortAddress(632);  // LPT2 is not mapped to anything that exists here
    // Address 632 selects device 2, so the working file mapped to device 1 must not be used in its
    // place.
    platform::serial::SetParallelPortDevice(2, folder_.File("missing"));
    EXPECT_EQ(printer.Open(), 0);
    platform::serial::SetParallelPortDevice(2, "");

    printer.SetPortAddress(888);
    ASSERT_EQ(printer.Open(), 1);
    EXPECT_EQ(printer.WriteRows(nullptr, 2048, 1), 1);
    EXPECT_EQ(printer.WriteRows(row.data(), 0, 1), 1);
    EXPECT_EQ(printer.WriteRows(row.data(), 2048, 0), 1);
    EXPECT_EQ(printer.WriteRows(row.data(), 2047, 1), 1) << "a short row is never read past its end";
    // The last argument is a repeat count, not the number of rows in the buffer: row holds 2048
    // bytes, yet three copies go out, 6144 bytes in the file.
    EXPECT_EQ(printer.WriteRows(row.data(), 2048, 3), 0);
    EXPECT_EQ(printer.GetWriteErrors(), 0) << "a complete write resets the count";
    printer.Close();
    EXPECT_EQ(test::ReadFile(lpt_).size(), 3u * 2048u);
}

TEST_F(PrinterPortTest, SettersKeepTheirRules)
{
    PrinterPort printer;
    EXPECT_EQ(printer.GetModel(), 5);
    EXPECT_EQ(printer.GetInterface(), PrinterPort::RegisterInterface);
    EXPECT_EQ(printer.GetPortAddress(), 888);
    // The values just outside the valid range 0 to 12; both are ignored and the model stays as it
    // was.
    for (int bad : {13, -1}) {
        printer.SetModel(bad);
        EXPECT_EQ(printer.GetModel(), 5);
    }
    // Requested while the model is already 5, so the next call really tests setting the same model
    // again.
    printer.RequestFeed();
    printer.SetModel(5);
    EXPECT_TRUE(printer.FeedRequested()) << "the same model changes nothing";
    printer.SetModel(12);
    EXPECT_FALSE(printer.FeedRequested()) << "a new model clears the request";
    EXPECT_EQ(PrinterPort::RowBytes(11), 2368);
    EXPECT_EQ(PrinterPort::LineIntervalMs(10), 750);
    // The leading space belongs to the name.
    EXPECT_STREQ(PrinterPort::ModelName(8), " GEOPRINTER 975");

    std::uint8_t block[PrinterPort::kSetupBlockBytes];
    PrinterPort::BuildSetupBlock(block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[3], 8);
    EXPECT_EQ(block[11], 1);
    EXPECT_EQ(block[17], 8);
    EXPECT_EQ(block[18], 20);
    // Builds the string up to the first zero byte, so this also needs the text at offset 32 to be
    // terminated, at offset 32 + 88 = 120.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 32)).size(), 88u);
    // Compares 18 characters, 8 + 2 + 8, without the terminator.
    EXPECT_EQ(std::memcmp(block + 32, "Quorvane  Quorvane", 18), 0);
}

// The printers keep the default register interface; at address 888, data shows up at 888 and
// control at 890. All blocks share one log, so each clears it before the part it compares. To()
// lists one register's writes in order but says nothing about their order relative to another
// register's.
TEST_F(PrinterPortTest, RegisterWritersPerModel)
{
    // Must exist before any Open, because it installs the factory that supplies the recording
    // registers.
    test::ScopedRegisters regs;
    auto& log = *regs.log;
    PrintBytes row = Row(2048);

    {  // Model 3: FF goes out as EF, also in the caller's row.
        PrinterPort printer;
        printer.SetModel(3);
        ASSERT_EQ(printer.Open(), 1);
        log.Clear();
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 1024, 1), 0);
        EXPECT_EQ(buffer[0], 0xEF);
        PrintBytes sent = Head(row, 1024);
        // Replaces every FF, not just the first: in 1024 bytes the pattern has them at 0, 146,
        // 402, 658 and 914.
        std::replace(sent.begin(), sent.end(), std::uint8_t{0xFF}, std::uint8_t{0xEF});
        EXPECT_EQ(PrintBytes(buffer.begin(), buffer.begin() + 1024), sent);
        EXPECT_EQ(log.To(888), Text("GRAP5") + sent + Text("\r"));
        EXPECT_EQ(log.To(890).front(), 0x0C) << "the command writer begins with 0C";
        printer.Close();
    }
    {  // Model 6: lead byte F1, then the row masked to six bits.
        PrinterPort printer;
        printer.SetModel(6);
        ASSERT_EQ(printer.Open(), 1);
        log.Clear();
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 2048, 1), 0);
        PrintBytes sent{0xF1};
        for (std::uint8_t b : row)
            sent.push_back(b & 0x3F);
        EXPECT_EQ(log.To(888), sent);
        // Index 2, because F1 comes first and the row's leading FF, sent as 3F, is at index 1.
        EXPECT_EQ(log.To(888)[2], 0x3F) << "7F is sent as 3F";
        // The lead byte is strobed too: 2049 bytes make 4098 control writes.
        EXPECT_EQ(log.To(890).size(), 2u * sent.size()) << "one strobe pulse per byte";
        EXPECT_EQ(log.To(890)[0], 0x0D);
        EXPECT_EQ(log.To(890)[1], 0x0C);
    }
    {  // Model 5: the paper feed only when requested; rows with their prefix.
        PrinterPort printer;
        printer.SetModel(5);
        // Cleared before Open here, since the opening itself is under test.
        log.Clear();
        ASSERT_EQ(printer.Open(), 1);
        EXPECT_TRUE(log.To(888).empty());
        printer.Close();
        printer.RequestFeed();
        ASSERT_EQ(printer.Open(), 1);
        EXPECT_EQ(log.To(888), Feed());
        // Open uses up the request, so a later Open would need a new one to feed paper again.
        EXPECT_FALSE(printer.FeedRequested());
        log.Clear();
        PrintBytes buffer = Row(1728);
        ASSERT_EQ(printer.WriteRows(buffer.data(), 1728, 1), 0);
        EXPECT_EQ(log.To(888), (PrintBytes{0x1B, 0x2A, 0x72, 0x06, 0xC0, 0x01} + Row(1728)));
    }
    {  // Model 1: the clocked writer never reads the status.
        PrinterPort printer;
        printer.SetModel(1);
        ASSERT_EQ(printer.Open(), 1);
        log.Clear();
        PrintBytes buffer = Row(1728);
        ASSERT_EQ(printer.WriteRows(buffer.data(), 1728, 1), 0);
        EXPECT_EQ(log.To(888), Row(1728));
        // One pair before the row, one pair per byte and one pair after it: 2 + 2 * 1728 + 2 =
        // 3460 control writes.
        PrintBytes control{0x08, 0x00};
        for (int i = 0; i < 1728; ++i)
            control = control + PrintBytes{0x02, 0x00};
        EXPECT_EQ(log.To(890), (control + PrintBytes{0x04, 0x00}));
    }
    {  // A custom base address: data, status and control at base, +1, +2.
        PrinterPort printer;
        printer.SetModel(0);
        printer.SetPortAddress(0x2BC);
        ASSERT_EQ(printer.Open(), 1);
        log.Clear();
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 2048, 1), 0);
        EXPECT_EQ(log.To(0x2BC), row);
        EXPECT_EQ(log.To(0x2BE).size(), 2u * 2048u);
        EXPECT_EQ(log.lastRead.load(), 0x2BD);
        // A busy printer: the wait runs out and the row fails.
        log.status = 0x00;
        // Status 00 lacks the not-busy bit 80 that the log's default 90 has.
        EXPECT_EQ(printer.WriteRows(buffer.data(), 2048, 1), 1);
        log.status = 0x90;
    }
}

TEST_F(PrinterPortTest, RegisterOpeningOfModels7And8)
{
    test::ScopedRegisters regs;
    auto& log = *regs.log;
    {
        PrinterPort printer;
        printer.SetModel(7);
        ASSERT_EQ(printer.Open(), 1);
        const PrintBytes data = log.To(888);
        // Model 7 opens with six commands, each padded to a fixed frame size, so command k starts
        // at k * kFrameBytes.
        ASSERT_EQ(data.size(), 6u * PrinterPort::kFrameBytes);
        const PrintBytes first(data.begin(), data.begin() + 14);
        // A frame is 'C', the text length with its low byte first, then the text: "Direction:F"
        // has 11 characters, so 3 + 11 = 14 bytes are compared.
        EXPECT_EQ(first, (PrintBytes{'C', 11, 0} + Text("Direction:F")));
        // Three header bytes plus the nine of "Contrast:" put its value at offset 12; the seven of
        // "Format:" put the next one at offset 10.
        EXPECT_EQ(data[PrinterPort::kFrameBytes * 2 + 12], 0xCF) << "Contrast: and its byte";
        EXPECT_EQ(data[PrinterPort::kFrameBytes * 3 + 10], 0xFF) << "Format: FF 3F";
        const PrintBytes control = log.To(890);
        EXPECT_EQ(control[0], 0x08);
        EXPECT_EQ(control[1], 0x0C);
        log.Clear();
        PrintBytes row = Row(4096);
        ASSERT_EQ(printer.WriteRows(row.data(), 4096, 1), 0);
        EXPECT_EQ(log.To(888), (PrintBytes{0x44, 0x00, 0x10} + Row(4096) + PrintBytes{0x00}));
    }
    {
        // Keeps the not-busy bit 80 but drops the selected bit 10.
        log.status = 0x80;  // never selected: the reset fails
        PrinterPort printer;
        printer.SetModel(7);
        EXPECT_EQ(printer.Open(), 0);
        log.status = 0x90;
    }
    {
        // Drops whatever the failed Open wrote, since the data compared below must be the setup
        // block alone.
        log.Clear();
        PrinterPort printer;
        printer.SetModel(8);
        ASSERT_EQ(printer.Open(), 1);
        std::uint8_t block[PrinterPort::kSetupBlockBytes];
        PrinterPort::BuildSetupBlock(block);
        EXPECT_EQ(log.To(888), PrintBytes(block, block + sizeof block));
        const PrintBytes control = log.To(890);
        EXPECT_EQ(Head(control, 3), (PrintBytes{0x08, 0x0C, 0x0C})) << "INIT pulse, then the second form";
    }
}

TEST_F(PrinterPortTest, WithoutDirectAccessTheRegisterOpenFails)
{
    // No recording registers are installed here, so on a machine with direct access Open would
    // reach the real port.
    if (platform::serial::HasDirectPortAccess())
        GTEST_SKIP() << "this machine has a parallel port";
    PrinterPort printer;
    printer.SetModel(0);
    EXPECT_EQ(printer.Open(), 0);
}

// A network command as it travels: the text, then zeros up to the fixed block size. The command
// must fit, as the copy has no bound of its own. The waits below count 256 bytes a block, so "LPI
// 200" is followed by 249 zeros.
PrintBytes Block(const PrintBytes& command)
{
    PrintBytes block(PrinterPort::kCommandBlockBytes, 0);
    std::copy(command.begin(), command.end(), block.begin());
    return block;
}

// One remote serves all the printers in turn and keeps only the bytes of each port's latest
// connection. Bytes arrive on its own thread, so every comparison waits for the expected amount
// first.
TEST_F(PrinterPortTest, NetworkPrintersOnLoopback)
{
    test::LoopbackPrinter remote;
    ASSERT_NE(remote.BasePort(), 0);
    const PrintBytes row = Row(4096);
    {  // Model 5: data connection only; the requested feed, then prefixed rows.
        PrinterPort printer;
        printer.SetInterface(PrinterPort::NetworkInterface);
        printer.SetHostName("127.0.0.1");
        printer.SetBasePort(static_cast<std::uint16_t>(remote.BasePort()));
        printer.RequestFeed();
        ASSERT_EQ(printer.Open(), 1);
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 1728, 2), 0);
        const PrintBytes one = PrintBytes{0x1B, 0x2A, 0x72, 0x06, 0xC0, 0x01} + Head(row, 1728);
        const PrintBytes expected = Feed() + one + one;
        ASSERT_TRUE(remote.WaitFor(0, expected.size()));
        EXPECT_EQ(remote.Data(), expected);
        EXPECT_EQ(remote.Connections(1), 0);
        printer.Close();
    }
    {  // Model 9: two commands on the control connection, rows on the data one.
        PrinterPort printer;
        printer.SetModel(9);
        printer.SetInterface(PrinterPort::NetworkInterface);
        printer.SetHostName("127.0.0.1");
        printer.SetBasePort(static_cast<std::uint16_t>(remote.BasePort()));
        ASSERT_EQ(printer.Open(), 1);
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 2048, 1), 0);
        // The first printer's rows count only until this one's connection is
        // taken up.
        ASSERT_TRUE(remote.WaitForConnections(0, 2));
        // Needs no wait for a connection: nobody has used the control port yet, so bytes there can
        // only be this printer's.
        ASSERT_TRUE(remote.WaitFor(1, 512));
        ASSERT_TRUE(remote.WaitFor(0, 2048));
        EXPECT_EQ(remote.Control(), Block(Text("LPI 200")) + Block(Text("SHA 64")));
        EXPECT_EQ(remote.Data(), Head(row, 2048));
        printer.Close();
    }
    {  // Model 7: six commands in order; rows without a frame.
        PrinterPort printer;
        printer.SetModel(7);
        printer.SetInterface(PrinterPort::NetworkInterface);
        printer.SetHostName("127.0.0.1");
        printer.SetBasePort(static_cast<std::uint16_t>(remote.BasePort()));
        ASSERT_EQ(printer.Open(), 1);
        PrintBytes buffer = row;
        ASSERT_EQ(printer.WriteRows(buffer.data(), 4096, 1), 0);
        // These sizes also rule out leftovers. The model 9 printer left 512 control and 2048 data
        // bytes, too few for 1536 and 4096, so both waits can end only on this printer's data.
        ASSERT_TRUE(remote.WaitFor(1, 6 * 256));
        ASSERT_TRUE(remote.WaitFor(0, 4096));
        const PrintBytes expected = Block(Text("Direction:F")) + Block(Text("LPIsel:3")) +
                                    Block(Text("Contrast:\xCF")) + Block(Text("Format:\xFF\x3F")) +
                                    Block(Text("Shades:64")) + Block(Text("Mark:"));
        EXPECT_EQ(remote.Control(), expected);
        EXPECT_EQ(remote.Data(), row);
    }
    {  // A model without a network row opens without a connection and fails each row.
        PrinterPort printer;
        printer.SetModel(0);
        printer.SetInterface(PrinterPort::NetworkInterface);
        printer.SetHostName("127.0.0.1");
        printer.SetBasePort(static_cast<std::uint16_t>(remote.BasePort()));
        ASSERT_EQ(printer.Open(), 1);
        PrintBytes buffer = row;
        EXPECT_EQ(printer.WriteRows(buffer.data(), 2048, 1), 1);
    }
}

TEST_F(PrinterPortTest, NetworkPrinterThatIsNotThere)
{
    test::RefusingPorts nobody;
    ASSERT_NE(nobody.BasePort(), 0);
    PrinterPort printer;
    printer.SetModel(9);
    printer.SetInterface(PrinterPort::NetworkInterface);
    printer.SetHostName("127.0.0.1");
    printer.SetBasePort(static_cast<std::uint16_t>(nobody.BasePort()));
    EXPECT_EQ(printer.Open(), 0) << "the commands cannot be sent";
    printer.SetModel(5);
    // Has to follow SetModel, because a change of model clears the request. Open still succeeds
    // with the feed pending.
    printer.RequestFeed();
    EXPECT_EQ(printer.Open(), 1) << "models 5 and 12 find out at the first row";
    PrintBytes row = Row(1728);
    EXPECT_EQ(printer.WriteRows(row.data(), 1728, 1), 1);
}

} // namespace
} // namespace nerivade
