#pragma once
// NMEA serial output: depth, altitude and heading telegrams, once a second,
// on one local COM port ("$QVDPT", "$QVDBT", "$QVHDG" and a plain depth line).
// Each telegram is built as a serial-data message (type 2000) and queued for
// the output worker, which owns the port.

#include "core/MessageObserver.h"
#include "navigation/SerialPort.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nerivade {

class MessageProcessor;
class SerialOutputController;
struct MessageQueue;
struct SonarMessage;

// The settings store (section "OUTPUTSERIAL0"), owner of the controller.
class NmeaOutputSettings {
public:
    static NmeaOutputSettings& Instance();

    // The data hub the controller registers on (set once at start-up).
    void SetDataHub(MessageProcessor* hub) { hub_ = hub; }

    void Start();  // loads once, then replaces the controller
    void Stop();   // deletes the controller
    void LoadSettings();
    void SaveSettings();  // only after a load

    SerialPortRecord Record() const;
    void SetRecord(const SerialPortRecord& record);
    SerialOutputController* Controller() { return controller_.get(); }

private:
    mutable std::mutex mutex_;
    SerialPortRecord record_ {9600, 2, 8, 100, -1, -1};
    bool started_ = false;
    bool loaded_ = false;
    MessageProcessor* hub_ = nullptr;
    std::unique_ptr<SerialOutputController> controller_;
};

// The output worker and its queue; an observer of the data hub that reacts
// to no message.
class SerialOutputController final : public MessageObserver {
public:
    SerialOutputController(NmeaOutputSettings& settings, MessageProcessor* hub);
    ~SerialOutputController() override;
    SerialOutputController(const SerialOutputController&) = delete;
    SerialOutputController& operator=(const SerialOutputController&) = delete;

    // 0 queued (the queue owns the block), -1 dropped (the block is freed).
    int Queue(SonarMessage* message);
    void RequestReopen() { reopen_.store(true); }
    bool LineOpen() const { return lineOpen_.load(); }

private:
    bool StartThread();
    void Run();

    NmeaOutputSettings& settings_;
    MessageProcessor* hub_;
    MessageQueue* queue_ = nullptr;
    std::mutex putMutex_;  // builders may run on more than one thread
    std::atomic<bool> stop_ {false};
    std::atomic<bool> reopen_ {true};
    std::atomic<bool> lineOpen_ {false};
    std::thread thread_;
};

// Telegram builders: 0 when queued or when the value is out of range (nothing
// sent), -1 when the telegram was dropped.
int NmeaOutputSendDpt(float depth);
int NmeaOutputSendDcu(float depth);
int NmeaOutputSendDbt(float altitude);
int NmeaOutputSendHdg(float heading);

// A sentence "$..." followed by its checksum tail "*hh" (the exclusive-or of
// every character after the "$", upper-case hexadecimal) and CR LF.
std::string WithChecksumTail(const char* sentence);

// The telegram texts (checksum tail and CR LF included).
std::string NmeaOutputDptText(float depth);
std::string NmeaOutputDcuText(float depth);
std::string NmeaOutputDbtText(float altitude);
std::string NmeaOutputHdgText(float heading);

// Hands a built serial-data message to the output worker: 0 queued, -1
// dropped (freed). Its type must be 2000 and its channel the output port.
int NmeaOutputQueueMessage(SonarMessage* message);

}  // namespace nerivade
