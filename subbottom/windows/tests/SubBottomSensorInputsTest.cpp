// The running sub-bottom program's sensor side, started from its settings
// file against the fixture sonar on 127.0.0.1: NMEA sentences on a serial
// navigation input (each pulsing the scope output), kilometre-post values on
// their own serial input, mark pulses on a ring-indicator line and the
// installation's corrections all arrive in the headers of the sonar's
// pings; the kilometre-post input stops and reopens as the navigation page
// asks, the navigation page counts the sentences, and the exit stops every
// input.
#include "core/MessageObserver.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/ParallelPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "recording/KPInput.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/NavigationReaders.h"
#include "subbottom/SensorInputs.h"
#include "subbottom/SensorStamp.h"
#include "subbottom/windows/SetupNav.h"
#include "subbottom/windows/SetupPageServices.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/tests/SubBottomAppFixture.h"
#include "tools/SeafloorSonar.h"
#include "tools/SonarLinkSettings.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace subbottom::test {
namespace {

using nerivade::tools::SeafloorSonar;
using platform::ui::Application;

constexpr int NavPort = 61;
constexpr int KpPort = 62;
constexpr int MarkPort = 7;
constexpr int ScopePort = 0x378;

// The newest stamped header of a sub-bottom ping, seen after the
// navigation manager's pass.
class StampedHeaders : public nerivade::MessageObserver {
public:
    void OnMessage(nerivade::SonarMessage* message, int source, int) override
    {
        if (!message || source != 2)
            return;
        const auto h = nerivade::SonarMessageGetHeader(message);
        nerivade::SonarDataHeader d;
        if (h.messageType != 80 || h.subsystem != SeafloorSonar::SubBottomSubsystem ||
            !d.Read(nerivade::SonarMessagePayload(static_cast<const nerivade::SonarMessage*>(message))))
            return;
        std::lock_guard hold(lock_);
        last_ = d;
        if (d.MarkNumber != 0)
            lastMark_ = d.MarkNumber; // a mark is stamped on one ping only
        ++count_;
    }
    nerivade::SonarDataHeader Last() const
    {
        std::lock_guard hold(lock_);
        return last_;
    }
    int Count() const
    {
        std::lock_guard hold(lock_);
        return count_;
    }
    int LastMark() const
    {
        std::lock_guard hold(lock_);
        return lastMark_;
    }

private:
    mutable std::mutex lock_;
    nerivade::SonarDataHeader last_;
    int count_ = 0;
    int lastMark_ = 0;
};

class Registers : public platform::serial::PortRegisters {
public:
    struct Log {
        std::mutex lock;
        std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    };
    explicit Registers(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    std::uint8_t In(std::uint16_t) override { return 0; }
    void Out(std::uint16_t address, std::uint8_t value) override
    {
        std::lock_guard hold(log_->lock);
        log_->writes.emplace_back(address, value);
    }

private:
    std::shared_ptr<Log> log_;
};

// True every quarter of a second: a device writes its lines at its own pace,
// and lines written at every poll would flood the reader.
class Pace {
public:
    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(250))
            return false;
        last_ = now;
        return true;
    }

private:
    std::chrono::steady_clock::time_point last_{};
};

