#include "navigation/NavigationPort.h"

#include "platform/serial/ComPort.h"
#include "platform/serial/Port.h"

namespace nerivade {

namespace ps = platform::serial;

NavigationPort::NavigationPort() : NavigationPort(Variant {}) {}
NavigationPort::NavigationPort(Variant variant) : variant_(std::move(variant)) {}
NavigationPort::~NavigationPort() = default;

int NavigationPort::Accepted(const Variant& variant, int baud) {
    for (int b : variant.bauds)
        if (b == baud) return baud;
    return variant.fallbackBaud;
}

int NavigationPort::AcceptedBaud(int baud) const { return Accepted(variant_, baud); }

int NavigationPort::ValidBaud(int baud) {
    static const Variant nerivade;
    return Accepted(nerivade, baud);
}

void NavigationPort::Close() {
    line_.reset();
    open_.store(false);
}

void NavigationPort::Open() {
    Close();
    bytes_.store(0);
    overflows_.store(0);
    if (variant_.keepFallback) baud_ = AcceptedBaud(baud_);
    if (port_ < 1 || port_ > variant_.maxPort) return;
    auto line = ps::OpenComPort(port_);
    if (!line) return;
    ps::LineSettings settings;
    settings.baud = AcceptedBaud(baud_);
    if (!line->Configure(settings)) return;
    ps::Timeouts t;
    if (variant_.timeouts) {
        t = variant_.timeouts(settings.baud);
    } else {
        t.readInterval = static_cast<std::uint32_t>(200000 / settings.baud);
        t.readTotalConstant = 800;
    }
    line->SetTimeouts(t);
    line->Purge(ps::kPurgeTxClear | ps::kPurgeRxClear);
    line_ = std::move(line);
    open_.store(true);
    lost_.store(false);
}

void NavigationPort::Reopen() {
    Open();
    position_ = fill_;  // what was buffered is discarded
    openedOnce_ = true;
}

void NavigationPort::SetBaud(int baud) {
    if (baud == baud_) return;
    baud_ = baud;
    Reopen();
}

void NavigationPort::SetPort(int port) {
    port_ = port;
    Reopen();
}

bool NavigationPort::ReadLine(std::string& line) {
    if (!openedOnce_) Reopen();
    if (!line_) return false;
    while (true) {
        if (position_ >= fill_) {
            const int n = line_->Read(buffer_.data(), ReadBufferSize);
            position_ = fill_ = 0;
            if (n < 0) {
                // The device is gone: holding it open would read nothing for
                // ever. Closed, the port is opened again by its reader's
                // retry once the device is back; the partial line is lost.
                Close();
                lineLength_ = 0;
                lost_.store(true);
                return false;
            }
            if (n == 0) return false;
            bytes_.fetch_add(n);
            if (n == ReadBufferSize) {
                // The reader fell behind: the block, and the line it was in, are dropped.
                overflows_.fetch_add(1);
                line_->Purge(ps::kPurgeTxClear | ps::kPurgeRxClear);
                lineLength_ = 0;
                return false;
            }
            fill_ = n;
        }
        while (position_ < fill_) {
            char c = buffer_[static_cast<std::size_t>(position_++)];
            if (c == '\r' || c == '\n') {
                const int length = lineLength_;
                lineLength_ = 0;
                if (length + 1 > 2) {
                    line.assign(lineBuffer_.data(), static_cast<std::size_t>(length));
                    line.push_back('\n');
                    return true;
                }
                continue;  // an empty line, or the LF of a CR LF pair
            }
            if (lineLength_ < LineBufferSize - 2) lineBuffer_[static_cast<std::size_t>(lineLength_++)] = c;
            else lineBuffer_[static_cast<std::size_t>(LineBufferSize - 3)] = c;  // keeps overwriting its last character
        }
    }
}

}  // namespace nerivade
