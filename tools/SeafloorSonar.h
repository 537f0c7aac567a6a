#pragma once
// A stand-in sonar for development and the end-to-end tests: TCP servers on
// 127.0.0.1 at the sonar's command and data ports. The command port answers
// keep-alives and queries; the data port streams dual-frequency side-scan
// pings that look like a seafloor: a quiet water column, the bottom return
// at the towfish altitude, speckle falling off with range, and a few targets
// with their acoustic shadows. Each ping is four type-80 sonar data messages
// of 16-bit samples: subsystem 20 (low frequency) and 21 (high frequency),
// channel 0 port and 1 starboard; then, unless turned off, a fifth of the
// sub-bottom profiler, subsystem 0 channel 0: the seabed and the sediment
// layers beneath it, gently undulating from ping to ping, and a buried
// point reflector whose hyperbola passes every 300 pings. The towfish
// pitches and rolls a few degrees with the swell; heave compensation (data
// header offset 180) is always 0. Each header tells the pulse's sweep
// (around 100 and 400 kHz, 2 to 12 kHz for the profiler), one pulse, the
// ping's strongest sample as its signal level, the date and time. The
// side-scan pings also tell where the towfish is (going north at four knots
// from 59 deg 30.5' N, 10 deg 15.5' E). In bathymetric mode the side-scan
// pings are followed by the same picture as the bathymetric subsystem's port
// and starboard channels.
//
// Obeying Sonar On (an option), it is silent until message 120 switches a
// subsystem on, and a subsystem stops when 120 switches it off, as a sonar
// does; the bathymetric subsystem transmits with the low frequency.
// Otherwise every subsystem streams all the time (for tests of everything
// but transmission). On request it
// also answers the device search on UDP: the query on the search port gets
// its address list (127.0.0.1, "Seafloor Sonar"), a directed query for
// 127.0.0.1 its device record, both sent to the search port + 1.
//
// It answers the program's queries (command type 1) as a sonar does, with a
// reply (command type 2) of the same type and subsystem: time (22), status
// (40, 100 bytes), pulse list (122, 360-byte entries), ping rate (124), ADC
// rate (142), converter gain (140), reflection coefficient (262), 129, the reported value (1025) and in-bottle storage status
// (444, 332 bytes). It takes 22/0 (set time) and 23 without answering, and
// keeps every message it receives (the most recent CommandLogSize).

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nerivade::tools {

class SeafloorSonar {
public:
    struct Options {
        int commandPort = 0;     // 0: any free port
        int dataPort = 0;
        int pingsPerSecond = 10;
        int samples = 2000;      // per side and frequency
        float altitude = 12.0f;  // metres above the seafloor
        float range = 75.0f;     // metres of slant range per side
        bool subBottom = true;   // stream the sub-bottom subsystem 0 as well
        bool sideScan = true;    // false: a sub-bottom profiler alone
        bool obeySonarOn = false;  // silent until message 120 starts a subsystem; 120 stops it
        int searchPort = 0;      // UDP device search port; 0: no search answers
        // A bathymetric sonar with side-scan imagery: each ping is the
        // side-scan subsystems' four channels, then port and starboard of
        // this subsystem (40: the one the bathymetry processor takes); no
        // sub-bottom. 0: the side-scan sonar above.
        int bathymetricSubsystem = 0;
    };
    static constexpr int SubBottomSubsystem = 0;
    // What its status reply (40) reports.
    static constexpr std::int32_t StatusOverflows = 1;
    static constexpr std::int32_t StatusBottleMilliDegC = 21500;
    static constexpr std::int32_t StatusAmbientMilliDegC = 18500;
    static constexpr std::int32_t StatusSupplyMilliVolts = 47800;
    static constexpr const char* DeviceName = "Seafloor Sonar";

    explicit SeafloorSonar(const Options& options);
    ~SeafloorSonar();  // stops
    // Stops and joins the servers (once): PingsSent is final from here on.
    void Stop();
    SeafloorSonar(const SeafloorSonar&) = delete;
    SeafloorSonar& operator=(const SeafloorSonar&) = delete;

    // False when a port could not be opened (then nothing runs), and after Stop.
    bool Running() const { return running_; }
    int CommandPort() const { return commandPort_; }
    int DataPort() const { return dataPort_; }
    // The UDP search port answered, 0 when none (off, or the port was taken).
    int SearchPort() const { return searchPort_; }
    // Whether a subsystem is switched on (always, unless message 120 is obeyed).
    bool SubsystemOn(int subsystem) const;

    int CommandConnections() const { return commandConnections_.load(); }
    int DataConnections() const { return dataConnections_.load(); }
    // Pings that went out whole (at least one subsystem on).
    std::uint64_t PingsSent() const { return pings_.load(); }
    std::uint64_t CommandsReceived() const { return commands_.load(); }
    // Messages received of a type, and the payload and subsystem of the last one.
    int ReceivedCount(std::uint16_t type) const;
    std::vector<std::uint8_t> LastPayload(std::uint16_t type, int* subsystem = nullptr) const;

    // Every message received on either port, oldest first.
    struct Command {
        std::uint16_t type = 0;
        std::uint8_t commandType = 0;
        std::uint8_t subsystem = 0;
        std::uint8_t channel = 0;
        std::vector<std::uint8_t> payload;
    };
    static constexpr std::size_t CommandLogSize = 10000;
    std::vector<Command> Commands() const;
    // One line per message type, command type and subsystem received: the
    // count and the first payload word of the last one.
    std::string CommandSummary() const;

    // The reply the sonar gives to a query, or nothing.
    std::vector<std::uint8_t> Reply(const Command& query) const;

    // One ping's message for a display channel (2, 3 low frequency port and
    // starboard; 4, 5 high frequency): header and samples, as subsystem 20
    // or 21, or as `subsystem` when one is given.
    std::vector<std::uint8_t> PingMessage(std::uint32_t ping, int channel, int subsystem = -1) const;
    // One ping's sub-bottom profile (subsystem 0, channel 0).
    std::vector<std::uint8_t> SubBottomMessage(std::uint32_t ping) const;

private:
    void Serve(int listener, bool data);
    bool HandleIncoming(int client, std::vector<std::uint8_t>& in);
    void ServeSearch();

    Options options_;
    int commandListener_ = -1;
    int dataListener_ = -1;
    int commandPort_ = 0;
    int dataPort_ = 0;
    int searchSocket_ = -1;
    int searchPort_ = 0;
    std::array<std::atomic<bool>, 256> on_;
    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> commandConnections_{0};
    std::atomic<int> dataConnections_{0};
    std::atomic<std::uint64_t> pings_{0};
    std::atomic<std::uint64_t> commands_{0};
    struct Received {
        int count = 0;
        int subsystem = 0;
        std::vector<std::uint8_t> payload;
    };
    mutable std::mutex receivedLock_;
    std::map<std::uint16_t, Received> received_;
    std::deque<Command> log_;
    std::thread commandThread_;
    std::thread dataThread_;
    std::thread searchThread_;
};

}  // namespace nerivade::tools