TEST_F(SubBottomApp, SensorInputsReachThePingsOfTheRunningProgram)
{
    SeafloorSonar sonar(nerivade::tools::SubBottomProfiler(40, 800));
    ASSERT_TRUE(sonar.Running());
    serialtest::PtyPair nav;
    serialtest::PtyPair kp;
    ASSERT_TRUE(nav.Valid() && kp.Valid());
    platform::serial::SetComPortDevice(NavPort, nav.SlavePath());
    platform::serial::SetComPortDevice(KpPort, kp.SlavePath());
    auto mark = std::make_shared<platform::serial::FakeLine>("mark");
    platform::serial::InstallFakeComPort(MarkPort, mark);
    auto registers = std::make_shared<Registers::Log>();
    platform::serial::InstallPortRegisterFactory(
        [registers](std::uint16_t) { return std::make_unique<Registers>(registers); });

    std::ostringstream settings;
    settings << nerivade::tools::SonarLinkSettings(sonar)
             << "[Nav0]\nEnable=1\nPort=" << NavPort << "\nBaud=9600\n[Nav]\nTSScopeOutPort=" << ScopePort << "\n"
             << "[General]\nMarkNumber=3\nMarkPort=" << MarkPort << "\nserialKPPortEnabled=1\nserialKPPort=" << KpPort
             << "\nserialKPBaud=9600\nTemperatureSource=0\nManualOverrideTemperature=12\nAltitudeSource=3\n"
             << "EstimatedAltitude=7.5\nNMEAantennaeR=150\nNMEAantennaeO=-20\nGPSFlags=1\n";
    Write("NerivadeSBPLastUsed.Qnf", settings.str());

    Program p;
    StampedHeaders seen;
    ASSERT_TRUE(p.app.InitInstance());
    p.links.DataHub().AddObserver(&seen);
    ASSERT_TRUE(Application::PumpUntil([&] { return seen.Count() > 5; }, std::chrono::seconds(30)));
    {
        const nerivade::SonarDataHeader h = seen.Last();
        EXPECT_EQ(h.Temperature10DegC, 120);
        EXPECT_EQ(h.Altitude, 7500);
        EXPECT_EQ(h.NMEAAntennaeR, 150);
        EXPECT_EQ(h.NMEAAntennaeO, -20);
        const AntennaCorrection c = AntennaOffsetCorrection(h);
        EXPECT_NE(c.latitude, 0.0) << "the offsets apply";
    }

    // The scope pulse is switched on by the navigation page; every line pulses it.
    NavigationBlock block = NavigationSettings::Instance().GetBlock();
    EXPECT_EQ(block.TSScopeOutPort, ScopePort);
    block.ScopePulseEnable = 1;
    NavigationSettings::Instance().SetBlock(block);
    Pace pace;
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            if (pace.Due())
                nav.Write("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n");
            const nerivade::SonarDataHeader h = seen.Last();
            std::lock_guard hold(registers->lock);
            return h.CoordUnits == 2 && h.GroupCoordY == 48 * 600000 + 70380 && registers->writes.size() >= 3;
        },
        platform::testing::kEventBound)) << NavigationReaders::StatusText();
    {
        std::lock_guard hold(registers->lock);
        ASSERT_GE(registers->writes.size(), 3u);
        const std::vector<std::pair<std::uint16_t, std::uint8_t>> first(registers->writes.begin(),
                                                                         registers->writes.begin() + 3);
        EXPECT_EQ(first, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{
                             {ScopePort + 2, 0}, {ScopePort, 0x0F}, {ScopePort, 0xF0}}));
    }
    // The navigation page's "Show Nav" counts them.
    {
        SetupSheet* sheet = p.app.MainFrame()->GetSetupSheet();
        ASSERT_NE(sheet, nullptr);
        SetupNav* page = sheet->FindPage<SetupNav>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(sheet->SetActivePage(page));
        platform::ui::DialogDriver(*page).Click(SetupNav::IdShowNav);
        const std::string position = page->GetComboBox(SetupNav::IdLines).GetLBText(1);
        int count = 0;
        ASSERT_EQ(std::sscanf(position.c_str(), "GLL(%d)", &count), 1) << position;
        EXPECT_GT(count, 0) << position;
    }

    // Kilometre posts and mark pulses.
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            if (pace.Due())
                kp.Write("12.5\r\n");
            return seen.Last().KP == 12.5f;
        },
        platform::testing::kEventBound));
    mark->PulseRing();
    ASSERT_TRUE(Application::PumpUntil([&] { return seen.LastMark() == 4; }, platform::testing::kEventBound));
    EXPECT_EQ(GeneralSettings::Instance().Get().MarkNumber, 4);

    // The navigation page stops the kilometre-post input and opens it again,
    // through the hooks the Options sheet's pages are given.
    const SetupPageServices pages = WithProgramDefaults({});
    pages.kpStop();
    EXPECT_EQ(SensorInputs::Instance().KpPort(), -1);
    ASSERT_TRUE(Application::PumpUntil(
        [&] { return nerivade::KPInput::Instance().GetStatus() == nerivade::KPInput::NoPort; },
        platform::testing::kEventBound));
    pages.kpReopen();
    EXPECT_EQ(SensorInputs::Instance().KpPort(), KpPort);
    EXPECT_EQ(SensorInputs::Instance().KpBaud(), 9600);
    KpInputRequestReopen(KpPort, 4800);
    EXPECT_EQ(SensorInputs::Instance().KpBaud(), 4800);
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            if (pace.Due())
                kp.Write("13.25\r\n");
            return seen.Last().KP == 13.25f;
        },
        platform::testing::kEventBound));

    // The exit stops every input: the mark line is closed again.
    EXPECT_TRUE(mark->IsOpen());
    p.links.DataHub().RemoveObserver(&seen);
    p.app.MainFrame()->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_EQ(p.manager.ThreadCount(), 0);
    EXPECT_FALSE(mark->IsOpen());

    platform::serial::InstallPortRegisterFactory({});
    platform::serial::RemoveFakeComPort(MarkPort);
    platform::serial::SetComPortDevice(NavPort, "");
    platform::serial::SetComPortDevice(KpPort, "");
}

} // namespace
} // namespace subbottom::test
