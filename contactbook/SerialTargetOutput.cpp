/*
 * Sends queued target sentences to a serial port on a worker thread and takes in sentences that
 * set the next target and the export values. Post hands a heap-allocated text to the controller's
 * queue; the worker writes it, frees it and keeps counts and status in the settings record.
 * Received bytes are gathered into lines, dispatched by sentence name and parked in the record
 * under its mutex until ApplyInputs moves them into the ContactbookSettings. The worker reopens a
 * lost port by itself. Start and Stop replace or remove the controller, whose destructor joins the
 * thread.
 */
#include "contactbook/SerialTargetOutput.h"

#include "contactbook/ContactbookSettings.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "navigation/SentenceFields.h"
#include "navigation/SerialLineRing.h"
#include "navigation/SerialPort.h"
#include "platform/serial/Port.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace contactbook {

namespace {

constexpr const char* kSection = "OUTPUTSERIAL";
constexpr int kSourceContactbook = 2;
constexpr int kReadBufferSize = 1024;
constexpr int kLineBufferSize = 128;

bool AcceptedBaud(int baud)
{
    for (int b : {300, 600, 1200, 2400, 4800, 9600, 14400, 19200})
        if (b == baud)
            return true;
    return false;
}

// Frees every queued sentence and completes its entry.
void DrainQueue(nerivade::MessageQueue* queue)
{
    while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(queue)) {
        delete static_cast<std::string*>(e->data);
        nerivade::MessageQueuePop(queue, 0);
    }
}

// "%d" read from the start of a text: blanks skipped, a sign, digits.
bool ReadDecimal(std::string_view text, int& out)
{
    // strtol needs a terminating null, which a view into the received line does not have. Trailing
    // text is ignored: "12*" gives 12.
    std::string copy(text.substr(0, 40));
    const char* begin = copy.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Takes the name and then the number: "SSTID,Wreck,12" gives "Wreck" and 12. Without a readable
// number nothing is stored, not even the name.
void Tid(std::string_view body, NmeaOutputSettings& settings)
{
    const std::size_t comma = body.find(',');
    if (comma == std::string_view::npos)
        return;
    std::string name;
    std::size_t i = comma + 1;
    // Characters outside printable ASCII are dropped and do not count towards the limit of 20.
    while (i < body.size() && body[i] != ',' && body[i] != '*' && name.size() < NmeaOutputSettings::ExportNameLimit) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (c >= 32 && c <= 126)
            name += static_cast<char>(c);
        ++i;
    }
    if (i < body.size() && (body[i] == ',' || body[i] == '*'))
        ++i;  // the number follows the name's end
    int number = 0;
    if (i < body.size() && ReadDecimal(body.substr(i), number))
        settings.SetTargetId(number, name);
}

