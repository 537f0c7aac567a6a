/*
 * Runs PrintManager and its print thread against a plain file used as the parallel port or a
 * printer on the loopback network, and compares the bytes that arrive. A test starts the manager,
 * changes parameters under the lock, marks them as changed and waits for the printer to open
 * before it posts. The expected row comes from a separate PrintFormating with the same parameters,
 * to which the test applies the packing or shifting of the printer type. Other tests cover stored
 * settings and printers that fail or stall.
 */
#include "recording/PrintManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "core/SettingsSection.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "platform/serial/ParallelPort.h"
#include "recording/PrintFormating.h"
#include "recording/PrinterPort.h"
#include "recording/printing/tests/PrintingTestSupport.h"
#include "recording/tests/PrintTestSupport.h"
#include "recording/tests/RecordingTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using test::PrintBytes;

class PrintManagerTest : public ::testing::Test {
protected:
    // The settings path and the port device are set through free functions and outlive the
    // fixture, so TearDown has to reset both.
    void SetUp() override
    {
        previous_ = SettingsGetProfileFile();
        SettingsSetProfileFile(folder_.File("settings.ini"));
        lpt_ = folder_.File("lpt1");
        test::WriteFile(lpt_, {});
        platform::serial::SetParallelPortDevice(1, lpt_);
        host.store = &store;
    }
    void TearDown() override
    {
        platform::serial::SetParallelPortDevice(1, "");
        SettingsSetProfileFile(previous_);
    }
    void Store(const char* key, const char* value)
    {
        SettingsSection s;
        SettingsOpenSection(s, "Print0");
        SettingsWriteString(s, key, value);
    }
    // Switches printing on with the given printer and data-only rows.
    void PrintOn(PrintManager& pm, int type, int method, int basePort = 777)
    {
        // Held until both changes are marked, so that the new settings take effect as one set.
        auto lock = pm.LockParameters();
        PrinterParameters& p = pm.Parameters();
        p.Type = type;
        p.Method = method;
        p.HostName = "127.0.0.1";
        p.BasePort = basePort;
        p.PrinterOn = 1;
        // Without the banner a row depends on its message and not on how many rows came before, so
        // the fresh formatter in Formatted gives the same bytes as the manager's own.
        p.RemoveBanner = 1;
        p.DepthScaleRemoval = 1;
        p.EventsActive = 0;
        p.MarkParametersChanged();
        p.MarkOutputChanged();
    }
    // What the formatter makes of a message with the manager's settings.
    PrintBytes Formatted(PrintManager& pm, const PrinterMessage& m, int length)
    {
        PrintFormating f(&host);
        f.SetParameters(pm.GetParameters());
        PrintBytes row(static_cast<std::size_t>(length), 255);
        f.FormatSideScanLine(&m, row.data(), length);
        return row;
    }

    test::TempFolder folder_;
    std::string previous_;
    std::string lpt_;
    test::PrintTestHost host;
    GeneralSettings general;
    SystemConfiguration configuration;
    // Declared after general and configuration, because members are built in this order and the
    // store takes both.
    DisplayParameterStore store{general, configuration};
};

