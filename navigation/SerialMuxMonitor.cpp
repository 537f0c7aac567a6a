/*
 * Watches a link over a serial line by asking for a status screen and reading six values out of
 * the text that comes back. Each RunPass does one step: it opens or reopens the line if needed,
 * reads, then either parses what arrived or, on silence, moves the poll state on. Values and
 * status are shared with callers of GetStatus through one mutex, while the line and poll state
 * belong to the passes. Failed reads and writes lead back to Open, which starts again with empty
 * values.
 */
#include "navigation/SerialMuxMonitor.h"

#include "navigation/NavigationHost.h"
#include "platform/clock/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/Port.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace nerivade {

namespace ps = platform::serial;

SerialMuxMonitor::ScreenResult SerialMuxMonitor::ParseScreen(std::string_view text, PallantLinkStatus& values) {
    // The screen addresses each value with a cursor sequence ending in
    // "<row>;<column>H"; rows 15, 16 and 19, columns 30 and 50.
    const std::string terminated(text);  // number conversion stops at the terminator
    const std::size_t n = terminated.size();
    // One bit per value found in this text. The caller's values are changed in place, so an
    // incomplete screen still leaves the numbers it did contain.
    unsigned found = 0;
    std::size_t k = 0;
    while (true) {
        // All wanted rows start with 1, so each '1' is a candidate. In "15;30H" the row digit is
        // at k + 1 and the column text takes k + 2 to k + 5.
        k = terminated.find('1', k);
        if (k == std::string::npos || k + 5 >= n) return ScreenResult::Incomplete;
        const char row = terminated[k + 1];
        if (row != '5' && row != '6' && row != '9') {
            k += 2;
            continue;
        }
        const std::string_view tail(terminated.data() + k + 2, 4);
        const bool column30 = tail == ";30H";
        if (!column30 && tail != ";50H") {
            k += 2;
            continue;
        }
        // A column 50 value starts right after the H, a column 30 value four characters later.
        // With k = 100 on row 15 they start at 106 and 110, and need text through index 111 and
        // 113.
        const std::size_t start = column30 ? k + 10 : k + 6;
        const std::size_t needed = row == '5' ? (column30 ? k + 13 : k + 11) : (column30 ? k + 14 : k + 10);
        if (needed >= n) {
            k += 6;
            continue;
        }
        // NA in a single field makes the whole screen count as unavailable, and values already
        // read are cleared.
        if (terminated.compare(start, 2, "NA") == 0) {
            values = PallantLinkStatus {};
            return ScreenResult::NotAvailable;
        }
        const char* from = terminated.c_str() + start;
        char* end = nullptr;
        // Row 15 gives fields 0 and 1, row 16 gives 2 and 3, row 19 gives 4 and 5, with column 30
        // first. Row 16, column 50 is therefore field 3.
        const int field = (row == '5' ? 0 : row == '6' ? 2 : 4) + (column30 ? 0 : 1);
        bool converted = false;
        if (row == '9') {
            const long v = std::strtol(from, &end, 10);
            if ((converted = end != from)) (column30 ? values.uplinkRate : values.downlinkRate) = static_cast<std::int32_t>(v);
        } else {
            const float v = std::strtof(from, &end);
            if ((converted = end != from)) {
                float* slots[4] = {&values.uplinkSnr, &values.downlinkSnr, &values.uplinkAttenuation,
                                   &values.downlinkAttenuation};
                *slots[field] = v;
            }
        }
        if (converted) {
            found |= 1u << field;
            // 0x3F is all six bits. A field that appears twice overwrites its value but counts
            // once.
            if (found == 0x3Fu) return ScreenResult::Complete;
            k += 1;
        } else {
            k += column30 ? 13 : 9;
        }
    }
}

SerialMuxMonitor::SerialMuxMonitor(NavigationHost& host, bool startThread) : host_(host), buffer_(ReceiveBufferSize) {
    if (startThread) thread_.Start([this] { RunPass(); }, [this] { line_.reset(); });
}

SerialMuxMonitor::~SerialMuxMonitor() {
    // The thread is stopped before the line is released, because a running pass uses it.
    thread_.Stop();
    line_.reset();
}

int SerialMuxMonitor::GetStatus(PallantLinkStatus* status) const {
    if (!status) return StatusNotConfigured;
    // The values and the state they were read with are taken together: a
    // screen read between the two looks would otherwise pair the new state
    // with the old (or cleared) values.
    std::lock_guard lock(valuesMutex_);
    *status = values_;
    return status_.load();
}

void SerialMuxMonitor::StoreValues(const PallantLinkStatus& values) {
    std::lock_guard lock(valuesMutex_);
    values_ = values;
}

void SerialMuxMonitor::StoreValues(const PallantLinkStatus& values, int status) {
    std::lock_guard lock(valuesMutex_);
    values_ = values;
    status_.store(status);
}

void SerialMuxMonitor::Pause(int milliseconds) { thread_.Pause(milliseconds); }

