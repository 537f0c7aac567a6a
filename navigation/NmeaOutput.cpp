/*
 * Formats depth, altitude and heading values as serial telegrams, wraps each one in a message and
 * writes it to a COM port from a worker thread. A send function checks the range, builds text and
 * message, and passes the message to the controller's queue; the worker takes it out, writes the
 * bytes and frees it. Both sides read the port settings from one record behind a mutex. Nothing
 * goes out before Start has created a controller, and a controller created without a port in
 * 1..255 has no worker and refuses what it is given.
 */
#include "navigation/NmeaOutput.h"

#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace nerivade {

// The sum starts at the second character, which keeps the "$" out of it, so the sentence must hold
// at least one character. For "$AB" the sum is 0x41 ^ 0x42 = 0x03 and the tail "*03"; printing the
// two halves separately keeps the leading zero.
std::string WithChecksumTail(const char* sentence) {
    unsigned sum = 0;
    for (const char* p = sentence + 1; *p; ++p) sum ^= static_cast<unsigned char>(*p);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%1X%1X\r\n", (sum >> 4) & 0xF, sum & 0xF);
    return std::string(sentence) + tail;
}

namespace {

constexpr std::uint16_t kTypeSerialData = 2000;

// The text begins 12 bytes into the payload, and the worker skips the same 12 bytes when writing.
// The port is narrowed to one byte for the channel: an unset port of -1 becomes 255, which
// NmeaOutputQueueMessage finds unequal to -1 and drops.
SonarMessage* BuildSerialData(const std::string& text, int port) {
    const auto header = SonarMessageHeader::Make(kTypeSerialData, 0, 100, static_cast<std::uint8_t>(port),
                                                 static_cast<std::uint32_t>(12 + text.size()));
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + 12 + text.size());
    if (!m) return nullptr;
    auto h = header;
    h.sequence = 0;
    SonarMessageSetHeader(m, h);
    std::span<std::uint8_t> payload = SonarMessagePayload(m);
    std::memcpy(payload.data() + 12, text.data(), text.size());
    return m;
}

int Send(bool inRange, const std::string& text) {
    if (!inRange) return 0;
    // The port is read here and again in NmeaOutputQueueMessage, so a telegram built just before a
    // port change is dropped rather than sent to the new port.
    SonarMessage* m = BuildSerialData(text, NmeaOutputSettings::Instance().Record().port);
    if (!m) return -1;  // a telegram that could not be built was not sent
    return NmeaOutputQueueMessage(m);
}

}  // namespace

// ---- texts and builders ----

std::string NmeaOutputDptText(float depth) {
    char b[80];
    std::snprintf(b, sizeof b, "$QVDPT,%.1f,0.0,0.0", static_cast<double>(depth));
    return WithChecksumTail(b);
}

std::string NmeaOutputDbtText(float altitude) {
    // An altitude of 10 m gives 32.8 feet and 5.5 fathoms, so the sentence reads
    // "$QVDBT,32.8,f,10.0,M,5.5,F" before its tail.
    const float feet = static_cast<float>(altitude * 3.28084);
    const float fathoms = static_cast<float>(altitude * 0.54681);
    char b[80];
    std::snprintf(b, sizeof b, "$QVDBT,%.1f,f,%.1f,M,%.1f,F", static_cast<double>(feet), static_cast<double>(altitude),
                  static_cast<double>(fathoms));
    return WithChecksumTail(b);
}

std::string NmeaOutputHdgText(float heading) {
    // A heading that rounds to 360.00 is north, and a compass rose ends
    // below 360: it goes out as 0.00.
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(heading));
    // Comparing the rounded text catches 359.996 as well as 360 itself, while 359.99 stays as it
    // is.
    if (std::strcmp(value, "360.00") == 0) std::snprintf(value, sizeof value, "0.00");
    char b[80];
    std::snprintf(b, sizeof b, "$QVHDG,%s,,,,", value);
    return WithChecksumTail(b);
}

