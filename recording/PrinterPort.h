#pragma once
// One thermal line printer: thirteen models, each with its own opening
// sequence and row format, reached over the parallel port opened as a device
// (interface 0), the parallel port's registers (interface 1) or two TCP
// connections to a network printer (interface 2: data on the base port,
// commands on base port + 1).
//
// Only the print thread uses it; it has no lock. Every failure shows only as
// a status of 0 from Open or a result of 1 from WriteRows. Every wait is
// bounded: register handshakes poll the status register a fixed number of
// times, device writes wait 2 ms per byte plus 10 ms, network writes 2 s.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::serial {
class ParallelDevice;
class PortRegisters;
}

namespace nerivade {

class ESocket;

class PrinterPort {
public:
    static constexpr int kModels = 13;
    enum Interface { DeviceInterface = 0, RegisterInterface = 1, NetworkInterface = 2 };
    // Status register polls before a wait counts as timed out.
    static constexpr std::uint32_t kWaitPolls = 0xF00000;
    static constexpr int kPaperFeedCommands = 1740;
    static constexpr int kNetworkTimeoutMs = 2000;
    static constexpr int kCommandBlockBytes = 256;
    static constexpr int kFrameBytes = 4100;
    static constexpr int kSetupBlockBytes = 384;

    // Row bytes the print manager composes for a model; 0 outside 0..12.
    static int RowBytes(int model);
    // Least time between two printed lines of a model (ms); 0 outside 0..12.
    static int LineIntervalMs(int model);
    // The name the printer configuration page shows; empty outside 0..12.
    static const char* ModelName(int model);

    PrinterPort();
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    // Closes any connection and restores the defaults: model 5, interface 1,
    // port 888 (0x378), no host, base port 0, no feed request.
    void SetDefaults();

    // Opens and initialises the printer; returns the new status (1 ready).
    int Open();
    // Ends printing; status 0.
    void Close();

    // Writes the row count times in the model's row format; 0 when the last
    // write succeeded, else 1. Over the registers, models 3, 4, 10 and 11
    // replace every FF byte of the row by EF in place. Models 2, 3 and 4 write
    // the length given (3 and 4 get rows packed two dots to a byte); the
    // others write their fixed row bytes and fail without output when the
    // row is shorter.
    int WriteRows(std::uint8_t* row, int length, int count);

    // Setters ignore a value equal to the current one; they take effect at the
    // next Open (the print manager closes the printer first).
    void SetModel(int model);  // 0..12; a change clears the feed request
    void SetInterface(int method);
    void SetPortAddress(std::uint16_t address);
    void SetHostName(const std::string& host);
    void SetBasePort(std::uint16_t port);
    void RequestFeed() { feedRequest_ = 1; }

    int GetModel() const { return model_; }
    int GetInterface() const { return interface_; }
    int GetStatus() const { return status_; }
    int GetWriteErrors() const { return writeErrors_; }
    bool FeedRequested() const { return feedRequest_ != 0; }
    std::uint16_t GetPortAddress() const { return portAddress_; }
    const std::string& GetHostName() const { return hostName_; }
    std::uint16_t GetBasePort() const { return basePort_; }

    // The setup block sent to model 8 at open.
    static void BuildSetupBlock(std::uint8_t (&block)[kSetupBlockBytes]);

private:
    int OpenDevice();
    int OpenRegisters();
    int OpenNetwork();

    // Port writers; each returns true on success.
    bool HandshakeWriter(const std::uint8_t* bytes, int count, bool secondForm);
    bool CommandWriter(std::uint8_t* bytes, int count);
    bool SixBitWriter(const std::uint8_t* row, int count);
    bool ClockedWriter(const std::uint8_t* row, int count);
    bool DeviceWrite(const std::uint8_t* bytes, int count);
    bool WaitStatus(std::uint8_t mask);

    bool SendInitString();
    bool SendPaperFeed();
    bool ResetModel7();
    void InitModel8();
    int WriteRow(std::uint8_t* row, int length);
    int WriteNetworkRow(const std::uint8_t* row, int length);

    std::unique_ptr<ESocket> Connect(int port);
    bool SendCommand(ESocket* link, const std::uint8_t* bytes, int count);
    bool SendData(const std::uint8_t* bytes, int count);
    void CloseNetwork();

    std::uint16_t DataRegister() const { return portAddress_; }
    std::uint16_t StatusRegister() const { return static_cast<std::uint16_t>(portAddress_ + 1); }
    std::uint16_t ControlRegister() const { return static_cast<std::uint16_t>(portAddress_ + 2); }

    std::unique_ptr<platform::serial::ParallelDevice> device_;
    std::unique_ptr<platform::serial::PortRegisters> registers_;
    std::int32_t writeErrors_ = 0;
    std::int32_t status_ = 0;
    std::int32_t model_ = 5;
    std::int32_t interface_ = RegisterInterface;
    std::uint16_t portAddress_ = 888;
    std::string hostName_;
    std::uint16_t basePort_ = 0;
    std::uint8_t feedRequest_ = 0;
    std::uint8_t setupBlock_[kSetupBlockBytes] = {};
    std::unique_ptr<ESocket> control_;
    std::unique_ptr<ESocket> data_;
};

} // namespace nerivade
