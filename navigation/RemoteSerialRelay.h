#pragma once
// The remote serial relay: up to six local COM ports joined to the sonar's
// logical serial ports. Bytes read on a local port go to the sonar as
// serial-data messages (type 2000), a received break as a serial-break
// message (type 2003); the sonar's messages of both types for a logical port
// are written to, or break, the local port. RemoteSerialRelay keeps the six
// port records (sections "REMOTESERIAL0".."REMOTESERIAL5") and owns the
// controller with the workers.

#include "navigation/SerialPort.h"

#include <array>
#include <memory>
#include <mutex>

namespace nerivade {

class MessageProcessor;
class SerialIOController;
class SonarCommandLink;

class RemoteSerialRelay {
public:
    static constexpr int PortCount = 6;

    RemoteSerialRelay();
    ~RemoteSerialRelay();
    RemoteSerialRelay(const RemoteSerialRelay&) = delete;
    RemoteSerialRelay& operator=(const RemoteSerialRelay&) = delete;

    static RemoteSerialRelay& Instance();

    // What the controller works with (set once at start-up): the command road
    // to the sonar, the data hub it observes, and the installation's system type.
    void SetServices(SonarCommandLink* link, MessageProcessor* dataHub, int systemType);

    void Start();  // loads once, then replaces the controller
    void Stop();   // deletes the controller
    void LoadSettings();
    void SaveSettings();  // only after a load

    // Fields of record i; 0 for i outside 0..5.
    int GetPort(int i) const;
    int GetLogicalPort(int i) const;
    int GetBaud(int i) const;
    int GetParity(int i) const;
    int GetDataBits(int i) const;
    int GetInterval(int i) const;
    SerialPortRecord Record(int i) const;

    // Each ignores an index outside 0..5.
    void SetBaud(int i, int baud);          // 300 .. 38400 of the usual rates only
    void SetLogicalPort(int i, int logicalPort);
    void SetPort(int i, int port);          // 0..255 only
    // Worker i closes its line and opens it again with the record as it is now.
    void RequestReopen(int i);

    SerialIOController* Controller() { return controller_.get(); }

private:
    // Wakes a worker waiting for its record to name a port.
    void RecordChanged(int i);

    mutable std::mutex mutex_;
    std::array<SerialPortRecord, PortCount> records_ {};
    bool started_ = false;
    bool loaded_ = false;
    SonarCommandLink* link_ = nullptr;
    MessageProcessor* hub_ = nullptr;
    int systemType_ = 0;
    std::unique_ptr<SerialIOController> controller_;
};

}  // namespace nerivade