std::string NmeaOutputDcuText(float depth) {
    char b[40];
    // Zero padding to five characters turns 7.3 into "007.3". This line brings its own CR LF and
    // carries no checksum.
    std::snprintf(b, sizeof b, "000,000.0,%05.1f,0,0,0\r\n", static_cast<double>(depth));
    return b;
}

// A NaN fails the comparison just as a negative value does, so it also returns 0 with nothing
// sent.
int NmeaOutputSendDpt(float depth) { return Send(depth >= 0, depth >= 0 ? NmeaOutputDptText(depth) : ""); }
int NmeaOutputSendDcu(float depth) { return Send(depth >= 0, depth >= 0 ? NmeaOutputDcuText(depth) : ""); }
int NmeaOutputSendDbt(float altitude) {
    return Send(altitude >= 0, altitude >= 0 ? NmeaOutputDbtText(altitude) : "");
}
int NmeaOutputSendHdg(float heading) {
    const bool ok = heading >= 0 && heading <= 360;
    return Send(ok, ok ? NmeaOutputHdgText(heading) : "");
}

// Takes ownership of the message whatever the result: a refused one is freed here, and Queue
// either keeps it or frees it. Callers must not touch it afterwards.
int NmeaOutputQueueMessage(SonarMessage* message) {
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const int port = NmeaOutputSettings::Instance().Record().port;
    SerialOutputController* controller = NmeaOutputSettings::Instance().Controller();
    if (!message || h.messageType != kTypeSerialData || h.channel == 0 || h.channel != port || !controller) {
        SonarMessageFree(message);
        return -1;
    }
    return controller->Queue(message);
}

// ---- settings store ----

NmeaOutputSettings& NmeaOutputSettings::Instance() {
    static NmeaOutputSettings instance;
    return instance;
}

SerialPortRecord NmeaOutputSettings::Record() const {
    std::lock_guard lock(mutex_);
    return record_;
}

void NmeaOutputSettings::SetRecord(const SerialPortRecord& record) {
    std::lock_guard lock(mutex_);
    record_ = record;
}

void NmeaOutputSettings::LoadSettings() {
    SettingsSection s;
    SettingsOpenSection(s, "OUTPUTSERIAL0");
    // Starting from the present record keeps the fields that have no key in this section, such as
    // logicalPort.
    SerialPortRecord r = Record();
    r.port = SettingsReadInt(s, "port", -1);
    r.baud = SettingsReadInt(s, "baud", 9600);
    r.parity = SettingsReadInt(s, "parity", 2);
    r.dataBits = SettingsReadInt(s, "dataBits", 8);
    r.interval = SettingsReadInt(s, "interval", 100);
    SetRecord(r);
    // Locked only now, because Record and SetRecord take the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    loaded_ = true;
}

void NmeaOutputSettings::SaveSettings() {
    {
        std::lock_guard lock(mutex_);
        // Without this check, a save before any load would overwrite the stored settings with the
        // built-in defaults.
        if (!loaded_) return;
    }
    const SerialPortRecord r = Record();
    SettingsSection s;
    SettingsOpenSection(s, "OUTPUTSERIAL0");
    SettingsWriteInt(s, "port", r.port);
    SettingsWriteInt(s, "baud", r.baud);
    SettingsWriteInt(s, "parity", r.parity);
    SettingsWriteInt(s, "dataBits", r.dataBits);
    SettingsWriteInt(s, "interval", r.interval);
}

void NmeaOutputSettings::Start() {
    bool load = false;
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            started_ = true;
            load = !loaded_;
        }
    }
    // Runs outside the lock because LoadSettings takes it itself.
    if (load) LoadSettings();
    // The old controller goes first: its destructor joins the worker, which closes the line.
    // Otherwise the old worker could still hold the port while the new one tries to open it.
    controller_.reset();
    controller_ = std::make_unique<SerialOutputController>(*this, hub_);
}

void NmeaOutputSettings::Stop() { controller_.reset(); }

// ---- controller and worker ----

