// The program's modules reaching each other as they run: Nerivade started by
// its application object against the fixture sonar on loopback, one system
// type per child process (the link manager and its hubs are process-wide and
// start once). A side-scan run checks the recording's start records and the
// export's sonar identity, playback of the recorded offsets, an event mark
// reaching the next ping, the offsets of coverage records and marked
// targets, a cable counter's lines in the recording, the GPS time check,
// printing switched on from the printer page and off by Sonar On, image
// capture switched on from the capture page into a folder given in Windows
// form, and a client's sonar on under the coupling rules of the configuration
// in force;
// a bathymetric run checks which topside clients are admitted and that an
// admitted kind-1 client gets binned results.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <ctime>
#include <unistd.h>

#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/NetworkLinks.h"
#include "core/NetworkSettings.h"
#include "core/SonarDataHeader.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "core/app/SystemTypes.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "mainframe/CMainFrame.h"
#include "navigation/NavigationInput.h"
#include "navigation/SerialMuxMonitor.h"
#include "nerivade/NerivadeModules.h"
#include "nerivade/windows/tests/RunFolder.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "bathymetry/BathyParameterStore.h"
#include "core/TimeSyncStatistics.h"
#include "display/DisplayParameterStore.h"
#include "display/windows/DisplayControlPage.h"
#include "recording/CoverageMapperLink.h"
#include "recording/PrintManager.h"
#include "recording/EventMarkInput.h"
#include "recording/ImageCaptureHandler.h"
#include "recording/StorageSettingsStore.h"
#include "recording/TopsideAdmission.h"
#include "recording/TopsideServer.h"
#include "recording/tests/PrintTestSupport.h"
#include "recording/tests/TopsideTestSupport.h"
#include "tools/BathyProcessorPeer.h"
#include "tools/SeafloorSonar.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;
using topsidetest::Bytes;
using topsidetest::Client;
using topsidetest::Message;
using topsidetest::Words;
using topsidetest::WordOf;

constexpr const char* kScenario = "NERIVADE_RUN_SCENARIO";
constexpr int kMarkPort = 7;
constexpr int kGpsPort = 8;
constexpr int kMuxPort = 9;
constexpr int kCablePort = 6;

// The configured navigation offsets, in the order of the settings keys below.
struct Offsets {
    float x = 1.5f, y = -2.25f, lat = 0.5f, lon = -0.75f, depth = 3.0f;
    float heading = 12.5f, pitch = 1.25f, roll = -1.75f, aft = 20.0f, starboard = 4.0f;
};

// The block's layout of the offsets (X, Y, Lat, Lon, Aft, Starboard, Depth, -, Heading, Pitch, Roll).
std::array<float, 16> OffsetBlock(const Offsets& o)
{
    std::array<float, 16> b{};
    b[0] = o.x; b[1] = o.y; b[2] = o.lat; b[3] = o.lon; b[4] = o.aft; b[5] = o.starboard; b[6] = o.depth;
    b[8] = o.heading; b[9] = o.pitch; b[10] = o.roll;
    return b;
}

