/*
 * Prints sonar lines: turns a posted message into one row of bytes for the printer model in use
 * and sends it to the printer. PostMessage queues a line; the worker thread runs Poll and then
 * HandleMessage, so the row buffer and the failure count need no lock. parameters_ is shared with
 * other threads under parametersLock_, and Poll compares its change counters with the values last
 * seen to decide whether to reopen the printer or refresh the formatter. LoadSettings and
 * SaveSettings move the same parameters from and to the settings store. A run of failures switches
 * printing off.
 */
#include "recording/PrintManager.h"

#include <algorithm>
#include <cstring>

#include "core/SettingsSection.h"
#include "display/DisplayParameterStore.h"
#include "recording/PrintFormating.h"
#include "recording/PrintHost.h"
#include "recording/PrinterMessage.h"
#include "recording/PrinterPort.h"

namespace nerivade {
namespace {

// Keeps a flag to 0 or 1: a stored 7 with otherwise 1 gives 1, while a stored 0 stays 0.
int ZeroOrOne(int value, int otherwise)
{
    return value == 0 || value == 1 ? value : otherwise;
}

// None is a line that this system type does not print, and it is skipped; Unsupported is a system
// type without a print format, and it counts as a failure.
enum class Formatting { None, SideScan, SubBottom, Unsupported };

// Which lines a system type prints, and how.
Formatting Choose(int systemType, int channel, int frequency)
{
    const int t = systemType;
    if (t == 0 || t == 4 || (t >= 13 && t <= 15) || t == 20 || t == 22 || t == 26 || t == 28 || t == 32 ||
        t == 34 || (t >= 37 && t <= 47) || (t >= 50 && t <= 53))
        return (channel == 2 && frequency == 20) || (channel == 3 && frequency == 21) ? Formatting::SideScan
                                                                                      : Formatting::None;
    if (t == 1 || t == 10)
        return channel == 2 || channel == 3 ? Formatting::SideScan : Formatting::None;
    if (t == 12 || t == 16 || t == 18 || t == 30)
        return channel == 2 && frequency == 20 ? Formatting::SideScan : Formatting::None;
    if (t == 17 || t == 19)
        return channel == 0 ? Formatting::SubBottom : Formatting::None;
    // Here frequency is itself a channel number, 0 or 1 as LoadSettings keeps it, so 1 prints
    // channel 1 only.
    if (t == 48 || t == 49)
        return channel == frequency ? Formatting::SubBottom : Formatting::None;
    return Formatting::Unsupported;
}

// Failures in a row that are still accepted. The caller compares with >, so method 0 gives up at
// the second failure, method 2 at the third and the others at the fifth.
int FailureLimit(int method)
{
    switch (method) {
    case 0: return 1;
    case 2: return 2;
    default: return 4;
    }
}

} // namespace

PrintManager& PrintManager::Instance()
{
    static PrintManager manager;
    return manager;
}

PrintManager::PrintManager(PrintHost* host)
    : host_(host ? host : &PrintHost::Neutral()),
      printer_(std::make_unique<PrinterPort>()),
      formatter_(std::make_unique<PrintFormating>(host_)),
      row_(std::make_unique<std::uint8_t[]>(kRowBufferBytes))
{
    std::memset(row_.get(), 255, kRowBufferBytes);
}

PrintManager::~PrintManager()
{
    // Joins the thread before the members go, since its steps use them through this.
    Stop();
}

void PrintManager::SetHost(PrintHost* host)
{
    host_ = host ? host : &PrintHost::Neutral();
    formatter_->SetHost(host_);
}

void PrintManager::Start()
{
    PrintLineWorker::Steps steps;
    steps.poll = [this] {
        Poll();
        return false;  // only lines and settings changes
    };
    steps.handle = [this](PrinterMessage& message) {
        // The row size is asked for with every line, because Poll may just have changed the model
        // on this same thread.
        HandleMessage(message, PrinterPort::RowBytes(printer_->GetModel()));
    };
    steps.end = [this] { ClosePrinter(); };
    worker_.Start([this] { LoadSettings(); }, std::move(steps));
    std::lock_guard<std::mutex> g(parametersLock_);
    parameters_.WakeOnChange(&worker_);
}

void PrintManager::Stop()
{
    worker_.Stop();
}

PrinterParameters PrintManager::GetParameters()
{
    std::lock_guard<std::mutex> g(parametersLock_);
    return parameters_;
}

int PrintManager::PostMessage(std::unique_ptr<PrinterMessage> message, bool blocking)
{
    // A full queue and a refusal both come out as -1; the message is gone in either case.
    return worker_.Post(std::move(message), blocking) == 0 ? 0 : -1;
}

// ---- Settings ----

void PrintManager::LoadSettings()
{
    const int systemType = host_->SystemType();
    SettingsSection s;
    SettingsOpenSection(s, "Print0");
    std::lock_guard<std::mutex> g(parametersLock_);
    PrinterParameters& p = parameters_;
    p.ReverseBanner = ZeroOrOne(SettingsReadInt(s, "ReverseBanner", 1), 1);
    p.RemoveBanner = ZeroOrOne(SettingsReadInt(s, "RemoveBanner", 0), 0);
    std::int32_t* banner[] = {&p.BCPosition, &p.BCDate, &p.BCTime, &p.BCPingNo, &p.BCCourse,
                              &p.BCSpeed, &p.BCHeading, &p.BCDepth, &p.BCFreq};
    const char* bannerKeys[] = {"BCPosition", "BCDate", "BCTime", "BCPingNo", "BCCourse",
                                "BCSpeed", "BCHeading", "BCDepth", "BCFreq"};
    // Keys and fields are paired by index, so both arrays must keep the same order and the length
    // of nine.
    for (int i = 0; i < 9; ++i)
        *banner[i] = ZeroOrOne(SettingsReadInt(s, bannerKeys[i], 0), 0);
    p.Frequency = SettingsReadInt(s, "Frequency", 20);
    // Types 48 and 49 take 0 or 1, so the default 20 becomes 0; the others take 20 or 21. Choose
    // compares the line with these values.
    if (systemType == 48 || systemType == 49)
        p.Frequency = ZeroOrOne(p.Frequency, 0);
    else if (p.Frequency != 20 && p.Frequency != 21)
        p.Frequency = 20;
    p.InvertGray = ZeroOrOne(SettingsReadInt(s, "InvertGray", 0), 0);
    p.DepthScaleRemoval = ZeroOrOne(SettingsReadInt(s, "DepthScaleRemoval", 0), 0);
    p.DepthLabelRemoval = ZeroOrOne(SettingsReadInt(s, "DepthLabelRemoval", 0), 0);
    p.DepthLabelBackground = ZeroOrOne(SettingsReadInt(s, "DepthLabelBackground", 1), 1);
    p.DepthLabelText = ZeroOrOne(SettingsReadInt(s, "DepthLabelText", 0), 0);
    p.EventsActive = ZeroOrOne(SettingsReadInt(s, "EventsActive", 1), 0);
    p.Annotation = ZeroOrOne(SettingsReadInt(s, "Annotation", 1), 0);
    p.EventBackground = ZeroOrOne(SettingsReadInt(s, "EventBackground", 1), 0);
    p.AnnotationText = ZeroOrOne(SettingsReadInt(s, "AnnotationText", 0), 0);
    p.EventLabel = ZeroOrOne(SettingsReadInt(s, "EventLabel", 1), 0);
    p.InvertPrint = ZeroOrOne(SettingsReadInt(s, "InvertPrint", 0), 0);
    p.GroundRange = systemType == 17 || systemType == 19 ? 0 : ZeroOrOne(SettingsReadInt(s, "GroundRange", 0), 0);
    SettingsReadInt(s, "SpeedCorrect", 0);
    p.SpeedCorrect = 0;
    p.Gain = SettingsReadFloat(s, "Gain", 0.0f);
    p.Replication = SettingsReadInt(s, "Replication", 1);
    if (p.Replication < 1 || p.Replication > 5)
        p.Replication = 1;
    p.Type = SettingsReadInt(s, "Type", 5);
    if (p.Type < 0 || p.Type >= PrinterPort::kModels)
        p.Type = 5;
    p.Port = SettingsReadInt(s, "Port", 888);
    p.Method = SettingsReadInt(s, "Method", 1);
    if (p.Method != 1 && p.Method != 2)
        p.Method = 1;
    // Method 0 replaces 1 when the port cannot be reached directly. If 0 is saved, the next load
    // turns it back into 1 and asks again.
    if (p.Method == 1 && host_->PortAccessMode() != 1)
        p.Method = 0;
    p.HostName = SettingsReadString(s, "HostName", PrinterParameters::kDefaultHostName);
    p.BasePort = SettingsReadInt(s, "BasePort", 777);
    // The printer itself takes these at its next opening (an output change).
    p.MarkParametersChanged();
    p.MarkOutputChanged();
    worker_.MarkLoaded();
}

void PrintManager::SaveSettings()
{
    // Stop clears the loaded flag, so settings must be saved before it. Without this check, values
    // never read from the store could overwrite the stored ones.
    if (!worker_.IsLoaded())
        return;
    const PrinterParameters p = GetParameters();
    SettingsSection s;
    SettingsOpenSection(s, "Print0");
    const std::pair<const char*, std::int32_t> first[] = {
        {"ReverseBanner", p.ReverseBanner}, {"RemoveBanner", p.RemoveBanner}, {"BCPosition", p.BCPosition},
        {"BCDate", p.BCDate}, {"BCTime", p.BCTime}, {"BCPingNo", p.BCPingNo}, {"BCCourse", p.BCCourse},
        {"BCSpeed", p.BCSpeed}, {"BCHeading", p.BCHeading}, {"BCDepth", p.BCDepth}, {"BCFreq", p.BCFreq},
        {"Frequency", p.Frequency}, {"InvertGray", p.InvertGray}, {"InvertPrint", p.InvertPrint},
        {"DepthScaleRemoval", p.DepthScaleRemoval}, {"DepthLabelRemoval", p.DepthLabelRemoval},
        {"DepthLabelBackground", p.DepthLabelBackground}, {"DepthLabelText", p.DepthLabelText},
        {"EventsActive", p.EventsActive}, {"EventLabel", p.EventLabel}, {"Annotation", p.Annotation},
        {"EventBackground", p.EventBackground}, {"AnnotationText", p.AnnotationText},
        {"GroundRange", p.GroundRange}, {"SpeedCorrect", p.SpeedCorrect},
    };
    for (const auto& [key, value] : first)
        SettingsWriteInt(s, key, value);
    SettingsWriteFloat(s, "Gain", p.Gain);
    SettingsWriteInt(s, "Replication", p.Replication);
    SettingsWriteInt(s, "Type", p.Type);
    SettingsWriteInt(s, "Port", p.Port);
    SettingsWriteInt(s, "Method", p.Method);
    SettingsWriteString(s, "HostName", p.HostName);
    SettingsWriteInt(s, "BasePort", p.BasePort);
}

// ---- Print thread ----

void PrintManager::ClosePrinter()
{
    if (open_.load()) {
        open_ = 0;
        printer_->Close();
    }
}

void PrintManager::ApplyOutputChange()
{
    PrinterParameters p;
    {
        std::lock_guard<std::mutex> g(parametersLock_);
        const int type = parameters_.Type;
        parameters_.DotWidth = type == 3 || type == 4 ? 1 : 2;
        parameters_.RowHeight = type == 3 || type == 4 || type == 10 || type == 11 ? 1 : 2;
        // Makes the second half of Poll, later in the same pass, hand the new dot sizes to the
        // formatter.
        parameters_.MarkParametersChanged();
        // Counter and copy are taken under one lock: a change made after this raises the counter
        // again and is handled in a later pass.
        outputChangesSeen_ = parameters_.outputChanges;
        p = parameters_;
    }
    ClosePrinter();
    method_ = p.Method;
    printer_->SetInterface(p.Method);
    printer_->SetPortAddress(static_cast<std::uint16_t>(p.Port));
    printer_->SetModel(p.Type);
    printer_->SetHostName(p.HostName);
    printer_->SetBasePort(static_cast<std::uint16_t>(p.BasePort));
    // With PrinterOn other than 1, or when opening fails, open_ stays 0 and lines are dropped
    // until the next output change.
    if (p.PrinterOn == 1 && printer_->Open() == 1) {
        failures_ = 0;
        formatter_->Reset();
        open_ = 1;
    }
}

// Clears PrinterOn in two places: in the display store, if there is one, and in parameters_, from
// which a later output change would otherwise reopen the printer.
void PrintManager::SwitchPrintingOff()
{
    if (DisplayParameterStore* store = host_->DisplayStore()) {
        const int record = host_->SystemType() == 17 ? 0 : 2;
        DisplayProcessingParameters& channel = store->LockChannelParameters(record);
        channel.PrinterOn = 0;
        store->MarkChannelChanged(channel);
        store->UnlockChannelParameters(record);
    }
    {
        std::lock_guard<std::mutex> g(parametersLock_);
        parameters_.PrinterOn = 0;
    }
    ClosePrinter();
    printer_->RequestFeed();
}

void PrintManager::HandleMessage(PrinterMessage& message, int rowLength)
{
    if (!open_.load() || !message.firstLine)
        return;
    const int channel = message.firstLine->displayChannel;
    const Formatting how = Choose(host_->SystemType(), channel, frequency_);
    bool failed = false;
    if (how == Formatting::None) {
        failures_ = 0;
        return;
    }
    if (how == Formatting::Unsupported) {
        failed = true;
    } else {
        std::uint8_t* row = row_.get();
        // A message whose kind does not suit the formatting prints a blank row
        // rather than whatever the buffer held from before.
        std::memset(row, 255, static_cast<std::size_t>(rowLength));
        if (how == Formatting::SideScan)
            formatter_->FormatSideScanLine(&message, row, rowLength);
        else
            formatter_->FormatSubBottomLine(&message, row, rowLength);
        int length = rowLength;
        // Reversed before any packing, while a byte is still one dot: dots A B C D become D C B A
        // and pack to DC BA, where reversing the packed bytes would give CD AB.
        if (invertPrint_ == 1)
            std::reverse(row, row + length);
        const int model = printer_->GetModel();
        if (model == 3 || model == 4) {
            length /= 2;
            // Packs two dots into a byte by their upper four bits: 0xAB and 0xCD give 0xAC. This
            // works in place, as byte i is written only after dots 2i and 2i + 1 are read.
            for (int i = 0; i < length; ++i)
                row[i] = static_cast<std::uint8_t>((row[2 * i] & 0xF0) | (row[2 * i + 1] >> 4));
        } else if (model == 5 || model == 12) {
            // Scales 0 to 255 down to 0 to 63: 200 gives 50.
            for (int i = 0; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] >> 2);
        } else if (model == 7) {
            // Maps 0 to 33 and 255 to 254 (221.7 + 33, cut off), so the result fits a byte.
            for (int i = 0; i < length; ++i)
                row[i] = static_cast<std::uint8_t>(static_cast<int>(row[i] / 1.15 + 33));
        }
        failed = printer_->WriteRows(row, length, 1) != 0;
        if (!failed) {
            failures_ = 0;
            ++rowsPrinted_;
        }
    }
    // A printed row, a skipped line or a new opening sets the count back to 0, so only an unbroken
    // run of failures passes the limit.
    if (failed && ++failures_ > FailureLimit(method_))
        SwitchPrintingOff();
}

void PrintManager::Poll()
{
    bool outputChanged = false;
    bool parametersChanged = false;
    PrinterParameters copy;
    {
        std::lock_guard<std::mutex> g(parametersLock_);
        // The lock is let go before ApplyOutputChange, which takes it itself; one thread must not
        // lock a std::mutex twice.
        outputChanged = parameters_.outputChanges != outputChangesSeen_;
    }
    if (outputChanged)
        ApplyOutputChange();
    {
        std::lock_guard<std::mutex> g(parametersLock_);
        if (parameters_.parameterChanges != parameterChangesSeen_) {
            parametersChanged = true;
            parameterChangesSeen_ = parameters_.parameterChanges;
            copy = parameters_;
        }
    }
    if (parametersChanged) {
        formatter_->SetParameters(copy);
        // The print thread's own copies, which HandleMessage reads for the following lines without
        // taking the lock.
        invertPrint_ = copy.InvertPrint;
        frequency_ = copy.Frequency;
    }
}

} // namespace nerivade
