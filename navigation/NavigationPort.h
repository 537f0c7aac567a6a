#pragma once
// One navigation COM port: opened 8N1 with the navigation read time-outs, and
// assembled into lines (CR or LF ends a line; a CR is kept as LF).
//
// The programs that read navigation ports differ only in the rates they
// take, the rate an unlisted one becomes, the range of port numbers and the
// read time-outs: a Variant carries those. The default is Nerivade's.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::serial {
class Port;
struct Timeouts;
}

namespace nerivade {

class NavigationPort {
public:
    static constexpr int ReadBufferSize = 2048;
    static constexpr int LineBufferSize = 1000;

    struct Variant {
        std::vector<int> bauds {2400, 4800, 9600, 14400, 19200, 38400};
        int fallbackBaud = 4800;
        // The replacement of an unlisted rate becomes the port's rate.
        bool keepFallback = false;
        int maxPort = 99;
        // Read time-outs of a rate.
        std::function<platform::serial::Timeouts(int baud)> timeouts;
    };

    NavigationPort();
    explicit NavigationPort(Variant variant);
    ~NavigationPort();

    // Store the value and (re)open the port with it; SetBaud only when it changed.
    void SetBaud(int baud);
    void SetPort(int port);
    // Opens and discards anything already buffered.
    void Reopen();
    void Close();

    // The next complete line (at least 2 characters and its LF), or false
    // when none is there yet. A port never opened is opened first.
    bool ReadLine(std::string& line);

    bool IsOpen() const { return open_.load(); }
    // The device went away under an open port (a USB adapter unplugged, a
    // pseudo-terminal replaced): the port was closed, and stays marked until
    // an open succeeds again.
    bool DeviceLost() const { return lost_.load(); }
    int Port() const { return port_; }
    // False when the port number is none this port can ever open.
    bool NamesAPort() const { return port_ >= 1 && port_ <= variant_.maxPort; }
    int Baud() const { return baud_; }
    std::int32_t BytesRead() const { return bytes_.load(); }
    std::int32_t Overflows() const { return overflows_.load(); }

    // The rates a navigation port takes; any other becomes 4800.
    static int ValidBaud(int baud);
    // The same by this port's variant.
    int AcceptedBaud(int baud) const;

private:
    static int Accepted(const Variant& variant, int baud);
    void Open();

    Variant variant_;
    std::unique_ptr<platform::serial::Port> line_;
    int port_ = 0;
    int baud_ = 4800;
    bool openedOnce_ = false;
    std::atomic<bool> open_ {false};
    std::atomic<bool> lost_ {false};
    std::array<char, ReadBufferSize> buffer_ {};
    int fill_ = 0;
    int position_ = 0;
    std::array<char, LineBufferSize> lineBuffer_ {};
    int lineLength_ = 0;
    std::atomic<std::int32_t> bytes_ {0};
    std::atomic<std::int32_t> overflows_ {0};
};

}  // namespace nerivade