TEST_F(PrintManagerTest, SettingsLoadCheckedAndSaveInOrder)
{
    Store("Type", "13");
    Store("Replication", "0");
    Store("Method", "0");
    Store("Frequency", "22");
    Store("SpeedCorrect", "1");
    Store("GroundRange", "1");
    {
        PrintManager pm(&host);
        pm.LoadSettings();
        const PrinterParameters p = pm.GetParameters();
        EXPECT_EQ(p.Type, 5);
        EXPECT_EQ(p.Replication, 1);
        // A stored 0 becomes 1 here, while the second half gets 0 from a host without port access.
        EXPECT_EQ(p.Method, 1);
        EXPECT_EQ(p.Frequency, 20);
        EXPECT_EQ(p.SpeedCorrect, 0);
        EXPECT_EQ(p.GroundRange, 1);
        EXPECT_EQ(p.HostName, PrinterParameters::kDefaultHostName);
        EXPECT_EQ(p.BasePort, 777);
    }
    host.portAccess = 0;
    host.systemType = 17;
    SettingsSetProfileFile(folder_.File("saved.ini"));
    {
        PrintManager pm(&host);
        pm.LoadSettings();
        EXPECT_EQ(pm.GetParameters().Method, 0) << "no direct port access";
        EXPECT_EQ(pm.GetParameters().GroundRange, 0) << "not read for system type 17";
        pm.SaveSettings();
    }
    std::ifstream in(folder_.File("saved.ini"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const char* order[] = {"ReverseBanner", "RemoveBanner", "BCFreq", "Frequency", "InvertGray", "InvertPrint",
                           "AnnotationText", "GroundRange", "SpeedCorrect", "Gain", "Replication", "Type",
                           "Port", "Method", "HostName", "BasePort"};
    std::size_t at = 0;
    // Each search starts where the last key was found, so a key written too early is not found.
    // The newline in front keeps Port from matching the end of BasePort.
    for (const char* key : order) {
        const std::size_t found = text.find(std::string("\n") + key + "=", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}

TEST_F(PrintManagerTest, PrintsSelectedLinesToTheParallelPortFile)
{
    host.systemType = 20;
    PrintManager pm(&host);
    pm.Start();
    PrintOn(pm, 0, 0);
    {
        auto lock = pm.LockParameters();
        pm.Parameters().Frequency = 21;
        pm.Parameters().MarkParametersChanged();
    }
    ASSERT_TRUE(platform::testing::WaitFor([&] { return pm.PrinterIsOpen(); }));
    auto printed = test::Pair(3, 600, 80, 40);
    // Worked out before the message is moved into PostMessage, which leaves the pointer empty.
    const PrintBytes expected = Formatted(pm, *printed, 2048);
    EXPECT_EQ(pm.PostMessage(test::Pair(2, 600, 10, 10), true), 0) << "channel 2 is not printed with frequency 21";
    EXPECT_EQ(pm.PostMessage(std::move(printed), true), 0);
    EXPECT_EQ(pm.PostMessage(nullptr, false), -1);
    // Stop comes before the file is read, so that printing has ended. The file then holds exactly
    // one row of 2048 bytes; the message for channel 2 added nothing.
    pm.Stop();
    EXPECT_EQ(test::ReadFile(lpt_), expected);
    EXPECT_EQ(pm.PostMessage(test::Pair(3, 600, 80, 40), true), -1) << "after stop nothing waits";
}

TEST_F(PrintManagerTest, InvertedRowsPackedForUltraPrinters)
{
    host.systemType = 1;
    PrintManager pm(&host);
    pm.Start();
    PrintOn(pm, 3, 0);
    {
        auto lock = pm.LockParameters();
        pm.Parameters().InvertPrint = 1;
        pm.Parameters().MarkParametersChanged();
    }
    ASSERT_TRUE(platform::testing::WaitFor([&] { return pm.PrinterIsOpen(); }));
    // The two sides carry different, changing patterns, so a wrong direction or swapped sides
    // would show.
    auto m = std::make_unique<PrinterMessage>(
        test::Line(2, 2000, [](int i) { return (i * 13) & 0xFF; }), test::Line(2, 2000, [](int i) { return i & 0xFF; }));
    PrinterParameters p = pm.GetParameters();
    PrintFormating f(&host);
    f.SetParameters(p);
    PrintBytes row(2048, 255);
    f.FormatSideScanLine(m.get(), row.data(), 2048);
    // InvertPrint turns the row end for end; the gray levels stay as they are.
    std::reverse(row.begin(), row.end());
    PrintBytes packed;
    // Each byte takes the upper four bits of two dots, the earlier dot in the high half: 0xAB and
    // 0xCD give 0xAC. So 2048 dots become 1024 bytes.
    for (int i = 0; i < 1024; ++i)
        packed.push_back(static_cast<std::uint8_t>((row[2 * i] & 0xF0) | (row[2 * i + 1] >> 4)));
    EXPECT_EQ(pm.PostMessage(test::Single(0, 100, 10), true), 0) << "system type 1 never prints channel 0";
    EXPECT_EQ(pm.PostMessage(std::move(m), true), 0);
    pm.Stop();
    const PrintBytes file = test::ReadFile(lpt_);
    // These commands go out once when the printer is opened, ahead of the row.
    const std::string init = "\rRUNN\rDIRCLR\rLINC200\rTAUPON\rRUNN\r";
    PrintBytes expected(init.begin(), init.end());
    for (char c : std::string("GRAP5"))
        expected.push_back(static_cast<std::uint8_t>(c));
    expected.insert(expected.end(), packed.begin(), packed.end());
    expected.push_back('\r');
    expected.push_back('\r');  // the close
    EXPECT_EQ(file, expected);
}

TEST_F(PrintManagerTest, NetworkPrinterAndANewBasePort)
{
    test::LoopbackPrinter first, second;
    ASSERT_NE(first.BasePort(), 0);
    ASSERT_NE(second.BasePort(), 0);
    host.systemType = 20;
    PrintManager pm(&host);
    pm.Start();
    PrintOn(pm, 5, 2, first.BasePort());
    ASSERT_TRUE(platform::testing::WaitFor([&] { return pm.PrinterIsOpen(); }));
    auto m = test::Pair(2, 900, 200, 100);
    // Also formatted before the move; this printer's rows are 1728 dots wide.
    PrintBytes row = Formatted(pm, *m, 1728);
    // The printer takes gray levels of six bits: 200 becomes 50, 100 becomes 25 and the 255 of
    // empty dots becomes 63.
    for (auto& b : row)
        b = static_cast<std::uint8_t>(b >> 2);
    PrintBytes expected{0x1B, 0x2A, 0x72, 0x06, 0xC0, 0x01};
    expected.insert(expected.end(), row.begin(), row.end());
    ASSERT_EQ(pm.PostMessage(std::move(m), true), 0);
    ASSERT_TRUE(first.WaitFor(0, expected.size()));
    EXPECT_EQ(first.Data(), expected);

    {
        auto lock = pm.LockParameters();
        // Only the port number changes; marking the output as changed is what makes the manager
        // connect again.
        pm.Parameters().BasePort = second.BasePort();
        pm.Parameters().MarkOutputChanged();
    }
    ASSERT_TRUE(platform::testing::WaitFor([&] { return second.Connections(0) == 1; }));
    ASSERT_EQ(pm.PostMessage(test::Pair(2, 900, 200, 100), true), 0);
    ASSERT_TRUE(second.WaitFor(0, expected.size()));
    EXPECT_EQ(second.Data(), expected);
    pm.Stop();
}

TEST_F(PrintManagerTest, RepeatedFailuresSwitchPrintingOff)
{
    host.systemType = 20;
    {
        // Channel 2 is switched on in the store too, so the last check can tell that the manager
        // switched it off there as well. The reference is used only between lock and unlock.
        auto& record = store.LockChannelParameters(2);
        record.PrinterOn = 1;
        store.UnlockChannelParameters(2);
    }
    test::RefusingPorts nobody;
    ASSERT_NE(nobody.BasePort(), 0);
    PrintManager pm(&host);
    pm.Start();
    PrintOn(pm, 9, 2, nobody.BasePort());  // nobody answers: model 9 cannot open
    // The print thread applies a change before it takes the next line, and a
    // blocking post returns once the line is handled: the open has been tried.
    ASSERT_EQ(pm.PostMessage(test::Pair(2, 100, 1, 1), true), 0);
    EXPECT_FALSE(pm.PrinterIsOpen());
    EXPECT_EQ(pm.Failures(), 0) << "a printer that is not open counts no failures";
    // Model 5 opens without a connection and fails at each row: Method 2 allows two.
    PrintOn(pm, 5, 2, nobody.BasePort());
    ASSERT_TRUE(platform::testing::WaitFor([&] { return pm.PrinterIsOpen(); }));
    // A blocking post returns after its row has been tried, so the count can be read without
    // waiting. Failures 1 and 2 leave the printer open.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(pm.PostMessage(test::Pair(2, 100, 1, 1), true), 0);
        EXPECT_EQ(pm.Failures(), i);
        EXPECT_TRUE(pm.PrinterIsOpen());
    }
    ASSERT_EQ(pm.PostMessage(test::Pair(2, 100, 1, 1), true), 0);
    EXPECT_FALSE(pm.PrinterIsOpen()) << "the third failure in a row switches printing off";
    EXPECT_EQ(pm.GetParameters().PrinterOn, 0);
    EXPECT_EQ(store.GetChannelParameters(2).PrinterOn, 0);
    pm.Stop();
}

TEST_F(PrintManagerTest, StalledPrinterDoesNotHoldUpTheHub)
{
    test::LoopbackPrinter remote(2048);
    ASSERT_NE(remote.BasePort(), 0);
    host.systemType = 20;
    PrintManager pm(&host);
    pm.Start();
    PrintOn(pm, 12, 2, remote.BasePort());
    ASSERT_TRUE(platform::testing::WaitFor([&] { return pm.PrinterIsOpen(); }));
    // Stalled only after the printer is open, so the failures come from sending rows and not from
    // connecting.
    remote.SetStalled(true);
    // The hub posts as playback does, waiting for each line; the printer stops
    // taking data, rows time out, and printing switches itself off.
    // However much the loopback buffers take, the posts stay bounded.
    auto hub = std::async(std::launch::async, [&] {
        int posted = 0;
        for (int i = 0; i < 8000 && pm.PrinterIsOpen(); ++i)
            posted += pm.PostMessage(test::Pair(2, 1000, 90, 90), true) == 0 ? 1 : 0;
        return posted;
    });
    // hub is declared after pm, and a future from std::async waits in its destructor, so pm
    // outlives the task even if this ASSERT leaves the test early.
    ASSERT_EQ(hub.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the hub was held up";
    const int posted = hub.get();
    EXPECT_FALSE(pm.PrinterIsOpen());
    EXPECT_EQ(pm.GetParameters().PrinterOn, 0);
    // Some rows got through before the stall took hold. Posts whose rows timed out still returned
    // 0, so fewer rows are printed than were posted.
    EXPECT_GT(pm.RowsPrinted(), 0);
    EXPECT_LT(pm.RowsPrinted(), posted);
    // Later lines are dropped at once.
    EXPECT_EQ(pm.PostMessage(test::Pair(2, 1000, 90, 90), true), 0);
    pm.Stop();
}

} // namespace
} // namespace nerivade
