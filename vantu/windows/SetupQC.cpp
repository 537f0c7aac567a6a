/*
 * Connects one page to three sets of settings: the QC stream of the chosen subsystem, the acquire
 * filter and the in-bottle storage. Exchange handles the subsystem choice first, then gives each
 * set its own change context, stores the sets that changed and refills the controls once.
 * OnRefresh requests the storage status at intervals, shows the latest one held, and refills the
 * page when the QC version or the filter has moved.
 */
#include "vantu/windows/SetupQC.h"

#include "platform/clock/Clock.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"

#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const PageChoice SetupQC::Subsystems[] = {{0, "First Subsystem"}, {1, "Second Subsystem"}, {2, "Third Subsystem"},
                                          {3, "Fourth Subsystem"}, {0, nullptr}};
const PageChoice SetupQC::Filters[] = {{0, "All Sources"}, {1, "Acquire Only"}, {2, "Store and Forward Only"},
                                       {4, "QC Only"}, {0, nullptr}};
const PageChoice SetupQC::SubsampleMethods[] = {{0, "Max Value"}, {1, "Average  "}, {2, "None     "}, {0, nullptr}};
const PageChoice SetupQC::Sources[] = {{0, "Disabled"}, {1, "Network Q"}, {2, "Disk Q"}, {0, nullptr}};
// The single SAS entries from SAS 1 to SAS Aft are one bit each, 2 to 32, and SAS Blended is 1 + 2
// + 4 + 8 + 16 + 32 = 63. The two Fore entries set bit 0 plus a higher bit: 257 is 256 + 1 and 513
// is 512 + 1.
const PageChoice SetupQC::BlendingMasks[] = {
    {255, "Everything"}, {257, "DYL Fore"},  {2, "DYL Aft"},      {3, "DYL Blended"},
    {513, "SAS Fore (0)"}, {2, "SAS 1"},     {4, "SAS 2"},        {8, "SAS 3"},
    {16, "SAS 4"},       {32, "SAS Aft (5)"}, {63, "SAS Blended"}, {0, nullptr}};

const DialogTemplate SetupQC::Template{0, "QC", 330, 262, kPage, {
    Label("Choose Subsystem", 10, 10, 80, 8),
    DropList(IdSubsystem, 94, 8, 100, 80),
    Label("Acquire Filter", 10, 26, 80, 8),
    DropList(IdFilter, 94, 24, 100, 80),
    GroupBox("QC Data", 6, 42, 318, 90),
    Label("QC Data Source", 12, 56, 80, 8),
    DropList(IdSource, 94, 54, 100, 80),
    Label("Subsample Method", 12, 72, 80, 8),
    DropList(IdSubsample, 94, 70, 100, 80),
    Label("Blending Mask", 12, 88, 80, 8),
    DropList(IdBlending, 94, 86, 100, 140),
    Label("Along Track Decimation", 12, 104, 80, 8),
    Edit(IdAlongTrack, 94, 102, 40, 12, Style::RightAlign),
    Label("Cross Track Decimation", 12, 118, 80, 8),
    Edit(IdCrossTrack, 94, 116, 40, 12, Style::RightAlign),
    GroupBox("In Bottle Storage", 6, 136, 318, 48),
    Label("File:", 12, 150, 20, 8),
    Edit(IdFile, 34, 148, 220, 12, Style::AutoHScroll),
    AutoCheckBox(IdRecord, "Record", 262, 149, 50, 10),
    Edit(IdStatus, 12, 166, 306, 12, Style::ReadOnly | Style::AutoHScroll),
}};

SetupQC::SetupQC(SonarIF& sonar, NetworkLinks& links) : SetupPage(Template), sonar_(sonar), links_(links)
{
    RouteSetupControls();
}

