#pragma once
// The program's one thermal printer output: the print settings (section
// "Print0"), a queue of print messages and the print thread, which opens the
// printer when printing is switched on, formats each queued line into a
// printer row and writes it.
//
// Display processing posts a PrinterMessage per printed line; the pages change
// the settings under LockParameters and raise a change counter; start-all and
// stop-all start and stop the thread. A printer that stops taking data costs
// at most its write time-outs: rows fail, and after a few failures in a row
// printing switches itself off, so neither the data hub nor playback waits on
// a dead printer for long.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "recording/PrintLineWorker.h"
#include "recording/PrinterParameters.h"

namespace nerivade {

class PrintFormating;
class PrintHost;
class PrinterMessage;
class PrinterPort;

class PrintManager {
public:
    static constexpr std::uint32_t kQueueEntries = 256;
    static constexpr int kRowBufferBytes = 8192;

    static PrintManager& Instance();

    explicit PrintManager(PrintHost* host = nullptr);
    ~PrintManager();
    PrintManager(const PrintManager&) = delete;
    PrintManager& operator=(const PrintManager&) = delete;

    // Before Start.
    void SetHost(PrintHost* host);

    // Once: loads the settings unless loaded and starts the print thread.
    void Start();
    // Asks the thread to end and waits for it: it drains the queue and closes
    // the printer. Clears the started and loaded flags; the manager is not
    // started again.
    void Stop();

    // Takes the message. Blocking: returns when the print thread has printed
    // or dropped it. 0 when accepted; -1 (the message destroyed) when null,
    // without a queue, or refused by a full queue.
    int PostMessage(std::unique_ptr<PrinterMessage> message, bool blocking);

    void LoadSettings();
    void SaveSettings();

    // The live settings. Writers hold the lock while they change fields and
    // raise a counter; the print thread copies them under the same lock.
    std::unique_lock<std::mutex> LockParameters() { return std::unique_lock<std::mutex>(parametersLock_); }
    PrinterParameters& Parameters() { return parameters_; }
    PrinterParameters GetParameters();

    bool IsStarted() const { return worker_.IsStarted(); }
    bool IsLoaded() const { return worker_.IsLoaded(); }
    // The print thread's state, for status displays and tests.
    bool PrinterIsOpen() const { return open_.load() != 0; }
    int Failures() const { return failures_.load(); }
    std::int64_t RowsPrinted() const { return rowsPrinted_.load(); }

private:
    void Poll();
    void ApplyOutputChange();
    void HandleMessage(PrinterMessage& message, int rowLength);
    void SwitchPrintingOff();
    void ClosePrinter();

    PrintHost* host_;
    std::mutex parametersLock_;
    PrinterParameters parameters_;
    std::unique_ptr<PrinterPort> printer_;
    std::unique_ptr<PrintFormating> formatter_;
    std::unique_ptr<std::uint8_t[]> row_;
    std::atomic<int> failures_{0};
    std::atomic<int> open_{0};
    std::atomic<std::int64_t> rowsPrinted_{0};
    std::int32_t parameterChangesSeen_ = 0;
    std::int32_t outputChangesSeen_ = 0;
    std::int32_t invertPrint_ = 0;
    std::int32_t frequency_ = 20;
    std::int32_t method_ = 1;
    // Declared last, so destroyed first: its thread ends before what it uses.
    PrintLineWorker worker_{kQueueEntries};
};

} // namespace nerivade
