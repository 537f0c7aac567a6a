/*
 * Keeps the settings records of six serial ports, loads and saves them, and owns the controller
 * that works with them. Setters check their arguments, change one field under the mutex and then
 * tell the controller through RecordChanged, after the lock is released. Start loads the settings
 * once and builds a new controller from the services given to SetServices, so SetServices has to
 * come first.
 */
#include "navigation/RemoteSerialRelay.h"

#include "core/SettingsSection.h"
#include "navigation/SerialIOController.h"

#include <cstdio>

namespace nerivade {

RemoteSerialRelay::RemoteSerialRelay() = default;
RemoteSerialRelay::~RemoteSerialRelay() { Stop(); }

RemoteSerialRelay& RemoteSerialRelay::Instance() {
    static RemoteSerialRelay instance;
    return instance;
}

void RemoteSerialRelay::SetServices(SonarCommandLink* link, MessageProcessor* dataHub, int systemType) {
    std::lock_guard lock(mutex_);
    link_ = link;
    hub_ = dataHub;
    systemType_ = systemType;
}

void RemoteSerialRelay::Start() {
    bool load = false;
    {
        std::lock_guard lock(mutex_);
        if (!started_) {
            started_ = true;
            load = !loaded_;
        }
    }
    if (load) LoadSettings();
    // Destroys the old controller before the new one is built, so that the two do not exist side
    // by side.
    controller_.reset();
    SonarCommandLink* link;
    MessageProcessor* hub;
    int systemType;
    {
        // The services are copied out so that the controller is built without the lock held: it is
        // given this relay, whose accessors take the same mutex.
        std::lock_guard lock(mutex_);
        link = link_;
        hub = hub_;
        systemType = systemType_;
    }
    controller_ = std::make_unique<SerialIOController>(*this, link, hub, systemType);
}

void RemoteSerialRelay::Stop() { controller_.reset(); }

void RemoteSerialRelay::LoadSettings() {
    for (int i = 0; i < PortCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "REMOTESERIAL%i", i);
        SettingsSection s;
        SettingsOpenSection(s, name);
        SerialPortRecord r;
        r.port = SettingsReadInt(s, "port", -1);
        r.logicalPort = SettingsReadInt(s, "logicalPort", -1);
        r.baud = SettingsReadInt(s, "baud", 9600);
        r.parity = SettingsReadInt(s, "parity", 2);
        r.dataBits = SettingsReadInt(s, "dataBits", 8);
        r.interval = SettingsReadInt(s, "interval", 100);
        {
            std::lock_guard lock(mutex_);
            // The record is filled in locally and stored whole, so a reader gets either the old or
            // the new one, not a mixture.
            records_[static_cast<std::size_t>(i)] = r;
        }
        RecordChanged(i);
    }
    std::lock_guard lock(mutex_);
    loaded_ = true;
}

void RemoteSerialRelay::RecordChanged(int i) {
    // During the first load inside Start there is normally no controller yet, and the call does
    // nothing.
    if (controller_) controller_->RecordChanged(i);
}

void RemoteSerialRelay::SaveSettings() {
    {
        std::lock_guard lock(mutex_);
        // Saving before a load would replace the stored settings with the initial records.
        if (!loaded_) return;
    }
    for (int i = 0; i < PortCount; ++i) {
        const SerialPortRecord r = Record(i);
        char name[32];
        std::snprintf(name, sizeof name, "REMOTESERIAL%i", i);
        SettingsSection s;
        SettingsOpenSection(s, name);
        SettingsWriteInt(s, "port", r.port);
        SettingsWriteInt(s, "logicalPort", r.logicalPort);
        SettingsWriteInt(s, "baud", r.baud);
        SettingsWriteInt(s, "parity", r.parity);
        SettingsWriteInt(s, "dataBits", r.dataBits);
        SettingsWriteInt(s, "interval", r.interval);
    }
}

SerialPortRecord RemoteSerialRelay::Record(int i) const {
    // A bad index yields zeros in all fields, so the getters below need no check of their own.
    if (i < 0 || i >= PortCount) return SerialPortRecord {0, 0, 0, 0, 0, 0};
    std::lock_guard lock(mutex_);
    return records_[static_cast<std::size_t>(i)];
}

int RemoteSerialRelay::GetPort(int i) const { return Record(i).port; }
int RemoteSerialRelay::GetLogicalPort(int i) const { return Record(i).logicalPort; }
int RemoteSerialRelay::GetBaud(int i) const { return Record(i).baud; }
int RemoteSerialRelay::GetParity(int i) const { return Record(i).parity; }
int RemoteSerialRelay::GetDataBits(int i) const { return Record(i).dataBits; }
int RemoteSerialRelay::GetInterval(int i) const { return Record(i).interval; }

void RemoteSerialRelay::SetBaud(int i, int baud) {
    switch (baud) {
    case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 14400: case 19200: case 38400: break;
    // A rate outside the list, such as 57600, leaves the record unchanged and the controller
    // uninformed.
    default: return;
    }
    if (i < 0 || i >= PortCount) return;
    {
        std::lock_guard lock(mutex_);
        records_[static_cast<std::size_t>(i)].baud = baud;
    }
    RecordChanged(i);
}

void RemoteSerialRelay::SetLogicalPort(int i, int logicalPort) {
    if (i < 0 || i >= PortCount) return;
    {
        std::lock_guard lock(mutex_);
        records_[static_cast<std::size_t>(i)].logicalPort = logicalPort;
    }
    RecordChanged(i);
}

void RemoteSerialRelay::SetPort(int i, int port) {
    // The lowest port accepted is 0, so the -1 that loading uses for a missing port cannot be set
    // here.
    if (i < 0 || i >= PortCount || port < 0 || port > 255) return;
    {
        std::lock_guard lock(mutex_);
        records_[static_cast<std::size_t>(i)].port = port;
    }
    RecordChanged(i);
}

void RemoteSerialRelay::RequestReopen(int i) {
    if (controller_ && i >= 0 && i < PortCount) controller_->RequestReopen(i);
}

}  // namespace nerivade
