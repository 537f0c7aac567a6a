/*
 * Drives a row printer over a parallel port device, the port's registers or a pair of network
 * links. The interface picks the transport and the model picks the opening sequence and the
 * framing of a row, so both are set before Open. WriteRows passes each copy of a row to the
 * network or the port path, which frames it and hands it to one of the low-level writers. Those
 * return true on success, while WriteRows and the two row methods return 0 for success and 1 for
 * failure.
 */
#include "recording/PrinterPort.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ESocket.h"
#include "platform/serial/ParallelPort.h"
#include "recording/ParallelHandshake.h"

namespace nerivade {
namespace {

struct ModelInfo {
    const char* name;
    int rowBytes;
    int lineIntervalMs;
};

// The index is the model number that the switches and model tests below compare with, so entries
// must keep their places and new ones go at the end. ModelName returns the names with their
// leading space.
constexpr ModelInfo kModelTable[PrinterPort::kModels] = {
    {" EPC 1086", 2048, 150},     {" TDU 850", 1728, 100},     {" EPC HSP 100", 2048, 150},
    {" Ultra 200", 2048, 150},    {" Ultra 120", 1184, 150},   {" iSys V8.5", 1728, 150},
    {" EPC 1086 Old", 2048, 150}, {" EPC 9206", 4096, 150},    {" GEOPRINTER 975", 2048, 150},
    {" EPC 1086-NT", 2048, 150},  {" Ultra 200 HD", 4096, 750}, {" Ultra 120 HD", 2368, 750},
    {" iSys V12", 2368, 50},
};

constexpr std::uint8_t kFeedCommand[2] = {0x1B, 'A'};
constexpr std::uint8_t kSetupText[] =
    "Quorvane  Quorvane  Quorvane  Quorvane  Quorvane  Quorvane  Quorvane  Quorvane  Quorvane";
// BuildSetupBlock copies the text and its zero byte, 89 bytes, to offset 32, so the block must
// hold at least 121 bytes. A longer text would need a larger block.
static_assert(sizeof(kSetupText) - 1 == 88);


void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// These models take rows framed by GRAP commands through CommandWriter. They get the init string
// when a port opens and a carriage return when it closes.
bool IsCommandModel(int model)
{
    return model == 3 || model == 4 || model == 10 || model == 11;
}

// These models take rows behind the six-byte RowPrefix, and a paper feed is part of their opening.
bool IsFeedModel(int model)
{
    return model == 5 || model == 12;
}

// ESC '*' 'r', the row length big-endian, 01.
void RowPrefix(int rowBytes, std::uint8_t (&prefix)[6])
{
    prefix[0] = 0x1B;
    prefix[1] = '*';
    prefix[2] = 'r';
    // 1728 goes out as 06 C0 and 2048 as 08 00.
    prefix[3] = static_cast<std::uint8_t>(rowBytes >> 8);
    prefix[4] = static_cast<std::uint8_t>(rowBytes & 0xFF);
    prefix[5] = 0x01;
}

} // namespace

int PrinterPort::RowBytes(int model)
{
    return model >= 0 && model < kModels ? kModelTable[model].rowBytes : 0;
}

int PrinterPort::LineIntervalMs(int model)
{
    return model >= 0 && model < kModels ? kModelTable[model].lineIntervalMs : 0;
}

const char* PrinterPort::ModelName(int model)
{
    return model >= 0 && model < kModels ? kModelTable[model].name : "";
}

void PrinterPort::BuildSetupBlock(std::uint8_t (&block)[kSetupBlockBytes])
{
    std::memset(block, 0, sizeof block);
    block[0] = 1;
    block[3] = 8;
    block[11] = 1;
    block[17] = 8;
    block[18] = 20;
    std::memcpy(block + 32, kSetupText, sizeof kSetupText);  // with its zero byte
}

PrinterPort::PrinterPort()
{
    SetDefaults();
}

PrinterPort::~PrinterPort() = default;

// Also the constructor's set-up. It drops whatever is open before it changes the model and
// interface, without the closing bytes that Close sends.
void PrinterPort::SetDefaults()
{
    CloseNetwork();
    device_.reset();
    registers_.reset();
    writeErrors_ = 0;
    status_ = 0;
    model_ = 5;
    interface_ = RegisterInterface;
    portAddress_ = 888;
    hostName_.clear();
    basePort_ = 0;
    feedRequest_ = 0;
    BuildSetupBlock(setupBlock_);
}

// An unknown or unchanged model is ignored, so model_ stays a valid table index. A real change
// drops a pending feed request, which therefore has to be raised after the model is set.
void PrinterPort::SetModel(int model)
{
    if (model < 0 || model >= kModels || model == model_)
        return;
    model_ = model;
    feedRequest_ = 0;
}

// Change it only while closed: the writers and Close choose their transport by this value, and
// Close shuts the network links only when it names the network. An unknown value is stored and
// makes Open return 0.
void PrinterPort::SetInterface(int method)
{
    interface_ = method;
}

void PrinterPort::SetPortAddress(std::uint16_t address)
{
    portAddress_ = address;
}

void PrinterPort::SetHostName(const std::string& host)
{
    hostName_ = host;
}

void PrinterPort::SetBasePort(std::uint16_t port)
{
    basePort_ = port;
}

// ---- Opening and closing ----

int PrinterPort::Open()
{
    switch (interface_) {
    case DeviceInterface: return OpenDevice();
    case RegisterInterface: return OpenRegisters();
    case NetworkInterface: return OpenNetwork();
    default: status_ = 0; return status_;
    }
}

int PrinterPort::OpenDevice()
{
    // An open device is kept and not initialised again; a new address or model takes effect only
    // after Close.
    if (device_)
        return status_;
    int lpt = 0;
    switch (portAddress_) {
    case 888: lpt = 1; break;
    case 632: lpt = 2; break;
    case 956: lpt = 3; break;
    default: status_ = 0; return status_;  // a custom address has no device
    }
    device_ = platform::serial::ParallelDevice::Open(platform::serial::ParallelPortDevice(lpt));
    if (!device_) {
        status_ = 0;
        return status_;
    }
    writeErrors_ = 0;
    if (IsCommandModel(model_)) {
        // The time-outs are set before the init string, so they already apply to its write.
        device_->SetWriteTimeouts(2, 10);
        SendInitString();
    } else if (IsFeedModel(model_)) {
        // On this route the paper is fed at every opening, with or without a request; the register
        // and network routes feed only on request.
        SendPaperFeed();
        feedRequest_ = 0;
    }
    device_->SetWriteTimeouts(2, 10);
    Pause(40);
    status_ = 1;
    return status_;
}

int PrinterPort::OpenRegisters()
{
    // The port input/output driver grants the access; the register set stays
    // claimed until Close.
    registers_.reset();
    // The old set is released first, because a plain assignment would open the new one while the
    // old one still held its claim.
    registers_ = platform::serial::OpenPortRegisters(portAddress_);
    if (!registers_) {
        status_ = 0;
        return status_;
    }
    status_ = 1;
    if (IsCommandModel(model_)) {
        SendInitString();
    } else if (IsFeedModel(model_)) {
        if (feedRequest_) {
            feedRequest_ = 0;
            SendPaperFeed();
        }
    } else if (model_ == 7) {
        // Here the printer's own answers decide the status. For the other models, holding the
        // registers is enough.
        status_ = ResetModel7() ? 1 : 0;
    } else if (model_ == 8) {
        InitModel8();
    }
    return status_;
}

// Builds a client link to the configured host. The outcome of Open is not examined here; callers
// judge the link by the byte counts of their writes.
std::unique_ptr<ESocket> PrinterPort::Connect(int port)
{
    auto link = std::make_unique<ESocket>();
    link->SetHostName(hostName_);
    link->SetPort(port);
    link->SetReceiveBufferSize(8192);
    link->SetTransmitBufferSize(32768);
    link->SetHandlerType(ESocket::TcpClient);
    link->SetSettingsSource(1);
    link->Open();
    return link;
}

int PrinterPort::OpenNetwork()
{
    auto sendCommand = [this](std::string_view c) {
        return SendCommand(control_.get(), reinterpret_cast<const std::uint8_t*>(c.data()), static_cast<int>(c.size()));
    };
    switch (model_) {
    case 2:
    case 9: {
        // The control link uses the port above the data link: base port 777 gives control on 778
        // and data on 777. Each old link is dropped before its successor connects.
        control_.reset();
        control_ = Connect(basePort_ + 1);
        data_.reset();
        data_ = Connect(basePort_);
        Pause(100);
        const bool lpi = sendCommand("LPI 200");
        // Sent even if the first command failed; the status needs both.
        const bool sha = sendCommand("SHA 64");
        status_ = lpi && sha ? 1 : 0;
        break;
    }
    case 5:
    case 12:
        data_.reset();
        data_ = Connect(basePort_);
        if (feedRequest_) {
            feedRequest_ = 0;
            SendPaperFeed();
        }
        status_ = 1;
        break;
    case 7: {
        control_.reset();
        control_ = Connect(basePort_ + 1);
        data_.reset();
        data_ = Connect(basePort_);
        bool all = true;
        for (std::string_view c : PrinterSetupCommands())
            if (!(all = sendCommand(c)))
                break;
        status_ = all ? 1 : 0;
        break;
    }
    default:
        status_ = 1;
        break;
    }
    return status_;
}

void PrinterPort::CloseNetwork()
{
    if (control_)
        control_->Close(true);
    if (data_)
        data_->Close(true);
    control_.reset();
    data_.reset();
}

void PrinterPort::Close()
{
    status_ = 0;
    // The carriage return has to go out before the device or registers are released below. Over
    // the network CommandWriter sends nothing.
    if (IsCommandModel(model_)) {
        std::uint8_t cr = '\r';
        CommandWriter(&cr, 1);
        Pause(40);
    }
    if (interface_ == DeviceInterface && device_) {
        Pause(160);
        device_.reset();
    }
    if (interface_ == NetworkInterface)
        CloseNetwork();
    // Released whatever the interface is now, so no device or register claim outlives Close.
    device_.reset();
    registers_.reset();
}

// ---- Opening sequences ----

bool PrinterPort::SendInitString()
{
    std::uint8_t text[33];
    // CommandWriter takes a writable buffer, hence the copy. The run command must supply at least
    // 33 bytes, since the size is fixed by the array.
    std::memcpy(text, PrinterRunCommand().data(), sizeof text);
    Pause(20);
    const bool ok = CommandWriter(text, static_cast<int>(sizeof text));
    Pause(20);
    return ok;
}

bool PrinterPort::SendPaperFeed()
{
    // A printer that refuses one command refuses the rest: the feed ends at
    // the first failure instead of waiting out 1740 time-outs.
    bool ok = true;
    // The network takes the feed on the data link; the device and the registers take it through
    // HandshakeWriter.
    for (int i = 0; i < kPaperFeedCommands && ok; ++i)
        ok = interface_ == NetworkInterface ? SendData(kFeedCommand, 2) : HandshakeWriter(kFeedCommand, 2, true);
    Pause(10);
    return ok;
}

// Two control values are written, each followed by a wait for status bit 0x10; if either wait
// fails, no command is sent. Needs registers_ to be set, as OpenRegisters ensures before calling.
bool PrinterPort::ResetModel7()
{
    registers_->Out(ControlRegister(), 0x08);
    if (!WaitStatus(0x10))
        return false;
    registers_->Out(ControlRegister(), 0x0C);
    if (!WaitStatus(0x10))
        return false;
    Pause(1000);
    bool all = true;
    for (std::string_view c : PrinterSetupCommands()) {
        const std::vector<std::uint8_t> frame = PrinterCommandBlock(c, kFrameBytes);
        // A refused frame fails the result but does not stop the rest, unlike the network opening,
        // which ends at the first refusal.
        if (!HandshakeWriter(frame.data(), kFrameBytes, false))
            all = false;
    }
    return all;
}

// Relies on fixed pauses instead of status waits, so an opening spends at least 2.1 seconds here
// (100 + 500 + 1500 ms). Needs registers_ to be set.
void PrinterPort::InitModel8()
{
    registers_->Out(ControlRegister(), 0x08);
    Pause(100);
    registers_->Out(ControlRegister(), 0x0C);
    Pause(500);
    HandshakeWriter(setupBlock_, kSetupBlockBytes, true);
    Pause(1500);
}

// ---- Port writers ----

bool PrinterPort::WaitStatus(std::uint8_t mask)
{
    return ParallelHandshake(*registers_, portAddress_, kWaitPolls).WaitStatus(mask);
}

// Counts failures in a row: a complete write clears the count, while a short write, a closed
// device or an empty request adds one. The register and network writers leave the count alone.
bool PrinterPort::DeviceWrite(const std::uint8_t* bytes, int count)
{
    if (!device_ || count < 1) {
        ++writeErrors_;
        return false;
    }
    const int n = device_->Write(bytes, count);
    if (n == count) {
        writeErrors_ = 0;
        return true;
    }
    ++writeErrors_;
    return false;
}

// The device receives the plain bytes and secondForm is ignored; only the register handshake
// distinguishes the two forms.
bool PrinterPort::HandshakeWriter(const std::uint8_t* bytes, int count, bool secondForm)
{
    if (interface_ == DeviceInterface)
        return DeviceWrite(bytes, count);
    if (interface_ != RegisterInterface || !registers_)
        return false;
    return ParallelHandshake(*registers_, portAddress_, kWaitPolls).Busy(bytes, count, secondForm);
}

bool PrinterPort::CommandWriter(std::uint8_t* bytes, int count)
{
    if (interface_ == DeviceInterface)
        return DeviceWrite(bytes, count);
    if (interface_ != RegisterInterface || !registers_)
        return false;
    return ParallelHandshake(*registers_, portAddress_, kWaitPolls).Command(bytes, count);
}

bool PrinterPort::SixBitWriter(const std::uint8_t* row, int count)
{
    if (interface_ == DeviceInterface)
        return DeviceWrite(row, count);
    if (interface_ != RegisterInterface || !registers_)
        return false;
    return ParallelHandshake(*registers_, portAddress_, kWaitPolls).SixBit(row, count);
}

bool PrinterPort::ClockedWriter(const std::uint8_t* row, int count)
{
    if (interface_ == DeviceInterface)
        return DeviceWrite(row, count);
    if (interface_ != RegisterInterface || !registers_)
        return false;
    // Clocked gives no result to pass on, so with the registers held a row counts as written.
    ParallelHandshake(*registers_, portAddress_, kWaitPolls).Clocked(row, count);
    return true;
}

// ---- Network ----

bool PrinterPort::SendCommand(ESocket* link, const std::uint8_t* bytes, int count)
{
    if (!link || count > kCommandBlockBytes)
        return false;
    std::uint8_t block[kCommandBlockBytes] = {};
    std::memcpy(block, bytes, static_cast<std::size_t>(count));
    return link->Write(block, kCommandBlockBytes, kNetworkTimeoutMs) == kCommandBlockBytes;
}

bool PrinterPort::SendData(const std::uint8_t* bytes, int count)
{
    return data_ && data_->Write(bytes, count, kNetworkTimeoutMs) == count;
}

// ---- Rows ----

int PrinterPort::WriteRows(std::uint8_t* row, int length, int count)
{
    if (!row || length < 1 || count < 1)
        return 1;
    int result = 1;
    for (int i = 0; i < count; ++i)
        result = interface_ == NetworkInterface ? WriteNetworkRow(row, length) : WriteRow(row, length);
    return result;
}

int PrinterPort::WriteNetworkRow(const std::uint8_t* row, int length)
{
    const int bytes = RowBytes(model_);
    switch (model_) {
    case 2:
    case 7:
    case 9:
        // A shorter buffer would be read past its end. A longer one is accepted and its surplus is
        // not sent.
        if (length < bytes)
            return 1;
        return SendData(row, bytes) ? 0 : 1;
    case 5:
    case 12: {
        if (length < bytes)
            return 1;
        std::uint8_t prefix[6];
        RowPrefix(bytes, prefix);
        // The row is sent only if its prefix went out whole.
        return SendData(prefix, 6) && SendData(row, bytes) ? 0 : 1;
    }
    default:
        return 1;  // no network row for this model
    }
}

int PrinterPort::WriteRow(std::uint8_t* row, int length)
{
    const int fixed = RowBytes(model_);
    // Models 2, 3 and 4 take the length given; the others never read past it.
    const bool givenLength = model_ == 2 || model_ == 3 || model_ == 4;
    if (!givenLength && length < fixed)
        return 1;
    const int bytes = givenLength ? length : fixed;
    switch (model_) {
    case 0:
    case 2:
    case 9:
        return HandshakeWriter(row, bytes, false) ? 0 : 1;
    case 8:
        return HandshakeWriter(row, bytes, true) ? 0 : 1;
    case 1:
        return ClockedWriter(row, bytes) ? 0 : 1;
    case 3:
    case 4:
    case 10:
    case 11: {
        // Models 3 and 4 send GRAP5, the row and a carriage return. Models 10 and 11 send GRAPA,
        // the row and the REPL01 trailer between carriage returns. The first failed part ends the
        // row.
        std::uint8_t head[5] = {'G', 'R', 'A', 'P', static_cast<std::uint8_t>(model_ <= 4 ? '5' : 'A')};
        if (!CommandWriter(head, 5) || !CommandWriter(row, bytes))
            return 1;
        if (model_ <= 4) {
            std::uint8_t cr = '\r';
            return CommandWriter(&cr, 1) ? 0 : 1;
        }
        std::uint8_t trailer[8] = {'\r', 'R', 'E', 'P', 'L', '0', '1', '\r'};
        return CommandWriter(trailer, 8) ? 0 : 1;
    }
    case 5:
    case 12: {
        std::uint8_t prefix[6];
        RowPrefix(bytes, prefix);
        return HandshakeWriter(prefix, 6, true) && HandshakeWriter(row, bytes, true) ? 0 : 1;
    }
    case 6:
        return SixBitWriter(row, bytes) ? 0 : 1;
    case 7: {
        // The length goes low byte first, the reverse of RowPrefix: 4096 is sent as 00 10.
        const std::uint8_t head[3] = {'D', static_cast<std::uint8_t>(bytes & 0xFF), static_cast<std::uint8_t>(bytes >> 8)};
        const std::uint8_t tail = 0;
        HandshakeWriter(head, 3, false);
        HandshakeWriter(row, bytes, false);
        return HandshakeWriter(&tail, 1, false) ? 0 : 1;
    }
    default:
        return 1;
    }
}

} // namespace nerivade
