// portStorm's dialog over 127.0.0.1: a server and a client dialog in one
// process, the controls each Create button leaves, blocks counted and shown,
// Save and Exit writing the names it reads; with a screenshot.

#include "utilities/windows/SocketLoadTestDlg.h"

#include "platform/net/Socket.h"
#include "utilities/tests/LocalPorts.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace utilities {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace net = platform::net;
using D = SocketLoadTestDlg;
using test::UnusedPort;

// Both dialogs live in one thread and share one message loop, so a single PumpUntil drives the
// sender and the receiver.
TEST(SocketLoadTestDlgTest, ServerAndClientDialogsMoveBlocks)
{
    platform::process::MessageBoxRecorder boxes;
    const fs::path folder = fs::temp_directory_path() / ("portStorm-dlg-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string file = (folder / "portStorm.ini").string();
    const int port = UnusedPort();
    // Both ports get the same number, so the client dialog connects to the server dialog. The
    // temporary stream closes the file at the end of the statement, before either dialog is given
    // its name.
    std::ofstream(file) << "[Main]\nSocketServer=" << port << "\nSocketClient=" << port
                        << "\nServer=127.0.0.1\nRecvBufSize=900000\nAutoReset=0\n";

    D server(file);
    D client(file);
    ASSERT_TRUE(server.Create());
    ASSERT_TRUE(client.Create());
    server.ShowWindow(ui::SW_SHOW);
    client.ShowWindow(ui::SW_SHOW);
    ui::DialogDriver s(server);
    ui::DialogDriver c(client);

    server.UpdateStatistics();
    EXPECT_EQ(server.GetDlgItemText(D::IDC_STATISTICS), "Press CREATE CLIENT or CREATE SERVER to connect");
    EXPECT_FALSE(server.GetDlgItem(D::IDC_SERVER_PORT).IsWindowVisible());
    EXPECT_FALSE(server.GetDlgItem(D::IDC_UDP_READ).IsWindowVisible());
    EXPECT_EQ(server.GetDlgItemText(D::IDC_RECEIVE_SIZE), "900000");
    EXPECT_EQ(server.IsDlgButtonChecked(D::IDC_AUTO_RESET), 0);

    // The server is created first, so that something is listening when the client connects. A
    // dialog takes one role: both Create buttons go grey and only its own send box is enabled.
    s.Click(D::IDC_CREATE_SERVER);
    EXPECT_FALSE(server.GetDlgItem(D::IDC_CREATE_SERVER).IsWindowEnabled());
    EXPECT_FALSE(server.GetDlgItem(D::IDC_CREATE_CLIENT).IsWindowEnabled());
    EXPECT_TRUE(server.GetDlgItem(D::IDC_SERVER_SENDS).IsWindowEnabled());
    EXPECT_FALSE(server.GetDlgItem(D::IDC_CLIENT_SENDS).IsWindowEnabled());
    server.UpdateStatistics();
    EXPECT_EQ(server.GetDlgItemText(D::IDC_STATISTICS), "NO CONNECTION: Start a Client Instance of portStorm");

    c.Click(D::IDC_CREATE_CLIENT);
    EXPECT_TRUE(client.GetDlgItem(D::IDC_CLIENT_SENDS).IsWindowEnabled());
    c.Click(D::IDC_CLIENT_SENDS);
    // Waits for the bytes of 20 full blocks at the receiver, so the statistics below have real
    // traffic to show.
    ASSERT_TRUE(ui::Application::PumpUntil(
        [&] { return server.Test().TcpBytesReceived() >= 20 * kLoadBlockBytes; }, platform::testing::kEventBound));
    server.UpdateStatistics();
    const std::string line = server.GetDlgItemText(D::IDC_STATISTICS);
    // Only the client sends, so the server's transmit figure stays 0 MB. The received amount
    // varies from run to run, so the line is compared only up to there.
    EXPECT_EQ(line.rfind("Connections 1 Xmit( 0 MB", 0), 0u) << line;
    EXPECT_NE(line.find("Recv ("), std::string::npos);
    // The whole line shows in its box, from its start.
    {
        QLineEdit* box = nullptr;
        // Finds the Qt edit behind the statistics control by the text it shows.
        for (QLineEdit* e : server.Widget()->findChildren<QLineEdit*>())
            if (e->text().toStdString() == line)
                box = e;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()) + 8, box->width()) << line;
    }
    client.UpdateStatistics();
    EXPECT_TRUE(s.SaveScreenshot(std::string(UTILITIES_SCREENSHOT_DIR) + "/portStorm.png"));

    // Save and Exit writes the names it reads: the next start finds them.
    client.SetDlgItemText(D::IDC_TRANSMIT_SIZE, "300000");  // hidden: only a program sets it
    // OK on the client alone writes the file; the server dialog is still open and does not take
    // part.
    c.Click(ui::IDOK);
    const LoadTestSettings saved = ReadLoadTestSettings(file);
    // Only this value was changed in the dialog. The others must come back as the file first gave
    // them, which shows that saving keeps what was read.
    EXPECT_EQ(saved.transmitBufferSize, 300000);
    EXPECT_EQ(saved.receiveBufferSize, 900000);
    EXPECT_EQ(saved.serverPort, port);
    EXPECT_EQ(saved.clientPort, port);
    EXPECT_EQ(saved.autoReset, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    server.DestroyWindow();
    client.DestroyWindow();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace utilities