// All three values are stored or none: a missing, unreadable or out-of-range field returns before
// SetExportValues.
void Pee(std::string_view body, NmeaOutputSettings& settings)
{
    nerivade::SentenceFields fields;
    fields.Split(body);
    std::array<float, 3> values{};
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        if (!fields.NonEmpty(i + 1) || !fields.Double(i + 1, v))
            return;
        const double limit = i == 2 ? 360.0 : 999.0;
        // Written as a negated range test so that NaN, for which each comparison is false, is
        // refused too. The third value must be below 360, the others below 999.
        if (!(v >= 0 && v < limit))
            return;
        values[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    settings.SetExportValues(values);
}

// Sleeps up to ms milliseconds, waking early when the flag is set.
void SleepUnless(const std::atomic<bool>& stop, int ms)
{
    for (int waited = 0; waited < ms && !stop.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

// The last number, one stop bit, is fixed; 9600 baud with parity letter N and 8 data bits gives
// "9600,N,8,1".
std::string SerialOutputMode(int baud, int parity, int dataBits)
{
    char text[48];
    std::snprintf(text, sizeof text, "%i,%c,%i,%i", baud, nerivade::SerialParityLetter(parity), dataBits, 1);
    return text;
}

// True means that the sentence name was known, not that its values were accepted; Tid and Pee may
// still have dropped them.
bool DispatchSerialSentence(std::string_view line, NmeaOutputSettings& settings)
{
    if (line.size() < 10 || line[0] != '$')
        return false;
    std::string_view body;
    const nerivade::SentenceCheck check = nerivade::CheckSentence(line, body);
    if (check == nerivade::SentenceCheck::NotASentence || check == nerivade::SentenceCheck::ChecksumBad)
        return false;
    // The name is taken from positions 2 to 4, so a shorter body cannot hold one.
    if (body.size() < 5)
        return false;
    const std::string_view name = body.substr(2, 3);
    if (name == "TID") {
        Tid(body, settings);
        return true;
    }
    if (name == "PEE") {
        Pee(body, settings);
        return true;
    }
    return false;
}

// ---- the worker ----------------------------------------------------------

struct SerialOutputController::Worker {
    NmeaOutputSettings& settings;
    // Created and freed by the controller; the worker only takes entries from it.
    nerivade::MessageQueue* queue = nullptr;
    std::atomic<bool> stop{false};
    // Starts as true, so the first pass of Run goes to the opening branch.
    std::atomic<bool> reopen{true};
    std::thread thread;

    explicit Worker(NmeaOutputSettings& s) : settings(s) {}

    void Run();
    void Lost(nerivade::SerialPort*& port);
};

// Takes the caller's pointer by reference: once it is null, the next pass of Run goes to the
// opening branch and tries the port again.
void SerialOutputController::Worker::Lost(nerivade::SerialPort*& port)
{
    nerivade::SerialPortClose(port);
    port = nullptr;
    settings.SetStatus(NmeaOutputSettings::StatusLineLost);
}

// Each pass either serves an open port, first reading and then sending at most one queued
// sentence, or tries to open one. The port belongs to this function alone, which closes it on each
// way out.
void SerialOutputController::Worker::Run()
{
    std::vector<char> buffer(kReadBufferSize);
    nerivade::SerialLineRing ring;
    char line[kLineBufferSize];
    nerivade::SerialPort* port = nullptr;
    int waitMs = settings.interval;
    while (!stop.load()) {
        if (reopen.load() && port) {
            nerivade::SerialPortPurgeOutput(port);
            nerivade::SerialPortClose(port);
            port = nullptr;
        }
        if (port && !reopen.load()) {
            // A port without a line counts as a failed read and so as lost.
            const int n = port->line ? port->line->Read(buffer.data(), kReadBufferSize) : -1;
            if (n < 0) {
                Lost(port);
                continue;
            }
            if (n > 0) {
                settings.AddReceived(n);
                // The ring keeps an unfinished line between passes, so a sentence split over two
                // reads is dispatched when its end arrives.
                nerivade::SerialLineRingAppend(ring, buffer.data(), n);
                // Every complete line; empty ones (between CR and LF) are skipped.
                for (int len; (len = nerivade::SerialLineRingTakeLine(ring, line, kLineBufferSize)) >= 0;)
                    if (len > 0)
                        DispatchSerialSentence(std::string_view(line, static_cast<std::size_t>(len)), settings);
            }
            // This wait paces the loop. With an interval of 100 and an empty queue the port is
            // read about ten times a second, and a stop request is noticed after at most that
            // wait.
            if (nerivade::MessageQueueWait(queue, static_cast<std::uint32_t>(waitMs)) == 1) {
                if (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(queue)) {
                    auto* text = static_cast<std::string*>(e->data);
                    bool lost = false;
                    if (text && !text->empty()) {
                        const int written = port->line->Write(text->data(), static_cast<int>(text->size()));
                        if (written < 0)
                            lost = true;
                        else
                            settings.AddSent(written);
                    }
                    // The worker owns the text from here, and the entry is popped only after its
                    // text is freed. A sentence whose write failed is freed as well and is not
                    // sent again after the port reopens.
                    delete text;
                    nerivade::MessageQueuePop(queue, 0);
                    if (lost)
                        Lost(port);
                }
            }
        } else {
            // Without a port number the loop only idles. Sentences posted meanwhile stay queued,
            // as this branch takes none.
            const int number = settings.port;
            if (number > 0) {
                // Read again only at an opening attempt, so a changed interval has no effect on a
                // port that is already open.
                waitMs = settings.interval;
                const std::string name = "COM" + std::to_string(number);
                const std::string mode = SerialOutputMode(settings.baud, settings.parity, settings.dataBits);
                port = nerivade::SerialPortOpen(name.c_str(), mode.c_str());
                if (port) {
                    nerivade::SerialPortSetReadTimeout(port, 0.002f);
                    nerivade::SerialPortPurgeOutput(port);
                    // The start of a line received before the loss must not be joined to the first
                    // bytes after reopening.
                    nerivade::SerialLineRingClear(ring);
                    settings.SetStatus(NmeaOutputSettings::StatusNone);
                } else {
                    settings.SetStatus(NmeaOutputSettings::StatusOpenFailed);
                    SleepUnless(stop, 200);
                }
            } else {
                SleepUnless(stop, 500);
            }
            // Cleared after a failed attempt too; the null port is what brings the loop back here.
            reopen.store(false);
        }
    }
    DrainQueue(queue);
    if (port) {
        nerivade::SerialPortPurgeOutput(port);
        nerivade::SerialPortClose(port);
    }
}

SerialOutputController::SerialOutputController(NmeaOutputSettings& settings)
    : settings_(settings), worker_(std::make_unique<Worker>(settings))
{
    worker_->stop.store(false);
    worker_->reopen.store(true);
    // Locked: sentences may come from more than one thread.
    worker_->queue = nerivade::MessageQueueCreate(1, QueueSize);
    if (worker_->queue) {
        try {
            // The queue must be set before this, because Run uses it at once. The plain pointer to
            // the worker stays valid since the destructor joins the thread before worker_ goes.
            worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
            started_ = true;
        } catch (const std::system_error&) {
            started_ = false;
        }
    }
    // Covers a missing queue as well as a thread that did not start. started_ stays false, which
    // NmeaOutputSettings::Post tests before it reaches the queue.
    if (!started_) {
        nerivade::MessageQueueFree(worker_->queue);
        worker_->queue = nullptr;
        settings_.SetStatus(NmeaOutputSettings::StatusNoThread);
    }
}

SerialOutputController::~SerialOutputController()
{
    worker_->stop.store(true);
    // Joining first leaves this thread as the only user of the queue; whatever the worker did not
    // take is then freed, not sent.
    if (worker_->thread.joinable())
        worker_->thread.join();
    DrainQueue(worker_->queue);
    nerivade::MessageQueueFree(worker_->queue);
}

// Returns 0 once the sentence is queued, which does not mean it was sent.
int SerialOutputController::Post(std::string sentence)
{
    if (sentence.empty())
        return -1;
    // The queue carries a bare pointer, so ownership passes to the worker when the put succeeds;
    // after a refused put the text is still ours to delete.
    auto* text = new std::string(std::move(sentence));
    if (nerivade::MessageQueuePut(worker_->queue, kSourceContactbook, static_cast<std::int32_t>(text->size()), text) !=
        nerivade::kMessageQueuePut) {
        settings_.AddError();
        delete text;
        return -1;
    }
    return 0;
}

// ---- the settings record ---------------------------------------------------

NmeaOutputSettings& NmeaOutputSettings::Instance()
{
    static NmeaOutputSettings instance;
    return instance;
}

void NmeaOutputSettings::LoadSettings()
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kSection);
    // A missing key and a number outside 0 to 255 both end as 0, which the worker treats as no
    // port.
    port = nerivade::SettingsReadInt(s, "port", -1);
    if (port < 0 || port > 255)
        port = 0;
    baud = nerivade::SettingsReadInt(s, "baud", 4800);
    if (!AcceptedBaud(baud))
        baud = 4800;
    parity = nerivade::SettingsReadInt(s, "parity", 2);
    if (parity < 0 || parity > 4)
        parity = 2;
    dataBits = nerivade::SettingsReadInt(s, "dataBits", 8);
    if (dataBits < 5 || dataBits > 8)
        dataBits = 8;
    // Unlike the values above, an interval out of range moves to the nearest limit and not to the
    // default: 2 becomes 5 and 3000 becomes 1000.
    interval = std::clamp(nerivade::SettingsReadInt(s, "interval", 100), 5, 1000);
    active = port > 0 ? 1 : 0;
    flags |= FlagLoaded;
}

void NmeaOutputSettings::SaveSettings() const
{
    // Without a load the fields hold no stored values, and saving them would overwrite the
    // section.
    if (!(flags.load() & FlagLoaded))
        return;
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kSection);
    nerivade::SettingsWriteInt(s, "port", port);
    nerivade::SettingsWriteInt(s, "baud", baud);
    nerivade::SettingsWriteInt(s, "parity", parity);
    nerivade::SettingsWriteInt(s, "dataBits", dataBits);
    nerivade::SettingsWriteInt(s, "interval", interval);
}

