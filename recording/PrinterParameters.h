#pragma once
// The print settings record (section "Print0"), also the base of image
// capture's channel record. Writers change fields and then raise one of the
// two change counters: parameter changes make the print thread hand the
// settings to its formatter again; output changes make it reopen the printer.
// A record shared between threads is guarded by its owner's lock (see
// PrintManager::LockParameters); a copy is a plain value. Raising a counter
// of the owner's live record also wakes the owner's thread.

#include <cstdint>
#include <string>

namespace nerivade {

class PrintLineWorker;

class PrinterParameters {
public:
    // The network printer's host unless the settings name another.
    static constexpr const char* kDefaultHostName = "192.168.1.100";

    PrinterParameters() = default;
    PrinterParameters(const PrinterParameters&) = default;
    PrinterParameters& operator=(const PrinterParameters&) = default;
    virtual ~PrinterParameters() = default;

    void MarkParametersChanged()
    {
        ++parameterChanges;
        waker_.Notify();
    }
    void MarkOutputChanged()
    {
        ++outputChanges;
        waker_.Notify();
    }
    // The thread that watches this record's counters (the owner's live record
    // only; set under the owner's lock). Copies and assignments leave it.
    void WakeOnChange(const PrintLineWorker* worker) { waker_.worker = worker; }

    std::int32_t GroundRange = 0;
    std::int32_t SpeedCorrect = 0;
    std::int32_t InvertGray = 0;
    std::int32_t InvertPrint = 0;
    float Gain = 0.0f;
    std::int32_t Frequency = 20;
    std::int32_t Replication = 1;
    std::int32_t ReverseBanner = 1;
    std::int32_t RemoveBanner = 0;
    std::int32_t DotWidth = 2;   // bytes per banner dot across the row; from the printer model
    std::int32_t RowHeight = 2;  // rows per banner dot along the paper; from the printer model
    std::int32_t BCPosition = 0, BCDate = 0, BCTime = 0, BCPingNo = 0, BCCourse = 0, BCSpeed = 0, BCHeading = 0,
                 BCDepth = 0, BCFreq = 0;
    std::int32_t DepthScaleRemoval = 0;
    std::int32_t DepthLabelRemoval = 0;
    std::int32_t DepthLabelBackground = 1;
    std::int32_t DepthLabelText = 0;
    std::int32_t EventsActive = 1;
    std::int32_t EventLabel = 1;
    std::int32_t Annotation = 1;
    std::int32_t EventBackground = 1;
    std::int32_t AnnotationText = 0;
    std::int32_t PrinterOn = 0;
    std::int32_t Type = 5;
    std::int32_t Port = 888;
    std::int32_t Method = 1;
    std::string HostName = kDefaultHostName;
    std::int32_t BasePort = 777;
    std::int32_t parameterChanges = 0;
    std::int32_t outputChanges = 0;

private:
    struct Waker {
        Waker() = default;
        Waker(const Waker&) {}
        Waker& operator=(const Waker&) { return *this; }
        void Notify() const;
        const PrintLineWorker* worker = nullptr;
    };
    Waker waker_;
};

} // namespace nerivade