// One program run in a folder of its own: base folder, settings file with
// the sonar's ports and servers on ports of this run, the fixture sonar.
class ProgramRun {
public:
    explicit ProgramRun(int type, int bathymetricSubsystem = 0) : type_(type)
    {
        folder_ = fs::temp_directory_path() / ("nerivade-run-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "base");
        fs::create_directories(folder_ / "registry");
        fs::create_directories(folder_ / "data");
        fs::current_path(folder_);
        ::setenv("NERIVADE_WINDOW_REGISTRY", (folder_ / "registry").c_str(), 1);
        platform::profile::SetDriveRoot((folder_ / "drives").string());
        NetworkSettings::SetListenAddress("127.0.0.1");
        tools::SeafloorSonar::Options options;
        options.pingsPerSecond = 20;
        options.samples = 500;
        options.bathymetricSubsystem = bathymetricSubsystem;
        sonar_ = std::make_unique<tools::SeafloorSonar>(options);
        std::ofstream("QuorvaneNerivade.ini") << "[QuorvaneNerivade]\nBaseFolder=" << Base() << "\n";
        std::ofstream(folder_ / "base" / "systemType.ncf") << type << "\n";
        ports_ = test::ServerPorts();
    }
    ~ProgramRun()
    {
        sonar_.reset();
        fs::current_path(fs::temp_directory_path());
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    const fs::path& Folder() const { return folder_; }
    std::string Base() const { return (folder_ / "base").string(); }
    std::string DataFolder() const { return (folder_ / "data").string(); }
    int Port(const std::string& link) const { return ports_.at(link); }
    tools::SeafloorSonar& Sonar() { return *sonar_; }

    // The current settings file of the type with the links and `extra` sections.
    std::string WriteSettings(const std::string& extra, const std::string& name = {})
    {
        const std::string file = (folder_ / "base" / (name.empty() ? SystemTypeLookup(type_).currentFile : name)).string();
        std::ofstream f(file);
        test::WriteSonarLinks(f, sonar_->CommandPort(), sonar_->DataPort(), ports_);
        f << extra;
        return file;
    }

    // Both sonar links up and pings arriving.
    static bool LinksUp()
    {
        NetworkStatus status;
        return Application::PumpUntil([&] {
            NetworkLinks::Instance().GetLinkState(status);
            return (status.command.connectionCounter & 1) && (status.data.connectionCounter & 1) &&
                   status.data.messagesIn > 20;
        }, std::chrono::seconds(30));
    }

    // The close box, then every module has ended.
    static void Close(CVantu2App& app)
    {
        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }

private:
    int type_;
    fs::path folder_;
    std::unique_ptr<tools::SeafloorSonar> sonar_;
    std::map<std::string, int> ports_;
};

std::string WithChecksum(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// A serial device on a pseudo-terminal: the text `line` makes for its i-th
// line, ten lines a second.
class PtyStream {
public:
    explicit PtyStream(std::function<std::string(int)> line) : line_(std::move(line))
    {
        thread_ = std::thread([this] {
            for (int i = 0; !stop_.load(); ++i) {
                pty_.Write(line_(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~PtyStream()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& Device() const { return pty_.SlavePath(); }

private:
    serialtest::PtyPair pty_;
    std::function<std::string(int)> line_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A GPS: a fix moving north at the time of day and a fixed heading.
std::string GpsLine(int i)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char gga[128];
    std::snprintf(gga, sizeof gga, "GPGGA,%02d%02d%02d.00,%09.4f,N,01015.5000,E,1,08,0.9,5.0,M,46.9,M,,",
                  utc.tm_hour, utc.tm_min, utc.tm_sec, 5930.5 + 0.001 * i);
    return WithChecksum(gga) + WithChecksum("HEHDT,90.00,T");
}

// A cable counter: cable out 123.4 m (line format 0).
std::string CableCounterLine(int) { return "L=123.4\r\n"; }

// The newest mark number stamped into a sonar data header on the data hub.
class MarkWatch : public MessageObserver {
public:
    explicit MarkWatch(MessageProcessor& hub) : hub_(hub) { hub_.AddObserver(this); }
    ~MarkWatch() override { hub_.RemoveObserver(this); }
    void OnMessage(SonarMessage* message, int source, int) override
    {
        if (!message || source != MessageSourceDataLink || SonarMessageType(message) != MessageTypeSonarData)
            return;
        SonarDataHeader h;
        if (!h.Read(SonarMessagePayload(message)))
            return;
        if (h.MarkNumber != 0)
            mark = h.MarkNumber;
        units = h.CoordUnits;
        heading = h.Heading100Degrees;
    }
    std::atomic<int> mark{0}, units{-1}, heading{-1};

private:
    MessageProcessor& hub_;
};

// A sonar's configuration report: identifier 2 (the kind), serial number
// 4711, the two side-scan subsystems transmitting with pulses 77 (low) and 78 (high).
Bytes ConfigurationReport(std::uint32_t kind = 2)
{
    Bytes payload(SystemConfiguration::kHeadBytes + 2 * SystemConfiguration::kEntryBytes, 0);
    LeWrite32(payload, 0, kind);
    LeWrite32(payload, 12, 2);
    LeWrite32(payload, 20, 4711);
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t e = SystemConfiguration::kHeadBytes + i * SystemConfiguration::kEntryBytes;
        LeWrite32(payload, e, static_cast<std::uint32_t>(20 + i));
        LeWrite32(payload, e + 4, 1);
        LeWrite16(payload, e + 216, static_cast<std::uint16_t>(77 + i));
    }
    return Message(MessageTypeSystemConfiguration, CommandTypeReply, payload);
}

// The messages of a QDX file, whole.
std::vector<Bytes> ReadRecording(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (at + SonarMessageHeader::Size <= all.size()) {
        SonarMessageHeader h;
        h.Read(std::span<const std::uint8_t>(all).subspan(at));
        const std::size_t end = at + SonarMessageHeader::Size + h.payloadBytes;
        if (h.marker != SonarMessageHeader::Marker || end > all.size())
            break;
        out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at), all.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

std::string Text(const Bytes& b, std::size_t at, std::size_t max)
{
    std::string s;
    for (std::size_t i = at; i < std::min(b.size(), at + max) && b[i] != 0; ++i)
        s += static_cast<char>(b[i]);
    return s;
}

float FloatAt(const Bytes& m, std::size_t payloadOffset)
{
    return LeReadFloat(m, SonarMessageHeader::Size + payloadOffset);
}

void SetStorage(const std::function<void(StorageSettings&)>& change)
{
    StorageSettingsStore& store = StorageSettingsStore::Instance();
    StorageSettings s = store.GetSettings();
    change(s);
    store.SetSettings(s);
}

void SideScanRun()
{
    const Offsets configured;
    ProgramRun run(4);
    ASSERT_TRUE(run.Sonar().Running());
    PtyStream gps(GpsLine);
    platform::serial::SetComPortDevice(kGpsPort, gps.Device());
    // The serial multiplexer's terminal.
    serialtest::PtyPair mux;
    platform::serial::SetComPortDevice(kMuxPort, mux.SlavePath());
    // The cable counter's terminal, and a network printer.
    PtyStream cable(CableCounterLine);
    platform::serial::SetComPortDevice(kCablePort, cable.Device());
    test::LoopbackPrinter printer;
    ASSERT_NE(printer.BasePort(), 0);
    // A pseudo-terminal has no ring-indicator line; the event mark pulses
    // come through the fake line behind the same COM port interface.
    auto markLine = std::make_shared<platform::serial::FakeLine>("mark");
    platform::serial::InstallFakeComPort(kMarkPort, markLine);
    // The companion programs count as running, so none is started.
    auto contactBook = platform::process::WindowTitleRegistry::Register("Nerivade Contact Book");
    auto mapper = platform::process::WindowTitleRegistry::Register(CoverageMapperLink::MapperWindowTitle);
    // The capture folder, named in Windows form in the settings, exists
    // where the drive's mapping puts it.
    const fs::path captureFolder = run.Folder() / "drives" / "C" / "capimg";
    fs::create_directories(captureFolder);
    {
        std::ostringstream extra;
        extra << "[General]\nMarkPort=" << kMarkPort << "\nPallantPort=" << kMuxPort << "\nTargetLogging=1\nTargetWindow=41\nCoverageMapping=1\n"
              << "CableCounterPort=" << kCablePort << "\nCableCounterParser=0\nTimeSetAllowed=0\n"
              << "CoverageHeadingSource=0\nLaybackSource=0\nManualLayback=0\n"
              << "[Nav]\nXOffset=" << configured.x << "\nYOffset=" << configured.y << "\nLatOffset=" << configured.lat
              << "\nLonOffset=" << configured.lon << "\nDepthOffset=" << configured.depth
              << "\nHeadingOffset=" << configured.heading << "\nPitchOffset=" << configured.pitch
              << "\nRollOffset=" << configured.roll << "\nAftOffset=" << configured.aft
              << "\nStarboardOffset=" << configured.starboard << "\n"
              << "[Nav0]\nPort=" << kGpsPort << "\nEnable=1\nBaud=4800\n"
              << "[Storage]\nRecordDir=" << run.DataFolder() << "\nPlaybackDir=" << run.DataFolder() << "\n"
              << "[Print0]\nMethod=2\nHostName=127.0.0.1\nBasePort=" << printer.BasePort() << "\nType=5\n"
              << "[ImageCapture1]\nFileName=shot\nFileDirecotry=C:\\capimg\n";
        run.WriteSettings(extra.str());
    }

    platform::process::MessageBoxRecorder boxes;
    // The operator goes on with a sonar the system-type check asks about.
    std::atomic<int> verifications{0};
    const auto previousHook = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog&) { ++verifications; });
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(ProgramRun::LinksUp());
        NerivadeModules& workers = *app.Workers();
        MessageProcessor& hub = NetworkLinks::Instance().DataHub();
        MarkWatch watch(hub);

        // The multiplexer monitor polls its terminal and reads the screen it gets back.
        {
            ASSERT_NE(app.MuxMonitor(), nullptr);
            EXPECT_EQ(mux.Read(SerialMuxMonitor::Poll.size(), 10000), std::string(SerialMuxMonitor::Poll));
            const auto cell = [](int row, int column, const std::string& value) {
                return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" +
                       (column == 30 ? "dB: " : "") + value + "   ";
            };
            mux.Write("\x1b[2J" + cell(15, 30, "23.5") + cell(15, 50, "21.25") + cell(16, 30, "-3.5") +
                      cell(16, 50, "4.0") + cell(19, 30, "19200") + cell(19, 50, "9600") + "\r\n");
            PallantLinkStatus values;
            EXPECT_TRUE(Application::PumpUntil([&] { return app.MuxMonitor()->GetStatus(&values) == 0; },
                                               platform::testing::kEventBound));
            EXPECT_EQ(values, (PallantLinkStatus {23.5f, 21.25f, -3.5f, 4.0f, 19200, 9600}));
        }

        // "Printer On" on the printer page: the low frequency's lines reach
        // the printer; Sonar On switches the printing of that channel off.
        {
            CSubBottomWindow* window = app.DisplayWindow();
            DisplayControlPage* page = window->Page(38);
            ASSERT_NE(page, nullptr);
            window->Sheet()->SetActivePage(page);
            PrintManager& print = PrintManager::Instance();
            const auto rows = print.RowsPrinted();
            platform::ui::DialogDriver(*page).Click(1106);
            EXPECT_EQ(workers.Display().GetChannelParameters(2).PrinterOn, 1);
            EXPECT_TRUE(Application::PumpUntil([&] { return print.RowsPrinted() > rows + 5; },
                                               std::chrono::seconds(30)))
                << "rows " << print.RowsPrinted() << " open " << print.PrinterIsOpen();
            EXPECT_GT(printer.Data().size(), 0u);
            app.MainFrame()->SendCommand(32786);
            EXPECT_EQ(workers.Display().GetChannelParameters(2).PrinterOn, 0);
        }

        // "Image Capture On" of the low frequency on the capture page: its
        // lines reach the capture, and switching it off writes the page
        // into the Windows-form folder, where the mapping puts it.
        {
            CSubBottomWindow* window = app.DisplayWindow();
            DisplayControlPage* page = window->Page(42);
            ASSERT_NE(page, nullptr);
            window->Sheet()->SetActivePage(page);
            ImageCaptureHandler& capture = ImageCaptureHandler::Instance();
            platform::ui::DialogDriver driver(*page);
            const auto lines = capture.LinesCaptured();
            driver.Click(1654);
            EXPECT_EQ(workers.Display().GetChannelParameters(2).CaptureEnable, 1);
            EXPECT_TRUE(Application::PumpUntil([&] { return capture.LinesCaptured() > lines + 20; },
                                               std::chrono::seconds(30)))
                << "lines " << capture.LinesCaptured() << " status " << page->GetDlgItemText(1662);
            driver.Click(1654);
            // The name keeps its Windows form; the file is where the drive maps.
            EXPECT_TRUE(Application::PumpUntil([&] { return capture.LastFile(1) == "C:\\capimg\\shotL.jpg"; },
                                               platform::testing::kEventBound))
                << "last file " << capture.LastFile(1) << " result " << capture.LastResult(1);
            const fs::path picture = captureFolder / "shotL.jpg";
            platform::jpeg::Properties jpeg;
            platform::jpeg::Init(jpeg);
            jpeg.jpegFile = picture.string();
            EXPECT_EQ(platform::jpeg::Read(jpeg, platform::jpeg::ReadMode::Parameters), platform::jpeg::kOk);
            EXPECT_EQ(jpeg.jpegWidth, ImageCaptureHandler::kPictureWidth);
            EXPECT_GT(jpeg.jpegHeight, 20);
            platform::jpeg::Free(jpeg);
            EXPECT_EQ(capture.LastResult(1), 0);
        }

        // The sonar reports its configuration; its low-frequency side-scan transmits.
        const auto reportKind = [&](std::uint32_t kind) {
            const int before = workers.Configuration().GetReceiveCount();
            ASSERT_EQ(hub.Post(topsidetest::Block(ConfigurationReport(kind)), MessageSourceDataLink, 0), 0);
            ASSERT_TRUE(Application::PumpUntil([&] { return workers.Configuration().GetReceiveCount() > before; },
                                               platform::testing::kEventBound));
        };

        // A client's sonar on for the low frequency while the high frequency
        // transmits and the low one is set to multi-pulse: a configuration of
        // kind 17 couples them and refuses it; another kind takes it and
        // switches the high frequency off.
        {
            SonarIF& sonar = SonarIF::Instance();
            SubsystemSettings low = sonar.GetSettings(1), high = sonar.GetSettings(2);
            low.SonarOn = 0;
            low.PulseMode = 1;
            high.SonarOn = 1;
            high.PulseMode = 0;
            sonar.SetSettings(low, 1);
            sonar.SetSettings(high, 2);
            Client client(run.Port("TopsideCommand"));
            ASSERT_TRUE(client.Connect());
            const Bytes on = Message(120, CommandTypeSet, Words({1}), 20);
            // A type-4 program asks the operator to verify a kind-17 sonar;
            // the operator goes on with it. (A report also sets the
            // side-scan-on state from its entries.)
            const int before = verifications.load();
            reportKind(17);
            EXPECT_TRUE(Application::PumpUntil([&] { return verifications.load() > before; },
                                               platform::testing::kEventBound));
            app.State().SideScanOnMask = 2;
            const Bytes refused = client.Ask(on);
            EXPECT_EQ(topsidetest::HeaderOf(refused).messageType, 120);
            EXPECT_EQ(sonar.GetSettings(1).SonarOn, 0);
            EXPECT_EQ(app.State().SideScanOnMask.load(), 2);
            reportKind(2);
            app.State().SideScanOnMask = 2;
            ASSERT_TRUE(client.Send(on));
            EXPECT_TRUE(Application::PumpUntil([&] { return sonar.GetSettings(1).SonarOn == 1; },
                                               platform::testing::kEventBound));
            EXPECT_EQ(sonar.GetSettings(2).SonarOn, 0);
            EXPECT_EQ(app.State().SideScanOnMask.load(), 1);
            low = sonar.GetSettings(1);
            low.PulseMode = 0;
            sonar.SetSettings(low, 1);
            client.Close();
        }
        SubsystemSettings low = SonarIF::Instance().GetSettings(1);
        low.SonarOn = 1;
        SonarIF::Instance().SetSettings(low, 1);

        // An event mark: the next ping carries the next mark number.
        ASSERT_NE(workers.EventMark(), nullptr);
        ASSERT_TRUE(workers.EventMark()->IsWatching());
        const int markBefore = workers.General().MarkNumber;
        markLine->PulseRing();
        EXPECT_TRUE(Application::PumpUntil([&] { return watch.mark.load() == markBefore + 1; },
                                           platform::testing::kEventBound))
            << "mark " << watch.mark.load() << " after " << markBefore;
        EXPECT_EQ(workers.General().MarkNumber, markBefore + 1);

        // Coverage records: the heading offset on the heading of the fix (90 degrees).
        // A mapper counts as connected once it has said something (its keep-alive).
        Client coverage(run.Port("CoverageMap"));
        ASSERT_TRUE(coverage.Connect());
        ASSERT_TRUE(coverage.Send(Message(MessageTypeKeepAlive, CommandTypeQuery, Words({1}))));
        const Bytes record = coverage.ReceiveType(1341);
        ASSERT_FALSE(record.empty()) << "no coverage record; units " << watch.units << " heading " << watch.heading
                                     << " nav " << workers.Navigation().GetStatus() << " "
                                     << workers.Navigation().FormatPortStatus() << " mapping "
                                     << workers.General().CoverageMapping << " connected "
                                     << CoverageMapperLink::Instance().State().connected.load();
        EXPECT_FLOAT_EQ(FloatAt(record, 24), 90.0f + configured.heading);
        EXPECT_EQ(LeRead16(record, SonarMessageHeader::Size + 64), 2);  // positions from the fix

        // A marked target carries the offsets of the navigation settings.
        Client target(run.Port("TargetData"));
        ASSERT_TRUE(target.Connect());
        ASSERT_TRUE(target.Send(Message(MessageTypeKeepAlive, CommandTypeQuery, Words({1}))));
        ASSERT_FALSE(target.ReceiveType(MessageTypeKeepAlive).empty());
        CWaterFallView* view = nullptr;
        constexpr int kClickRow = 40;
        ASSERT_TRUE(Application::PumpUntil([&] {
            for (int slot = 0; slot < 4 && !view; ++slot)
                if (CWaterFallView* v = app.DisplayWindow()->Document()->Waterfall(slot);
                    v && v->Image().Height() > 100 && v->HistoryIndexAtRow(kClickRow) >= 0 &&
                    v->HistoryIndexAtRow(kClickRow + 30) >= 0)
                    view = v;
            return view != nullptr;
        }, std::chrono::seconds(30)));
        // A marked target names the data file it came from (offset 876 of
        // the start): none before recording or playback.
        constexpr std::size_t kDataFileName = 876;
        const auto markTarget = [&] {
            view->OnRButtonUp(0, platform::draw::Point{30, 17 + kClickRow});
            return target.ReceiveType(MessageTypeTargetStart);
        };
        const Bytes start = markTarget();
        ASSERT_FALSE(start.empty()) << "no marked target";
        EXPECT_EQ(Text(start, SonarMessageHeader::Size + kDataFileName, 512), "");
        const float expected[10] = {configured.x, configured.y, configured.lat, configured.lon, configured.depth,
                                    configured.heading, configured.pitch, configured.roll, configured.aft,
                                    configured.starboard};
        for (std::size_t i = 0; i < 10; ++i)
            EXPECT_FLOAT_EQ(FloatAt(start, 68 + 4 * i), expected[i]) << "offset " << i;

        // A recording: it starts with the sonar's configuration and the offsets,
        // and its XTF export names the sonar's serial number.
        SetStorage([&](StorageSettings& s) {
            s.SlotEnable = {};
            s.SlotEnable[kSlotQdx] = 1;
            s.SlotEnable[kSlotXtfLow] = 1;
            s.RecordMode = kRecord;
        });
        StorageSettingsStore& store = StorageSettingsStore::Instance();
        std::string qdx, xtf;
        EXPECT_TRUE(Application::PumpUntil([&] {
            const RecordingStatus status = store.GetFileStatus();
            qdx = platform::profile::NativePath(status.SlotFileName[kSlotQdx]);
            xtf = platform::profile::NativePath(status.SlotFileName[kSlotXtfLow]);
            const auto size = [](const std::string& f) {
                std::error_code e;
                const auto n = fs::file_size(f, e);
                return e ? 0 : n;
            };
            return status.RecordStatus == 0 && size(qdx) > 100000 && size(xtf) > 4096;
        }, std::chrono::seconds(30))) << store.GetFileStatus().StatusText;
        {
            const Bytes marked = markTarget();
            ASSERT_FALSE(marked.empty()) << "no target marked while recording";
            EXPECT_EQ(Text(marked, SonarMessageHeader::Size + kDataFileName, 512),
                      store.GetFileStatus().SlotFileName[kSlotQdx]);
        }
        SetStorage([](StorageSettings& s) { s.RecordMode = kRecordStopped; });
        ASSERT_TRUE(Application::PumpUntil([&] { return store.GetFileStatus().RecordStatus != 0; },
                                           platform::testing::kEventBound));

        const std::vector<Bytes> recorded = ReadRecording(qdx);
        ASSERT_GE(recorded.size(), 3u);
        EXPECT_EQ(topsidetest::HeaderOf(recorded[0]).messageType, MessageTypeSystemConfiguration);
        // The sonar's own report, as a start record of the recorder.
        const Bytes report = ConfigurationReport();
        EXPECT_EQ(Bytes(recorded[0].begin() + 16, recorded[0].end()), Bytes(report.begin() + 16, report.end()));
        ASSERT_EQ(topsidetest::HeaderOf(recorded[1]).messageType, 181);
        ASSERT_EQ(recorded[1].size(), 16u + 64u);
        const std::array<float, 16> block = OffsetBlock(configured);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(FloatAt(recorded[1], 4 * i), block[i]) << "recorded offset " << i;
        EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const Bytes& m) {
            return topsidetest::HeaderOf(m).messageType == MessageTypeSonarData;
        }));
        // The cable counter's lines on COM6, with their cable out.
        EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](const Bytes& m) {
            return topsidetest::HeaderOf(m).messageType == 2100 && FloatAt(m, 12) == 123.4f &&
                   LeRead16(m, SonarMessageHeader::Size + 20) == 1;
        })) << "no cable counter line recorded";
        {
            std::ifstream f(xtf, std::ios::binary);
            const Bytes header((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            ASSERT_GE(header.size(), 1024u);
            EXPECT_EQ(Text(header, 36, 64), "SN: 4711  Sidescan data");
        }

        // Other offsets are configured since; the recording played back puts
        // its own in force and keeps its configuration as the played one.
        NavigationInput& navigation = workers.Navigation();
        Offsets changed;
        changed.heading = -3.0f;
        changed.aft = 7.5f;
        {
            NavigationInputSettings s = navigation.GetSettings();
            s.configuredOffsets = s.offsets = OffsetBlock(changed);
            navigation.SetSettings(s);
        }
        SetStorage([&](StorageSettings& s) {
            s.PlaybackDir = run.DataFolder();
            s.PlaybackFile = fs::path(qdx).filename().string();
            s.PlaybackSpeed = 2000;
            s.LoopPlayback = 1;
            s.PlaybackActive = 1;
            s.PlaybackMode = kPlay;
        });
        EXPECT_TRUE(Application::PumpUntil([&] {
            const NavigationInputSettings s = navigation.GetSettings();
            return s.offsets == block && s.recordedOffsets == block;
        }, platform::testing::kEventBound)) << "played offsets not in force";
        {
            const Bytes marked = markTarget();
            ASSERT_FALSE(marked.empty()) << "no target marked in playback";
            const std::string played = Text(marked, SonarMessageHeader::Size + kDataFileName, 512);
            EXPECT_EQ(fs::path(platform::profile::NativePath(played)).filename(), fs::path(qdx).filename()) << played;
        }
        EXPECT_EQ(navigation.GetSettings().configuredOffsets, OffsetBlock(changed));
        // Each loop drops the played configuration at the end of the file and
        // keeps it again from the file's start.
        EXPECT_TRUE(Application::PumpUntil([&] { return workers.Configuration().StartRecord(true) == recorded[0]; },
                                           platform::testing::kEventBound));
        SetStorage([](StorageSettings& s) {
            s.PlaybackMode = kPlaybackStopped;
            s.PlaybackActive = 0;
        });
        Application::PumpUntil([&] { return store.GetFileStatus().PlaybackStatus == 5; }, platform::testing::kEventBound);

        // The GPS's time sentences went through the time check (GGA, source 3).
        EXPECT_EQ(TimeSyncStatistics::Instance().GetCounters().gpsLastSource, 3);

        ProgramRun::Close(app);
    }
    platform::ui::Dialog::SetModalHook(previousHook);
    platform::serial::SetComPortDevice(kCablePort, "");
    platform::serial::RemoveFakeComPort(kMarkPort);
    platform::serial::SetComPortDevice(kGpsPort, "");
    platform::serial::SetComPortDevice(kMuxPort, "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The answer a client gives to a fresh challenge; the reply to it (empty when none).
// Answers the link's challenge. An admission goes unanswered; a refusal is
// answered with status 1, which the caller then reads.
void Admit(Client& client, std::uint32_t id, const std::string& key)
{
    const Bytes challenge = client.Ask(Message(MessageTypeTopsideAdmission, CommandTypeQuery));
    EXPECT_EQ(challenge.size(), 24u);
    const auto answer = static_cast<std::int32_t>(
        TopsideAdmission::Answer(static_cast<std::uint32_t>(WordOf(challenge, 1)), id, key));
    EXPECT_TRUE(client.Send(Message(MessageTypeTopsideAdmission, CommandTypeSet,
                                    Words({static_cast<std::int32_t>(id), answer}))));
}

// 41 echoes its word to an admitted client; anyone else gets status 1. (An
// admitted client may be handed other traffic of the link first.)
bool Echoes(Client& client)
{
    if (!client.Send(Message(41, CommandTypeQuery, Words({7}))))
        return false;
    const Bytes r = client.ReceiveType(41);
    return topsidetest::HeaderOf(r).messageType == 41 && WordOf(r, 0) == 7;
}

void BathymetricRun()
{
    ProgramRun run(33, 40);
    ASSERT_TRUE(run.Sonar().Running());
    constexpr std::uint32_t kClient = 0x5A17C0DE, kOther = 0x0BADF00D, kSurvey = 0x5E1F0001;
    run.WriteSettings("[TopsideAdmission]\nClientId3=5A17C0DE\nClientKey3=swath shared key\n"
                      "ClientId1=5E1F0001\nClientKey1=survey key\n");
    // The bathymetry processing program's stand-in answers every ping with a
    // few soundings a side; it counts as running, so none is started.
    BathyProcessorPeer processor({run.Port("BathyCommand"), run.Port("BathyDataIn"), run.Port("BathyDataOut")}, 200,
                                 true);
    auto processorWindow = platform::process::WindowTitleRegistry::Register("Swath Forge");
    // The same installation later names another client.
    const std::string later =
        run.WriteSettings("[TopsideAdmission]\nClientId2=0BADF00D\nClientKey2=another key\n", "later.Qnf");

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance());
        TopsideServer& server = TopsideServer::Instance();
        auto dropped = [&] {
            return Application::PumpUntil([&] { return server.AdmissionState() == TopsideServer::NotAdmitted; },
                                          platform::testing::kEventBound);
        };
        struct Attempt {
            std::uint32_t id;
            const char* key;
            bool admitted;
        };
        auto attempt = [&](const Attempt& a) {
            Client client(run.Port("TopsideCommand"));
            ASSERT_TRUE(client.Connect());
            EXPECT_FALSE(Echoes(client)) << std::hex << a.id;  // nothing before admission
            Admit(client, a.id, a.key);
            if (!a.admitted) {
                EXPECT_EQ(WordOf(client.Receive(), 0), 1);
            }
            EXPECT_EQ(Echoes(client), a.admitted) << std::hex << a.id << " " << a.key;
            client.Close();
            EXPECT_TRUE(dropped());
        };
        for (const Attempt& a : {Attempt{kOther, "another key", false}, Attempt{kClient, "wrong key", false},
                                 Attempt{kClient, "swath shared key", true}})
            attempt(a);

        // A kind-1 client with a binning method set gets the binned results
        // alone: every result on its data link has the binning's bin count.
        {
            const BathyBinningParameters binning = app.Workers()->Display().GetBinning();
            ASSERT_NE(binning.binningMethod, 0);
            Client client(run.Port("TopsideCommand"));
            ASSERT_TRUE(client.Connect());
            Admit(client, kSurvey, "survey key");
            ASSERT_TRUE(Echoes(client));
            EXPECT_EQ(server.ClientKind(), 1);
            Client data(run.Port("TopsideData"));
            ASSERT_TRUE(data.Connect());
            SubsystemSettings on = SonarIF::Instance().GetSettings(1);
            on.SonarOn = 1;
            SonarIF::Instance().SetSettings(on, 1);
            int results = 0;
            for (int i = 0; i < 6; ++i) {
                const Bytes result = data.ReceiveType(3000);
                ASSERT_FALSE(result.empty()) << "no result after " << results << "; processor got "
                                             << processor.Types(BathyProcessorPeer::DataOut).size();
                EXPECT_EQ(LeRead16(result, SonarMessageHeader::Size + 12), binning.numberOfBins);
                ++results;
            }
            on.SonarOn = 0;
            SonarIF::Instance().SetSettings(on, 1);
            data.Close();
            client.Close();
            EXPECT_TRUE(dropped());
        }

        // Loading another configuration reads its clients.
        app.LoadConfigurationFile(later);
        for (const Attempt& a : {Attempt{kClient, "swath shared key", false}, Attempt{kOther, "another key", true}})
            attempt(a);
        ProgramRun::Close(app);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The child's part: one scenario.
TEST(RunningProgram, Scenario)
{
    const char* scenario = std::getenv(kScenario);
    if (!scenario)
        GTEST_SKIP() << "run by RunningProgram.SideScanAndBathymetric";
    if (std::string(scenario) == "sidescan")
        SideScanRun();
    else
        BathymetricRun();
}

TEST(RunningProgram, SideScanAndBathymetric)
{
    if (std::getenv(kScenario))
        GTEST_SKIP();
    for (const char* scenario : {"sidescan", "bathymetric"}) {
        ::setenv(kScenario, scenario, 1);
        auto child = platform::process::StartProgram("nerivade_windows_tests", {"--gtest_filter=RunningProgram.Scenario"});
        ::unsetenv(kScenario);
        ASSERT_TRUE(child.has_value());
        const std::optional<int> status = platform::process::WaitForProgram(*child, std::chrono::seconds(240));
        ASSERT_TRUE(status.has_value()) << scenario << " did not end";
        EXPECT_EQ(*status, 0) << scenario;
    }
}

}  // namespace
}  // namespace nerivade