int SetupQC::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    ExchangeContext cx{0, this};
    // Has to come before the other fields are read. After a switch from subsystem 0 to 1 the
    // controls still hold the values of 0, and going on would store them under 1.
    if (PageExchangeValue(cx, toControls, IdSubsystem, Subsystems, &subsystem_)) {
        // Another subsystem: its fields are shown, nothing is stored.
        Exchange(1);
        return cx.changeCount;
    }
    QcSettings qc;
    sonar_.GetQcSettings(qc, subsystem_);
    // Brings filter_ up to date, including what OnRefresh later compares against.
    links_.GetFilterIfChanged(filter_);

    ExchangeContext filterCx{0, this};
    auto filter = static_cast<std::int32_t>(filter_.filter);
    PageExchangeValue(filterCx, toControls, IdFilter, Filters, &filter);

    ExchangeContext qcCx{0, this};
    PageExchangeUShort(qcCx, toControls, IdAlongTrack, 1, 1000, &qc.QCLongTrackSubSampling);
    PageExchangeUShort(qcCx, toControls, IdCrossTrack, 1, 1000, &qc.QCCrossTrackSubSampling);
    // The helper works on signed shorts, so the values make a round trip through locals and must
    // be copied back before the store. No bits are lost: 65535 becomes -1 and then 65535 again.
    auto method = static_cast<std::int16_t>(qc.QCSubsampleMethod);
    auto source = static_cast<std::int16_t>(qc.QCSource);
    auto mask = static_cast<std::int16_t>(qc.QCBlendingMask);
    PageExchangeValueShort(qcCx, toControls, IdSubsample, SubsampleMethods, &method);
    PageExchangeValueShort(qcCx, toControls, IdSource, Sources, &source);
    PageExchangeValueShort(qcCx, toControls, IdBlending, BlendingMasks, &mask);
    qc.QCSubsampleMethod = static_cast<std::uint16_t>(method);
    qc.QCSource = static_cast<std::uint16_t>(source);
    qc.QCBlendingMask = static_cast<std::uint16_t>(mask);

    ExchangeContext storageCx{0, this};
    SonarStorageSettings storage = sonar_.GetSonarStorageSettings();
    // With a new name the Record box is not read at all, so a tick still standing there cannot
    // restart the recording. The refill at the end then clears it.
    if (PageExchangeString(storageCx, toControls, IdFile, storage.RecordFile, 59))
        storage.MasterEnable = 0; // a new file name stops the recording
    else
        PageExchangeCheckBool(storageCx, toControls, IdRecord, &storage.MasterEnable);

    if (qcCx.changeCount)
        sonar_.SetQcSettings(qc, subsystem_);
    if (filterCx.changeCount)
        links_.SetFilter(static_cast<std::uint32_t>(filter));
    if (storageCx.changeCount)
        sonar_.SetSonarStorageSettings(storage);
    const int changes = qcCx.changeCount + filterCx.changeCount + storageCx.changeCount;
    if (changes)
        Exchange(1);
    return changes;
}

void SetupQC::OnRefresh()
{
    QcSettings qc;
    sonar_.GetQcSettings(qc, subsystem_);
    const std::uint32_t now = platform::clock::TickCount();
    // The first test catches the 32-bit tick count wrapping to 0, which would otherwise be judged
    // by an unsigned difference. The interval must be exceeded: after a query at tick 10000, tick
    // 15000 sends nothing and 15001 does.
    if (now < lastQueryTick_ || now - lastQueryTick_ > QueryIntervalMs) {
        lastQueryTick_ = now;
        links_.SendCommand(nullptr, 0, StatusMessage, 0, 1, 0, NetworkLinks::OwnCommandSource);
    }
    const BottleStorageStatus status = sonar_.GetBottleStorageStatus();
    char text[480];
    std::snprintf(text, sizeof text, "BottleStorage(File: %s  SizeKB: %d  FreeMB: %d  State: %d)", status.File.c_str(),
                  static_cast<int>(status.SizeKB), static_cast<int>(status.FreeMB), static_cast<int>(status.State));
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
    // The test runs on a copy, which leaves updating filter_ to Exchange.
    MessageProcessor::FilterPair peek = filter_;
    const bool filterMoved = links_.GetFilterIfChanged(peek) != 0;
    // qcVersionSeen_ starts at -1, so a first version of 0 or more fills the page.
    if (qc.version != qcVersionSeen_ || filterMoved) {
        qcVersionSeen_ = qc.version;
        Exchange(1);
    }
}

} // namespace vantu