void NmeaOutputSettings::Start()
{
    // Only the first start reads the section; later starts keep what was changed in the record,
    // and so apply new port settings.
    if (!(flags.load() & FlagStarted)) {
        LoadSettings();
        flags |= FlagStarted;
    }
    // The old worker must have closed its port before a new one opens it, since Windows lets a COM
    // port be open only once.
    Stop();
    auto next = std::make_unique<SerialOutputController>(*this);
    std::lock_guard lock(mutex_);
    controller_ = std::move(next);
}

void NmeaOutputSettings::Stop()
{
    // The controller is moved out under the lock but destroyed after it. Its destructor joins the
    // worker, which may be waiting for the same mutex in SetTargetId or SetExportValues;
    // destroying it under the lock could then hang both threads.
    std::unique_ptr<SerialOutputController> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(controller_);
    }
    old.reset();
}

bool NmeaOutputSettings::Running() const
{
    std::lock_guard lock(mutex_);
    return controller_ && controller_->Started();
}

int NmeaOutputSettings::Post(std::string sentence)
{
    // Held through the controller's Post, so that Stop cannot remove the controller while a
    // sentence is being queued.
    std::lock_guard lock(mutex_);
    if (sentence.empty())
        return -1;
    if (!controller_ || !controller_->Started()) {
        AddError();
        return -1;
    }
    return controller_->Post(std::move(sentence));
}