bool SerialMuxMonitor::Write(std::string_view bytes) {
    // A missing line and a partial write both count as failure, so callers handle them alike by
    // opening again.
    return line_ && line_->Write(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

void SerialMuxMonitor::Open() {
    // This status stands if the port cannot be opened or configured; the later steps replace it
    // only when they get that far.
    StoreValues({}, StatusConfigurationProblem);
    // The old line is released first, since a serial port that is still held cannot normally be
    // opened again.
    line_.reset();
    const int port = host_.PallantPort();
    if (port < 1 || port > 16) {
        status_.store(StatusNotConfigured);
        return;
    }
    auto line = ps::OpenComPort(port);
    if (!line) return;
    ps::LineSettings settings;
    settings.baud = 9600;
    if (!line->Configure(settings)) return;
    ps::Timeouts t;
    t.readInterval = 80;
    t.readTotalConstant = 600;
    line->SetTimeouts(t);
    line_ = std::move(line);
    status_.store(StatusNoConnection);
}

void SerialMuxMonitor::RunPass() {
    const auto now = [] { return platform::clock::TickCount(); };
    // Milliseconds since `reference`; a negative span (the tick wrapped) moves the reference to now.
    const auto since = [&](std::uint32_t& reference) {
        // The subtraction survives a tick wrap: from 0xFFFFFF00 to 0x100 gives 512. The result
        // turns negative only for spans beyond about 24.8 days.
        const std::int32_t d = static_cast<std::int32_t>(now() - reference);
        if (d < 0) {
            reference = now();
            return 0;
        }
        return static_cast<int>(d);
    };
    if (!begun_) {
        begun_ = true;
        startTick_ = now();
        Open();
    }
    if (reopen_.load()) {
        Open();
        pollState_ = 0;
        reopen_.store(false);
        Pause(1000);
    }
    // While no line is open, each pass waits a second and tries once more, which also picks up a
    // changed port number.
    if (!line_) {
        Pause(1000);
        Open();
        pollState_ = 0;
        return;
    }
    // The exchange takes the request exactly once, so a reset whose write fails is not repeated
    // after the reopen.
    if (reset_.exchange(false) && !Write(Reset)) {
        Open();
        pollState_ = 0;
        Pause(1000);
        return;
    }
    const int n = line_->Read(buffer_.data(), ReceiveBufferSize);
    if (n < 0) {
        Open();
        activity_.fetch_add(1);
        pollState_ = 0;
        Pause(1000);
        return;
    }
    if (n > 0) {
        activity_.fetch_add(1);
        PallantLinkStatus values;
        {
            // Parsing works on a copy, so GetStatus is not held up and does not see a half-parsed
            // screen. Starting from the current values keeps those a partial screen does not
            // mention.
            std::lock_guard lock(valuesMutex_);
            values = values_;
        }
        const ScreenResult result = ParseScreen(std::string_view(buffer_.data(), static_cast<std::size_t>(n)), values);
        // Both a full screen and NA count as an answer, and restart the time that the silent
        // states measure.
        if (result != ScreenResult::Incomplete) {
            StoreValues(values, result == ScreenResult::Complete ? StatusValid : StatusNoLink);
            settled_ = true;
            pollState_ = 3;
            lastStatusTick_ = now();
        } else {
            StoreValues(values);
            pollState_ = 2;
            // Before the first answer, partial text shows as establishing for up to 60 seconds
            // from the start. After that, 10 seconds without an answer becomes no status.
            if (settled_) {
                if (since(lastStatusTick_) > 10000) status_.store(StatusNoStatus);
            } else {
                status_.store(StatusEstablishing);
                if (since(startTick_) > 60000) settled_ = true;
            }
        }
        return;
    }
    // Reached only when the read brought nothing. States 0 and 1 poll, 2 and 3 wait for more text,
    // and 4 polls again after a menu return.
    switch (pollState_) {
    case 0:
    case 1:
        activity_.fetch_add(1);
        if (Write(Poll)) {
            Pause(400);
            pollState_ = 1;
        } else {
            Open();
            pollState_ = 0;
            Pause(1000);
        }
        break;
    case 2:
    case 3:
        // Four seconds without an answer triggers a return to the menu. Valid values are then
        // marked as timed out, and the next silent pass polls afresh.
        if (since(lastStatusTick_) > 4000) {
            if (!Write(MenuReturn)) {
                Open();
                activity_.fetch_add(1);
                Pause(1000);
            }
            if (status_.load() == StatusValid) {
                activity_.fetch_add(1);
                status_.store(StatusTimeout);
            }
            Pause(800);
            pollState_ = 4;
        }
        break;
    // Silence even after the menu return is taken as no connection. Going back to state 1 keeps
    // the polling going until text arrives.
    default:
        if (Write(Poll)) {
            Pause(400);
            pollState_ = 1;
            status_.store(StatusNoConnection);
        } else {
            Open();
            pollState_ = 0;
            Pause(1000);
        }
        activity_.fetch_add(1);
        break;
    }
}


}  // namespace nerivade