SerialOutputController::SerialOutputController(NmeaOutputSettings& settings, MessageProcessor* hub)
    : settings_(settings), hub_(hub) {
    StartThread();
    if (hub_) hub_->AddObserver(this);
}

// The order matters: the worker uses the queue until its last step, so the queue may be freed only
// after the join.
SerialOutputController::~SerialOutputController() {
    if (hub_) hub_->RemoveObserver(this);
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    MessageQueueFree(queue_);
}

bool SerialOutputController::StartThread() {
    const int port = settings_.Record().port;
    // Checked only at construction. A controller created without a usable port stays idle even if
    // the record gets one later; it takes another Start to get a worker.
    if (port < 1 || port > 255) return false;
    if (!queue_) queue_ = MessageQueueCreate(0, 256);
    if (!queue_) return false;
    stop_.store(false);
    thread_ = std::thread([this] { Run(); });
    return true;
}

int SerialOutputController::Queue(SonarMessage* message) {
    std::lock_guard lock(putMutex_);
    // Without a worker nobody would take the message out again, so it is refused and freed at
    // once.
    if (!queue_ || !thread_.joinable() || MessageQueuePut(queue_, 2, 0, message) != kMessageQueuePut) {
        SonarMessageFree(message);
        return -1;
    }
    return 0;
}

// The line is a local of this thread, which alone opens, writes and closes it, so it needs no
// lock. reopen_ starts out true, and the first open takes the same path as a requested reopen.
void SerialOutputController::Run() {
    SerialPort* line = nullptr;
    std::uint32_t interval = 100;
    auto sleep = [this](int ms) {
        // Sleeps in short steps so that a stop is seen at once.
        for (int waited = 0; waited < ms && !stop_.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    while (!stop_.load()) {
        if (reopen_.load() && line) {
            SerialPortPurgeOutput(line);
            SerialPortClose(line);
            line = nullptr;
            lineOpen_.store(false);
        }
        if (reopen_.load() || !line) {
            const SerialPortRecord r = settings_.Record();
            if (r.port < 1) {
                sleep(500);
            } else {
                interval = r.interval > 0 ? static_cast<std::uint32_t>(r.interval) : 100;
                char name[32], mode[64];
                std::snprintf(name, sizeof name, "COM%i", r.port);
                std::snprintf(mode, sizeof mode, "%i,%c,%i,%i", r.baud, SerialParityLetter(r.parity), r.dataBits, 1);
                line = SerialPortOpen(name, mode);
                if (!line) {
                    sleep(200);
                } else {
                    SerialPortSetReadTimeout(line, 0.002f);
                    SerialPortPurgeOutput(line);
                    lineOpen_.store(true);
                    sleep(200);
                }
            }
            // Cleared even after a failed open: the null line alone brings the loop back here, so
            // it tries again after about 200 ms, or looks at the record again after 500 ms while
            // no port is set.
            reopen_.store(false);
            continue;
        }
        // The wait is bounded so that an idle worker still comes round to check stop_ and reopen_.
        if (MessageQueueWait(queue_, interval) != 1) continue;
        while (MessageQueueEntry* e = MessageQueuePeek(queue_)) {
            auto* m = static_cast<SonarMessage*>(e->data);
            if (SonarMessageType(m) == kTypeSerialData) {
                const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(m));
                // A payload of 12 bytes or fewer holds no text; one of 37 bytes writes 25.
                if (payload.size() > 12)
                    SerialPortWrite(line, payload.data() + 12, static_cast<int>(payload.size() - 12));
            }
            SonarMessageFree(m);
            MessageQueuePop(queue_, 0);
        }
    }
    // Drain what is left, then let the line go.
    while (MessageQueueWait(queue_, 10) == 1) {
        while (MessageQueueEntry* e = MessageQueuePeek(queue_)) {
            SonarMessageFree(static_cast<SonarMessage*>(e->data));
            MessageQueuePop(queue_, 0);
        }
    }
    if (line) {
        SerialPortPurgeOutput(line);
        SerialPortClose(line);
    }
    lineOpen_.store(false);
}

}  // namespace nerivade