int SerialOutputPost(std::string sentence) { return NmeaOutputSettings::Instance().Post(std::move(sentence)); }

void NmeaOutputSettings::AddReceived(int n)
{
    bytesReceived += n;
    ++changeCount;
}

void NmeaOutputSettings::AddSent(int n)
{
    bytesSent += n;
    ++changeCount;
}

void NmeaOutputSettings::AddError()
{
    ++writeErrors;
    ++changeCount;
}

void NmeaOutputSettings::SetStatus(std::uint32_t s)
{
    // The status is set before the count rises, so a reader that watches changeCount finds the new
    // status.
    status.store(s);
    ++changeCount;
}

// Runs on the worker thread, so the values are only parked here. A second sentence before
// ApplyInputs replaces the first.
void NmeaOutputSettings::SetTargetId(int number, const std::string& name)
{
    std::lock_guard lock(mutex_);
    inputs_.haveTarget = true;
    inputs_.nextTarget = number;
    inputs_.exportName = name.substr(0, ExportNameLimit);
}

void NmeaOutputSettings::SetExportValues(const std::array<float, 3>& values)
{
    std::lock_guard lock(mutex_);
    inputs_.haveValues = true;
    inputs_.exportValues = values;
}

// Copies the parked inputs into the settings on the caller's thread and returns whether there were
// any.
bool NmeaOutputSettings::ApplyInputs(ContactbookSettings& s)
{
    SerialInputs taken;
    {
        std::lock_guard lock(mutex_);
        taken = std::move(inputs_);
        // Moving does not clear the two flags, so without this reset the same inputs would be
        // applied again at the next call.
        inputs_ = SerialInputs{};
    }
    if (taken.haveTarget) {
        s.NextTarget = taken.nextTarget;
        s.sorbaTargetName = taken.exportName;
    }
    if (taken.haveValues)
        s.exportValues = taken.exportValues;
    return taken.haveTarget || taken.haveValues;
}

void NmeaOutputSettings::ResetForTest()
{
    // Must come before the lock, as Stop takes the same mutex, and before the fields are reset, as
    // a running worker still changes them.
    Stop();
    std::lock_guard lock(mutex_);
    inputs_ = SerialInputs{};
    active = 0;
    baud = 4800;
    parity = 2;
    dataBits = 8;
    interval = 100;
    port = -1;
    status = 0;
    bytesReceived = bytesSent = writeErrors = changeCount = 0;
    // With the flags cleared, the next Start reads the section again and SaveSettings writes
    // nothing until then.
    flags = 0;
}

} // namespace contactbook
